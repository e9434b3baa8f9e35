#pragma once
#include "platform/settings.h"

namespace lumesca {

// Whether slides and fades are to be reduced: the reduce_motion setting, or when it is
// empty the desktop's wish where Qt 6.4 reads one (Windows' "animation effects", which it
// gives as its general UI effects; elsewhere it gives none it can be trusted with, so motion
// stays). Call with a QGuiApplication running.
bool reducedMotion(const Settings& settings);

}  // namespace lumesca
