#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumesca {

// What can be configured. A command-line option wins over a LUMESCA_* environment
// variable, which wins over the config file, which wins over the default.
struct Settings {
    std::string shareHost = "127.0.0.1:8765";        // --share-host, LUMESCA_SHARE_HOST, share_host
    std::string analyticsUrl;                        // --analytics-url, LUMESCA_ANALYTICS_URL, analytics_url
    std::string analyticsProperty = "1";             // --analytics-property, LUMESCA_ANALYTICS_PROPERTY, analytics_property
    std::string architecture;                        // --arch, LUMESCA_ARCH, arch (empty: the real processor)
    std::string dataDir;                             // --data-dir, LUMESCA_DATA_DIR, data_dir (empty: platform default)
    std::string reduceMotion;                        // --reduce-motion, LUMESCA_REDUCE_MOTION, reduce_motion:
                                                     // on or off (empty: the desktop's wish, where known)
};

// One settings source: key (as in the config file) to value.
using SettingsSource = std::map<std::string, std::string>;

// Applies the sources from weakest to strongest over the defaults.
Settings resolveSettings(const SettingsSource& configFile, const SettingsSource& environment,
                         const SettingsSource& commandLine);
// LUMESCA_SHARE_HOST -> share_host, for every known key present in `env`.
SettingsSource settingsFromEnvironment(const std::map<std::string, std::string>& env);
// "key = value" lines, '#' comments; unknown keys are reported in `errors`.
SettingsSource parseSettingsFile(const std::string& content, std::vector<std::string>& errors);
std::vector<std::string> settingsKeys();
// reduce_motion as a choice: on, off, or none (empty: the desktop decides); false when the
// text is none of "on", "off", "yes", "no", "true", "false", "1", "0" or empty.
bool readSwitch(const std::string& text, std::optional<bool>& choice);

}  // namespace lumesca
