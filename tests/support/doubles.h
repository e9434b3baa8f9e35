#pragma once
#include <QTemporaryDir>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/browser.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/lifecycle.h"
#include "platform/scripted_services.h"

namespace lumesca::test {

// Records every post; requests stay pending until the test completes or fails them.
class RecordingHttp : public HttpClient {
public:
    struct Request {
        std::string url;
        FormVariables vars;
        std::function<void(const HttpResult&)> done;
        bool finished = false;
    };

    void postForm(const std::string& url, const FormVariables& vars,
                  std::function<void(const HttpResult&)> done) override;

    const std::vector<Request>& requests() const { return requests_; }
    std::size_t pendingCount() const;
    // The value of a variable of request `index`, empty when absent.
    std::string variable(std::size_t index, const std::string& name) const;
    // Completes the oldest pending request (or request `index`).
    void complete(int status = 200);
    void complete(std::size_t index, int status);
    void fail(const std::string& error = "connection refused");
    void fail(std::size_t index, const std::string& error);

private:
    std::size_t oldestPending() const;
    void finish(std::size_t index, const HttpResult& result);
    std::vector<Request> requests_;
};

// The headless runner's scripted services serve as doubles too.
using FakeLifecycle = ScriptedLifecycle;
using FakeInput = ScriptedInput;

// A fresh directory removed at the end of the test.
class TempDir {
public:
    TempDir();
    std::string path() const;
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

}  // namespace lumesca::test
