// The device's lifecycle and keys (delivered on ARM devices only, see initApp).
#include <array>

#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {

struct KeyAction {
    DeviceKey key;
    void (makeupApp_proto::*handler)();
    // Back must never reach the system, which would close the app.
    bool stopDelivery;
};

constexpr std::array<KeyAction, 3> kKeyActions{{
    {DeviceKey::Enter, &makeupApp_proto::sendShareDataKey, false},
    {DeviceKey::Back, &makeupApp_proto::backKeyHandler, true},
    {DeviceKey::Menu, &makeupApp_proto::gotoMainMenu, false},
}};

}  // namespace

void makeupApp_proto::handleActivate() { platform_.lifecycle.keepAwake(true); }

// A product page opened in the browser keeps the app alive behind it.
void makeupApp_proto::handleDeactivate() {
    if (!internetMode) platform_.lifecycle.quit();
}

KeyResponse makeupApp_proto::handleKeys(DeviceKey key) {
    for (const KeyAction& action : kKeyActions) {
        if (action.key != key) continue;
        (this->*action.handler)();
        return KeyResponse{true, action.stopDelivery};
    }
    return {};
}

}  // namespace lumesca
