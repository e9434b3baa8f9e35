#include "platform/qt/services/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <cerrno>

namespace lumesca {

namespace {

constexpr const char* kVariable = "XDG_RUNTIME_DIR";
constexpr mode_t kOwnerOnly = 0700;

// lstat, so a symlink planted under the name is refused rather than followed. In a sticky
// temporary directory nobody else can then swap the entry.
bool ownedDirectory(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & 0777) == kOwnerOnly || ::chmod(path.constData(), kOwnerOnly) == 0;
}

}  // namespace

void ensureRuntimeDir() {
    if (!qEnvironmentVariableIsEmpty(kVariable)) return;
    const QByteArray path = QFile::encodeName(QDir::tempPath() + "/lumesca-runtime-" + QString::number(::getuid()));
    if (::mkdir(path.constData(), kOwnerOnly) != 0 && errno != EEXIST) return;
    if (ownedDirectory(path)) qputenv(kVariable, path);
}

}  // namespace lumesca
