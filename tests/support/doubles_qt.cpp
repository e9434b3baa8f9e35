/*
 * These helpers let tests draw scenes through Qt and find their artwork on disk.
 */
#include "tests/support/doubles_qt.h"

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>

namespace lumesca::test {

void ensureQtApp() {
    if (QCoreApplication::instance() != nullptr) return;
    // QApplication refers to argc and argv for as long as it lives, so they must be static as
    // well.
    static int argc = 1;
    static char name[] = "lumesca-tests";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: tests share it, and Qt allows only one.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

std::string fixture(const std::string& name) {
    static const std::filesystem::path dir =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "platform" / "fixtures";
    return name.empty() ? dir.string() : (dir / name).string();
}

QImage renderScene(const Scene& scene, double scale) {
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("scene.png")).toStdString();
    // A failed render gives a null image. Otherwise the pixels have one known format, whatever the
    // PNG reader chose.
    if (!scene.renderToFile(file, scale)) return {};
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace lumesca::test
