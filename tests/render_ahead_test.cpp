// What one tap can bring in is rendered while the app is idle, and what is farther lets go
// of its pixels: from the main menu, its sections' menus hold theirs, the wizard's steps
// left behind do not.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <sstream>
#include <string>

#include "app/tour.h"
#include "platform/qt/render/scene_access.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/pixel_item.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/shell/headless.h"
#include "platform/scripted_services.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

constexpr double kScale = 1;

// The tour's wizard, up to the main menu, without its screenshots.
std::string wizardToMainMenu() {
    std::istringstream tour(tourScript("unused"));
    std::string script, line;
    while (std::getline(tour, line) && !line.ends_with("main-menu.png")) {
        if (!line.starts_with("screenshot ")) script += line + "\n";
    }
    return script;
}

void settleAhead(const Scene& scene) {
    while (readyingOneTapAway(scene)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The shown art and texts below `path`, and how many of them hold their pixels.
std::pair<int, int> leavesHolding(const Scene& scene, const std::string& path) {
    int leaves = 0, holding = 0;
    std::function<void(const Element&)> walk = [&](const Element& e) {
        const ElementImpl& d = e.impl();
        if (d.kind == ElementKind::Container) {
            for (const auto& child : e.children()) {
                if (child->visible()) walk(*child);
            }
        } else if (d.art != nullptr || (d.pixels != nullptr && !e.text().empty())) {
            ++leaves;
            holding += d.pixels->holdsPixelsAt(kScale) ? 1 : 0;
        }
    };
    walk(scene.require(path));
    return {leaves, holding};
}

class RenderAhead : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        scene_ = Scene::load(":/scene/scene.json");
        stores_ = std::make_unique<QtStoreProvider>(data_.path());
        HeadlessRun run{*scene_, settings_, *stores_, http_, analytics_, "x86_64", kScale, [] { return false; }, {}, {}};
        ASSERT_EQ(runHeadlessScript(run, wizardToMainMenu(), "wizard"), "");
        settleAhead(*scene_);
    }
    test::TempDir data_;
    Settings settings_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<QtStoreProvider> stores_;
    test::RecordingHttp http_;
    RecordingAnalytics analytics_;
};

TEST_F(RenderAhead, OneTapAwayHoldsItsPixelsAndWhatIsFartherDoesNot) {
    for (const char* next : {"app/lookMenu", "app/tipsMenuMC/tipsMenu", "app/makeupKitMC/kitMenuMC"}) {
        const auto [leaves, holding] = leavesHolding(*scene_, next);
        EXPECT_GT(leaves, 0) << next;
        EXPECT_EQ(holding, leaves) << next;
    }
    for (const char* far : {"app/setupScreens/setupSkin", "app/makeupPalete", "app/makeupKitMC/prepNotesMC"}) {
        EXPECT_EQ(leavesHolding(*scene_, far).second, 0) << far;
    }
}

// The app is gone with its run: from here on the look menu is what one tap brings in.
void lookMenuOneTapAway(Scene& scene) {
    scene.setOneTapAway([&scene] { return std::vector<const Element*>{&scene.require("app/lookMenu")}; });
}

// The main menu's neighbours include the look menu: readied anew, its pixels stay.
TEST_F(RenderAhead, ReadyingAnewKeepsWhatIsStillOneTapAway) {
    lookMenuOneTapAway(*scene_);
    readyOneTapAway(*scene_, QTransform::fromScale(kScale, kScale));
    EXPECT_FALSE(readyingOneTapAway(*scene_)) << "nothing to render";
    settleAhead(*scene_);
    const auto [leaves, holding] = leavesHolding(*scene_, "app/lookMenu");
    EXPECT_EQ(holding, leaves);
}

// Rendered off the app thread from the text it had: a text changed meanwhile keeps none
// of those pixels.
TEST_F(RenderAhead, ATextChangedWhileItRendersAheadIsNotGivenTheOldPixels) {
    lookMenuOneTapAway(*scene_);
    Element& title = *scene_->require("app/lookMenu").children().at(1);
    ASSERT_FALSE(title.text().empty());
    title.setText("Pick a look");
    readyOneTapAway(*scene_, QTransform::fromScale(kScale, kScale));
    title.setText("Choose a look");
    settleAhead(*scene_);
    EXPECT_FALSE(title.impl().pixels->holdsPixelsAt(kScale));
    // Rendered now, it is the new text that shows.
    readyOneTapAway(*scene_, QTransform::fromScale(kScale, kScale));
    settleAhead(*scene_);
    EXPECT_TRUE(title.impl().pixels->holdsPixelsAt(kScale));
}

}  // namespace
}  // namespace lumesca
