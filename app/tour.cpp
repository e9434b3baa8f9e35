/*
 * Builds a text script, one command per line, that taps through the app and asks for numbered
 * screenshots. A single TourWriter is handed from section to section, collecting the text and the
 * running screenshot number. The sections depend on where the one before left the app: the wizard
 * ends on the main menu, the palette section ends on the palette, and the look tips start there
 * and return to the main menu. The last two sections start and finish on that menu.
 */
#include "app/tour.h"

#include <array>
#include <cstdio>
#include <utility>

namespace lumesca {

namespace {

// Carries its own line ends, so back() appends it as it is; passing it to step() would add an
// empty line.
constexpr const char* kBack = "tap app/navBar/back\nwait 0.8\n";

struct Slot {
    const char* button;
    const char* shot;
};
constexpr std::array<Slot, 9> kSlots{{{"foundation_bttn", "details-foundation"},
                                      {"eyes_base_bttn", "details-eye-lid"},
                                      {"eyes_crease_bttn", "details-eye-crease"},
                                      {"eye_liner_bttn", "details-eye-liner"},
                                      {"eyes_mascara_bttn", "details-mascara"},
                                      {"cheeks_bttn", "details-cheeks"},
                                      {"lips_liner_bttn", "details-lip-liner"},
                                      {"lips_gloss_bttn", "details-lip-gloss"},
                                      {"lipstick_bttn", "details-lipstick"}}};

struct Topic {
    const char* menuButton;
    const char* shot;
};
struct Category {
    const char* button;
    const char* shot;
    const char* menu;  // topic menu path inside the category page
    std::array<Topic, 3> topics;
    // Bounds the loop in proTips. The lips page has 2 topics and a null third entry, and joining
    // that null to a string would be undefined behaviour.
    int topicCount;
};
const std::array<Category, 3> kCategories{{
    {"tipsEyesButton", "tips-eyes", "tipsEyes/proTipsEyesMenu",
     {{{"eyeShadowButton", "tips-eye-shadow"}, {"eyeBrowButton", "tips-eye-brows"}, {"eyeLinerButton", "tips-eye-liner"}}},
     3},
    {"tipsFaceButton", "tips-face", "tipsFace/tipsFaceMenuMC",
     {{{"tipsBlushButton", "tips-blush"}, {"tipsFoundationButton", "tips-foundation"},
       {"tipsConcealerButton", "tips-concealer"}}},
     3},
    {"tipLipsButton", "tips-lips", "tipsLips/lipsMenu",
     {{{"tipsLipsLinerButton", "tips-lip-liner"}, {"tipsLipsLipstickButton", "tips-lipstick"}, {nullptr, nullptr}}},
     2},
}};

constexpr std::array<std::pair<const char*, const char*>, 4> kKitPages{
    {{"prep", "kit-prep"}, {"brushes", "kit-brushes"}, {"sponges", "kit-sponges"}, {"pencils", "kit-pencils"}}};

class TourWriter {
public:
    explicit TourWriter(std::string dir) : dir_(std::move(dir)) {}

