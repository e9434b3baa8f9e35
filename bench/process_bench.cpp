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
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/makeup_app_proto.h"
#include "bench/timing.h"
#include "platform/qt/frame_clock.h"
#include "platform/qt/qt_analytics.h"
#include "platform/qt/qt_browser.h"
#include "platform/qt/qt_http.h"
#include "platform/qt/qt_lifecycle.h"
#include "platform/qt/qt_store.h"
#include "platform/qt/settings_loader.h"
#include "platform/qt/window.h"

namespace {

constexpr int kStartRuns = 9;
constexpr int kIdleSeconds = 10;
constexpr double kCpuResolution = 1e-3;  // an idle process may use less than this
constexpr int kSettleMs = 8000;  // longer than the splash, the launch fade and the main menu sliding in

struct ChildResult {
    double seconds = 0;
    long peakRssKb = 0;
};

// Runs a program to its end: wall time from before the fork to its exit, and its peak RSS.
ChildResult runChild(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "process_bench: %s failed\n", argv[0]);
    return {seconds, usage.ru_maxrss};
}

double medianStartSeconds(const std::vector<std::string>& command) {
    std::vector<double> runs;
    for (int i = 0; i < kStartRuns; ++i) runs.push_back(runChild(command).seconds);
    return lumesca::bench::median(runs);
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
    lumesca::Platform platform{*scene, stores, http, browser, lifecycle, input, analytics, settings};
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
    const ChildResult tourRun = runChild({app, "--tour", tour.path().toStdString(), "--data-dir", dataDir});
    const ChildResult minimalRun = runChild({minimal, "--exit-after-first-frame"});
    lumesca::bench::report("tour_peak_rss_vs_minimal_window",
                           static_cast<double>(tourRun.peakRssKb) / static_cast<double>(minimalRun.peakRssKb));
    lumesca::bench::report("tour_peak_rss_mb", static_cast<double>(tourRun.peakRssKb) / 1024);

    const double appStart = medianStartSeconds({app, "--exit-after-first-frame", "--data-dir", dataDir});
    const double minimalStart = medianStartSeconds({minimal, "--exit-after-first-frame"});
    lumesca::bench::report("startup_to_first_frame_vs_minimal_window", appStart / minimalStart);
    lumesca::bench::report("startup_to_first_frame_ms", appStart * 1000);

    const auto [frames, cpu] = appIdle(dataDir);
    const double minimalCpu = minimalIdleCpu();
    lumesca::bench::report("idle_frames_drawn_10s", frames);
    lumesca::bench::report("idle_cpu_ms_10s", cpu * 1000);
    lumesca::bench::report("idle_cpu_vs_minimal_window", cpu / std::max(minimalCpu, kCpuResolution));
    return 0;
}
