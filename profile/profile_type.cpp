// The profile type: skin, hair and eye codes folded into one number from 1 to 36.
#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {

bool inRange(const std::optional<int>& code, int highest) { return code && *code >= 1 && *code <= highest; }

// Skin varies slowest, then hair, then eyes.
std::optional<int> foldProfileType(const std::optional<int>& fid, const std::optional<int>& hid,
                                   const std::optional<int>& eid) {
    if (!inRange(fid, 3) || !inRange(hid, 4) || !inRange(eid, 3)) return std::nullopt;
    return (*fid - 1) * 12 + (*hid - 1) * 3 + *eid;
}

}  // namespace

// The hair commit: the first step of the wizard's closing sequence.
void makeupApp_proto::calcProfileType() {
    disableBackButton();
    if (const auto type = foldProfileType(fid, hid, eid)) profileType = *type;
    // Codes out of range keep the type held before; with none at all a 0 is stored,
    // which reads back as no type, like an empty store.
    saveProfileData(profileType.value_or(0));
}

}  // namespace lumesca
