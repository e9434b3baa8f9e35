#pragma once
#include <QString>

namespace lumesca {

// The app draws all its text with the fonts its scene file bundles (Lato throughout), so
// the process reads neither the system's font configuration nor its fonts: on a desktop
// that was a sixth of the start-up. Call before anything lays out text; the scene's
// fonts are then the only ones, so any text the app draws matches them.
void useBundledFontsOnly();

// Registers a font file with Qt's font database; false when it holds no font.
bool registerFontFile(const QString& file);

}  // namespace lumesca
