#pragma once
#include <memory>
#include <string>

namespace lumesca {

// Records page views; fire and forget.
class AnalyticsTracker {
public:
    virtual ~AnalyticsTracker() = default;
    virtual void trackPageView(const std::string& path) = 0;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    // A tracker under a property identifier, sending page views itself, no visual debugging.
    virtual std::unique_ptr<AnalyticsTracker> createTracker(const std::string& propertyId) = 0;
};

}  // namespace lumesca
