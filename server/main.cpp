// lumesca-share-server: receives the app's share posts and mails the palette.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "server/config.h"
#include "server/server.h"

namespace {

using namespace lumesca::share_server;

// Printed to stdout for --help, and to stderr after a usage error.
const char* const kUsage =
    "usage: lumesca-share-server [--config FILE] [--listen HOST:PORT] [--outbox DIR]\n"
    "  --config FILE       read settings from FILE (see share-server.conf.example)\n"
    "  --listen HOST:PORT  address to serve on (default 127.0.0.1:8765)\n"
    "  --outbox DIR        deliver into the maildir DIR instead of by SMTP (delivery = outbox)\n"
    "Flags override the file. The SMTP password is read from LUMESCA_SMTP_PASSWORD or from\n"
    "smtp_password_file, never from the command line.\n";

// What the command line asked for. Overrides keep their command-line order and are handed to
// loadConfig together with the file's path, which stays unset without --config.
struct Arguments {
    std::optional<std::filesystem::path> configFile;
    Overrides overrides;
    bool help = false;
};

// Tells a mistake on the command line from other failures, so that main can print the usage text
// with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Accepts "--name value" and "--name=value".
Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            // Parsing goes on after --help, so a mistake in a later argument is still reported
            // instead of the help.
            arguments.help = true;
            continue;
        }
        std::string value;
        // Splits at the first '=', so a value may hold more of them: "--outbox=/a=b" gives the
        // flag "--outbox" and the value "/a=b".
        if (const auto eq = flag.find('='); eq != std::string_view::npos) {
            value = std::string(flag.substr(eq + 1));
            flag = flag.substr(0, eq);
        } else if (i + 1 < argc) {
            // Takes the next argument whatever it looks like, and moves i past it so that the loop
            // does not read it as a flag.
            value = argv[++i];
        } else {
            throw UsageError(std::string(flag) + " needs a value");
        }
        if (flag == "--config") {
            arguments.configFile = value;
        } else if (flag == "--listen") {
            arguments.overrides.emplace_back("listen", value);
        } else if (flag == "--outbox") {
            // One flag becomes two settings, because the directory alone would not switch the
            // delivery mode.
            arguments.overrides.emplace_back("delivery", "outbox");
            arguments.overrides.emplace_back("outbox", value);
        } else {
            throw UsageError("unknown option " + std::string(flag));
        }
    }
    return arguments;
}

// Reads the password once, then drops it from the environment so that nothing this
// process might start inherits it.
Config configure(const Arguments& arguments) {
    // Null when the variable is not set. The pointer refers to the environment itself, so
    // loadConfig has to finish with it before unsetenv runs.
    const char* password = std::getenv(kPasswordVariable);
    Config config = loadConfig(arguments.configFile, arguments.overrides, password);
    unsetenv(kPasswordVariable);
    return config;
}

std::string describeDelivery(const Config& config) {
    if (config.delivery == DeliveryMode::Smtp) {
        return "smtp " + config.smtp.host + ":" + std::to_string(config.smtp.port) + " from the spool " +
               config.spool.string();
    }
    return "outbox " + config.outbox.string();
}

// Serves until SIGINT or SIGTERM; the signals are taken by a thread of their own so that
// the stop runs outside any signal handler.
int serveUntilSignalled(const Config& config) {
    // Blocked before makeDelivery and the waiter start any thread: new threads inherit the mask,
    // so neither signal can end the process through one of them, and sigwait needs its signals
    // blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    ShareServer server(config, makeDelivery(config));
    // The log line below names the port bind() returns, not the configured one.
    const int port = server.bind();
    // Through the log's own sink: delivery threads log from the start, and a line written
    // in pieces beside theirs could be cut in two.
    const LogSink log = stderrSink();
    log("lumesca-share-server: listening on " + config.listen.host + ":" + std::to_string(port) +
        ", delivering to " + describeDelivery(config));
    // The references it captures stay valid because the thread is joined before this function
    // returns.
    std::thread waiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        log("lumesca-share-server: stopping");
        server.stop();
    });
    server.serve();
    // serve() can also return without a signal, and the waiter would then sleep in sigwait for
    // good. This wakes it; its handle stays valid until the join even if it has already finished.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}

}  // namespace

// Exit status 0 means help or a normal stop, 2 a bad command line or configuration, 1 any other
// failure. The handler for std::exception has to stay last, since it would also catch UsageError.
int main(int argc, char** argv) {
    try {
        const Arguments arguments = parseArguments(argc, argv);
        if (arguments.help) {
            std::cout << kUsage;
            return 0;
        }
        return serveUntilSignalled(configure(arguments));
    } catch (const UsageError& error) {
        std::cerr << "lumesca-share-server: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const ConfigError& error) {
        std::cerr << "lumesca-share-server: " << error.what() << std::endl;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "lumesca-share-server: " << error.what() << std::endl;
        return 1;
    }
}
