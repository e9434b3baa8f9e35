#pragma once
#include "platform/clipboard.h"

namespace lumesca {

// The clipboard of the display the app runs on (QGuiApplication's).
class QtClipboard : public Clipboard {
public:
    void copy(const std::string& text) override;
};

}  // namespace lumesca
