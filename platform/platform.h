#pragma once
#include "platform/analytics.h"
#include "platform/browser.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/lifecycle.h"
#include "platform/photo.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace lumesca {

// Everything the app reaches outside itself, handed to the controller at construction.
struct Platform {
    Scene& scene;
    StoreProvider& stores;
    HttpClient& http;
    Browser& browser;
    Lifecycle& lifecycle;
    Input& input;
    Analytics& analytics;
    const Settings& settings;
    Clipboard& clipboard;
    Photos& photos;
    Clock& clock;
};

}  // namespace lumesca
