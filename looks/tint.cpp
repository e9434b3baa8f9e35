/*
 * Parses the colour text and hands the tween engine a full tint, or does nothing when parsing
 * fails.
 */
#include "looks/tint.h"

#include "platform/color_transform.h"

namespace lumesca::looks {

void tintTo(TweenEngine& tweens, Element& element, std::string_view colorValue, double duration) {
    if (auto rgb = parseColorValue(colorValue)) tweens.tweenTint(element, ColorTransform::tint(*rgb), duration);
}

}  // namespace lumesca::looks
