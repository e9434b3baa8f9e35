// The request head check: the input is the bytes a client sent. Whatever they are, the check
// ends, and a head it lets through frames its message one way only: at most one plain
// Content-Length, chunked alone and only without one, one Host (always in HTTP/1.1), no
// control character in any value, and a length for every POST. The client's address read
// from it is always an address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "server/client_address.h"
#include "server/request_head.h"

namespace ss = lumesca::share_server;

namespace {

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

void checkAdmitted(const ss::RequestHead& head, const std::string& input) {
    const auto lengths = head.values("Content-Length");
    const auto codings = head.values("Transfer-Encoding");
    const auto hosts = head.values("Host");
    FUZZ_CHECK(lengths.size() <= 1, input);
    FUZZ_CHECK(lengths.empty() || isDigits(lengths[0]), input);
    FUZZ_CHECK(codings.empty() || (lengths.empty() && codings.size() == 1), input);
    FUZZ_CHECK(hosts.size() == 1 || (hosts.empty() && head.version == "HTTP/1.0"), input);
    FUZZ_CHECK(head.method != "POST" || !lengths.empty() || !codings.empty(), input);
    for (const auto& field : head.fields) {
        for (const char ch : field.value) {
            const auto c = static_cast<unsigned char>(ch);
            FUZZ_CHECK(c >= 0x20 || c == '\t', input);
            FUZZ_CHECK(c != 0x7f, input);
        }
    }
    const std::vector<ss::AddressRange> trusted{*ss::parseAddressRange("127.0.0.0/8")};
    const std::string client = ss::clientAddress("127.0.0.1", head.values("X-Forwarded-For"), trusted);
    const auto address = ss::parseIpAddress(client);
    FUZZ_CHECK(address.has_value(), client);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = ss::headEnd(input);
    if (end == std::string::npos) return 0;
    FUZZ_CHECK(end <= input.size(), input);
    const auto result = ss::parseRequestHead(std::string_view(input).substr(0, end));
    if (const auto* head = std::get_if<ss::RequestHead>(&result)) {
        checkAdmitted(*head, input);
    } else {
        const int status = std::get<ss::Rejection>(result).status;
        FUZZ_CHECK(status == 400 || status == 411, input);
    }
    return 0;
}
