// The app's own font set-up: no system fonts, and the bundled files registered whether
// compiled in or on disk. Each test runs in a process of its own, so the set-up comes
// before anything else touches fonts, as in the app.
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "platform/qt/services/bundled_fonts.h"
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

}  // namespace
}  // namespace lumesca
