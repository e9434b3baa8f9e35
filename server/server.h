#pragma once
#include <functional>
#include <memory>
#include <thread>

#include "server/access_log.h"
#include "server/config.h"
#include "server/delivery.h"
#include "server/share_handler.h"

namespace lumesca::share_server {

inline constexpr const char* kSharePath = "/tools/email_makeup_list.php";
inline constexpr const char* kHealthPath = "/healthz";

// The share endpoint over HTTP: checks each post, composes its mail and hands it to the
// delivery; /healthz says whether that delivery works.
class ShareServer {
public:
    ShareServer(const Config& config, Delivery delivery, LogSink log = stderrSink());
    ~ShareServer();
    ShareServer(const ShareServer&) = delete;
    ShareServer& operator=(const ShareServer&) = delete;

    // Binds the configured address; returns the port, the one chosen when the setting is 0.
    // Throws std::runtime_error when the address cannot be bound.
    int bind();
    // Serves until stop(); call after bind().
    void serve();
    // bind() and serve() on a thread of its own; returns the port.
    int start();
    // Stops accepting; requests in progress finish first. Safe to call from any thread.
    void stop();

private:
    class Http;
    std::unique_ptr<Http> http_;
    std::thread thread_;
};

}  // namespace lumesca::share_server
