/*
 * Finds the address a request counts as coming from, and parses and matches the addresses and
 * ranges this needs. Every address is held as 16 bytes with IPv4 mapped into IPv6, so
 * parseAddressRange shifts IPv4 prefixes to fit and inRanges compares bits without asking for the
 * family. clientAddress starts from the peer and steps through the forwarded entries from last to
 * first for as long as the current hop is in a trusted range.
 */
#include "server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace lumesca::share_server {

namespace {

std::string_view trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The comma-separated entries of every X-Forwarded-For line, in order.
std::vector<std::string_view> forwardedEntries(const std::vector<std::string_view>& values) {
    std::vector<std::string_view> entries;
    for (std::string_view value : values) {
        while (true) {
            const std::size_t comma = value.find(',');
            // An empty piece, as in "a,,b", is kept as an empty entry: it fails to parse and ends
            // the walk in clientAddress there.
            entries.push_back(trimSpaces(value.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            value.remove_prefix(comma + 1);
        }
    }
    return entries;
}

std::string formatIpAddress(const IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const bool v4 = std::all_of(address.begin(), address.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
                    address[10] == 0xff && address[11] == 0xff;
    inet_ntop(v4 ? AF_INET : AF_INET6, address.data() + (v4 ? 12 : 0), text, sizeof text);
    return text;
}

}  // namespace

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    // inet_pton needs a terminating zero, which a view does not promise.
    const std::string copy(text);
    IpAddress address{};
    in_addr v4{};
    if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        address[10] = address[11] = 0xff;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&v4), 4, address.begin() + 12);
        return address;
    }
    if (inet_pton(AF_INET6, copy.c_str(), address.data()) == 1) return address;
    return std::nullopt;
}

std::optional<AddressRange> parseAddressRange(std::string_view text) {
    const std::size_t slash = text.find('/');
    const auto base = parseIpAddress(text.substr(0, slash));
    if (!base) return std::nullopt;
    const bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
    const int width = v4 ? 32 : 128;
    int bits = width;
    if (slash != std::string_view::npos) {
        const std::string_view digits = text.substr(slash + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || bits < 0 ||
            bits > width) {
            return std::nullopt;
        }
    }
    return AddressRange{*base, bits + (v4 ? 96 : 0)};
}

bool inRanges(const IpAddress& address, const std::vector<AddressRange>& ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const AddressRange& range) {
        // Highest bit first: bit 9 is mask 0x40 of byte 1. Base bits past the prefix are ignored,
        // and a prefix of 0 matches everything.
        for (int bit = 0; bit < range.prefixBits; ++bit) {
            const int mask = 0x80 >> (bit % 8);
            if ((address[bit / 8] & mask) != (range.base[bit / 8] & mask)) return false;
        }
        return true;
    });
}

std::string clientAddress(const std::string& peer, const std::vector<std::string_view>& forwardedFor,
                          const std::vector<AddressRange>& trustedProxies) {
    std::string client = peer;
    auto hop = parseIpAddress(peer);
    const auto entries = forwardedEntries(forwardedFor);
    for (auto entry = entries.rbegin(); hop && inRanges(*hop, trustedProxies) && entry != entries.rend(); ++entry) {
        hop = parseIpAddress(*entry);
        if (hop) client = formatIpAddress(*hop);
    }
    return client;
}

}  // namespace lumesca::share_server
