/*
 * Gathers configuration from a file's text, environment variables and command-line values into one
 * Settings. Each source is first a map from key to text, and resolveSettings() lays the maps over
 * the defaults in turn. One table ties keys to fields, and parsing, environment lookup and merging
 * all go through it.
 */
#include "platform/settings.h"

#include <algorithm>
#include <cctype>

namespace lumesca {
namespace {

struct KeyBinding {
    const char* key;
    std::string Settings::*field;
};

// A setting without a row here is reported as unknown in a config file and ignored in the other
// sources.
const KeyBinding kBindings[] = {
    {"share_host", &Settings::shareHost},
    {"analytics_url", &Settings::analyticsUrl},
    {"analytics_property", &Settings::analyticsProperty},
    {"arch", &Settings::architecture},
    {"data_dir", &Settings::dataDir},
    {"reduce_motion", &Settings::reduceMotion},
};

bool isKnownKey(const std::string& key) {
    return std::any_of(std::begin(kBindings), std::end(kBindings),
                       [&](const KeyBinding& b) { return key == b.key; });
}

std::string environmentName(const std::string& key) {
    std::string name = "LUMESCA_";
    // toupper() is undefined for negative values other than EOF, hence the unsigned char:
    // "data_dir" becomes "LUMESCA_DATA_DIR".
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string trimmed(const std::string& text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search stops at begin, so text of nothing but spaces gives an empty range.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

void applySource(Settings& settings, const SettingsSource& source) {
    for (const auto& binding : kBindings) {
        const auto it = source.find(binding.key);
        // An absent key keeps the weaker source's value; a key present with empty text replaces
        // it.
        if (it != source.end()) settings.*binding.field = it->second;
    }
}

}  // namespace

Settings resolveSettings(const SettingsSource& configFile, const SettingsSource& environment,
                         const SettingsSource& commandLine) {
    Settings settings;
    applySource(settings, configFile);
    applySource(settings, environment);
    applySource(settings, commandLine);
    return settings;
}

SettingsSource settingsFromEnvironment(const std::map<std::string, std::string>& env) {
    SettingsSource source;
    for (const auto& binding : kBindings) {
        const auto it = env.find(environmentName(binding.key));
        if (it != env.end()) source[binding.key] = it->second;
    }
    return source;
}

SettingsSource parseSettingsFile(const std::string& content, std::vector<std::string>& errors) {
    SettingsSource source;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = trimmed(content.substr(start, end - start));
        // After a last line without a newline this passes the content's size, which ends the loop.
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;

        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // Only the first '=' splits, so "share_host = a=b" gives the value "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            errors.push_back(where + "expected \"key = value\"");
            continue;
        }
        const std::string key = trimmed(line.substr(0, eq));
        if (!isKnownKey(key)) {
            errors.push_back(where + "unknown key \"" + key + "\"");
            continue;
        }
        // A key given twice keeps its last value.
        source[key] = trimmed(line.substr(eq + 1));
    }
    return source;
}

// On false, choice keeps what it held; blank text succeeds and clears it.
bool readSwitch(const std::string& text, std::optional<bool>& choice) {
    std::string t = trimmed(text);
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t.empty()) {
        choice.reset();
    } else if (t == "on" || t == "yes" || t == "true" || t == "1") {
        choice = true;
    } else if (t == "off" || t == "no" || t == "false" || t == "0") {
        choice = false;
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> settingsKeys() {
    std::vector<std::string> keys;
    for (const auto& binding : kBindings) keys.emplace_back(binding.key);
    return keys;
}

}  // namespace lumesca
