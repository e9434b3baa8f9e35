#include "platform/qt/services/bundled_fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

#include "platform/qt/services/mapped_pages.h"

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
// fresh memory took longer than registering it. Registering reads most of the font, and
// drawing the app's texts far less of it, so the pages registering mapped are let go of.
// Over a tour the four fonts then hold about 1.1 MB of the binary's pages, where they
// held up to 2 MB (how many depends on how the binary lies in the page cache).
bool registerFontFile(const QString& file) {
    const QResource resource(file);
    if (resource.isValid() && resource.size() > 0 && resource.compressionAlgorithm() == QResource::NoCompression) {
        const auto* bytes = reinterpret_cast<const char*>(resource.data());
        const bool registered = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(bytes, resource.size())) >= 0;
        releaseMappedPages(bytes, static_cast<std::size_t>(resource.size()));
        return registered;
    }
    return QFontDatabase::addApplicationFont(file) >= 0;
}

}  // namespace lumesca
