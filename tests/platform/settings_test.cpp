/*
 * Checks how settings are read from a config file, the environment and the command line, and how
 * the three are merged. The first tests call the parsing and merging functions with maps and
 * strings, so they need no real files or variables. The later ones run loadSettings against real
 * files in a temporary folder and real environment variables, which ScopedEnv sets and puts back.
 * Problems in a config file are not thrown but collected in a list, and the settings that could be
 * read still apply.
 */
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/qt/services/settings_loader.h"
#include "platform/settings.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

using lumesca::parseSettingsFile;
using lumesca::resolveSettings;
using lumesca::Settings;
using lumesca::SettingsSource;
using lumesca::settingsFromEnvironment;
using lumesca::settingsKeys;

namespace {

// Every key with the field it sets.
const std::pair<std::string, std::string Settings::*> kFields[] = {
    {"share_host", &Settings::shareHost},   {"analytics_url", &Settings::analyticsUrl},
    {"analytics_property", &Settings::analyticsProperty}, {"arch", &Settings::architecture},
    {"data_dir", &Settings::dataDir},       {"reduce_motion", &Settings::reduceMotion},
};

TEST(Settings, StrongerSourcesWinForEveryKey) {
    struct Case {
        // nullopt means that the source lacks the key, which is not the same as an empty string:
        // with file "file" and env "" the result is "", not "file".
        std::optional<std::string> file, env, flag;
        std::optional<std::string> expected;  // nullopt: the default
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"file", std::nullopt, std::nullopt, "file"},
        {"file", "env", std::nullopt, "env"},
        {"file", "env", "flag", "flag"},
        {std::nullopt, "env", "flag", "flag"},
        {"file", std::nullopt, "flag", "flag"},
        {"file", "", std::nullopt, ""},  // an empty value is a value
    };
    const Settings defaults;
    // Six keys by seven cases, so a key that is wired to the wrong field or skips a source shows
    // up by name in the trace.
    for (const auto& [key, field] : kFields) {
        for (const auto& c : cases) {
            SCOPED_TRACE(key + " file=" + c.file.value_or("-") + " env=" + c.env.value_or("-") +
                         " flag=" + c.flag.value_or("-"));
            SettingsSource file, env, flag;
            if (c.file) file[key] = *c.file;
            if (c.env) env[key] = *c.env;
            if (c.flag) flag[key] = *c.flag;
            const Settings s = resolveSettings(file, env, flag);
            EXPECT_EQ(s.*field, c.expected.value_or(defaults.*field));
        }
    }
    // The loop compares with whatever the defaults are, so two of them are pinned here by value.
    EXPECT_EQ(defaults.shareHost, "127.0.0.1:8765");
    EXPECT_EQ(defaults.analyticsProperty, "1");
}

TEST(Settings, KeysAreTheKnownOnes) {
    std::vector<std::string> expected;
    for (const auto& [key, field] : kFields) expected.push_back(key);
    // Compares the order as well as the names, so a new key needs its row in kFields at the same
    // position.
    EXPECT_EQ(settingsKeys(), expected);
    // A source may carry other entries (the command line's "config"): they set nothing.
    const Settings s = resolveSettings({}, {}, {{"config", "/x"}, {"unknown", "y"}});
    EXPECT_EQ(s.shareHost, Settings().shareHost);
}

TEST(Settings, EnvironmentNamesAreThePrefixedUpperCaseKeys) {
    // The variables are passed in as a map, so the process environment plays no part.
    // LUMESCA_SHARE_HOST loses its prefix and becomes share_host.
    const SettingsSource source = settingsFromEnvironment({
        {"LUMESCA_SHARE_HOST", "mail.example:80"},
        {"LUMESCA_ANALYTICS_URL", "http://127.0.0.1:9/c"},
        {"LUMESCA_ANALYTICS_PROPERTY", "7"},
        {"LUMESCA_ARCH", "ARM"},
        {"LUMESCA_DATA_DIR", "/tmp/d"},
        {"LUMESCA_OTHER", "x"},
        {"SHARE_HOST", "x"},
        {"lumesca_arch", "x"},
    });
    // Three entries are dropped without an error: a prefixed name that is no known key, a known
    // name without the prefix, and the prefix in lower case.
    EXPECT_EQ(source, (SettingsSource{{"share_host", "mail.example:80"},
                                      {"analytics_url", "http://127.0.0.1:9/c"},
                                      {"analytics_property", "7"},
                                      {"arch", "ARM"},
                                      {"data_dir", "/tmp/d"}}));
}

