#include "platform/qt/services/runtime_dir.h"

#include <QDir>

namespace lumesca {

namespace {
constexpr const char* kVariable = "XDG_RUNTIME_DIR";
}  // namespace

PrivateRuntimeDir::PrivateRuntimeDir() {
    if (!qEnvironmentVariableIsEmpty(kVariable)) return;
    // Created by mkdtemp: mode 0700 and a name no other user can guess beforehand.
    dir_.emplace(QDir::tempPath() + "/lumesca-runtime-XXXXXX");
    if (!dir_->isValid()) {
        dir_.reset();
        return;
    }
    qputenv(kVariable, QFile::encodeName(dir_->path()));
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
    if (dir_) qunsetenv(kVariable);
}

}  // namespace lumesca
