// The baseline for start-up and memory figures: the smallest Qt Widgets window of the
// phone's size, started the way the app is.
#include <QApplication>
#include <QWidget>
#include <cstring>

#include "platform/qt/shell/first_frame.h"

namespace {

// Reports its first frame and quits when asked, like lumesca --exit-after-first-frame.
class MinimalWindow : public QWidget {
public:
    explicit MinimalWindow(bool quitAfterFirstFrame) : quitAfterFirstFrame_(quitAfterFirstFrame) { resize(480, 800); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!quitAfterFirstFrame_ || framesDrawn_++ > 0) return;
        lumesca::reportFirstFrame();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool quitAfterFirstFrame_;
    int framesDrawn_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const bool quit = argc > 1 && std::strcmp(argv[1], "--exit-after-first-frame") == 0;
    MinimalWindow window(quit);
    window.show();
    return QApplication::exec();
}
