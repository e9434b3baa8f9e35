// The scene loader: the input is a scene file, written to a temporary directory that also
// holds a few small SVGs and an included panel (see kFiles); the compiled resources add a
// font and some of the app's artwork under ":/". Scene::load must either throw SceneError or
// give a scene whose every element is found again by its path, whose library artwork can be
// created, whose frames can be shown and which can be drawn.
//
// File names that would reach outside the directory and the resources (absolute paths,
// "..") are not followed: the loader trusts its scene files, and the fuzzer must not read
// devices or the rest of the machine.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "fuzz_support.h"
#include "platform/qt/render/scene_access.h"
#include "platform/scene.h"

namespace {

struct File {
    const char* name;
    const char* content;
};

const File kFiles[] = {
    {"dot.svg",
     R"file(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">
  <rect x="10" y="10" width="20" height="20" fill="#ff0000"/>
</svg>)file"},
    {"parts.svg",
     R"file(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 400 200">
  <rect id="left" x="0" y="0" width="100" height="100" fill="#00ff00"/>
  <g id="group" transform="translate(200,100)">
    <rect id="inner" x="20" y="20" width="40" height="40" fill="#0000ff"/>
    <circle id="empty" cx="0" cy="0" r="0"/>
  </g>
</svg>)file"},
    {"noview.svg",
     R"file(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"><path id="p" d="M0 0"/></svg>)file"},
    {"text.svg", "not an svg at all"},
    {"panel.json",
     R"file({"name": "panel", "type": "container", "x": 10, "y": 20,
 "children": [{"name": "square", "type": "art", "svg": "parts.svg", "id": "inner"},
              {"type": "art", "svg": "dot.svg", "x": 100}]})file"},
    {"deeper.json", R"file({"type": "container", "children": [{"include": "panel.json"}]})file"},
    {"broken.json", R"file({"type": "container", "children": [)file"},
    {"loop.json", R"file({"type": "container", "children": [{"include": "loop.json"}]})file"},
};

QString& workDir() {
    static QTemporaryDir dir;
    static QString path = dir.path();
    return path;
}

// A file name the loader may follow: one of the directory's files, or a resource.
bool isContained(const QString& path) {
    if (path.contains(QLatin1String(".."))) return false;
    if (path.startsWith(QLatin1String(":/"))) return true;
    return !path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\')) && !path.startsWith(QLatin1Char(':'));
}

bool pathsContained(const QJsonValue& value) {
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            if (!pathsContained(item)) return false;
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const bool names = it.key() == QLatin1String("include") || it.key() == QLatin1String("svg") ||
                               it.key() == QLatin1String("fonts");
            if (names && it.value().isString() && !isContained(it.value().toString())) return false;
            if (names && it.value().isArray()) {
                for (const QJsonValue& item : it.value().toArray()) {
                    if (item.isString() && !isContained(item.toString())) return false;
                }
            }
            if (!pathsContained(it.value())) return false;
        }
    }
    return true;
}

void checkTree(const lumesca::Element& root, const lumesca::Element& e, bool namedByIndex) {
    const std::string path = e.path();
    // A name that itself reads as an index ("#2") may find another child: the loader allows it.
    const bool indexName = !e.name().empty() && e.name().front() == '#';
    if (!namedByIndex && !indexName) {
        const lumesca::Element* found = root.find(path);
        FUZZ_CHECK(found != nullptr && found->path() == path, path);
    }
    (void)e.sceneBounds();
    for (const auto& child : e.children()) checkTree(root, *child, namedByIndex || indexName);
    for (int frame = 1; frame <= e.frameCount(); ++frame) const_cast<lumesca::Element&>(e).showFrame(frame);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt's own statics (fonts) still need it when the process exits.
    static QApplication* const app = new QApplication(*argc, *argv);
    (void)app;
    const QDir dir(workDir());
    for (const File& f : kFiles) {
        QFile file(dir.filePath(QString::fromLatin1(f.name)));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(f.content) > 0, f.name);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!pathsContained(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()))) return 0;

    const QString file = QDir(workDir()).filePath(QStringLiteral("scene.json"));
    {
        QFile out(file);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size(), "cannot write the scene");
    }

    try {
        const std::unique_ptr<lumesca::Scene> scene = lumesca::Scene::load(file.toStdString());
        lumesca::Element& root = scene->root();
        checkTree(root, root, false);
        for (const std::string& id : scene->libraryIdentifiers()) {
            std::unique_ptr<lumesca::Element> art = scene->instantiate(id);
            FUZZ_CHECK(art != nullptr, id);
            root.addChild(std::move(art));
        }
        FUZZ_CHECK(scene->instantiate("no such artwork") == nullptr, "");
        for (double x = 0; x <= lumesca::Scene::width; x += 120) {
            for (double y = 0; y <= lumesca::Scene::height; y += 200) (void)scene->hitTest(x, y);
        }
        QImage image(48, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        lumesca::drawScene(*scene, painter, QRectF(image.rect()));
    } catch (const lumesca::SceneError& error) {
        FUZZ_CHECK(!error.problem().empty(), error.what());
    }
    // Fonts registered by the scene stay with the application otherwise.
    QFontDatabase::removeAllApplicationFonts();
    return 0;
}
