#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/form.h"

namespace lumesca::share_server {

// Request line and headers together may take this much; more is answered 431.
inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;

struct HeaderField {
    std::string_view name;
    std::string_view value;  // without the whitespace around it
};

// A request's head as sent, checked before the HTTP layer sees it; views into the bytes read.
struct RequestHead {
    std::string_view method;
    std::string_view target;
    std::string_view version;
    std::vector<HeaderField> fields;

    // Every value of one header (names compare without case), in the order sent.
    std::vector<std::string_view> values(std::string_view name) const;
};

// Where the head ends in the bytes received so far (just past its empty line), or npos
// while it is not complete. A bare LF ends it too, so that such a head is refused at once.
std::size_t headEnd(std::string_view received);

// The answer to a head past kMaxHeadBytes: 414 while the request line has not ended, else 431.
int oversizeStatus(std::string_view received);

// Parses a complete head and refuses, as RFC 9112 asks of a server, what two parsers could
// read differently: 400 for a malformed line, obs-fold, a CR or NUL in a value, two or
// malformed Content-Length, Transfer-Encoding beside Content-Length or other than chunked,
// a missing or doubled Host; 411 for a POST without a length.
using HeadResult = std::variant<RequestHead, Rejection>;
HeadResult parseRequestHead(std::string_view head);

}  // namespace lumesca::share_server
