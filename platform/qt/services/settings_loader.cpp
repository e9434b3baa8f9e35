/*
 * Gathers settings from the command line, the process environment and a config file, then fills in
 * a default that needs Qt. The environment is read before the file because it may name that file,
 * and resolveSettings() merges all three. Problems are appended to the caller's list without
 * stopping the load, so settings come back either way.
 */
#include "platform/qt/services/settings_loader.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace lumesca {
namespace {

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys()) env[name.toStdString()] = system.value(name).toStdString();
    return env;
}

struct ConfigFile {
    QString path;
    bool required;  // named by the user, so it must exist
};

// Only the presence of an entry is tested, so an empty value still counts as a named file.
ConfigFile configFile(const SettingsSource& commandLine, const std::map<std::string, std::string>& env) {
    if (const auto it = commandLine.find("config"); it != commandLine.end())
        return {QString::fromStdString(it->second), true};
    if (const auto it = env.find("LUMESCA_CONFIG"); it != env.end())
        return {QString::fromStdString(it->second), true};
    return {QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/lumesca.conf", false};
}

SettingsSource readConfigFile(const ConfigFile& config, std::vector<std::string>& errors) {
    QFile file(config.path);
    // An absent default file is normal and reports nothing; an absent required one goes on to
    // open(), which fails and is reported.
    if (!file.exists() && !config.required) return {};
    const std::string name = config.path.toStdString();
    if (!file.open(QIODevice::ReadOnly)) {
        errors.push_back(name + ": cannot read: " + file.errorString().toStdString());
        return {};
    }
    std::vector<std::string> problems;
    SettingsSource source = parseSettingsFile(file.readAll().toStdString(), problems);
    for (const auto& problem : problems) errors.push_back(name + ": " + problem);
    return source;
}

}  // namespace

Settings loadSettings(const SettingsSource& commandLine, std::vector<std::string>& errors) {
    const auto env = processEnvironment();
    const SettingsSource file = readConfigFile(configFile(commandLine, env), errors);
    Settings settings = resolveSettings(file, settingsFromEnvironment(env), commandLine);
    // A bad value is reported but left in the settings.
    if (std::optional<bool> reduce; !readSwitch(settings.reduceMotion, reduce)) {
        errors.push_back("reduce_motion is \"" + settings.reduceMotion + "\": give on or off");
    }
    // Done after the merge, so any source can still name the directory.
    if (settings.dataDir.empty())
        settings.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    return settings;
}

}  // namespace lumesca
