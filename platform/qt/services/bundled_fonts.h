#pragma once
#include <QString>

namespace lumesca {

// The app draws all its text with the fonts its scene file bundles (Lato throughout), so
// the process reads neither the system's font configuration nor its fonts: on a desktop
// that was a sixth of the start-up. Call before anything lays out text; the scene's
// fonts are then the only ones, so any text the app draws matches them.
void useBundledFontsOnly();

// From now on text falls back to the system's fonts for what the bundled ones lack, as
// what users type may be in any script: Qt's font database is read again with the system's
// font configuration, and the bundled fonts stay registered (the app's own texts keep
// them). Does nothing after the first call, or where useBundledFontsOnly() was not called.
// Call on the app thread, with no text being drawn elsewhere.
void allowSystemFontFallback();

// Registers a font file with Qt's font database; false when it holds no font.
bool registerFontFile(const QString& file);

}  // namespace lumesca
