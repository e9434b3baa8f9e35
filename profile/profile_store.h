#pragma once
#include <optional>

#include "platform/store.h"

namespace lumesca::profile {

// The device store that keeps the profile between runs.
inline constexpr const char* kStoreName = "myMakeupProfile";

struct StoredProfile {
    int profileType;
    int fid, eid, hid;
};

// A profile counts as stored only when its completion key holds true.
bool profileCompleted(const Store& store);
// The stored type when it is a whole number from 1 to 36; anything else reads as none.
std::optional<int> storedProfileType(const Store& store);
// Replaces the whole store with the five profile keys and writes it to the device at
// once; false when the device write failed.
bool writeProfile(Store& store, const StoredProfile& profile);

}  // namespace lumesca::profile
