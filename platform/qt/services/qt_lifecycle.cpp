/*
 * Turns Qt's application state changes into calls to two replaceable handlers, and answers what
 * processor the app reports. The constructor connects to the application object and the destructor
 * must undo that.
 */
#include "platform/qt/services/qt_lifecycle.h"

#include <QGuiApplication>
#include <QSysInfo>

namespace lumesca {

std::string reportedArchitecture(const std::string& override, const std::string& cpuArchitecture) {
    if (!override.empty()) return override;
    // Matches only at the start: "arm64" gives "ARM", while "x86_64" passes unchanged.
    if (cpuArchitecture.rfind("arm", 0) == 0) return "ARM";
    return cpuArchitecture;
}

QtLifecycle::QtLifecycle(std::string architectureOverride)
    : architectureOverride_(std::move(architectureOverride)) {
    // The application is the context object, so the connection would outlive this object, whose
    // `this` the lambda holds.
    stateConnection_ = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                                        [this](Qt::ApplicationState state) {
                                            // Leaving Active in two steps, Inactive and then
                                            // Hidden, runs deactivate_ twice.
                                            const auto& handler = state == Qt::ApplicationActive ? activate_ : deactivate_;
                                            if (handler) handler();
                                        });
}

QtLifecycle::~QtLifecycle() { QObject::disconnect(stateConnection_); }

std::string QtLifecycle::architecture() const {
    return reportedArchitecture(architectureOverride_, QSysInfo::currentCpuArchitecture().toStdString());
}

void QtLifecycle::onActivate(std::function<void()> handler) { activate_ = std::move(handler); }
void QtLifecycle::onDeactivate(std::function<void()> handler) { deactivate_ = std::move(handler); }

void QtLifecycle::quit() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace lumesca
