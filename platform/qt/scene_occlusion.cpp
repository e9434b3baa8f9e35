#include "platform/qt/scene_occlusion.h"

#include <QRegion>

#include "platform/qt/art_item.h"
#include "platform/qt/element_impl.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

// From the top of the stacking order down: children lie above their parent, later
// siblings above earlier ones. `opaque` collects the device pixels painted over so far.
// `shown` is the part of the device drawn; art outside it is never asked to render.
void visit(const Element& e, const QTransform& sceneToDevice, const QRect& shown, QRegion& opaque) {
    const ElementImpl& d = e.impl();
    if (!d.visible) return;
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) visit(**it, sceneToDevice, shown, opaque);
    if (d.art == nullptr) return;

    const QTransform device = d.art->sceneTransform() * sceneToDevice;
    const auto pixels = d.art->devicePixels(device);
    const bool covered = pixels && (QRegion(*pixels) - opaque).isEmpty();
    d.art->setCovered(covered);
    if (pixels && !covered && pixels->intersects(shown) && d.art->paintsOpaque(device)) opaque += *pixels;
}

}  // namespace

void markCoveredArt(const Element& root, const QTransform& sceneToDevice) {
    QRegion opaque;
    const QRect shown = sceneToDevice.mapRect(QRectF(0, 0, Scene::width, Scene::height)).toAlignedRect();
    visit(root, sceneToDevice, shown, opaque);
}

}  // namespace lumesca
