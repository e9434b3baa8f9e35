#pragma once
#include <QTcpServer>

#include <map>
#include <string>
#include <vector>

namespace lumesca::test {

// A minimal HTTP/1.1 server on 127.0.0.1 for tests, run by the test's Qt event loop.
// It records each complete request and answers with a fixed status, or, when silent,
// accepts connections and never answers.
class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query, as sent
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    explicit LoopbackHttpServer(int status = 200, bool silent = false);

    std::string url(const std::string& path) const;
    const std::vector<Request>& requests() const { return requests_; }
    int connections() const { return connections_; }
    // Runs the event loop until `count` requests have arrived or the time is up.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000) const;

private:
    void serve(QTcpSocket* socket);
    bool takeRequest(QByteArray& buffer, Request& request) const;

    QTcpServer server_;
    int status_;
    bool silent_;
    int connections_ = 0;
    std::vector<Request> requests_;
};

}  // namespace lumesca::test
