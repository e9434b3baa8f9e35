#pragma once
#include <array>
#include <string_view>

#include "app/makeup_app_proto.h"
#include "looks/catalogue.h"

namespace lumesca::looks {

// The three looks and everything that differs between them.
struct Look {
    const char* button;       // child of the look menu
    const char* handlerName;  // tap key of the button
    void (makeupApp_proto::*pressed)();
    std::string_view menuKey;  // passed from the button to launchMakeupColors
    std::string_view key;      // kept in lookType
    std::string_view title;    // kept in makeupLookTitle
    std::string_view event;    // recorded after the selection has run
    void (makeupApp_proto::*setTips)();
    catalogue::LookId id;
    Element* makeupApp_proto::*tipPage;
};

const std::array<Look, 3>& lookTable();
// nullptr when nothing matches.
const Look* lookByMenuKey(std::string_view menuKey);
const Look* lookByKey(std::string_view key);
const Look* lookByTitle(std::string_view title);

}  // namespace lumesca::looks
