/*
 * Builds share forms, takes finished mails apart, and provides temporary directories, a running
 * server and raw sockets. A test typically fills Variables with one of the palette functions,
 * encodes them with formBody, posts them through RunningServer and reads the mail back with
 * parseMail. That parser rests on splitHeaders, boundaryOf and parsePart, which throw on a missing
 * header end or boundary, so a malformed mail fails the test.
 */
#include "tests/server/support.h"

#include "looks/catalogue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "server/form.h"

namespace lumesca::share_server::testing {

namespace {

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Something other than blanks is known to exist here, so find_last_not_of finds it. For " a "
    // both positions are 1 and the length is 1.
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Splits "headers CRLF CRLF body" and unfolds continuation lines.
std::pair<std::vector<std::pair<std::string, std::string>>, std::string> splitHeaders(std::string_view raw) {
    const std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string_view::npos) throw std::runtime_error("no end of headers");
    std::vector<std::pair<std::string, std::string>> headers;
    // end + 2 keeps the CRLF of the last header, so each line in the block ends in CRLF and the
    // search for eol below succeeds.
    std::string_view block = raw.substr(0, end + 2);
    while (!block.empty()) {
        const std::size_t eol = block.find("\r\n");
        const std::string_view line = block.substr(0, eol);
        block.remove_prefix(eol + 2);
        // A line that starts with a blank continues the header before it: "A: b\r\n c" gives the
        // value "b c", whatever the width of the indent. With no header before it, such a line
        // goes on to the colon check.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
            headers.back().second += " " + trim(line);
            continue;
        }
        // The first colon splits the line, so a value may contain colons of its own.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) throw std::runtime_error("bad header line");
        headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return {headers, std::string(raw.substr(end + 4))};
}

std::string boundaryOf(const std::string& contentType) {
    const std::size_t at = contentType.find("boundary=\"");
    if (at == std::string::npos) throw std::runtime_error("no boundary");
    // 10 is the length of boundary=" with its quote. Only the quoted form is understood:
    // boundary="b1" gives b1.
    const std::size_t start = at + 10;
    return contentType.substr(start, contentType.find('"', start) - start);
}

MailPart parsePart(std::string_view raw) {
    auto [headers, body] = splitHeaders(raw);
    MailPart part;
    // Lower-case keys let tests look names up in one spelling. If a part repeats a header, the
    // last value wins.
    for (auto& [name, value] : headers) part.headers[lower(name)] = value;
    // Looking the encoding up with [] adds an empty entry when the part has none; its body is then
    // kept as it is, with its CRLFs.
    part.text = part.headers["content-transfer-encoding"] == "quoted-printable" ? decodeQuotedPrintable(body)
                                                                                 : body;
    return part;
}

}  // namespace

std::string formBody(const Variables& variables) {
    std::string body;
    for (const auto& [name, value] : variables) {
        if (!body.empty()) body += '&';
        // Only values are escaped, so names must consist of characters that need no escaping.
        body += name + "=";
        // Goes byte by byte, unsigned so that %02X stays at two digits: the two UTF-8 bytes C3 A9
        // become %C3%A9.
        for (const unsigned char c : value) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                body += static_cast<char>(c);
            } else if (c == ' ') {
                body += '+';
            } else {
                // Room for the percent sign, two digits and the terminating null.
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                body += escaped;
            }
        }
    }
    return body;
}

Variables fullPalette(const std::string& recipient) {
    Variables variables{{kRecipientField, recipient}};
    for (const SlotFields& slot : kSlots) {
        const std::string name = slot.displayName;
        variables.emplace_back(slot.color, name + " Colour");
        variables.emplace_back(slot.product, name + " Product");
        variables.emplace_back(slot.description, "Tip for the " + name + ".");
        // The number is the count of variables so far, which makes each link distinct: the
        // recipient and three fields come before the first link, so it ends in /p/4, and the next
        // one in /p/8.
        variables.emplace_back(slot.link, "shop.example.com/p/" + std::to_string(variables.size()) + "?src=app");
    }
    return variables;
}

Variables cataloguePalette(const std::string& recipient, int look, int number) {
    const auto id = static_cast<catalogue::LookId>(look);
    const catalogue::Entry& entry = catalogue::entry(id, number);
    Variables variables{{kRecipientField, recipient}};
    for (std::size_t s = 0; s < kSlotCount; ++s) {
        variables.emplace_back(kSlots[s].color, entry.slots[s].colorName);
        variables.emplace_back(kSlots[s].product, entry.slots[s].product);
        // The tips are looked up by look alone, so all entries of a look share them, while colour,
        // product and link come from the entry.
        variables.emplace_back(kSlots[s].description, catalogue::tips(id)[s]);
        variables.emplace_back(kSlots[s].link, entry.slots[s].link);
    }
    return variables;
}

Variables emptyPalette(const std::string& recipient) {
    Variables variables = fullPalette(recipient);
    for (auto& [name, value] : variables) {
        // The names stay in place; only the values are emptied, so the form still has all its
        // fields.
        if (name != kRecipientField) value.clear();
    }
    return variables;
}