TEST(Settings, FileLinesAreKeyValuePairsWithComments) {
    std::vector<std::string> errors;
    // The text covers the format's rules. Blanks and a carriage return around key and value are
    // trimmed. The value starts after the first equals sign, so "?a=b" stays whole. A # opens a
    // comment only as the first visible character, so "#frag" is kept. The later of two arch lines
    // wins, an empty value counts, and the last line needs no line break.
    const SettingsSource source = parseSettingsFile(
        "# a comment\n"
        "\n"
        "  share_host =  mail.example:8080  \r\n"
        "analytics_url=http://127.0.0.1:9/c?a=b#frag\n"
        "   # indented comment\n"
        "arch = first\n"
        "arch = ARM\n"
        "data_dir =\n"
        "analytics_property = 12",
        errors);
    // The message is evaluated only when the check fails, so front is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(source, (SettingsSource{{"share_host", "mail.example:8080"},
                                      {"analytics_url", "http://127.0.0.1:9/c?a=b#frag"},
                                      {"arch", "ARM"},
                                      {"data_dir", ""},
                                      {"analytics_property", "12"}}));
}

TEST(Settings, FileErrorsNameTheLineAndSpareTheRest) {
    std::vector<std::string> errors;
    const SettingsSource source = parseSettingsFile(
        "share_host = ok\n"
        "no equals sign\n"
        "colour = red\n"
        " = nothing\n"
        "arch = ARM\n",
        errors);
    EXPECT_EQ(source, (SettingsSource{{"share_host", "ok"}, {"arch", "ARM"}}));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "line 2: expected \"key = value\"");
    EXPECT_EQ(errors[1], "line 3: unknown key \"colour\"");
    EXPECT_EQ(errors[2], "line 4: unknown key \"\"");
}

// Sets or removes an environment variable for one test.
class ScopedEnv {
public:
    // Passing nullopt removes the variable for the lifetime of the object.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Asks whether the variable is set at all, since qgetenv gives an empty result both for an
        // unset and for an empty one.
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name).toStdString();
        if (value)
            qputenv(name, QByteArray::fromStdString(*value));
        else
            qunsetenv(name);
    }
    // Objects for the same variable may be nested, as in the tests that set what the fixture has
    // removed. They are destroyed in reverse order, so each puts back what it found.
    ~ScopedEnv() {
        if (old_)
            qputenv(name_, QByteArray::fromStdString(*old_));
        else
            qunsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; a string literal
    // does.
    const char* name_;
    std::optional<std::string> old_;
};

class SettingsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { lumesca::test::ensureQtApp(); }

    std::string writeConfig(const std::string& name, const std::string& content) {
        const std::string path = dir.file(name);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path) << content;
        return path;
    }

    // Must stay the first member: the variables below take their paths from it as they are
    // initialised, and it is destroyed after they have been restored.
    lumesca::test::TempDir dir;
    // The app's standard locations inside the test's directory.
    ScopedEnv configHome{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv dataHome{"XDG_DATA_HOME", dir.file("data")};
    // Variables set on the machine that runs the tests would otherwise choose another file or
    // override its values.
    ScopedEnv noConfig{"LUMESCA_CONFIG", std::nullopt};
    ScopedEnv noHost{"LUMESCA_SHARE_HOST", std::nullopt};
    ScopedEnv noArch{"LUMESCA_ARCH", std::nullopt};
    ScopedEnv noDataDir{"LUMESCA_DATA_DIR", std::nullopt};
    std::vector<std::string> errors;
};

