/*
 * Renders a fixed list of scene paths to numbered PNG files, one picture per path found under
 * "app". Before each picture the scene itself is rearranged so that the wanted page and its
 * ancestors show and competing pages are hidden. Nothing is put back afterwards, so each picture
 * starts from the state the previous one left.
 */
#include "platform/qt/shell/gallery.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lumesca {

namespace {

// Screens and the pages inside them, each shown alone over the top bar's absence.
constexpr std::array kPages{
    "splash", "setupScreens/beginSetupMC", "setupScreens/setupSkin", "setupScreens/setupEyes",
    "setupScreens/setupHair", "setupScreens/profileComplete", "appMainMenuMC", "lookMenu", "makeupPalete",
    "makeupDetails", "faceChartMC", "shareMC", "lookTipsMC/lookTip1", "lookTipsMC/lookTip2",
    "lookTipsMC/lookTip3", "tipsMenuMC/tipsMenu", "tipsMenuMC/tipsEyes", "tipsMenuMC/tipsEyes/tipsEyeShadowMC",
    "tipsMenuMC/tipsEyes/tipsEyeBrowMC", "tipsMenuMC/tipsEyes/tipEyeLinerMC", "tipsMenuMC/tipsFace",
    "tipsMenuMC/tipsFace/tipsBlushMC", "tipsMenuMC/tipsFace/tipsFoundationMC",
    "tipsMenuMC/tipsFace/tipsConcealerMC", "tipsMenuMC/tipsLips", "tipsMenuMC/tipsLips/tipLipsLinerMC",
    "tipsMenuMC/tipsLips/tipsLipsLipstickMC", "makeupKitMC/kitMenuMC", "makeupKitMC/prepNotesMC",
    "makeupKitMC/brushNotesMC", "makeupKitMC/spongeNotesMC", "makeupKitMC/pencilNotesMC"};

bool isPage(const Element& e) {
    const std::string path = e.path();
    return std::any_of(kPages.begin(), kPages.end(), [&](const char* p) { return "app/" + std::string(p) == path; });
}

void bringOut(Element& e) {
    e.setVisible(true);
    e.setAlpha(1);
    e.setX(0);
}

// Works from the page up to the app, hiding only listed siblings on the way, so other parts of a
// parent keep their visibility. Pages inside the wanted page are not hidden: a parent must come
// before its subpages in kPages, or it is drawn with those brought out earlier.
void showAlone(Element& app, Element& page) {
    for (const auto& screen : app.children()) screen->setVisible(false);
    for (Element* e = &page; e != nullptr && e != &app; e = e->parent()) {
        bringOut(*e);
        if (Element* parent = e->parent()) {
            for (const auto& sibling : parent->children()) {
                if (sibling.get() != e && isPage(*sibling)) sibling->setVisible(false);
            }
        }
    }
    bringOut(app);
}

}  // namespace

int renderGallery(Scene& scene, const std::string& dir, double scale) {
    Element* app = scene.root().child("app");
    if (app == nullptr) return -1;
    int written = 0;
    for (const char* path : kPages) {
        Element* page = app->find(path);
        if (page == nullptr) continue;
        showAlone(*app, *page);
        std::string name = path;
        std::replace(name.begin(), name.end(), '/', '-');
        char number[16];
        // Numbers count pictures written, so a path that is not found leaves no gap: if the first
        // two are written, the third is "03-setupScreens-setupSkin.png".
        std::snprintf(number, sizeof number, "%02d", written + 1);
        // The first failure ends the run; pictures already written stay on disk.
        if (!scene.renderToFile(dir + "/" + number + "-" + name + ".png", scale)) return -1;
        ++written;
    }
    return written;
}

}  // namespace lumesca
