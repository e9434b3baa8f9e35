#pragma once
#include <QNetworkAccessManager>

#include "platform/http.h"

namespace lumesca {

// Form posts over QNetworkAccessManager. A request ends with an error when nothing
// arrives for `idleTimeoutMs` or when it has run for `totalTimeoutMs`. A redirect is
// the answer (its status), never followed.
// `done` runs exactly once per request on the app thread, unless the client is destroyed
// first: pending requests are then aborted without calling back into a torn-down app.
class QtHttpClient : public HttpClient {
public:
    explicit QtHttpClient(int idleTimeoutMs = 10000, int totalTimeoutMs = 30000);
    ~QtHttpClient() override;

    void postForm(const std::string& url, const FormVariables& vars,
                  std::function<void(const HttpResult&)> done) override;
    // Requests whose completion has not been delivered yet.
    int inFlight() const { return inFlight_; }

private:
    int idleTimeoutMs_;
    int totalTimeoutMs_;
    int inFlight_ = 0;
    QNetworkAccessManager manager_;
};

}  // namespace lumesca
