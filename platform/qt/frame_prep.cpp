#include "platform/qt/frame_prep.h"

#include <QRegion>

#include "platform/qt/element_impl.h"
#include "platform/qt/pixel_item.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

struct FrameArea {
    QTransform sceneToDevice;
    QRect shown;  // the device pixels drawn
    QRect reach;  // and a screen around them, where slides start
};

// From the top of the stacking order down: children lie above their parent, later
// siblings above earlier ones. `opaque` collects the device pixels painted over so far.
void visit(const Element& e, const FrameArea& area, QRegion& opaque) {
    const ElementImpl& d = e.impl();
    if (!d.visible) return;
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) visit(**it, area, opaque);
    if (d.pixels == nullptr) return;

    const QTransform device = d.pixels->sceneTransform() * area.sceneToDevice;
    const auto pixels = d.pixels->devicePixels(device);
    const bool covered = pixels && (QRegion(*pixels) - opaque).isEmpty();
    d.pixels->setCovered(covered);
    if (!pixels || covered || !pixels->intersects(area.reach)) return;
    d.pixels->prepare(device);
    if (d.pixels->paintsOpaque(device)) opaque += *pixels;
}

}  // namespace

void prepareFrame(const Element& root, const QTransform& sceneToDevice) {
    const QRectF view(0, 0, Scene::width, Scene::height);
    const FrameArea area{sceneToDevice, sceneToDevice.mapRect(view).toAlignedRect(),
                         sceneToDevice.mapRect(view.adjusted(-view.width(), -view.height(), view.width(), view.height()))
                             .toAlignedRect()};
    QRegion opaque;
    visit(root, area, opaque);
}

}  // namespace lumesca
