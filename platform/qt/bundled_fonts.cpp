#include "platform/qt/bundled_fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

#ifdef LUMESCA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace lumesca {

void useBundledFontsOnly() {
#ifdef LUMESCA_FONTCONFIG
    // An empty configuration lists no font directories and no rules; Qt's font database
    // then holds just the fonts the scene registers.
    FcConfig* empty = FcConfigCreate();
    if (empty == nullptr) return;
    FcConfigSetCurrent(empty);  // keeps its own reference
    FcConfigDestroy(empty);
#endif
}

// A font compiled in is handed over where it lies: copying a few hundred kilobytes into
// fresh memory took longer than registering it.
bool registerFontFile(const QString& file) {
    const QResource resource(file);
    if (resource.isValid() && resource.size() > 0 && resource.compressionAlgorithm() == QResource::NoCompression) {
        const auto* bytes = reinterpret_cast<const char*>(resource.data());
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(bytes, resource.size())) >= 0;
    }
    return QFontDatabase::addApplicationFont(file) >= 0;
}

}  // namespace lumesca
