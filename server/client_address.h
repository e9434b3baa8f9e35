#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumesca::share_server {

// An IPv6 address, IPv4 ones mapped (::ffff:a.b.c.d), so that one comparison serves both.
using IpAddress = std::array<std::uint8_t, 16>;

struct AddressRange {
    IpAddress base;
    int prefixBits;  // of the 128
};

// "192.0.2.7", "2001:db8::1", or without brackets "[2001:db8::1]".
std::optional<IpAddress> parseIpAddress(std::string_view text);
// An address, or a CIDR range "10.0.0.0/8", "fd00::/8".
std::optional<AddressRange> parseAddressRange(std::string_view text);
bool inRanges(const IpAddress& address, const std::vector<AddressRange>& ranges);

// Who a request is from. Only a peer among the trusted proxies is believed about it: then the
// X-Forwarded-For values are read from the right, each hop a trusted proxy appended, and the
// first address that is not a trusted proxy is the client. Entries further left were written
// by the client itself and could be anything. A malformed entry ends the walk at the hop that
// reported it.
std::string clientAddress(const std::string& peer, const std::vector<std::string_view>& forwardedFor,
                          const std::vector<AddressRange>& trustedProxies);

}  // namespace lumesca::share_server
