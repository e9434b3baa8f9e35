// The network module's entry point: the Qt Network services behind NetworkServices.
#include "platform/qt/services/network/qt_analytics.h"
#include "platform/qt/services/network/qt_http.h"
#include "platform/qt/services/network_services.h"

namespace lumesca {
namespace {

class QtNetworkServices : public NetworkServices {
public:
    explicit QtNetworkServices(const std::string& analyticsUrl) : analytics_(analyticsUrl) {}
    HttpClient& http() override { return http_; }
    Analytics& analytics() override { return analytics_; }
    // Zero only when neither a form post nor a page view is still awaiting its reply.
    int inFlight() const override { return http_.inFlight() + analytics_.inFlight(); }

private:
    QtHttpClient http_;
    QtAnalytics analytics_;
};

}  // namespace
}  // namespace lumesca

// C linkage leaves the name unmangled for a lookup by name, and default visibility exports it even
// from a build that hides symbols.
extern "C" __attribute__((visibility("default"))) lumesca::NetworkServices* lumesca_create_network_services(
    const std::string& analyticsUrl) {
    // The caller owns the result and must keep it longer than any tracker made through it.
    return new lumesca::QtNetworkServices(analyticsUrl);
}
