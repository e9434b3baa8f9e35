#pragma once
#include <memory>
#include <string>

#include "platform/analytics.h"
#include "platform/http.h"

namespace lumesca {

// HTTP and analytics over Qt Network, as the network module (liblumesca-network.so)
// hands them out. The app loads that module after its first frame, so Qt Network and
// the libraries it draws in cost the start nothing.
class NetworkServices {
public:
    virtual ~NetworkServices() = default;
    virtual HttpClient& http() = 0;
    virtual Analytics& analytics() = 0;
    // Share posts and page views whose completion has not been delivered yet.
    virtual int inFlight() const = 0;
};

// The module's entry point, looked up by this name.
using CreateNetworkServices = NetworkServices* (*)(const std::string& analyticsUrl);
inline constexpr const char* kCreateNetworkServices = "lumesca_create_network_services";

// Stands in for the module's services until it is loaded, and loads it at the first use
// if nothing did before. Without the module a post fails (on the app thread, like any
// failed post) and page views go nowhere: a broken install stays quiet, as a dead
// network does.
class DeferredNetwork : public HttpClient, public Analytics {
public:
    explicit DeferredNetwork(std::string analyticsUrl);
    ~DeferredNetwork() override;

    void load();
    void postForm(const std::string& url, const FormVariables& vars,
                  std::function<void(const HttpResult&)> done) override;
    std::unique_ptr<AnalyticsTracker> createTracker(const std::string& propertyId) override;
    int inFlight() const;

private:
    NetworkServices* services();

    std::string analyticsUrl_;
    bool tried_ = false;
    std::unique_ptr<NetworkServices> services_;
};

}  // namespace lumesca
