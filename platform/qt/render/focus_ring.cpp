#include "platform/qt/render/focus_ring.h"

#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/scene_impl.h"

namespace lumesca {

namespace {
constexpr double kRingWidth = 2;
constexpr double kGap = 1;  // between the control and the ring
// Round as the app's controls are: buttons up to this high are pills, taller ones cards.
constexpr double kPillHeight = 64;
constexpr double kCardRadius = 12;
const QColor kRingInk(0x1C, 0x14, 0x17);
const QColor kRingLight(0xFF, 0xFF, 0xFF);

void strokeRound(QPainter& painter, const QRectF& rect, const QColor& color) {
    const double radius = rect.height() <= kPillHeight ? rect.height() / 2 : kCardRadius;
    painter.setPen(QPen(color, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
}
}  // namespace

void drawFocusRing(const Scene& scene, QPainter& painter) {
    const SceneImpl& s = scene.impl();
    if (!s.focusRingShown || s.keyboardFocus == nullptr || !s.keyboardFocus->shownInScene()) return;
    const QRectF box = s.keyboardFocus->impl().drawnSceneRect();
    if (box.isEmpty()) return;
    // Pens are centred on their path: each ring's middle lies half its width in.
    const double light = kGap + kRingWidth / 2;
    const double ink = kGap + kRingWidth * 1.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    strokeRound(painter, box.adjusted(-light, -light, light, light), kRingLight);
    strokeRound(painter, box.adjusted(-ink, -ink, ink, ink), kRingInk);
    painter.restore();
}

}  // namespace lumesca
