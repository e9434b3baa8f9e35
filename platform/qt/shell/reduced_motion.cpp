#include "platform/qt/shell/reduced_motion.h"

#include <QApplication>

#include <optional>

namespace lumesca {

namespace {
// Other platforms' themes report no effects at all, whatever the desktop asks.
bool desktopAsksForLessMotion() {
    return QGuiApplication::platformName() == QLatin1String("windows") && !QApplication::isEffectEnabled(Qt::UI_General);
}
}  // namespace

bool reducedMotion(const Settings& settings) {
    std::optional<bool> choice;
    if (readSwitch(settings.reduceMotion, choice) && choice) return *choice;
    return desktopAsksForLessMotion();
}

}  // namespace lumesca
