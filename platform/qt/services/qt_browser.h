#pragma once
#include "platform/browser.h"

namespace lumesca {

// The desktop's browser through QDesktopServices. Only http and https addresses are
// opened, so a stored link cannot start a local program or open a local file.
// The window target has no meaning on the desktop and is ignored.
class QtBrowser : public Browser {
public:
    bool open(const std::string& url, const std::string& windowTarget) override;
};

}  // namespace lumesca
