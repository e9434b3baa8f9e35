#include "platform/qt/shell/window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/shell/first_frame.h"
#include "platform/qt/render/render_ahead.h"
#include "platform/qt/render/scene_access.h"

namespace lumesca {

namespace {
// A drag this long (scene units), mostly sideways, is a swipe rather than a tap.
constexpr double kSwipeDistance = 60;

// The smallest window: the scene at half its size.
constexpr double kMinimumScale = 0.5;

QSize initialWindowSize() {
    QSize size(static_cast<int>(Scene::width), static_cast<int>(Scene::height));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableSize() * 0.92;
        size.scale(size.boundedTo(room), Qt::KeepAspectRatio);
    }
    return size;
}
}  // namespace

bool WindowInput::deliverKey(DeviceKey key) const {
    if (!key_) return false;
    return key_(key).suppressDefault;
}

void WindowInput::deliverSwipe(int offset) const {
    if (swipe_) swipe_(offset);
}

PhoneWindow::PhoneWindow(Scene& scene, WindowInput& input)
    : QGraphicsView(&graphicsSceneOf(scene)), scene_(scene), input_(input), access_(scene, *this) {
    installSceneAccess(*this, access_);
    setSceneRect(0, 0, Scene::width, Scene::height);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // Whole screens slide: one full repaint is cheaper than tracking many small regions.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);
    setBackgroundBrush(QColor(0x1c, 0x14, 0x17));
    // Graphics View paints none of the items (see paintEvent), so it cannot tell on its own
    // which of them show: what changes reaches the view as changed areas of the scene.
    connect(QGraphicsView::scene(), &QGraphicsScene::changed, this, &QGraphicsView::updateScene);
    setWindowTitle(QStringLiteral("Lumesca"));
    // The bands beside the scene are the view's own frame, not its viewport (see resizeEvent).
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette bands = palette();
    bands.setColor(QPalette::Window, backgroundBrush().color());
    setPalette(bands);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setMinimumSize(int(Scene::width * kMinimumScale), int(Scene::height * kMinimumScale));
    resize(initialWindowSize());
}

DeviceKey PhoneWindow::deviceKeyFor(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return DeviceKey::Enter;
    case Qt::Key_Escape:
    case Qt::Key_Back: return DeviceKey::Back;
    case Qt::Key_Menu:
    case Qt::Key_F2: return DeviceKey::Menu;
    default: return DeviceKey::Other;
    }
}

QTransform PhoneWindow::sceneToDevice() const {
    const double ratio = devicePixelRatioF();
    return viewportTransform() * QTransform::fromScale(ratio, ratio);
}

// The scene at the largest scale that fits, with no margin (1 device pixel per unit at the
// default size), centred on whole pixels: the viewport is narrowed to the scene by margins,
// so the scene's corner is never at a fraction of a pixel, and the bands take no clicks.
void PhoneWindow::resizeEvent(QResizeEvent* event) {
    const QSize room = size();
    const double scale = std::min(room.width() / Scene::width, room.height() / Scene::height);
    const int width = std::min(room.width(), int(std::lround(Scene::width * scale)));
    const int height = std::min(room.height(), int(std::lround(Scene::height * scale)));
    const int left = (room.width() - width) / 2, top = (room.height() - height) / 2;
    setViewportMargins(left, top, room.width() - width - left, room.height() - height - top);
    QGraphicsView::resizeEvent(event);
    setTransform(QTransform::fromScale(scale, scale));
    // Sized as it will first be drawn: what it shows renders meanwhile, while Qt readies the window.
    if (framesDrawn_ == 0) {
        renderAhead(scene_, sceneToDevice());
    } else if (scene_.tweens().atRest()) {
        readyOneTapAway(scene_, sceneToDevice());  // at the new scale
    }
}

void PhoneWindow::mousePressEvent(QMouseEvent* event) {
    pressScene(*event);
    QGraphicsView::mousePressEvent(event);
}

// The second press of a quick double click is a tap of its own, as a second quick tap on a
// phone is (Qt sends it as a double click, not a press); the address field still gets the
// double click that selects a word.
void PhoneWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    pressScene(*event);
    QGraphicsView::mouseDoubleClickEvent(event);
}

void PhoneWindow::pressScene(const QMouseEvent& event) {
    access_.hideRing();
    pressAt_ = mapToScene(event.position().toPoint());
    scene_.press(pressAt_.x(), pressAt_.y());
}

// Only while a button is held: the view tracks a hovering pointer too, and a press that
// ended as a swipe is never released to the scene.
void PhoneWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) {
        const QPointF at = mapToScene(event->position().toPoint());
        scene_.move(at.x(), at.y());
    }
    QGraphicsView::mouseMoveEvent(event);
}

void PhoneWindow::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = mapToScene(event->position().toPoint());
    QGraphicsView::mouseReleaseEvent(event);
    if (isSwipe(pressAt_, at)) {
        input_.deliverSwipe(at.x() < pressAt_.x() ? -1 : 1);
        return;
    }
    scene_.release(at.x(), at.y());
}

bool PhoneWindow::isSwipe(QPointF from, QPointF to) const {
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    return std::abs(dx) >= kSwipeDistance && std::abs(dx) > 2 * std::abs(dy);
}

// Graphics View hands Tab to the scene first, and the scene hands it to the item that last
// had Qt's focus (the address field, even hidden), so it would never reach the controls.
bool PhoneWindow::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QGraphicsView::event(event);
}

// A phone's device keys keep their meaning; the keyboard's own keys come next.
void PhoneWindow::keyPressEvent(QKeyEvent* event) {
    const DeviceKey key = deviceKeyFor(event->key());
    if ((key != DeviceKey::Other && input_.deliverKey(key)) || keyboardKey(*event)) {
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

// While the address field takes typing, only Tab, Shift+Tab and Escape leave it.
bool PhoneWindow::keyboardKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        access_.moveFocus(key == Qt::Key_Tab ? +1 : -1);
        return true;
    }
    if (scene()->focusItem() != nullptr && key != Qt::Key_Escape) return false;
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) return access_.pressFocused();
    return access_.pressShortcut(key);
}

bool PhoneWindow::focusNextPrevChild(bool) { return false; }

// Drawn here rather than by Graphics View, which would walk every shown item of the tree
// each frame although none of them paints: the scene plans and draws the frame itself.
void PhoneWindow::paintEvent(QPaintEvent* event) {
    ++framesDrawn_;
    {
        QPainter painter(viewport());
        painter.setRenderHints(renderHints());
        painter.fillRect(event->rect(), backgroundBrush());
        painter.setWorldTransform(viewportTransform());
        drawScene(scene_, painter, sceneRect());
    }
    if (framesDrawn_ == 1) firstFrameDrawn();
}

void PhoneWindow::firstFrameDrawn() {
    if (reportFirstFrameTime_) reportFirstFrame();
    // Queued, so the frame reaches the screen first.
    if (firstFrame_) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(firstFrame_, {}), Qt::QueuedConnection);
    }
}

}  // namespace lumesca
