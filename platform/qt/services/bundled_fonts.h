#pragma once
#include <QFont>
#include <QString>

namespace lumesca {

// The app draws all its text with the fonts its scene file bundles (Lato throughout), so
// the process reads neither the system's font configuration nor its fonts: on a desktop
// that was a sixth of the start-up. Call before anything lays out text; the scene's
// fonts are then the only ones, so any text the app draws matches them.
void useBundledFontsOnly();

// Once `text` holds a character `font` lacks, text falls back to the system's fonts for
// what the bundled ones lack, as what users type may be in any script: Qt's font database
// is read again with the system's font configuration, and the bundled fonts stay
// registered (the app's own texts keep them). Does nothing where useBundledFontsOnly() was
// not called, or once done. Call on the app thread, with no text being drawn elsewhere.
// True when the database was read again just now: text laid out before is to be again.
bool allowSystemFontFallbackFor(const QString& text, const QFont& font);

// Registers a font file with Qt's font database; false when it holds no font.
bool registerFontFile(const QString& file);

}  // namespace lumesca
