// Entry point: reads the command line and settings, loads the scene, and runs the app in
// a phone-sized window, or headless (a script, the tour, or the artwork gallery).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/qt/shell/headless.h"
#include "app/makeup_app_proto.h"
#include "app/tour.h"
#include "platform/qt/render/scene_access.h"
#include "platform/qt/services/bundled_fonts.h"
#include "platform/qt/services/malloc_arenas.h"
#include "platform/qt/services/network_services.h"
#include "platform/qt/photo/qt_photos.h"
#include "platform/qt/services/qt_browser.h"
#include "platform/qt/services/qt_clipboard.h"
#include "platform/qt/services/qt_clock.h"
#include "platform/qt/services/qt_lifecycle.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/services/runtime_dir.h"
#include "platform/qt/services/settings_loader.h"
#include "platform/qt/shell/frame_clock.h"
#include "platform/qt/shell/gallery.h"
#include "platform/qt/shell/reduced_motion.h"
#include "platform/qt/shell/window.h"

namespace lumesca {
namespace {

// Exit status for what stops a run before it can do its work: a bad command line, wrong settings,
// a scene that does not load or a script that cannot be read. A script step or gallery that fails
// gives 1 instead.
constexpr int kUsageError = 2;
// The ":/" prefix makes this a Qt resource path, so the scene is read from the program itself and
// not from the disk.
constexpr const char* kSceneFile = ":/scene/scene.json";

struct Options {
    QString script, tour, gallery, tourPhoto;
    double scale = 1;
    bool exitAfterFirstFrame = false;
    // Holds just the settings given as options, by config file key.
    SettingsSource settings;
    // Decides the Qt platform, how much of the scene loads up front and which run function is
    // used, so a new headless mode has to be added here too.
    bool headless() const { return !script.isEmpty() || !tour.isEmpty() || !gallery.isEmpty(); }
};

// One row both declares an option to the parser and names the key its value is stored under.
struct SettingOption {
    const char* option;
    const char* key;  // in the config file
    // Shown in the help as the value's name. It must not be empty: Qt takes an option without a
    // value name as a plain flag.
    const char* format;
    const char* help;
};
const SettingOption kSettingOptions[] = {
    {"share-host", "share_host", "HOST:PORT", "Share server to post palettes to (default 127.0.0.1:8765)."},
    {"analytics-url", "analytics_url", "URL", "Analytics collector (default none: nothing is sent)."},
    {"analytics-property", "analytics_property", "ID", "Analytics property (default 1)."},
    {"arch", "arch", "TEXT", "Architecture to behave as; ARM behaves as a phone (default the processor's)."},
    {"data-dir", "data_dir", "DIR", "Where the profile is kept (default ~/.local/share/lumesca)."},
    {"reduce-motion", "reduce_motion", "on|off",
     "Slides and fades as quick fades (default: the desktop's wish where Qt gives it, else off)."},
    {"face-model", "face_model", "FILE",
     "68-point face model in dlib's format (default /usr/share/dlib/shape_predictor_68_face_landmarks.dat)."},
    {"config", "config", "FILE", "Config file of key = value lines (default ~/.config/lumesca/lumesca.conf)."},
};

// Qt names the program in the usage line only once an application object exists, which
// the command line decides how to make.
void showHelp(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    text.replace("<executable_name>", "lumesca");
    std::fputs(qPrintable(text), stdout);
}

// Works without an application object, since its result decides how that is set up. Gives nullopt
// once the problem is on standard error; a request for help ends the process from in here.
std::optional<Options> parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Lumesca: make-up looks chosen for your colouring.\n"
        "A setting's option wins over its LUMESCA_* environment variable, which wins\n"
        "over the config file.");
    parser.addOption({{"h", "help"}, "Show this help and exit."});
    parser.addOption({"script", "Play a headless script.", "FILE"});
    parser.addOption({"tour", "Walk through every screen headless, one screenshot each.", "DIR"});
    parser.addOption({"gallery", "Render every screen of the scene on its own, as drawn.", "DIR"});
    parser.addOption({"tour-photo", "The tour shows the palette on this photo (empty: none).", "FILE"});
    parser.addOption({"exit-after-first-frame",
                      "Window mode: quit once the window has drawn its first frame, writing when to standard "
                      "output (for start-up measurements)."});
    parser.addOption({"scale", "Device pixels per scene unit for screenshots (default 1).", "N", "1"});
    for (const SettingOption& s : kSettingOptions) parser.addOption({s.option, s.help, s.format});
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "lumesca: %s\n", qPrintable(parser.errorText()));
        return std::nullopt;
    }
    // Comes before the values are checked, so --help works even beside a bad --scale.
    if (parser.isSet("help")) {
        showHelp(parser);
        std::exit(0);
    }
    Options o;
    o.script = parser.value("script");
    o.tour = parser.value("tour");
    o.gallery = parser.value("gallery");
    // An option that is given wins even when its value is empty, which is how a tour without a
    // photo is asked for. Otherwise the default portrait is used if it exists.
    o.tourPhoto = parser.isSet("tour-photo") ? parser.value("tour-photo")
                  : QFileInfo::exists(kTourPortrait) ? QString(kTourPortrait) : QString();
    o.exitAfterFirstFrame = parser.isSet("exit-after-first-frame");
    bool ok = false;
    // Without the option this reads the parser's default "1". Text such as "2x" clears ok; 0 and 9
    // convert but fail the range check, and 8 passes.
    o.scale = parser.value("scale").toDouble(&ok);
    if (!ok || o.scale <= 0 || o.scale > 8) {
        std::fprintf(stderr, "lumesca: --scale must be a number from 0 to 8\n");
        return std::nullopt;
    }
    for (const SettingOption& s : kSettingOptions) {
        // An option left out must not get an empty entry, which would stand in for the environment
        // variable or config file value.
        if (parser.isSet(s.option)) o.settings[s.key] = parser.value(s.option).toStdString();
    }
    return o;
}

