// Frame time during every screen transition of the tour (the frames drawn while something
// animates), against copying one frame of pixels of that size and against display budgets.
// A transition's start renders what it brings in before its clock starts, as the window's
// frame clock does: that is the wait after a tap, reported apart from the frame times.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <limits>
#include <sstream>

#include "platform/qt/shell/headless.h"
#include "app/tour.h"
#include "bench/frame_floor.h"
#include "bench/timing.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/render/scene_access.h"
#include "platform/scripted_services.h"

namespace {

constexpr double kBudget60Hz = 1.0 / 60;
constexpr double kBudget120Hz = 1.0 / 120;

class NoHttp : public lumesca::HttpClient {
public:
    void postForm(const std::string&, const lumesca::FormVariables&,
                  std::function<void(const lumesca::HttpResult&)>) override {}
};

struct TourTimes {
    std::vector<double> frames;  // seconds per animated frame
    std::vector<double> starts;  // seconds readying each transition before its first frame
    double floor = 0;            // seconds to copy a frame, sampled between the frames
};

// The tour without its screenshots: they are not part of the measure, and taken at another
// scale they would make the frames after them render again what they had.
std::string tourWithoutScreenshots() {
    std::istringstream in(lumesca::tourScript("unused"));
    std::string script, line;
    while (std::getline(in, line)) {
        if (!line.starts_with("screenshot ")) script += line + "\n";
    }
    return script;
}

double secondsOf(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// Plays the tour and draws a frame after every clock step in which something animates.
TourTimes tourTimes(double scale) {
    auto scene = lumesca::Scene::load(":/scene/scene.json");
    QImage frame(static_cast<int>(480 * scale), static_cast<int>(800 * scale), QImage::Format_ARGB32_Premultiplied);
    QTemporaryDir data;
    lumesca::Settings settings;
    settings.dataDir = data.path().toStdString();
    lumesca::QtStoreProvider stores(settings.dataDir);
    NoHttp http;
    lumesca::RecordingAnalytics analytics;
    const QTransform sceneToDevice = QTransform::fromScale(scale, scale);
    TourTimes times;
    lumesca::bench::InterleavedFloor floor(scale);
    bool wasBusy = false;
    auto ready = [&] {
        QElapsedTimer t;
        t.start();
        lumesca::prepareTransition(*scene, sceneToDevice);
        times.starts.push_back(secondsOf(t));
    };
    auto draw = [&] {
        const bool busy = scene->tweens().busy();
        if (!busy && !wasBusy) return;  // idle: the window draws nothing either
        wasBusy = busy;
        QElapsedTimer t;
        t.start();
        QPainter painter(&frame);
        lumesca::drawScene(*scene, painter, QRectF(frame.rect()));
        painter.end();
        times.frames.push_back(secondsOf(t));
        floor.sample();
    };
    lumesca::HeadlessRun run{*scene, settings, stores, http, analytics, "x86_64", scale, {}, draw, ready};
    const std::string problem = runHeadlessScript(run, tourWithoutScreenshots(), "tour");
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    times.floor = floor.median();
    return times;
}


// A tour's figures. The machine's speed drifts from one tour to the next, and with it the
// slowest frames: each figure is the median over a few tours.
struct TourFigures {
    std::vector<double> p50VsFloor, p99VsFloor, p99, startP99, startP99VsFloor;
    std::vector<double> bestFrames;  // each frame's fastest time over the tours, in floors
    void add(const TourTimes& t) {
        const double p99Seconds = lumesca::bench::percentile(t.frames, 0.99);
        p50VsFloor.push_back(lumesca::bench::percentile(t.frames, 0.5) / t.floor);
        p99VsFloor.push_back(p99Seconds / t.floor);
        p99.push_back(p99Seconds);
        startP99.push_back(lumesca::bench::percentile(t.starts, 0.99));
        startP99VsFloor.push_back(startP99.back() / t.floor);
        keepBest(t);
    }
    // Every tour draws the same frames. A frame slowed by the machine (an interrupt, another
    // tenant's memory traffic) in one tour is rarely slowed in all of them, so the fastest of
    // each frame is what the frame itself costs: a figure that holds where interruptions
    // alone make a 1% tail (the floor's own 99th percentile is twice its median here).
    void keepBest(const TourTimes& t) {
        if (bestFrames.empty()) bestFrames.assign(t.frames.size(), std::numeric_limits<double>::infinity());
        const std::size_t n = std::min(bestFrames.size(), t.frames.size());
        bestFrames.resize(n);
        for (std::size_t i = 0; i < n; ++i) bestFrames[i] = std::min(bestFrames[i], t.frames[i] / t.floor);
    }
};

}  // namespace

int main(int argc, char** argv) {
    using lumesca::bench::median;
    using lumesca::bench::report;
    QApplication qapp(argc, argv);
    constexpr int kTours = 3;
    for (const double scale : {1.0, 3.0}) {
        TourFigures f;
        std::size_t frames = 0;
        for (int i = 0; i < kTours; ++i) {
            const TourTimes times = tourTimes(scale);
            frames = times.frames.size();
            f.add(times);
        }
        const std::string s = "scale" + std::to_string(static_cast<int>(scale));
        report("tour_frames_" + s, static_cast<double>(frames));
        report("tour_frame_p50_" + s + "_vs_floor", median(f.p50VsFloor));
        report("tour_frame_p99_" + s + "_vs_floor", median(f.p99VsFloor));
        report("tour_frame_p99_" + s + "_best_of_" + std::to_string(kTours) + "_vs_floor",
               lumesca::bench::percentile(f.bestFrames, 0.99));
        report("tour_frame_p99_" + s + "_vs_60hz_budget", median(f.p99) / kBudget60Hz);
        report("tour_frame_p99_" + s + "_vs_120hz_budget", median(f.p99) / kBudget120Hz);
        report("tour_transition_start_p99_" + s + "_ms", median(f.startP99) * 1000);
        report("tour_transition_start_p99_" + s + "_vs_floor", median(f.startP99VsFloor));
    }
    return 0;
}
