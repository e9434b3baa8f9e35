// Start-up, memory and idle cost of the app against the smallest Qt Widgets window
// (bench/minimal_window.cpp), both run the same way.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "app/makeup_app_proto.h"
#include "bench/timing.h"
#include "platform/qt/services/network/qt_analytics.h"
#include "platform/qt/services/network/qt_http.h"
#include "platform/qt/services/qt_browser.h"
#include "platform/qt/services/qt_clipboard.h"
#include "platform/qt/services/qt_lifecycle.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/photo/qt_photos.h"
#include "platform/qt/services/qt_clock.h"
#include "platform/qt/services/settings_loader.h"
#include "platform/qt/shell/first_frame.h"
#include "platform/qt/shell/frame_clock.h"
#include "platform/qt/shell/window.h"

namespace {

constexpr int kStartRuns = 15;
constexpr int kIdleSeconds = 10;
constexpr double kCpuResolution = 1e-3;  // an idle process may use less than this
constexpr int kSettleMs = 8000;  // longer than the splash, the launch fade and the main menu sliding in

struct ChildResult {
    double toFirstFrame = 0;  // seconds from before the fork to the first frame it reported, if asked to
    double toExit = 0;        // seconds from before the fork to its exit
    long peakRssKb = 0;
};

std::string readAll(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    return out;
}

[[noreturn]] void fail(const std::string& problem) {
    std::fprintf(stderr, "process_bench: %s\n", problem.c_str());
    std::exit(1);
}

// Runs a program to its end, reading its standard output; a figure from a failed run
// would be wrong, so a failure ends the bench.
ChildResult runChild(const std::vector<std::string>& command, bool reportsFirstFrame) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) fail("no pipe");
    const long long start = lumesca::monotonicNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    const std::string output = readAll(out[0]);
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const long long end = lumesca::monotonicNanoseconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(command[0] + " failed");
    ChildResult result{0, static_cast<double>(end - start) / 1e9, usage.ru_maxrss};
    if (reportsFirstFrame) {
        const auto frame = lumesca::firstFrameIn(output);
        if (!frame) fail(command[0] + " reported no first frame");
        result.toFirstFrame = static_cast<double>(*frame - start) / 1e9;
    }
    return result;
}

struct StartTimes {
    std::vector<double> toFirstFrame, toExit;
};

// The app's and the baseline's runs alternate, so that both meet the same load of a shared machine.
std::pair<StartTimes, StartTimes> startTimes(const std::vector<std::string>& app,
                                             const std::vector<std::string>& baseline) {
    StartTimes a, b;
    for (int i = 0; i < kStartRuns; ++i) {
        for (auto [command, times] : {std::pair{&app, &a}, std::pair{&baseline, &b}}) {
            const ChildResult run = runChild(*command, true);
            times->toFirstFrame.push_back(run.toFirstFrame);
            times->toExit.push_back(run.toExit);
        }
    }
    return {a, b};
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Frames drawn and CPU seconds while the app sits on the main menu of a returning user.
std::pair<int, double> appIdle(const std::string& dataDir) {
    std::vector<std::string> errors;
    lumesca::Settings settings = lumesca::loadSettings({{"data_dir", dataDir}}, errors);
    auto scene = lumesca::Scene::load(":/scene/scene.json");
    lumesca::QtStoreProvider stores(settings.dataDir);
    lumesca::QtHttpClient http;
    lumesca::QtAnalytics analytics(settings.analyticsUrl);
    lumesca::QtBrowser browser;
    lumesca::QtLifecycle lifecycle(settings.architecture);
    lumesca::WindowInput input;
    lumesca::QtClipboard clipboard;
    lumesca::QtPhotos photos(settings.faceModel);
    lumesca::QtClock wallClock;
    lumesca::Platform platform{*scene, stores, http, browser, lifecycle, input, analytics, settings, clipboard, photos, wallClock};
    lumesca::makeupApp_proto app(platform);
    lumesca::FrameClock clock(scene->tweens());
    lumesca::PhoneWindow window(*scene, input);
    window.show();
    QTimer::singleShot(0, [&] { app.initApp(scene->root()); });
    runEventLoop(kSettleMs);
    const int frames = window.framesDrawn();
    const double cpu = cpuSeconds();
    runEventLoop(kIdleSeconds * 1000);
    return {window.framesDrawn() - frames, cpuSeconds() - cpu};
}

double minimalIdleCpu() {
    QWidget window;
    window.resize(480, 800);
    window.show();
    runEventLoop(kSettleMs);
    const double cpu = cpuSeconds();
    runEventLoop(kIdleSeconds * 1000);
    return cpuSeconds() - cpu;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const std::string dir = QCoreApplication::applicationDirPath().toStdString();
    const std::string app = dir + "/../lumesca";
    const std::string minimal = dir + "/minimal_window";
    QTemporaryDir data, tour;
    const std::string dataDir = data.path().toStdString();

    // The tour completes the wizard, so the data directory then holds a returning user.
    // Without a photo: the face model is not loaded.
    const ChildResult tourRun =
        runChild({app, "--tour", tour.path().toStdString(), "--tour-photo", "", "--data-dir", dataDir}, false);
    const ChildResult minimalRun = runChild({minimal, "--exit-after-first-frame"}, true);
    lumesca::bench::report("tour_peak_rss_vs_minimal_window",
                           static_cast<double>(tourRun.peakRssKb) / static_cast<double>(minimalRun.peakRssKb));
    lumesca::bench::report("tour_peak_rss_mb", static_cast<double>(tourRun.peakRssKb) / 1024);

    // To the first frame: from before the fork to the moment each process reports that its
    // first frame is painted. To exit also counts what follows: for the app, the rest of the
    // scene and the app's start; for both, the teardown.
    using lumesca::bench::median;
    const auto [appStart, minimalStart] =
        startTimes({app, "--exit-after-first-frame", "--data-dir", dataDir}, {minimal, "--exit-after-first-frame"});
    lumesca::bench::report("startup_to_first_frame_vs_minimal_window",
                           median(appStart.toFirstFrame) / median(minimalStart.toFirstFrame));
    lumesca::bench::report("startup_to_first_frame_ms", median(appStart.toFirstFrame) * 1000);
    lumesca::bench::report("minimal_window_to_first_frame_ms", median(minimalStart.toFirstFrame) * 1000);
    lumesca::bench::report("startup_to_exit_vs_minimal_window", median(appStart.toExit) / median(minimalStart.toExit));
    lumesca::bench::report("startup_to_exit_ms", median(appStart.toExit) * 1000);

    const auto [frames, cpu] = appIdle(dataDir);
    const double minimalCpu = minimalIdleCpu();
    lumesca::bench::report("idle_frames_drawn_10s", frames);
    lumesca::bench::report("idle_cpu_ms_10s", cpu * 1000);
    lumesca::bench::report("idle_cpu_vs_minimal_window", cpu / std::max(minimalCpu, kCpuResolution));
    return 0;
}