// A run of the app: the scene, the services it is given, and the controller.
struct Session {
    std::unique_ptr<Scene> scene;
    // Must stay declared before stores and network: members are built in declaration order, and
    // both are built from this one, as the constructor's parameter has been moved from by then.
    Settings settings;
    QtStoreProvider stores;
    DeferredNetwork network;  // HTTP and the real analytics

    Session(std::unique_ptr<Scene> s, Settings st)
        : scene(std::move(s)), settings(std::move(st)), stores(settings.dataDir), network(settings.analyticsUrl) {
        // Asks Qt about the desktop when the setting is empty, so a Session can be made only once
        // the QApplication exists.
        scene->tweens().setReducedMotion(reducedMotion(settings));
    }
};

int runWindow(Session& s, bool exitAfterFirstFrame) {
    QtBrowser browser;
    QtLifecycle lifecycle(s.settings.architecture);
    WindowInput input;
    QtClipboard clipboard;
    QtPhotos photos(s.settings.faceModel);
    QtClock wallClock;
    // The network goes in twice, as HTTP client and as analytics. The input object is shared with
    // the window, which delivers device keys and swipes through it.
    Platform platform{*s.scene, s.stores, s.network, browser, lifecycle, input, s.network, s.settings, clipboard, photos, wallClock};
    makeupApp_proto app(platform);
    FrameClock clock(s.scene->tweens());
    PhoneWindow window(*s.scene, input);
    // Both callbacks ask the window for its transform on each call, so after a resize they render
    // at the present scale.
    clock.setPrepare([&] { prepareTransition(*s.scene, window.sceneToDevice()); });
    clock.setRest([&] { readyOneTapAway(*s.scene, window.sceneToDevice()); });
    // Has to precede show(), because the time is reported from the first paint.
    if (exitAfterFirstFrame) window.reportFirstFrameTime();
    // The first frame shows the launch screen; the rest of the scene and the network
    // module load behind it, then the app starts.
    window.onFirstFrame([&] {
        s.network.load();
        // Caught here and not left to main, because this runs from Qt's event loop, which
        // exceptions must not pass through. The exit code set below becomes the result of exec().
        try {
            s.scene->finishLoading();
            app.initApp(s.scene->root());
            readyOneTapAway(*s.scene, window.sceneToDevice());
        } catch (const SceneError& e) {
            std::fprintf(stderr, "lumesca: %s\n", e.what());
            QCoreApplication::exit(kUsageError);
            return;
        }
        // Once started: a measured start runs all that any start runs.
        if (exitAfterFirstFrame) QCoreApplication::quit();
    });
    window.show();
    return QApplication::exec();
}

