// The compiled scene holds every element the code looks up, of the kind it expects.
#include <gtest/gtest.h>

#include "app/scene_paths.h"
#include "looks/slots.h"
#include "platform/qt/scene/scene_model.h"
#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

// Qt's keyword macro would swallow the name of the slot table.
#undef slots

namespace lumesca {
namespace {

// googletest builds a new fixture for each test, so each one gets its own freshly loaded scene.
// The Qt application is set up before the load, which reads a Qt resource path: the scene has to
// be built into the test program.
class SceneContract : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        scene = Scene::load(":/scene/scene.json");
    }
    std::unique_ptr<Scene> scene;
};

TEST_F(SceneContract, EveryLookedUpPathExistsWithItsKind) {
    for (const scene_paths::ScenePath& entry : scene_paths::all()) {
        const std::string path = scene_paths::fromRoot(entry.path);
        const Element* element = scene->root().find(path);
        // Reported without ending the test, so one run lists every missing path. The continue
        // keeps the null element from being dereferenced below.
        if (element == nullptr) {
            ADD_FAILURE() << "missing: " << path;
            continue;
        }
        // The kind is optional: an entry without one is checked for existence alone.
        if (entry.kind && element->kind() != *entry.kind)
            ADD_FAILURE() << path << " is " << kindName(element->kind()) << ", expected " << kindName(*entry.kind);
    }
}

TEST_F(SceneContract, BoundPathsHaveAFieldAndLaterLookupsNone) {
    for (const scene_paths::ScenePath& entry : scene_paths::all()) {
        // Holds both ways: a WhenShown entry must have a null field, and an entry with another
        // lookup must have one.
        const bool bound = entry.lookup != scene_paths::Lookup::WhenShown;
        EXPECT_EQ(bound, entry.field != nullptr) << entry.path;
    }
}

TEST_F(SceneContract, TheAppContainerHoldsTheTwelveScreens) {
    const Element& app = scene->require("app", ElementKind::Container);
    // Checks presence alone, so an additional child of "app" would not fail here.
    for (const char* screen : {"appMainMenuMC", "faceChartMC", "lookMenu", "lookTipsMC", "makeupDetails",
                               "makeupKitMC", "makeupPalete", "navBar", "setupScreens", "shareMC", "splash",
                               "tipsMenuMC"})
        EXPECT_NE(app.child(screen), nullptr) << screen;
}

TEST_F(SceneContract, EveryProductPictureOfTheDetailsPanelInstantiates) {
    for (const looks::Slot& slot : looks::slots()) {
        for (const char* id : {slot.basePicture, slot.overlayPicture}) {
            const std::unique_ptr<Element> picture = scene->instantiate(id);
            EXPECT_NE(picture, nullptr) << slot.displayName << ": " << id;
        }
    }
}

}  // namespace
}  // namespace lumesca
