/*
 * Forwards posts and tracker requests to a services object that a shared library creates, looking
 * for that library at most once. Posting and creating a tracker both go through services(), which
 * runs load() first; if that produced nothing, the post gets a failed result and the tracker
 * ignores its calls.
 */
#include "platform/qt/services/network_services.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTimer>

namespace lumesca {

namespace {

class NoTracker : public AnalyticsTracker {
public:
    void trackPageView(const std::string&) override {}
};

// Beside the program in a build tree, under the library directory once installed.
NetworkServices* loadModule(const std::string& analyticsUrl) {
    const QString here = QCoreApplication::applicationDirPath();
    // The first directory whose library resolves the entry point wins. A missing file or symbol
    // gives null and the search moves on.
    for (const QString& dir : {here, here + QStringLiteral("/" LUMESCA_NETWORK_MODULE_DIR)}) {
        QLibrary module(dir + QStringLiteral("/liblumesca-network.so"));
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        // Stays loaded for the life of the process (QLibrary does not unload when it
        // goes): the services' code lives there.
        if (auto create = reinterpret_cast<CreateNetworkServices>(module.resolve(kCreateNetworkServices))) {
            return create(analyticsUrl);
        }
    }
    return nullptr;
}

}  // namespace

DeferredNetwork::DeferredNetwork(std::string analyticsUrl) : analyticsUrl_(std::move(analyticsUrl)) {}

DeferredNetwork::~DeferredNetwork() = default;

void DeferredNetwork::load() {
    if (tried_) return;
    // Set before the attempt, so a failed load is not repeated on every later call.
    tried_ = true;
    services_.reset(loadModule(analyticsUrl_));
}

NetworkServices* DeferredNetwork::services() {
    load();
    return services_.get();
}

void DeferredNetwork::postForm(const std::string& url, const FormVariables& vars,
                               std::function<void(const HttpResult&)> done) {
    if (NetworkServices* s = services()) {
        s->http().postForm(url, vars, std::move(done));
        return;
    }
    // Deferred to the event loop, so `done` does not run inside postForm().
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
        done(HttpResult{false, 0, "the network module is missing"});
    });
}

std::unique_ptr<AnalyticsTracker> DeferredNetwork::createTracker(const std::string& propertyId) {
    if (NetworkServices* s = services()) return s->analytics().createTracker(propertyId);
    return std::make_unique<NoTracker>();
}

// Asking for the count does not load the module; before that it is 0.
int DeferredNetwork::inFlight() const { return services_ ? services_->inFlight() : 0; }

}  // namespace lumesca
