// A scene loaded for a window's first frame: what the frame draws is read at once, the
// rest when the loading is finished, and once finished nothing tells it from a whole load.
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/qt/render/render_ahead.h"
#include "platform/qt/render/scene_access.h"
#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::fixture;

constexpr const char* kAppScene = ":/scene/scene.json";
constexpr int kHitStep = 16;  // scene units between the points hit-tested

class SceneFirstFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureQtApp(); }
};

// The subtree as the app sees it, one element a line.
void describe(const Element& e, std::ostringstream& out) {
    const Rect box = e.sceneBounds();
    const auto tint = e.colorTransform().asTint();
    out << e.path() << " kind=" << static_cast<int>(e.kind()) << " at=" << e.x() << "," << e.y()
        << " alpha=" << e.alpha() << " visible=" << e.visible() << " taps=" << e.takesTaps()
        << " cached=" << e.cached() << " blend=" << static_cast<int>(e.blend())
        << " tint=" << (tint ? formatColorValue(tint->first) + "/" + std::to_string(tint->second) : "-")
        << " frame=" << e.currentFrame() << "/" << e.frameCount() << "@" << e.frameRate() << " text=" << e.text()
        << " box=" << box.x << "," << box.y << "," << box.width << "," << box.height << "\n";
    for (const auto& child : e.children()) describe(*child, out);
}

std::string described(const Scene& scene) {
    std::ostringstream out;
    describe(scene.root(), out);
    return out.str();
}

std::string hits(const Scene& scene) {
    std::ostringstream out;
    for (int y = 0; y < Scene::height; y += kHitStep) {
        for (int x = 0; x < Scene::width; x += kHitStep) {
            const Element* hit = scene.hitTest(x, y);
            out << (hit != nullptr ? hit->path() : "-") << ";";
        }
    }
    return out.str();
}

// What a window of `scale` device pixels per unit would show, drawn without going through
// the scene's own API, which would finish the loading first.
QImage drawnAsLoaded(const Scene& scene, double scale = 1) {
    QImage image(qRound(Scene::width * scale), qRound(Scene::height * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawScene(scene, painter, QRectF(image.rect()));
    return image;
}

qsizetype itemCount(const Scene& scene) { return graphicsSceneOf(scene).items().size(); }

TEST_F(SceneFirstFrameTest, TheAppSceneDrawsItsFirstFrameFromPartOfItAndEndsUpTheSame) {
    const auto whole = Scene::load(kAppScene);
    const auto staged = Scene::load(kAppScene, Scene::Loading::DrawnFirst);

    // Only the launch screen is drawn at first; the screens behind it are not built yet.
    EXPECT_EQ(drawnAsLoaded(*staged), drawnAsLoaded(*whole));
    EXPECT_LT(itemCount(*staged) * 10, itemCount(*whole));

    EXPECT_EQ(described(*staged), described(*whole));  // reaching the root finishes the loading
    EXPECT_EQ(itemCount(*staged), itemCount(*whole));
    EXPECT_EQ(hits(*staged), hits(*whole));
    EXPECT_EQ(staged->libraryIdentifiers(), whole->libraryIdentifiers());
    EXPECT_EQ(test::renderScene(*staged), test::renderScene(*whole));
    EXPECT_NO_THROW(staged->finishLoading());
}

// The launch screen's art and texts rendered on pool threads while a window is readied:
// the first frame takes those pixels and measures and looks the same; rendered for a scale
// the window did not keep (resized before its first frame), or for a text changed since,
// they go unused.
TEST_F(SceneFirstFrameTest, RenderedAheadTheFirstFrameLooksTheSame) {
    constexpr double kScale = 0.75;
    const auto retitle = [](const Scene& scene) { scene.require("launchBackdrop").children()[2]->setText("Hello"); };
    const auto plain = Scene::load(kAppScene, Scene::Loading::DrawnFirst);
    const QImage expected = drawnAsLoaded(*plain, kScale);
    const auto retitled = Scene::load(kAppScene, Scene::Loading::DrawnFirst);
    retitle(*retitled);
    const QImage expectedRetitled = drawnAsLoaded(*retitled, kScale);
    ASSERT_NE(expectedRetitled, expected);
    for (const double aheadScale : {kScale, 0.5}) {
        for (const bool changed : {false, true}) {
            const auto ahead = Scene::load(kAppScene, Scene::Loading::DrawnFirst);
            renderAhead(*ahead, QTransform::fromScale(aheadScale, aheadScale));
            if (changed) retitle(*ahead);
            EXPECT_EQ(drawnAsLoaded(*ahead, kScale), changed ? expectedRetitled : expected)
                << "rendered ahead at " << aheadScale << (changed ? ", text changed" : "");
            EXPECT_EQ(described(*ahead), described(changed ? *retitled : *plain));
        }
    }
}

// With the root fully transparent, all of the fixture scene is read after the first frame:
// includes, art by id, texts, frame animations and the library.
TEST_F(SceneFirstFrameTest, AFullyTransparentRootIsAllReadAfterTheFirstFrame) {
    QTemporaryDir dir;
    for (const char* name : {"panel.json", "dot.svg", "parts.svg"}) {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(fixture(name)), dir.filePath(QString::fromLatin1(name))));
    }
    QFile in(QString::fromStdString(fixture("scene.json")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray json = in.readAll();
    json.replace(R"("name": "root", "type": "container",)", R"("name": "root", "type": "container", "alpha": 0,)");
    const QString file = dir.filePath(QStringLiteral("scene.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(json);
    out.close();

    const auto whole = Scene::load(file.toStdString());
    const auto staged = Scene::load(file.toStdString(), Scene::Loading::DrawnFirst);
    EXPECT_EQ(itemCount(*staged), 2);  // the item under the tree, and the root's
    EXPECT_EQ(described(*staged), described(*whole));
    for (Scene* scene : {whole.get(), staged.get()}) {
        scene->require("app/anim").gotoAndStop(3);
        scene->require("app/holder").addChild(scene->instantiate("blink"));
    }
    EXPECT_EQ(described(*staged), described(*whole));
}

// A broken part that draws nothing when loaded is not read for the first frame; the app
// hears of it, with the same error, as soon as it reaches the scene.
TEST_F(SceneFirstFrameTest, ABrokenHiddenPartFailsWhenTheAppReachesTheScene) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scene.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral(R"({"root": {"type": "container", "children": [
        {"name": "later", "type": "container", "visible": false, "children": [{"include": "%1"}]}]}})")
                  .arg(QString::fromStdString(fixture("broken_part.json")))
                  .toUtf8());
    out.close();

    std::string wholeError;
    try {
        Scene::load(file.toStdString());
    } catch (const SceneError& e) {
        wholeError = e.what();
    }
    ASSERT_FALSE(wholeError.empty());

    std::unique_ptr<Scene> staged;
    ASSERT_NO_THROW(staged = Scene::load(file.toStdString(), Scene::Loading::DrawnFirst));
    try {
        staged->require("later");
        FAIL() << "no error";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.what(), wholeError);
        EXPECT_EQ(e.elementPath(), "later/part/label");
    }
}

}  // namespace
}  // namespace lumesca
