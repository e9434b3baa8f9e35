#include "platform/qt/bundled_fonts.h"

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

}  // namespace lumesca
