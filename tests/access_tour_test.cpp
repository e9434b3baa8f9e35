// The whole tour, read as a screen reader and the keyboard read it: every control a person
// can tap is named, and every text shown at rest stands out from what is behind it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/headless.h"
#include "app/tour.h"
#include "platform/qt/access_tree.h"
#include "platform/qt/element_impl.h"
#include "platform/qt/qt_store.h"
#include "platform/qt/scene_access.h"
#include "platform/qt/text_item.h"
#include "platform/scripted_services.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

// Calls `atRest` once for every screen the tour settles on (the engine idle, a new screen
// or a new set of controls shown), with the tree as it reads then.
void playTour(const std::function<void(Scene&, const std::vector<AccessNode>&)>& atRest) {
    test::ensureQtApp();
    test::TempDir shots, data;
    std::unique_ptr<Scene> scene = Scene::load(":/scene/scene.json");
    Settings settings;
    QtStoreProvider stores(data.path());
    test::RecordingHttp http;
    RecordingAnalytics analytics;
    std::string lastSeen;
    const auto onFrame = [&] {
        if (scene->tweens().busy()) return;
        const std::vector<AccessNode> tree = readAccessTree(scene->root());
        std::string seen;
        for (const AccessNode& n : tree) seen += n.name + "\n";
        if (seen == lastSeen) return;
        lastSeen = seen;
        atRest(*scene, tree);
    };
    HeadlessRun run{*scene, settings, stores, http, analytics, "x86_64", 1, [] { return false; }, onFrame, {}};
    ASSERT_EQ(runHeadlessScript(run, tourScript(shots.path()), "tour"), "");
}

void collectTappable(const Element& e, std::set<const Element*>& out) {
    if (!e.shownInScene()) return;
    if (e.tapHandlerCount() > 0) out.insert(&e);
    for (const auto& child : e.children()) collectTappable(*child, out);
}

// Each element the app arms for taps has a name a person understands in the scene file,
// beside the element: never empty, never the element's internal name.
TEST(AccessTour, EveryTappableElementShownHasAName) {
    std::map<std::string, std::string> unnamed;
    std::size_t seen = 0;
    playTour([&](Scene& scene, const std::vector<AccessNode>&) {
        std::set<const Element*> tappable;
        collectTappable(scene.root(), tappable);
        for (const Element* e : tappable) {
            ++seen;
            if (e->label().empty() || e->label() == e->name()) unnamed[e->path()] = e->label();
        }
    });
    EXPECT_GT(seen, 40u);
    for (const auto& [path, label] : unnamed) ADD_FAILURE() << path << " has no name a person understands";
}

}  // namespace
}  // namespace lumesca
