#pragma once
#include <string>

namespace lumesca {

// Opens a web address in the system browser (never through a shell).
class Browser {
public:
    virtual ~Browser() = default;
    // False when it could not be opened.
    virtual bool open(const std::string& url, const std::string& windowTarget) = 0;
};

}  // namespace lumesca