void setVariable(Variables& variables, const std::string& name, const std::string& value) {
    // Replaces the first variable of that name, keeping its position, or appends a new one.
    for (auto& [existing, old] : variables) {
        if (existing == name) {
            old = value;
            return;
        }
    }
    variables.emplace_back(name, value);
}

TempDir::TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("lumesca-share-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, which would end the
    // program when coming from a destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(dir)) return files;
    // The order of a directory_iterator is unspecified, so callers should rely on the number of
    // files or on a single entry, not on the sequence.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
    return files;
}

// A file that cannot be opened reads as "", not as an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> ParsedMail::header(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        // Header names are compared without regard to case, as mail requires. Repeated headers
        // each give a value, which lets parseMail insist on exactly one Content-Type.
        if (lower(key) == lower(std::string(name))) values.push_back(value);
    }
    return values;
}

ParsedMail parseMail(const std::string& raw) {
    auto [headers, body] = splitHeaders(raw);
    ParsedMail mail{headers, {}};
    const auto types = mail.header("Content-Type");
    if (types.size() != 1) throw std::runtime_error("expected one Content-Type");
    const std::string dash = "--" + boundaryOf(types[0]);
    // The CRLF before a boundary belongs to the boundary, so the text of a part ends without it.
    const std::string delimiter = "\r\n" + dash;
    std::size_t pos = body.rfind(dash, 0) == 0 ? 0 : body.find(delimiter);
    if (pos == std::string::npos) throw std::runtime_error("no first boundary");
    pos += pos == 0 ? dash.size() : delimiter.size();
    // pos stands just behind a boundary here. "--" marks the closing one and ends the loop, so
    // whatever follows it is ignored; a CRLF means another part follows.
    while (body.compare(pos, 2, "--") != 0) {
        if (body.compare(pos, 2, "\r\n") != 0) throw std::runtime_error("bad boundary line");
        pos += 2;
        const std::size_t end = body.find(delimiter, pos);
        if (end == std::string::npos) throw std::runtime_error("unterminated part");
        mail.parts.push_back(parsePart(std::string_view(body).substr(pos, end - pos)));
        pos = end + delimiter.size();
    }
    return mail;
}

std::string decodeQuotedPrintable(std::string_view encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // Soft line breaks have to be tested before escapes, or stoi would be given "\r\n" and
        // throw. "a=3Db=\r\nc\r\n" decodes to "a=bc\n". An "=" with fewer than two characters
        // after it is copied as it is.
        if (encoded.substr(i, 3) == "=\r\n") {
            i += 2;
        } else if (encoded[i] == '=' && i + 2 < encoded.size()) {
            out += static_cast<char>(std::stoi(std::string(encoded.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (encoded.substr(i, 2) == "\r\n") {
            out += '\n';
            i += 1;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

Config testConfig(const std::filesystem::path& outbox) {
    Config config;
    // Port 0 lets the system choose a free port; RunningServer learns the real one from start().
    config.listen = {"127.0.0.1", 0};
    config.delivery = DeliveryMode::Outbox;
    config.outbox = outbox;
    config.mail = {"share@lumesca.example", "Lumesca", "Your palette"};
    config.clientRate = {1000, std::chrono::seconds{60}};
    config.recipientRate = {1000, std::chrono::seconds{60}};
    config.maxConnections = 4;
    // The test palettes are made up, their links on one shop host; the catalogue-only default
    // has tests of its own.
    config.palettes = {true, {"shop.example.com"}};
    config.timeouts = {std::chrono::milliseconds{300}, std::chrono::milliseconds{600},
                       std::chrono::milliseconds{1000}};
    return config;
}

// Relies on the order of the members in the class: the mutex, the condition and the lines exist
// before server_ can log and outlive it, and port_ comes after server_ because start() needs the
// finished server.
RunningServer::RunningServer(const Config& config, Delivery delivery)
    : server_(config, std::move(delivery),
              [this](const std::string& line) {
                  const std::lock_guard lock(mutex_);
                  lines_.push_back(line);
                  logged_.notify_all();
              }),
      port_(server_.start()) {}

httplib::Result RunningServer::post(const std::string& body, const std::string& contentType) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds{5});
    return client.Post(kSharePath, body, contentType.c_str());
}

std::vector<std::string> RunningServer::logLines(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // Waiting releases the mutex, so the log callback can add lines meanwhile. After one second
    // the lines so far are returned even if they are fewer than count, so callers must check the
    // size; a count of 0 does not wait.
    logged_.wait_for(lock, std::chrono::seconds{1}, [&] { return lines_.size() >= count; });
    return lines_;
}

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still 0, so the system picks one, and getsockname reads it back.
    // Closing the socket gives the port up, so another program could take it before the caller
    // does.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

int connectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to the test server");
    }
    // The descriptor belongs to the caller, who has to close it.
    return fd;
}

void sendRaw(int fd, std::string_view data) {
    while (!data.empty()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test program;
        // the rest is then dropped silently.
        const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string receiveAll(int fd, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string received;
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        // The limit covers the whole call, so the time left is worked out anew for each read. It
        // must be checked before poll, where a negative timeout means waiting without end.
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

}  // namespace lumesca::share_server::testing
