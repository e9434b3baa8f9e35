// The app's own font set-up: no system fonts, and the bundled files registered whether
// compiled in or on disk. Each test runs in a process of its own, so the set-up comes
// before anything else touches fonts, as in the app.
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/qt/services/bundled_fonts.h"
#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

std::string joined(const QStringList& list) { return list.join(", ").toStdString(); }

// What the database holds with no font at all: Qt's names for the generic families.
const QStringList kGenericFamilies = {"Monospace", "Sans Serif", "Serif"};

TEST(BundledFonts, OnlyTheRegisteredFilesAreThere) {
    useBundledFontsOnly();
    test::ensureQtApp();
    EXPECT_EQ(joined(QFontDatabase::families()), joined(kGenericFamilies)) << "no system font is read";

    EXPECT_TRUE(registerFontFile(":/fonts/Lato-Light.ttf"));  // compiled in
    QTemporaryDir dir;
    const QString onDisk = dir.filePath("Lato-Black.ttf");
    ASSERT_TRUE(QFile::copy(":/fonts/Lato-Black.ttf", onDisk));
    EXPECT_TRUE(registerFontFile(onDisk));
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains("Lato")) << joined(families);
    const QStringList styles = QFontDatabase::styles("Lato");
    EXPECT_TRUE(styles.contains("Light")) << joined(styles);
    EXPECT_TRUE(styles.contains("Black")) << joined(styles);

    for (const QString& notAFont : {QStringLiteral(":/fonts/OFL.txt"), QStringLiteral(":/scene/scene.json"),
                                    dir.filePath("missing.ttf")}) {
        EXPECT_FALSE(registerFontFile(notAFont)) << notAFont.toStdString();
    }
}

// Glyphs of `text` in the Lato text style that no font has: drawn as boxes.
int missingGlyphs(const QString& text, QStringList* fonts = nullptr) {
    QTextLayout layout(text, QFont("Lato", 16));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        missing += int(std::count(glyphs.begin(), glyphs.end(), 0u));
        if (fonts) fonts->append(run.rawFont().familyName());
    }
    return missing;
}

// What users type falls back to the system's fonts once it holds what the bundled fonts
// lack (fonts for these scripts come with the project's packages); a Latin address reads
// no system font, and the app's own Latin text stays Lato.
TEST(BundledFonts, TypedTextTheBundledFontsLackFallsBackToTheSystemsFonts) {
    useBundledFontsOnly();
    test::ensureQtApp();
    ASSERT_TRUE(registerFontFile(":/fonts/Lato-Regular.ttf"));
    const struct {
        const char* script;
        QString text;
    } typed[] = {
        {"Hebrew", QString::fromUtf8("שלום")},
        {"Arabic", QString::fromUtf8("مرحبا")},
        {"Chinese", QString::fromUtf8("你好")},
        {"emoji", QString::fromUtf8("\U0001F484")},
    };
    std::unique_ptr<Scene> scene = Scene::load(test::fixture("taps.json"));
    Element& entry = scene->require("email", ElementKind::Entry);
    entry.focus();
    entry.setText("someone@example.org");
    EXPECT_EQ(joined(QFontDatabase::families()), joined(QStringList{"Lato"} + kGenericFamilies))
        << "a Latin address reads no system font";
    for (const auto& t : typed) EXPECT_GT(missingGlyphs(t.text), 0) << t.script << ": bundled fonts only";

    entry.setText("someone@example.org שלום");
    for (const auto& t : typed) EXPECT_EQ(missingGlyphs(t.text), 0) << t.script << " shows as boxes";
    QStringList latin;
    EXPECT_EQ(missingGlyphs("Email your palette", &latin), 0);
    EXPECT_EQ(joined(latin), "Lato") << "the app's own text keeps the bundled font";
}

}  // namespace
}  // namespace lumesca