TEST_F(SettingsLoaderTest, CommandLineOverEnvironmentOverFile) {
    // Each key is set in one layer fewer than the one before: share_host in all three, arch in
    // file and environment, analytics_property in the file alone. Each result then shows the
    // strongest layer that has it.
    const std::string config = writeConfig("a.conf", "share_host = file\narch = file\nanalytics_property = file\n");
    ScopedEnv host("LUMESCA_SHARE_HOST", "env");
    ScopedEnv arch("LUMESCA_ARCH", "env");
    const Settings s = lumesca::loadSettings({{"config", config}, {"share_host", "flag"}}, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s.shareHost, "flag");
    EXPECT_EQ(s.architecture, "env");
    EXPECT_EQ(s.analyticsProperty, "file");
    EXPECT_EQ(s.analyticsUrl, "");
}

TEST_F(SettingsLoaderTest, ConfigFileFromTheEnvironmentUnlessNamedOnTheCommandLine) {
    const std::string fromEnv = writeConfig("env.conf", "arch = from-env-file\n");
    const std::string fromFlag = writeConfig("flag.conf", "arch = from-flag-file\n");
    ScopedEnv config("LUMESCA_CONFIG", fromEnv);
    EXPECT_EQ(lumesca::loadSettings({}, errors).architecture, "from-env-file");
    // LUMESCA_CONFIG is still set here, so this shows the command line winning the choice of the
    // file.
    EXPECT_EQ(lumesca::loadSettings({{"config", fromFlag}}, errors).architecture, "from-flag-file");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsLoaderTest, MissingNamedFileAndBadLinesAreErrors) {
    const std::string missing = dir.file("missing.conf");
    const Settings s = lumesca::loadSettings({{"config", missing}, {"arch", "ARM"}}, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(missing), std::string::npos) << errors[0];
    // The missing file is reported, yet the value from the command line still takes effect.
    EXPECT_EQ(s.architecture, "ARM");

    // Emptied so that the count below covers the second load alone.
    errors.clear();
    const std::string bad = writeConfig("bad.conf", "arch = ARM\nshare-host = x\n");
    EXPECT_EQ(lumesca::loadSettings({{"config", bad}}, errors).architecture, "ARM");
    ASSERT_EQ(errors.size(), 1u);
    // The loader puts the file's path before the parser's own message. The key is unknown because
    // it is spelled with a hyphen.
    EXPECT_EQ(errors[0], bad + ": line 2: unknown key \"share-host\"");
}

TEST_F(SettingsLoaderTest, DefaultFileIsOptionalAndTheDataDirDefaults) {
    const Settings s = lumesca::loadSettings({}, errors);
    // No file exists at the default place yet. That is no error, unlike a missing file that was
    // named.
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(s.shareHost, Settings().shareHost);
    const std::string appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    // rfind with position 0 tests for a prefix. It proves that the standard location lies inside
    // the temporary folder and not in the user's own data.
    EXPECT_EQ(appData.rfind(dir.file("data/"), 0), 0u) << appData;
    EXPECT_EQ(s.dataDir, appData);

    const std::string appConfig = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    // Nothing has made this folder so far, and opening the stream below would not create it.
    std::filesystem::create_directories(appConfig);
    std::ofstream(appConfig + "/lumesca.conf") << "share_host = from-default-file\n";
    EXPECT_EQ(lumesca::loadSettings({}, errors).shareHost, "from-default-file");
    EXPECT_TRUE(errors.empty());

    // The location from Qt is only a fallback: a value from the environment replaces it.
    ScopedEnv dataDir("LUMESCA_DATA_DIR", dir.path());
    EXPECT_EQ(lumesca::loadSettings({}, errors).dataDir, dir.path());
}

}  // namespace
