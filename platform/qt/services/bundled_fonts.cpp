#include "platform/qt/services/bundled_fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QResource>
#include <algorithm>

#include "platform/qt/services/mapped_pages.h"

#ifdef LUMESCA_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace lumesca {

namespace {

bool bundledOnly = false;
QString aRegisteredFont;  // a file registerFontFile registered

// A font compiled in is handed over where it lies: copying a few hundred kilobytes into
// fresh memory took longer than registering it. Registering reads most of the font, and
// drawing the app's texts far less of it, so the pages registering mapped are let go of.
// Over a tour the four fonts then hold about 1.1 MB of the binary's pages, where they
// held up to 2 MB (how many depends on how the binary lies in the page cache).
bool registerFont(const QString& file) {
    const QResource resource(file);
    if (resource.isValid() && resource.size() > 0 && resource.compressionAlgorithm() == QResource::NoCompression) {
        const auto* bytes = reinterpret_cast<const char*>(resource.data());
        const bool registered = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(bytes, resource.size())) >= 0;
        releaseMappedPages(bytes, static_cast<std::size_t>(resource.size()));
        return registered;
    }
    return QFontDatabase::addApplicationFont(file) >= 0;
}

}  // namespace

void useBundledFontsOnly() {
#ifdef LUMESCA_FONTCONFIG
    // An empty configuration lists no font directories and no rules; Qt's font database
    // then holds just the fonts the scene registers.
    FcConfig* empty = FcConfigCreate();
    if (empty == nullptr) return;
    FcConfigSetCurrent(empty);  // keeps its own reference
    FcConfigDestroy(empty);
    bundledOnly = true;
#endif
}

// Qt reads its font database again once an application font is removed, registering the
// remaining application fonts with it again; a copy of a bundled font is added and removed
// for that, as Qt offers no other way. The system's configuration comes from fontconfig's
// cache, paid only by a run that gets such text, not at every start.
bool allowSystemFontFallbackFor(const QString& text, const QFont& font) {
#ifdef LUMESCA_FONTCONFIG
    if (!bundledOnly) return false;
    const QFontMetrics metrics(font);
    const QList<uint> characters = text.toUcs4();
    if (std::all_of(characters.begin(), characters.end(), [&](uint c) { return metrics.inFontUcs4(c); })) return false;
    bundledOnly = false;
    FcConfig* system = FcInitLoadConfigAndFonts();
    if (system == nullptr) return false;
    FcConfigSetCurrent(system);
    FcConfigDestroy(system);
    const int copy = aRegisteredFont.isEmpty() ? -1 : QFontDatabase::addApplicationFont(aRegisteredFont);
    if (copy >= 0) QFontDatabase::removeApplicationFont(copy);
    return copy >= 0;
#else
    (void)text;
    (void)font;
    return false;
#endif
}

bool registerFontFile(const QString& file) {
    if (!registerFont(file)) return false;
    aRegisteredFont = file;
    return true;
}

}  // namespace lumesca
