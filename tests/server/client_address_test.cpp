/*
 * Checks how address ranges are parsed and matched, and how the client's address is worked out
 * from the connection's peer and the X-Forwarded-For lines. The range list built by the helper
 * serves both as the subject of the first test and as the trusted proxies of the second. Both
 * tests run tables whose failures print the address or name of their case.
 */
#include "server/client_address.h"

#include <gtest/gtest.h>

namespace lumesca::share_server {
namespace {

// value() throws on a text that does not parse, so a mistyped range ends the test instead of
// silently shortening the list.
std::vector<AddressRange> ranges(std::initializer_list<const char*> texts) {
    std::vector<AddressRange> parsed;
    for (const char* text : texts) parsed.push_back(parseAddressRange(text).value());
    return parsed;
}

TEST(ClientAddress, RangesMatchTheirPrefixOnly) {
    const auto trusted = ranges({"10.0.0.0/8", "192.0.2.7", "fd00::/8", "::1"});
    struct Case {
        const char* address;
        bool inside;
    };
    for (const Case& c : {Case{"10.1.2.3", true}, Case{"11.0.0.1", false}, Case{"192.0.2.7", true},
                          Case{"192.0.2.8", false}, Case{"fd12::1", true}, Case{"fe00::1", false},
                          Case{"::1", true}, Case{"::2", false}, Case{"::ffff:10.9.9.9", true}}) {
        EXPECT_EQ(inRanges(parseIpAddress(c.address).value(), trusted), c.inside) << c.address;
    }
    // 33 and 129 are one more than the 32 and 128 bits the addresses have.
    for (const char* bad : {"", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/x", "example.com", "10.0.0"}) {
        EXPECT_FALSE(parseAddressRange(bad)) << bad;
    }
}

// X-Forwarded-For is believed only from a trusted proxy, and only as far left as the hops that
// trusted proxies appended: what the client itself wrote there is not its address.
TEST(ClientAddress, TheRightMostUntrustedHopIsTheClient) {
    const auto trusted = ranges({"127.0.0.1", "10.0.0.0/8"});
    struct Case {
        const char* name;
        std::string peer;
        // One view per header line, in the order received; the views point at literals, which
        // outlive the table.
        std::vector<std::string_view> forwarded;
        std::string client;
    };
    const std::vector<Case> cases{
        {"direct, header ignored", "203.0.113.5", {"198.51.100.1"}, "203.0.113.5"},
        {"one proxy", "127.0.0.1", {"198.51.100.1"}, "198.51.100.1"},
        {"a forged entry left of the real one", "127.0.0.1", {"1.2.3.4, 198.51.100.1"}, "198.51.100.1"},
        {"two proxies", "127.0.0.1", {"198.51.100.1, 10.0.0.2"}, "198.51.100.1"},
        {"two header lines", "127.0.0.1", {"1.2.3.4", "198.51.100.1, 10.0.0.2"}, "198.51.100.1"},
        {"no header", "127.0.0.1", {}, "127.0.0.1"},
        {"only proxies", "127.0.0.1", {"10.0.0.3, 10.0.0.2"}, "10.0.0.3"},
        {"malformed right-most entry", "127.0.0.1", {"198.51.100.1, junk"}, "127.0.0.1"},
        {"malformed entry behind a proxy", "127.0.0.1", {"junk, 10.0.0.2"}, "10.0.0.2"},
        {"IPv6 in brackets", "127.0.0.1", {"[2001:db8::7]"}, "2001:db8::7"},
        {"spaces", "127.0.0.1", {"  198.51.100.1  "}, "198.51.100.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(clientAddress(c.peer, c.forwarded, trusted), c.client) << c.name;
    // With an empty trusted list even a loopback peer's header is ignored.
    EXPECT_EQ(clientAddress("127.0.0.1", {"198.51.100.1"}, {}), "127.0.0.1") << "no trusted proxies";
}

}  // namespace
}  // namespace lumesca::share_server
