#include "platform/qt/render/scene_access.h"

#include <QImage>
#include <QPainter>

#include "platform/qt/render/focus_ring.h"
#include "platform/qt/render/tree_painter.h"
#include "platform/qt/scene/scene_impl.h"

namespace lumesca {

namespace {

// The scene's renderer, made with its first frame.
TreePainter& painterOf(const Scene& scene) {
    std::unique_ptr<SceneRendering>& rendering = scene.impl().rendering;
    if (!rendering) rendering = std::make_unique<TreePainter>();
    return static_cast<TreePainter&>(*rendering);
}

}  // namespace

QGraphicsScene& graphicsSceneOf(const Scene& scene) { return scene.impl().graphics; }

void prepareTransition(const Scene& scene, const QTransform& sceneToDevice) {
    painterOf(scene).prepare(scene.root(), sceneToDevice);
}

void readyOneTapAway(const Scene& scene, const QTransform& sceneToDevice) {
    painterOf(scene).readyAhead(scene.root(), scene.oneTapAway(), sceneToDevice);
}

bool readyingOneTapAway(const Scene& scene) {
    return scene.impl().rendering && painterOf(scene).readyingAhead();
}

// The tree as loaded so far: a window's first frame draws before the loading finishes.
void drawScene(const Scene& scene, QPainter& painter, const QRectF& target) {
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    painter.scale(target.width() / Scene::width, target.height() / Scene::height);
    painterOf(scene).paint(*scene.impl().root, painter);
    drawFocusRing(scene, painter);
    painter.restore();
}

// Defined with the renderer, which it draws with: the scene itself draws nothing.
bool Scene::renderToFile(const std::string& pngFile, double scale) const {
    if (!(scale > 0)) return false;
    finishLoading();
    // Opaque (on white): written as it is, where premultiplied pixels would first be
    // converted into a second frame's worth of memory.
    QImage image(QSize(qRound(width * scale), qRound(height * scale)), QImage::Format_RGB32);
    if (image.isNull()) return false;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        drawScene(*this, painter, QRectF(image.rect()));
    }
    return image.save(QString::fromStdString(pngFile), "PNG");
}

}  // namespace lumesca
