#pragma once
#include <string>
#include <vector>

#include "platform/settings.h"

namespace lumesca {

// Settings from the command line (its "config" entry names the config file), the
// LUMESCA_* environment, the config file ($LUMESCA_CONFIG, else lumesca.conf in the app's
// config location) and the defaults, strongest first. An empty data directory becomes the
// app's data location. Problems with the file go to `errors`; the rest still applies.
// The app's location names follow QCoreApplication's application and organisation names,
// so set them before calling.
Settings loadSettings(const SettingsSource& commandLine, std::vector<std::string>& errors);

}  // namespace lumesca
