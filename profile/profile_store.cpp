/*
 * Reads a finished profile from the device store and replaces it as a whole when the wizard ends.
 */
#include "profile/profile_store.h"

#include <cmath>

namespace lumesca::profile {

bool profileCompleted(const Store& store) { return store.boolean("profileComplete").value_or(false); }

std::optional<int> storedProfileType(const Store& store) {
    const std::optional<double> value = store.number("profileType");
    // Numbers come back as doubles: 12.0 passes, while 12.5, 37 and NaN (never equal to itself)
    // read as none.
    if (!value || std::trunc(*value) != *value || *value < 1 || *value > 36) return std::nullopt;
    return static_cast<int>(*value);
}

bool writeProfile(Store& store, const StoredProfile& profile) {
    store.clear();
    store.setNumber("profileType", profile.profileType);
    store.setNumber("fid", profile.fid);
    store.setNumber("eid", profile.eid);
    store.setNumber("hid", profile.hid);
    store.setBoolean("profileComplete", true);
    return store.flush();
}

}  // namespace lumesca::profile
