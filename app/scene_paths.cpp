/*
 * Pairs the paths of scene elements with the makeupApp_proto fields that hold them, so that
 * binding the scene is a walk over one table instead of a long run of assignments. initApp walks
 * it twice, once per start-up stage: it picks the rows whose lookup matches, turns each path into
 * a full one with fromRoot, has the scene require that element, and stores its address through the
 * row's member pointer. The splash starts between the two walks, so a row's stage decides how
 * early its field may be used. Rows for later lookups carry no field, and both walks pass over
 * them.
 */
#include "app/scene_paths.h"

namespace lumesca::scene_paths {

namespace {

using P = makeupApp_proto;
// An empty optional is false in bind's test, so bind calls the form of require that takes no kind.
// Use it where the code doesn't depend on what sort of element it finds.
constexpr std::optional<ElementKind> Any = std::nullopt;
// A row with a kind makes bind pass that kind on to require along with the path. The splash row
// has none, while "setupScreens" is asked for as a container, the same way initApp asks for "app"
// itself.
constexpr std::optional<ElementKind> Container = ElementKind::Container;
// For labels whose words the code reads or replaces, such as titleTxt, which titleMaster rewrites,
// and mainBackButtonText, which updateBackButtonText compares before it sets.
constexpr std::optional<ElementKind> Text = ElementKind::Text;
// The one row of this kind, the share screen's address field, is a WhenShown row, so initApp's
// walks never hand this kind to bind.
constexpr std::optional<ElementKind> Entry = ElementKind::Entry;
// These fields are set before launchSplash runs, and launchSplash dereferences splashScreen at
// once. The splash row has to stay in this stage, or that call would use a field that is not bound
// yet.
constexpr Lookup BeforeSplash = Lookup::BeforeSplash;
// Bound after the splash fade has been started but before setStartStates, which hides
// masterLookMenu, makeupColors and topNav through their fields. Code that runs between the two
// walks, as launchSplash does, must not touch a field of this stage.
constexpr Lookup AtStart = Lookup::AtStart;
// Matches neither stage that initApp asks for, which is why these rows can hold a null field: the
// member pointer is never applied. Giving such a row one of the other two stages means giving it a
// field as well.
constexpr Lookup WhenShown = Lookup::WhenShown;

}  // namespace

// The rows hold member pointers, not elements, so the table belongs to no particular controller: a
// field is reached only when a caller applies the pointer to its own object, as initApp does with
// this->*entry.field.
const std::vector<ScenePath>& all() {
    // Built on the first call and kept until the program ends; C++ makes that first construction
    // happen once even if threads race for it. For example, the row "setupScreens/setupNav/txt"
    // becomes "app/setupScreens/setupNav/txt", is required as Text during the first walk, and ends
    // up in navStatusTxt. If two rows of a stage named the same field, the later one would win. A
    // field left out of the table is not set by these walks.
    static const std::vector<ScenePath> table{
        // The splash and what can be reached while it shows.
        {"splash", Any, BeforeSplash, &P::splashScreen},
        {"setupScreens", Container, BeforeSplash, &P::setupMc},
        {"setupScreens/setupSkin", Container, BeforeSplash, &P::skinSetupScreen},
        {"setupScreens/setupEyes", Container, BeforeSplash, &P::eyesSetupScreen},
        {"setupScreens/setupHair", Container, BeforeSplash, &P::hairSetupScreen},
        {"setupScreens/setupTapClick", Any, BeforeSplash, &P::setupTapClick},
        {"setupScreens/beginSetupMC", Container, BeforeSplash, &P::beginSetupMC},
        {"setupScreens/beginSetupMC/setupStartButton", Any, BeforeSplash, &P::setupStartButton},
        {"setupScreens/setupNav", Container, BeforeSplash, &P::setupNav},
        {"setupScreens/setupNav/arrowForward", Any, BeforeSplash, &P::setupNavGoFowardArrow},
        {"setupScreens/setupNav/arrowBack", Any, BeforeSplash, &P::setupNavGoBackArrow},
        {"setupScreens/setupNav/txt", Text, BeforeSplash, &P::navStatusTxt},
        {"setupScreens/setupSkin/skinImageSlider", Any, BeforeSplash, &P::skinImageSlider},
        {"setupScreens/setupEyes/eyesImageSlider", Any, BeforeSplash, &P::eyesImageSlider},
        {"setupScreens/setupHair/hairImageSlider", Any, BeforeSplash, &P::hairImageSlider},
        {"setupScreens/setupSkin/nextButton", Any, BeforeSplash, &P::skinSetupNextBttn},
        {"setupScreens/profileComplete", Container, BeforeSplash, &P::profileSetupConfirmation},
        {"setupScreens/profileComplete/statusTxt", Text, BeforeSplash, &P::profileStatusTxt},
        {"makeupDetails", Container, BeforeSplash, &P::mDetails},
        {"makeupDetails/detailsTitleMc", Text, BeforeSplash, &P::detailsCategoryTitle},
        {"makeupDetails/desc", Text, BeforeSplash, &P::detailsDescription},
        {"makeupDetails/detailName", Text, BeforeSplash, &P::detailsName},
        {"makeupDetails/product", Text, BeforeSplash, &P::detailsProduct},
        {"makeupDetails/linkButton", Any, BeforeSplash, &P::linkButton},
        {"makeupDetails/prodImg_mc", Container, BeforeSplash, &P::prodImg_mc},
        {"makeupDetails/prodImg_mc/prodImg", Container, BeforeSplash, &P::productImage},
        {"makeupDetails/prodImg_mc/prodImgMask", Container, BeforeSplash, &P::prodImgMask},
        {"makeupDetails/prodImg_mc/baseImage", Container, BeforeSplash, &P::prodBaseImg},
        {"makeupDetails/colorSwatch", Any, BeforeSplash, &P::colorSwatch},
        {"shareMC", Container, BeforeSplash, &P::shareMC},
        {"shareMC/submitButton", Any, BeforeSplash, &P::shareSubmit},

        // The other screens.
        {"appMainMenuMC", Container, AtStart, &P::masterMenu},
        {"makeupKitMC", Container, AtStart, &P::makeupKitMC},
        {"makeupKitMC/kitMenuMC", Container, AtStart, &P::kitMenu},
        {"makeupKitMC/prepNotesMC", Any, AtStart, &P::prepNotesMC},
        {"makeupKitMC/brushNotesMC", Any, AtStart, &P::brushNotesMC},
        {"makeupKitMC/spongeNotesMC", Any, AtStart, &P::spongeNotesMC},
        {"makeupKitMC/pencilNotesMC", Any, AtStart, &P::pencilNotesMC},
        {"tipsMenuMC", Container, AtStart, &P::tipMenuMC},
        {"tipsMenuMC/tipsMenu", Container, AtStart, &P::tipMenu},
        {"tipsMenuMC/tipsEyes", Container, AtStart, &P::tipsEyesMC},
        {"tipsMenuMC/tipsFace", Container, AtStart, &P::tipsFaceMC},
        {"tipsMenuMC/tipsLips", Container, AtStart, &P::tipsLipsMC},
        {"tipsMenuMC/tipsMenu/tipsEyesButton", Any, AtStart, &P::tipsEyesButton},
        {"tipsMenuMC/tipsMenu/tipsFaceButton", Any, AtStart, &P::tipsFaceButton},
        {"tipsMenuMC/tipsMenu/tipLipsButton", Any, AtStart, &P::tipsLipsButton},
        {"tipsMenuMC/tipsEyes/proTipsEyesMenu", Container, AtStart, &P::proTipsEyesMenu},
        {"tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeShadowButton", Any, AtStart, &P::proTipsEyeShadowButton},
        {"tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeBrowButton", Any, AtStart, &P::proTipsEyeBrowsButton},
        {"tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeLinerButton", Any, AtStart, &P::proTipsEyeLinerButton},
        {"tipsMenuMC/tipsEyes/tipsEyeShadowMC", Any, AtStart, &P::proTipsEyeShadowMC},
        {"tipsMenuMC/tipsEyes/tipsEyeBrowMC", Any, AtStart, &P::proTipsEyeBrowsMC},
        {"tipsMenuMC/tipsEyes/tipEyeLinerMC", Any, AtStart, &P::proTipsEyeLinerMC},
        {"tipsMenuMC/tipsLips/lipsMenu", Container, AtStart, &P::proTipsLipsMenu},
        {"tipsMenuMC/tipsLips/lipsMenu/tipsLipsLinerButton", Any, AtStart, &P::proTipsLipsLinerButton},
        {"tipsMenuMC/tipsLips/lipsMenu/tipsLipsLipstickButton", Any, AtStart, &P::proTipsLipsLipstickButton},
        {"tipsMenuMC/tipsLips/tipLipsLinerMC", Any, AtStart, &P::proTipsLipsLinerMC},
        {"tipsMenuMC/tipsLips/tipsLipsLipstickMC", Any, AtStart, &P::proTipsLipsLipstickMC},
        {"tipsMenuMC/tipsFace/tipsFaceMenuMC", Container, AtStart, &P::proTipsFaceMenu},
        {"tipsMenuMC/tipsFace/tipsFaceMenuMC/tipsBlushButton", Any, AtStart, &P::proTipsFaceBlushButton},
        {"tipsMenuMC/tipsFace/tipsFaceMenuMC/tipsFoundationButton", Any, AtStart, &P::proTipsFaceFoundationButton},
        {"tipsMenuMC/tipsFace/tipsFaceMenuMC/tipsConcealerButton", Any, AtStart, &P::proTipsFaceConcealerButton},
        {"tipsMenuMC/tipsFace/tipsBlushMC", Any, AtStart, &P::proTipsFaceBlushMC},
        {"tipsMenuMC/tipsFace/tipsFoundationMC", Any, AtStart, &P::proTipsFaceFoundationMC},
        {"tipsMenuMC/tipsFace/tipsConcealerMC", Any, AtStart, &P::proTipsFaceConcealerMC},
        {"lookTipsMC", Container, AtStart, &P::lookTipMC},
        {"lookTipsMC/lookTip1", Any, AtStart, &P::lookTip1},
        {"lookTipsMC/lookTip2", Any, AtStart, &P::lookTip2},
        {"lookTipsMC/lookTip3", Any, AtStart, &P::lookTip3},
        {"navBar", Container, AtStart, &P::topNav},
        {"navBar/titleTxt", Text, AtStart, &P::titleTxt},
        {"navBar/setup", Any, AtStart, &P::userSetupBttn},
        {"navBar/back", Container, AtStart, &P::mainBackButton},
        {"navBar/back/text", Text, AtStart, &P::mainBackButtonText},
        {"faceChartMC", Container, AtStart, &P::faceChart},
        {"lookMenu", Container, AtStart, &P::masterLookMenu},
        {"makeupPalete", Container, AtStart, &P::makeupColors},
        {"makeupPalete/shareBttn", Any, AtStart, &P::shareBttn},
        {"makeupPalete/previewBttn", Any, AtStart, &P::previewButton},
        {"makeupPalete/looksTipsButton", Any, AtStart, &P::looksTipButton},

        // Looked up again each time their screen opens.
        {"appMainMenuMC/lookMainMenuButton", Any, WhenShown, nullptr},
        {"appMainMenuMC/tipsMainMenuButton", Any, WhenShown, nullptr},
        {"appMainMenuMC/kitMainMenuButton", Any, WhenShown, nullptr},
        {"setupScreens/setupEyes/nextButton", Any, WhenShown, nullptr},
        {"setupScreens/setupHair/nextButton", Any, WhenShown, nullptr},
        {"makeupKitMC/kitMenuMC/prep", Any, WhenShown, nullptr},
        {"makeupKitMC/kitMenuMC/brushes", Any, WhenShown, nullptr},
        {"makeupKitMC/kitMenuMC/sponges", Any, WhenShown, nullptr},
        {"makeupKitMC/kitMenuMC/pencils", Any, WhenShown, nullptr},
        {"lookMenu/lookButton1", Any, WhenShown, nullptr},
        {"lookMenu/lookButton2", Any, WhenShown, nullptr},
        {"lookMenu/lookButton3", Any, WhenShown, nullptr},
        {"makeupPalete/foundation_color", Any, WhenShown, nullptr},
        {"makeupPalete/eyes_base_color", Any, WhenShown, nullptr},
        {"makeupPalete/eyes_crease_color", Any, WhenShown, nullptr},
        {"makeupPalete/eye_liner_color", Any, WhenShown, nullptr},
        {"makeupPalete/eyes_mascara_color", Any, WhenShown, nullptr},
        {"makeupPalete/cheeks_color", Any, WhenShown, nullptr},
        {"makeupPalete/lips_liner_color", Any, WhenShown, nullptr},
        {"makeupPalete/lips_gloss_color", Any, WhenShown, nullptr},
        {"makeupPalete/lipstick_color", Any, WhenShown, nullptr},
        {"makeupPalete/foundation_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/eyes_base_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/eyes_crease_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/eye_liner_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/eyes_mascara_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/cheeks_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/lips_liner_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/lips_gloss_bttn", Any, WhenShown, nullptr},
        {"makeupPalete/lipstick_bttn", Any, WhenShown, nullptr},
        {"faceChartMC/faceCard", Any, WhenShown, nullptr},
        {"faceChartMC/c_lips1", Any, WhenShown, nullptr},
        {"faceChartMC/c_lips2", Any, WhenShown, nullptr},
        {"faceChartMC/c_lips3", Any, WhenShown, nullptr},
        {"faceChartMC/c_cheeks", Any, WhenShown, nullptr},
        {"faceChartMC/c_eyes1", Any, WhenShown, nullptr},
        {"faceChartMC/c_eyes2", Any, WhenShown, nullptr},
        {"faceChartMC/c_eyes3", Any, WhenShown, nullptr},
        {"faceChartMC/c_eyes4", Any, WhenShown, nullptr},
        {"faceChartMC/c_foundation", Any, WhenShown, nullptr},
        {"faceChartMC/eyeColor", Any, WhenShown, nullptr},
        {"faceChartMC/hairColor", Any, WhenShown, nullptr},
        {"faceChartMC/cheeks", Any, WhenShown, nullptr},
        {"faceChartMC/lips", Any, WhenShown, nullptr},
        {"faceChartMC/eyeCrease", Any, WhenShown, nullptr},
        {"faceChartMC/eyeLiner", Any, WhenShown, nullptr},
        {"faceChartMC/eyeBase", Any, WhenShown, nullptr},
        {"shareMC/emailAddress", Entry, WhenShown, nullptr},
    };
    // Each call hands back the same vector by reference, so initApp's two loops copy nothing, and
    // pointers or references to its rows stay valid between calls.
    return table;
}

// The view is copied into a string first because a literal and a string_view can't be joined with
// + directly. Both the table's C strings and the std::string that bind receives convert to the
// parameter. The prefix is added without a check: "navBar/back" gives "app/navBar/back", a path
// that already starts with "app/" would get it twice, and an empty one gives "app/". The container
// "app" itself can't be named this way, so initApp requires it directly.
std::string fromRoot(std::string_view path) { return "app/" + std::string(path); }

}  // namespace lumesca::scene_paths