    void step(const std::string& s) { script_ += s + "\n"; }
    void tap(const std::string& path, double wait) {
        step("tap " + path);
        // std::to_string writes six decimals, so 0.8 becomes "wait 0.800000".
        step("wait " + std::to_string(wait));
    }
    void shot(const std::string& name) {
        char number[16];
        // Counting up before printing makes the first file 01. The padding keeps names in order up
        // to 99; the tour takes 42 shots, or 43 with a photo.
        std::snprintf(number, sizeof number, "%02d", ++count_);
        step("screenshot " + dir_ + "/" + number + "-" + name + ".png");
    }
    void back() { script_ += kBack; }
    const std::string& script() const { return script_; }

private:
    std::string dir_;
    std::string script_;
    int count_ = 0;
};

void wizard(TourWriter& t) {
    t.step("wait 3");
    t.shot("splash");
    // By start.cpp's timings launchApp runs at 3.5 s and a first run's splash is gone at 5 s, so
    // this shot at 5.5 s comes after it.
    t.step("wait 2.5");
    t.shot("setup-begin");
    t.tap("app/setupScreens/beginSetupMC/setupStartButton", 1.0);
    t.shot("setup-skin");
    t.tap("app/setupScreens/setupNav/arrowForward", 0.6);
    t.tap("app/setupScreens/setupSkin/nextButton", 0.6);
    t.shot("setup-eyes");
    t.tap("app/setupScreens/setupNav/arrowForward", 0.6);
    t.tap("app/setupScreens/setupEyes/nextButton", 0.6);
    t.shot("setup-hair");
    t.tap("app/setupScreens/setupNav/arrowForward", 0.6);
    t.tap("app/setupScreens/setupHair/nextButton", 0.5);
    t.shot("setup-saving");
    t.step("wait 4");
    t.shot("main-menu");
}

// The try-on screen asks for a photo as it opens.
void tryOn(TourWriter& t, const std::string& photo) {
    t.tap("app/faceChartMC/tryOnButton", 0.8);
    if (photo.empty()) {
        t.shot("try-on");
    } else {
        t.step("photo " + photo);
        t.shot("try-on");
        t.step("tapat 40 300");  // the divider to the left: the whole face made up
        // The extra shot moves later numbers up by one: "share" is 21 without a photo and 22 with
        // one.
        t.shot("try-on-after");
    }
    t.back();
}

void palette(TourWriter& t, const std::string& photo) {
    t.tap("app/appMainMenuMC/lookMainMenuButton", 0.8);
    t.shot("look-menu");
    t.tap("app/lookMenu/lookButton2", 1.2);
    t.shot("palette");
    for (const Slot& slot : kSlots) {
        t.tap(std::string("app/makeupPalete/") + slot.button, 0.9);
        t.shot(slot.shot);
        t.back();
    }
    t.tap("app/makeupPalete/previewBttn", 1.2);
    t.shot("face-chart");
    tryOn(t, photo);
    // tryOn has already gone back to the face chart; this second step reaches the palette, where
    // the share button is.
    t.back();
    t.tap("app/makeupPalete/shareBttn", 0.8);
    t.tap("app/shareMC/emailAddress", 0.1);
    t.step("type you@example.com");
    t.shot("share");
    t.tap("app/shareMC/submitButton", 0.4);
    t.shot("share-sending");
    // No back follows: lookTips begins with a back that counts on the palette being on show again
    // by now.
    t.step("wait 2.5");
}

void lookTips(TourWriter& t) {
    const std::array<std::pair<const char*, const char*>, 3> looks{
        {{"lookButton1", "look-tips-daytime"}, {"lookButton2", "look-tips-glamour"}, {"lookButton3", "look-tips-classic-berry"}}};
    for (const auto& [button, shot] : looks) {
        t.back();  // palette to look menu
        t.tap(std::string("app/lookMenu/") + button, 1.2);
        t.tap("app/makeupPalete/looksTipsButton", 0.8);
        t.shot(shot);
        t.back();
    }
    t.back();  // palette to look menu
    t.back();  // look menu to main menu
}

void proTips(TourWriter& t) {
    t.tap("app/appMainMenuMC/tipsMainMenuButton", 0.8);
    t.shot("tips-menu");
    for (const Category& c : kCategories) {
        t.tap(std::string("app/tipsMenuMC/tipsMenu/") + c.button, 0.8);
        t.shot(c.shot);
        for (int i = 0; i < c.topicCount; ++i) {
            // For the first topic this taps
            // "app/tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeShadowButton".
            t.tap(std::string("app/tipsMenuMC/") + c.menu + "/" + c.topics[i].menuButton, 0.8);
            t.shot(c.topics[i].shot);
            t.back();
        }
        t.back();
    }
    t.back();
}

void kit(TourWriter& t) {
    t.tap("app/appMainMenuMC/kitMainMenuButton", 0.8);
    t.shot("kit-menu");
    for (const auto& [button, shot] : kKitPages) {
        t.tap(std::string("app/makeupKitMC/kitMenuMC/") + button, 0.8);
        t.shot(shot);
        t.back();
    }
    t.back();
}

}  // namespace

// Keep lookTips straight after palette, as its first back would otherwise start from the wrong
// screen.
std::string tourScript(const std::string& outputDir, const std::string& photo) {
    TourWriter t(outputDir);
    wizard(t);
    palette(t, photo);
    lookTips(t);
    proTips(t);
    kit(t);
    return t.script();
}

}  // namespace lumesca
