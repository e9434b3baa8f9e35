#pragma once
#include <QTemporaryDir>

#include <optional>

namespace lumesca {

// Where XDG_RUNTIME_DIR is not set (a login without a session, su, a container), Qt
// warns at every start and falls back to a shared path of its own. The app then gives
// itself a private runtime directory for the run instead: owner-only, set before Qt
// starts, removed (and the variable unset) when this goes. A set variable is left alone.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir();
    ~PrivateRuntimeDir();
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

private:
    std::optional<QTemporaryDir> dir_;
};

}  // namespace lumesca
