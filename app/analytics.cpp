#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {
constexpr const char* kPathSeparator = "  //";
}

// The tracker is made at the first tracked action, so a run without one sends nothing.
void makeupApp_proto::TrackThis(const std::string& event) {
    if (!tracker) tracker = platform_.analytics.createTracker(platform_.settings.analyticsProperty);
    if (tracker) tracker->trackPageView(std::string(appID) + kPathSeparator + event);
}

}  // namespace lumesca
