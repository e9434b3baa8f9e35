#pragma once
#include <QGraphicsView>
#include <QPointF>
#include <functional>

#include "platform/input.h"
#include "platform/qt/shell/access_bridge.h"
#include "platform/scene.h"

namespace lumesca {

// Device keys and swipes as the window delivers them to the app.
class WindowInput : public Input {
public:
    void setKeyHandler(std::function<KeyResponse(DeviceKey)> handler) override { key_ = std::move(handler); }
    void setSwipeHandler(std::function<void(int)> handler) override { swipe_ = std::move(handler); }
    // Whether the key's default action was suppressed.
    bool deliverKey(DeviceKey key) const;
    void deliverSwipe(int offset) const;

private:
    std::function<KeyResponse(DeviceKey)> key_;
    std::function<void(int)> swipe_;
};

// The phone-sized window: the 480 x 800 scene at the largest scale that fits, centred.
// Presses become taps through the scene's hit test; a horizontal drag is a swipe.
class PhoneWindow : public QGraphicsView {
public:
    PhoneWindow(Scene& scene, WindowInput& input);
    static DeviceKey deviceKeyFor(int qtKey);
    int framesDrawn() const { return framesDrawn_; }
    SceneAccess& access() { return access_; }
    // Scene units to the device pixels of the window.
    QTransform sceneToDevice() const;
    // Called once the first frame is on the screen.
    void onFirstFrame(std::function<void()> handler) { firstFrame_ = std::move(handler); }
    // Writes when the first frame was drawn (see first_frame.h): for start-up measurements.
    void reportFirstFrameTime() { reportFirstFrameTime_ = true; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab belongs to the scene's controls, not to Qt's widgets.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isSwipe(QPointF from, QPointF to) const;
    void pressScene(const QMouseEvent& event);
    // Tab, Shift+Tab, Enter, Space and the controls' shortcuts; false for other keys.
    bool keyboardKey(const QKeyEvent& event);
    void firstFrameDrawn();

    Scene& scene_;
    WindowInput& input_;
    SceneAccess access_;
    QPointF pressAt_;
    int framesDrawn_ = 0;
    bool reportFirstFrameTime_ = false;
    std::function<void()> firstFrame_;
};

}  // namespace lumesca
