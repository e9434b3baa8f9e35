#pragma once
#include <functional>
#include <string>
#include <vector>

#include "server/access_log.h"
#include "server/config.h"
#include "server/share_handler.h"

namespace lumesca::share_server {

// What becomes of accepted shares.
struct Delivery {
    // Keeps the mail for good, before its share is answered; throws when it could not.
    Deliver accept;
    // What keeps mails from being kept or from leaving now, one line each; none: all is well.
    std::function<std::vector<std::string>()> problems = [] { return std::vector<std::string>{}; };
};

// The delivery the configuration names: into the outbox maildir, or into the spool with a
// delivery loop handing the mails to the relay. Throws when the outbox or spool cannot be
// made.
Delivery makeDelivery(const Config& config, LogSink log = stderrSink());

}  // namespace lumesca::share_server
