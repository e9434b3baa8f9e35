/*
 * Turns the raw bytes of a request head into views of its parts, or into a rejection holding the
 * status and reason to answer. parseRequestHead drives the work in a fixed order: lines, request
 * line, header fields, then the Host and framing checks, which need the finished field list. The
 * helpers report a problem as an optional Rejection, and the first one ends the parse. Method,
 * target, version and fields point into the caller's text, so that buffer must outlive the result.
 */
#include "server/request_head.h"

#include <algorithm>

namespace lumesca::share_server {

namespace {

// Folds ASCII letters only, whatever the locale. The size test comes first because std::equal
// takes no end for b and would read past it if b were shorter.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
               return lower(x) == lower(y);
           });
}

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    // all_of is true for an empty range, so emptiness has to be refused on its own.
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Refuses signs, blanks and lists such as "5, 5", but sets no bound on the number. A value too
// large for an integer passes here and fails later in lengthProblem.
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trimWhitespace(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // For "  a b " first is 2 and the last kept character is at 4, which gives a length of 3: "a
    // b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Field values may hold visible characters, spaces, tabs and bytes past ASCII, nothing else.
bool isFieldValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7f;
    });
}

// Splits the head into its lines. Every line must end in CRLF: a CR or LF on its own is how
// one parser sees a line break where another does not.
std::variant<std::vector<std::string_view>, Rejection> splitLines(std::string_view head) {
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const std::size_t lf = head.find('\n');
        // The test for lf == 0 must precede head[lf - 1], whose index would otherwise wrap around.
        if (lf == std::string_view::npos || lf == 0 || head[lf - 1] != '\r') {
            return Rejection{400, "header lines must end in CRLF"};
        }
        // For "GET / HTTP/1.1\r\n" lf is 15: the line is the first 14 characters, and 16 are
        // dropped from the head.
        const std::string_view line = head.substr(0, lf - 1);
        if (line.find('\r') != std::string_view::npos) return Rejection{400, "CR inside a header line"};
        lines.push_back(line);
        head.remove_prefix(lf + 1);
    }
    return lines;
}

std::optional<Rejection> parseRequestLine(std::string_view line, RequestHead& head) {
    const std::size_t first = line.find(' ');
    // A missing first space is carried over as npos, so the test below covers both spaces. The
    // line needs exactly two: in "GET /a HTTP/1.1" they are at 3 and 6, and the target is the 2
    // characters from 4.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
        return Rejection{400, "malformed request line"};
    }
    head.method = line.substr(0, first);
    head.target = line.substr(first + 1, second - first - 1);
    head.version = line.substr(second + 1);
    // Two spaces in a row put second right after first and leave the target empty.
    if (!isToken(head.method) || head.target.empty()) return Rejection{400, "malformed request line"};
    if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0") return Rejection{400, "unsupported HTTP version"};
    return std::nullopt;
}

std::optional<Rejection> parseField(std::string_view line, RequestHead& head) {
    // front() needs a line that is not empty; parseRequestHead refuses empty ones before calling
    // here.
    if (line.front() == ' ' || line.front() == '\t') return Rejection{400, "folded header line"};
    // Only the first colon divides the line, so "Host: a:80" keeps "a:80" as its value.
    const std::size_t colon = line.find(':');
    // No whitespace may stand between the name and the colon.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
        return Rejection{400, "malformed header line"};
    }
    const std::string_view value = trimWhitespace(line.substr(colon + 1));
    if (!isFieldValue(value)) return Rejection{400, "control character in a header value"};
    // Repeated names are kept as separate entries, which is how the later checks can count them.
    head.fields.push_back({line.substr(0, colon), value});
    return std::nullopt;
}

// How the body is framed: by one plain Content-Length, or by chunked alone.
std::optional<Rejection> framingProblem(const RequestHead& head) {
    const auto lengths = head.values("Content-Length");
    const auto codings = head.values("Transfer-Encoding");
    // Two headers are refused even when their values agree.
    if (lengths.size() > 1) return Rejection{400, "more than one Content-Length"};
    if (lengths.size() == 1 && !isDigits(lengths[0])) return Rejection{400, "malformed Content-Length"};
    if (!codings.empty()) {
        if (!lengths.empty()) return Rejection{400, "Transfer-Encoding with Content-Length"};
        // The whole value must be the one word, so "gzip, chunked" is refused too, as is any
        // transfer coding in an HTTP/1.0 request.
        if (codings.size() > 1 || !equalsNoCase(codings[0], "chunked") || head.version != "HTTP/1.1") {
            return Rejection{400, "only the chunked transfer coding is accepted"};
        }
    }
    if (head.method == "POST" && lengths.empty() && codings.empty()) return Rejection{411, "length required"};
    return std::nullopt;
}

std::optional<Rejection> hostProblem(const RequestHead& head) {
    const auto hosts = head.values("Host");
    if (hosts.size() > 1) return Rejection{400, "more than one Host"};
    if (hosts.empty()) {
        if (head.version == "HTTP/1.1") return Rejection{400, "missing Host"};
        return std::nullopt;
    }
    // These characters would end the host part of a URL or set off user information in it, so what
    // follows could be taken for something other than the host.
    if (hosts[0].find_first_of(" \t/?#@\\") != std::string_view::npos) return Rejection{400, "malformed Host"};
    return std::nullopt;
}

}  // namespace

std::vector<std::string_view> RequestHead::values(std::string_view name) const {
    std::vector<std::string_view> found;
    for (const HeaderField& field : fields) {
        if (equalsNoCase(field.name, name)) found.push_back(field.value);
    }
    return found;
}

std::size_t headEnd(std::string_view received) {
    const std::size_t crlf = received.find("\r\n\r\n");
    const std::size_t bare = received.find("\n\n");
    // npos is the largest size_t, so min picks whichever ending was found, or npos when neither
    // was. It must not be added to: npos + 4 would wrap to 3 and look like a real position.
    const std::size_t end = std::min(crlf == std::string_view::npos ? crlf : crlf + 4,
                                     bare == std::string_view::npos ? bare : bare + 2);
    return end;
}

int oversizeStatus(std::string_view received) {
    return received.find('\n') == std::string_view::npos ? 414 : 431;
}

HeadResult parseRequestHead(std::string_view text) {
    // Empty lines before the request line are left over from an earlier message; skip them.
    while (text.substr(0, 2) == "\r\n") text.remove_prefix(2);
    auto split = splitLines(text);
    if (auto* rejection = std::get_if<Rejection>(&split)) return *rejection;
    auto& lines = std::get<std::vector<std::string_view>>(split);
    // The smallest complete head is a request line and the empty line that closes it, hence two
    // lines with the last one empty.
    if (lines.size() < 2 || !lines.back().empty()) return Rejection{400, "malformed request head"};
    lines.pop_back();
    RequestHead head;
    if (auto problem = parseRequestLine(lines.front(), head)) return *problem;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The closing line was popped above, so an empty line here means the text goes on after
        // the head had ended.
        if (lines[i].empty()) return Rejection{400, "malformed header line"};
        if (auto problem = parseField(lines[i], head)) return *problem;
    }
    if (auto problem = hostProblem(head)) return *problem;
    if (auto problem = framingProblem(head)) return *problem;
    return head;
}

}  // namespace lumesca::share_server