int runScript(Session& s, const std::string& script, const std::string& name, double scale) {
    s.network.load();
    // Filled by position, so the order must follow the fields of HeadlessRun. The lifecycle object
    // is a temporary, made just to read the architecture. The two empty callbacks at the end leave
    // transitions to be readied for screenshots at this scale.
    HeadlessRun run{*s.scene, s.settings, s.stores, s.network, s.network,
                    QtLifecycle(s.settings.architecture).architecture(), scale,
                    [&] { return s.network.inFlight() > 0; }, {}, {}};
    const std::string problem = runHeadlessScript(run, script, name);
    if (!problem.empty()) {
        std::fprintf(stderr, "lumesca: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}

// Gives nullopt when the file cannot be opened; an empty file gives an empty string, which is a
// script without steps.
std::optional<std::string> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll().toStdString();
}

// If several modes are given, the gallery wins over the tour and the tour over the script. The
// gallery draws from the scene alone and starts neither the app nor the network.
int runHeadless(const Options& o, Session& s) {
    if (!o.gallery.isEmpty()) {
        QDir().mkpath(o.gallery);
        const int written = renderGallery(*s.scene, o.gallery.toStdString(), o.scale);
        if (written < 0) {
            std::fprintf(stderr, "lumesca: could not write the gallery to %s\n", qPrintable(o.gallery));
            return 1;
        }
        std::printf("%d pictures in %s\n", written, qPrintable(o.gallery));
        return 0;
    }
    if (!o.tour.isEmpty()) {
        QDir().mkpath(o.tour);
        return runScript(s, tourScript(o.tour.toStdString(), o.tourPhoto.toStdString()), "tour", o.scale);
    }
    const auto script = readFile(o.script);
    if (!script) {
        std::fprintf(stderr, "lumesca: cannot read the script %s\n", qPrintable(o.script));
        return kUsageError;
    }
    return runScript(s, *script, o.script.toStdString(), o.scale);
}

}  // namespace
}  // namespace lumesca

int main(int argc, char** argv) {
    using namespace lumesca;
    useOneMallocArena();
    QStringList arguments;
    // Copied by hand because Qt's own argument list needs an application object.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const auto options = parseCommandLine(arguments);
    if (!options) return kUsageError;
    // Qt reads this variable while QApplication is constructed, so it has to be set before that. A
    // value the user has set is kept; offscreen lets headless runs work without a display.
    if (options->headless() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    useBundledFontsOnly();
    ensureRuntimeDir();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("lumesca");
    // Ties the window to the installed desktop entry (its icon and name in the shell).
    QGuiApplication::setDesktopFileName("app.lumesca.Lumesca");

    Options o = *options;
    // The tour is a first run: it gets a fresh profile unless told where to keep one.
    std::optional<QTemporaryDir> tourData;
    // Looks at the command line alone: a profile directory from the environment or config file
    // does not stop a tour from getting a fresh one.
    if (!o.tour.isEmpty() && !o.settings.count("data_dir")) {
        // The temporary directory is deleted with tourData, which is declared before the session
        // and so outlives the stores that use it.
        o.settings["data_dir"] = tourData.emplace().path().toStdString();
    }

    std::vector<std::string> errors;
    Settings settings = loadSettings(o.settings, errors);
    // Prints all the errors before giving up, so they can be corrected in one go.
    for (const auto& e : errors) std::fprintf(stderr, "lumesca: %s\n", e.c_str());
    if (!errors.empty()) return kUsageError;

    std::unique_ptr<Scene> scene;
    try {
        // A window loads what its first frame draws and finishes in the first-frame callback.
        // Headless runs have no such callback, so they need the whole scene now.
        scene = Scene::load(kSceneFile, options->headless() ? Scene::Loading::Whole : Scene::Loading::DrawnFirst);
    } catch (const SceneError& e) {
        std::fprintf(stderr, "lumesca: %s\n", e.what());
        return kUsageError;
    }
    Session session(std::move(scene), std::move(settings));
    try {
        return o.headless() ? runHeadless(o, session) : runWindow(session, o.exitAfterFirstFrame);
    } catch (const SceneError& e) {
        std::fprintf(stderr, "lumesca: %s\n", e.what());
        return kUsageError;
    }
}
