#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/makeup_app_proto.h"

namespace lumesca::profile {

// One step of the setup wizard: a carousel of values and the code it commits.
struct SetupStep {
    std::string_view mode;                     // setupMode while the step is open
    std::string_view question;                 // what the step asks, as a screen reader says it
    std::span<const std::string_view> values;  // carousel order; a value's code is its place + 1
    Element* makeupApp_proto::*screen;
    Element* makeupApp_proto::*strip;
    std::optional<int> makeupApp_proto::*code;
    bool hidesScreenOnCommit;      // the hair screen stays under the confirmation
    const char* stageAfterCommit;  // nullptr: unchanged
    void (makeupApp_proto::*afterCommit)();
};

// "Step 2 of 3: your eye colour, Blue" for the value shown on the step's carousel.
std::string spokenStep(const SetupStep& step, std::string_view value);
// nullptr when `mode` names no step.
const SetupStep* setupStepNamed(std::string_view mode);
// The value's place on the step's carousel, none when it is not one of its values.
std::optional<int> placeOf(const SetupStep& step, std::string_view value);

}  // namespace lumesca::profile
