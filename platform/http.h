#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumesca {

using FormVariables = std::vector<std::pair<std::string, std::string>>;

struct HttpResult {
    bool ok = false;         // a complete answer arrived (any status)
    int status = 0;          // HTTP status, 0 when none
    std::string error;       // I/O error or timeout, empty when ok
};

// Posts form-encoded variables without blocking; completion arrives on the app thread.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void postForm(const std::string& url, const FormVariables& vars,
                          std::function<void(const HttpResult&)> done) = 0;
};

// application/x-www-form-urlencoded: every byte but A-Z a-z 0-9 - . _ ~ percent-encoded
// (spaces as %20), names and values as UTF-8.
std::string encodeForm(const FormVariables& vars);
// The inverse, for tests and the server side: '+' reads as a space, %XX as the byte.
FormVariables decodeForm(const std::string& body);

}  // namespace lumesca
