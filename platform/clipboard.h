#pragma once
#include <string>

namespace lumesca {

// The system clipboard, for text the user may want to paste elsewhere.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void copy(const std::string& text) = 0;
};

}  // namespace lumesca
