#pragma once
#include <string_view>

#include "platform/element.h"
#include "platform/tween_engine.h"

namespace lumesca::looks {

// Tints the element wholly into a colour value ("0xrrggbb") over `duration`, at once when
// it is zero; like any tween it replaces the element's running animations. A malformed
// value leaves the element as it is.
void tintTo(TweenEngine& tweens, Element& element, std::string_view colorValue, double duration);

}  // namespace lumesca::looks
