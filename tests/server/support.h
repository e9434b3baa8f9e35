#pragma once
#include <httplib.h>

#include <filesystem>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/config.h"
#include "server/server.h"

namespace lumesca::share_server::testing {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Encodes like a browser form: unreserved characters as they are, space as '+', the rest %XX.
std::string formBody(const Variables& variables);

// The 37 variables of a share, every palette value distinct and naming its slot.
Variables fullPalette(const std::string& recipient);
// The 37 variables as the app posts one catalogue entry (Glamour 12 unless told).
Variables cataloguePalette(const std::string& recipient, int look = 1, int number = 12);
// The 37 variables with every palette value empty, as the app sends before any palette loaded.
Variables emptyPalette(const std::string& recipient);
void setVariable(Variables& variables, const std::string& name, const std::string& value);

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir);
std::string readFile(const std::filesystem::path& path);

// A mail taken apart without a MIME library: unfolded headers in order, and the parts of
// the multipart body with their quoted-printable text decoded (CRLF read as '\n').
struct MailPart {
    std::map<std::string, std::string> headers;  // names lower case
    std::string text;
};
struct ParsedMail {
    std::vector<std::pair<std::string, std::string>> headers;  // names as written
    std::vector<MailPart> parts;
    std::vector<std::string> header(std::string_view name) const;  // every value of a header
};
ParsedMail parseMail(const std::string& raw);
std::string decodeQuotedPrintable(std::string_view encoded);

// Loopback settings that keep tests fast: outbox delivery, an ephemeral port, short
// timeouts, roomy limits.
Config testConfig(const std::filesystem::path& outbox);

// A share server on its own thread, with its log lines kept.
class RunningServer {
public:
    RunningServer(const Config& config, Delivery delivery);
    int port() const { return port_; }
    httplib::Result post(const std::string& body,
                         const std::string& contentType = "application/x-www-form-urlencoded") const;
    // The log lines so far, once there are at least count of them or a second has passed:
    // a line is written just after its answer went out.
    std::vector<std::string> logLines(std::size_t count = 0) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable logged_;
    std::vector<std::string> lines_;
    ShareServer server_;
    int port_;
};

// A loopback port that was free a moment ago, for programs that cannot be given port 0.
int freePort();

// Raw TCP for clients that misbehave.
int connectLoopback(int port);
void sendRaw(int fd, std::string_view data);
// Reads until the peer closes or the time is up.
std::string receiveAll(int fd, std::chrono::milliseconds limit);

}  // namespace lumesca::share_server::testing
