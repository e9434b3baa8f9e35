// Artwork drawn whole is parsed only when first painted, so every SVG the app ships is
// checked here instead: a broken file would otherwise draw nothing without a word.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QSvgRenderer>

#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

TEST(SceneArtwork, EveryShippedSvgParses) {
    test::ensureQtApp();
    int files = 0;
    QDirIterator it(":/art", {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QSvgRenderer renderer(file);
        EXPECT_TRUE(renderer.isValid()) << file.toStdString();
        ++files;
    }
    EXPECT_GT(files, 100);
}

}  // namespace
}  // namespace lumesca
