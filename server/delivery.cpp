/*
 * Turns the configured delivery mode into a pair of functions, one that accepts a mail and one
 * that lists current problems. In Smtp mode accepting means writing to the spool and waking the
 * courier, so a relay failure shows up later in the log or the problem list and not to the caller.
 */
#include "server/delivery.h"

#include <memory>

#include "server/courier.h"
#include "server/outbox.h"
#include "server/relay_monitor.h"
#include "server/smtp.h"
#include "server/spool.h"

namespace lumesca::share_server {

namespace {

// The spool, the loop that empties it and the watch on its relay, started and stopped
// together (the monitor first, as it wakes the courier).
struct SpooledDelivery {
    SpooledDelivery(const Config& config, const LogSink& log)
        : spool(config.spool),
          relay(config.smtp),
          courier(
              spool, [this](const Mail& mail) { return relay.send(mail); }, config.retry, config.deliveryWorkers,
              log),
          monitor(
              relay.describe(), [this] { return relay.check(); }, config.relayCheckEvery,
              [this] { courier.retryAllNow(); }, log) {}

    std::vector<std::string> problems() const {
        std::vector<std::string> found;
        if (auto problem = spool.writeProblem()) found.push_back("spool: " + *problem);
        if (auto problem = monitor.problem()) found.push_back(*problem);
        return found;
    }

    // The order matters: the courier's threads may use spool and relay as soon as they start, and
    // in destruction the courier joins them before those two go.
    Spool spool;
    SmtpRelay relay;
    Courier courier;
    RelayMonitor monitor;
};

}  // namespace

Delivery makeDelivery(const Config& config, LogSink log) {
    if (config.delivery == DeliveryMode::Smtp) {
        // Both functions share ownership, so the threads run until the last copy of either is
        // gone. The object must stay in place, as its callbacks hold this.
        auto spooled = std::make_shared<SpooledDelivery>(config, log);
        // add runs first: if it throws, nothing is queued and the caller gets the error.
        return {[spooled](const Mail& mail) { spooled->courier.post(spooled->spool.add(mail)); },
                [spooled] { return spooled->problems(); }};
    }
    auto outbox = std::make_shared<Outbox>(config.outbox);
    return {[outbox](const Mail& mail) { outbox->deliver(mail); },
            [outbox] {
                auto problem = outbox->writeProblem();
                return problem ? std::vector<std::string>{"outbox: " + *problem} : std::vector<std::string>{};
            }};
}

}  // namespace lumesca::share_server
