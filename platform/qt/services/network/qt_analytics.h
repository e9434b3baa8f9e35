#pragma once
#include <QNetworkAccessManager>

#include <memory>
#include <string>

#include "platform/analytics.h"

namespace lumesca {

// Page views as single GET requests to a collector that speaks the common open
// web-analytics tracking parameters (idsite, rec, action_name, url, ...). Nothing is sent
// when the collector address is empty; answers and failures are ignored.
// Trackers use this object's network access, so it must outlive them.
class QtAnalytics : public Analytics {
public:
    explicit QtAnalytics(std::string collectorUrl, int timeoutMs = 10000);
    std::unique_ptr<AnalyticsTracker> createTracker(const std::string& propertyId) override;

    // One page view; what trackers call.
    void send(const std::string& propertyId, const std::string& path);
    // Page views still on their way.
    int inFlight() const { return inFlight_; }

private:
    std::string collectorUrl_;
    int timeoutMs_;
    QNetworkAccessManager manager_;
    int inFlight_ = 0;
};

}  // namespace lumesca
