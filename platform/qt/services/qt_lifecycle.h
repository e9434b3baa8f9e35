#pragma once
#include <QObject>

#include <functional>
#include <string>

#include "platform/lifecycle.h"

namespace lumesca {

// "ARM" for 32- and 64-bit ARM processors (Qt names them "arm", "arm64"), otherwise the
// processor's own name; a non-empty override wins.
std::string reportedArchitecture(const std::string& override, const std::string& cpuArchitecture);

// Activation follows QGuiApplication::applicationStateChanged: Active activates, every
// other state deactivates. Needs a QGuiApplication.
class QtLifecycle : public Lifecycle {
public:
    explicit QtLifecycle(std::string architectureOverride = {});
    ~QtLifecycle() override;

    std::string architecture() const override;
    void onActivate(std::function<void()> handler) override;
    void onDeactivate(std::function<void()> handler) override;
    // A desktop has no screen lock to hold off; the wish is only kept.
    void keepAwake(bool awake) override { keepAwake_ = awake; }
    bool keepingAwake() const { return keepAwake_; }
    // Queued, so the caller's handler finishes first.
    void quit() override;

private:
    std::string architectureOverride_;
    std::function<void()> activate_, deactivate_;
    bool keepAwake_ = false;
    QMetaObject::Connection stateConnection_;
};

}  // namespace lumesca
