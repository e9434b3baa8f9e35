// Reduced motion on the whole tour: the app goes through the same states at the same
// moments, with the same page views, as with full motion; only what shows between differs,
// and no frame of it shows a screen part-way through a slide.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/shell/headless.h"
#include "app/tour.h"
#include "platform/qt/services/qt_store.h"
#include "platform/scripted_services.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

struct Played {
    std::vector<std::pair<double, std::string>> states;  // the dumped fields after each wait, with its time
    std::vector<std::string> pageViews;
    std::vector<double> screenXs;  // where the app's screens were, every frame
    std::vector<std::string> shown;  // which screens were shown, every frame: completions show and hide them
};

// The dump's "fields" object: the runner's own reading of the controller.
std::string fieldsOf(const std::string& dump) {
    const auto start = dump.find("\"fields\"");
    return dump.substr(start, dump.find("\"elements\"") - start);
}

Played playTour(bool reduced) {
    test::ensureQtApp();
    test::TempDir shots, data;
    std::unique_ptr<Scene> scene = Scene::load(":/scene/scene.json");
    scene->tweens().setReducedMotion(reduced);
    Settings settings;
    QtStoreProvider stores(data.path());
    test::RecordingHttp http;
    RecordingAnalytics analytics;
    Played played;
    const Element& app = scene->require("app");
    const auto onFrame = [&] {
        std::string shown;
        for (const auto& screen : app.children()) {
            if (!screen->shownInScene()) continue;
            played.screenXs.push_back(screen->x());
            shown += screen->name() + " ";
        }
        played.shown.push_back(shown);
    };
    HeadlessRun run{*scene, settings, stores, http, analytics, "x86_64", 1, [] { return false; }, onFrame, {}};
    // The tour with a dump after every wait: the fields at each moment it acts next.
    std::istringstream tour(tourScript(shots.path()));
    std::string script, line;
    int dumps = 0;
    while (std::getline(tour, line)) {
        script += line + "\n";
        if (line.starts_with("wait")) script += "dump " + shots.file("d" + std::to_string(dumps++) + ".json") + "\n";
    }
    EXPECT_EQ(runHeadlessScript(run, script, "tour"), "");
    for (int i = 0; i < dumps; ++i) {
        QFile f(QString::fromStdString(shots.file("d" + std::to_string(i) + ".json")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string dump = f.readAll().toStdString();
        const auto time = dump.find("\"time\"");
        played.states.emplace_back(std::stod(dump.substr(dump.find(':', time) + 1)), fieldsOf(dump));
    }
    played.pageViews = analytics.pageViews();
    return played;
}

TEST(MotionReduced, TheTourKeepsItsStatesTimesPageViewsAndScreensFrameByFrame) {
    const Played full = playTour(false);
    const Played reduced = playTour(true);
    ASSERT_GT(full.states.size(), 40u);
    ASSERT_EQ(reduced.states.size(), full.states.size());
    for (std::size_t i = 0; i < full.states.size(); ++i) {
        EXPECT_DOUBLE_EQ(reduced.states[i].first, full.states[i].first) << i;
        EXPECT_EQ(reduced.states[i].second, full.states[i].second) << "after step " << i;
    }
    EXPECT_EQ(reduced.pageViews, full.pageViews);
    ASSERT_EQ(reduced.shown.size(), full.shown.size());
    for (std::size_t i = 0; i < full.shown.size(); ++i) ASSERT_EQ(reduced.shown[i], full.shown[i]) << "frame " << i;
}

// A screen is either in its place or a whole screen width away: never part-way.
TEST(MotionReduced, NoFrameShowsAScreenPartWayThroughASlide) {
    const Played full = playTour(false);
    const Played reduced = playTour(true);
    const auto partWay = [](const std::vector<double>& xs) {
        return std::count_if(xs.begin(), xs.end(), [](double x) { return std::fmod(std::abs(x), 480.0) > 0.5; });
    };
    EXPECT_GT(partWay(full.screenXs), 100);  // the test would see a slide
    EXPECT_EQ(partWay(reduced.screenXs), 0);
}

}  // namespace
}  // namespace lumesca
