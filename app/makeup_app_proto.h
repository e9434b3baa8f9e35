#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/field_value.h"
#include "platform/platform.h"

namespace lumesca {

// The app's one controller: all state in plain fields, every handler a method.
// Methods are defined in the folder of their subsystem (app/, profile/, looks/, share/,
// guides/). Names follow the app's own vocabulary, so they read as the screens do.
class makeupApp_proto {
public:
    explicit makeupApp_proto(Platform& platform);
    ~makeupApp_proto();
    // Tween callbacks capture this, as the one in mainMenuSlide does, so a copy would leave them
    // acting on the old object. Declaring the copy deleted also rules out an implicit move.
    makeupApp_proto(const makeupApp_proto&) = delete;
    makeupApp_proto& operator=(const makeupApp_proto&) = delete;

    // Every plain field under its own name, for the headless dump and tests.
    FieldList fieldValues() const;

    // ---- constants ------------------------------------------------------------------
    static constexpr double xMoveAmount = 480;
    static constexpr const char* setupMenuTitle = "Profile Setup";
    // Also the text showMainMenu passes to navMaster as the mode, there written out as a literal,
    // so a change here does not carry over to that call.
    static constexpr const char* mainMenuTitle = "Main Menu";
    static constexpr const char* tipsMenuTitle = "MakeUp Tips";
    static constexpr const char* kitMenuTitle = "MakeUp Kit";
    // Starts each page view that TrackThis sends: the event "kit" goes out as "Lumesca  //kit",
    // with two spaces before the slashes.
    static constexpr const char* appID = "Lumesca";

    // ---- start-up, lifecycle, keys, analytics (app/) --------------------------------
    void initApp(Element& root);
    void launchSplash();
    void launchApp();
    void hideLaunchBackdrop();
    void hideSplashScreen();
    void hideSplashScreenComplete();
    void handleActivate();
    void handleDeactivate();
    KeyResponse handleKeys(DeviceKey key);
    void TrackThis(const std::string& event);
    // The screens one tap can bring in from those that show now (app/one_tap_away.cpp).
    std::vector<const Element*> screensOneTapAway() const;

    Element* mainTL = nullptr;
    Element* app = nullptr;
    bool initComplete = false;
    bool firstRun = true;
    bool bypassSetup = false;
    std::unique_ptr<Store> profileSettings;
    // If createTracker returns null, that event is dropped and the next call to TrackThis tries
    // again.
    std::unique_ptr<AnalyticsTracker> tracker;

    // ---- navigation (app/) ----------------------------------------------------------
    void navMaster(const std::string& mode, Element* element, bool flag);
    void navCommander(const std::string& command, Element* element);
    void modeSwitcher(int index);
    void resetSubMenus();
    // What each section opens with: every other section's screens, the wizard and the looks
    // family's put away, so it shows alone whatever the Menu key left open under the menu.
    void closeSections();
    void setTopNav();
    void setStartNav();
    void setMenuStartNav();
    void setupClickHandler();
    void enableBackButton();
    void disableBackButton();
    void enableSetupButton();
    void disableSetupButton();
    void updateBackButtonText(const std::string& label);
    void nameBackAsOneStep();
    void titleMaster(const std::string& text, bool flag);
    void visibilityKiller(Element& element);

    std::array<bool, 10> modeArray{};
    // Tested first by backNavController, so while it is set Back goes to setupBack even if the
    // flag of another family is also on.
    bool setupModeIsOn = false;
    // While true, deactivation leaves the app running; see handleDeactivate.
    bool internetMode = false;
    bool isMainMenuOn = false;
    bool isColorMenuOn = false;
    bool isColorDetailsOn = false;
    bool isFaceChartOn = false;
    bool isShareMenuOn = false;
    // Stays set on the palette, details, face chart, share and tips screens too, so on its own it
    // does not mean that the look menu is showing; looksMode decides.
    bool isLookMenuOn = false;
    bool isTipMenuOn = false;
    bool isKitMenuOn = false;
    // The screen the next slide moves out, or null when none is remembered. mainMenuSlide replaces
    // it with masterMenu and sends the old one to x 480; with null there is nothing to slide, and
    // the menu is placed at 0 at once.
    Element* currentMC = nullptr;
    // Guards the top bar's button and the device key alike, since both end in backNavController.
    bool isBackButtonEnabled = true;
    bool isSetupButtonEnabled = true;

    Element* topNav = nullptr;
    Element* titleTxt = nullptr;
    Element* userSetupBttn = nullptr;
    Element* mainBackButton = nullptr;
    Element* mainBackButtonText = nullptr;

    // ---- main menu and back dispatch (app/) -----------------------------------------
    void launchMainMenu();
    // Hides the menu and sets x back to 0. launchMainMenu restores visibility and alpha but not x,
    // so without this a menu stopped halfway through a slide would reappear off its place.
    void resetMainMenu();
    // The running tween must be stopped before the position is reset, because its next step would
    // overwrite x.
    void gotoMainMenu();
    void backClickHandler();
    void backKeyHandler();
    // Takes the first match in a fixed order: setup, tips, kit, looks, then the main menu. With
    // both isTipMenuOn and isKitMenuOn set, tipsBack runs and kitBack does not.
    void backNavController();
    // The parameter is ignored. The hiding and the tweens come before the navMaster call, so that
    // the mode's own slide can take over from them.
    void showMainMenu(bool flag);

    // Slides along x: -480 is off to the left, 0 is in place and 480 is off to the right.
    Element* masterMenu = nullptr;

    // ---- profile model and store (profile/) -----------------------------------------
    void calcProfileType();
    void saveProfileData(int type);

    // An unset value is distinct from 0, and the dump keeps the two apart. Code that reads these
    // has to check for a value first.
    std::optional<int> fid, eid, hid, profileType;

    // ---- profile setup wizard (profile/) --------------------------------------------
    void launchSetup();
    void hideAllExceptSetup();
    void startSetup();
    void startSetupComplete();
    void skinSetup();
    void eyesSetup();
    void hairSetup();
    void updateNavStatusText();
    void setupNavigateForward();
    void setupNavigateBack();
    void setupNavigateForwardGesture();
    void setupNavigateBackGesture();
    void onSwipe(int offset);
    void onClickHandler();
    void setupComplete();
    // Back's branch while setupModeIsOn is set.
    void setupBack();
    void enableProfileSetupForwardButton();
    void disableProfileSetupForwardButton();
    void enableProfileSetupBackButton();
    void disableProfileSetupBackButton();

    std::string setupStage;
    std::string setupMode;
    std::string currentNavSetupTxt;
    bool forwardButtonActive = false;
    bool backButtonActive = false;
    // Set when the last store write failed, so the confirmation does not claim success.
    bool profileSaveFailed = false;

    // ---- a profile suggested from a photo (profile/) --------------------------------
    struct Suggestion {
        std::string skin, eyes, hair;  // the wizard's own option names
    };
    void suggestFromPhotoPressed();
    void suggestionPhotoChosen(const std::string& file);
    void suggestionPhotoRead(const PhotoFace& face);
    void refreshSuggestButton();
    // The suggested value of a step, if a photo suggested one.
    std::optional<std::string> suggestedValue(std::string_view mode) const;

    std::optional<Suggestion> suggestion;
    bool suggestionWorking = false;

    Element* setupMc = nullptr;
    Element* skinSetupScreen = nullptr;
    Element* eyesSetupScreen = nullptr;
    Element* hairSetupScreen = nullptr;
    Element* setupTapClick = nullptr;
    Element* beginSetupMC = nullptr;
    Element* setupStartButton = nullptr;
    Element* setupNav = nullptr;
    Element* setupNavGoFowardArrow = nullptr;
    Element* setupNavGoBackArrow = nullptr;
    Element* navStatusTxt = nullptr;
    Element* skinImageSlider = nullptr;
    Element* eyesImageSlider = nullptr;
    Element* hairImageSlider = nullptr;
    Element* skinSetupNextBttn = nullptr;
    Element* profileSetupConfirmation = nullptr;
    Element* profileStatusTxt = nullptr;
    Element* splashScreen = nullptr;

    // ---- palette catalogue and current palette (looks/) -----------------------------
    void setDaytimePaletteText();
    void setGlamourPaletteText();
    void setClassicBerryPaletteText();
    // Loads entry `number` (1 to 36) of a look ("daytime", "glamour", "wine").
    void loadPaletteEntry(const std::string& look, int number);
    // The same, leaving the screens as they are; false for no such entry.
    bool fillPaletteEntry(const std::string& look, int number);
    void assignSwatches();
    void assignPalette();

    // Nine products follow, each as five strings with the same endings. A product added here needs
    // all five in the fields table as well. An empty one is dumped as an empty string, not as no
    // value, since these are plain strings.
    std::string pFoundation, pFoundationColorID, pFoundationProductID, pFoundationURL, pFoundationDesc;
    std::string pEyeBase, pEyeBaseColorID, pEyeBaseProductID, pEyeBaseURL, pEyeBaseDesc;
    std::string pEyeCrease, pEyeCreaseColorID, pEyeCreaseProductID, pEyeCreaseURL, pEyeCreaseDesc;
    std::string pEyeLiner, pEyeLinerColorID, pEyeLinerProductID, pEyeLinerURL, pEyeLinerDesc;
    std::string pMascara, pMascaraColorID, pMascaraProductID, pMascaraURL, pMascaraDesc;
    std::string pCheeks, pCheeksColorID, pCheeksProductID, pCheeksURL, pCheeksDesc;
    std::string pLipLiner, pLipLinerColorID, pLipLinerProductID, pLipLinerURL, pLipLinerDesc;
    std::string pLipGloss, pLipGlossColorID, pLipGlossProductID, pLipGlossURL, pLipGlossDesc;
    std::string pLipstick, pLipstickColorID, pLipstickProductID, pLipstickURL, pLipstickDesc;

    std::string m_foundation, m_eyes_base, m_eyes_crease, m_eyes_liner, m_eyes_mascara, m_cheeks,
        m_lips_liner, m_lips_gloss, m_lipstick;
    std::string foundationTip, eyeBaseTip, eyeCreaseTip, eyeLinerTip, mascaraTip, cheeksTip, lipLinerTip,
        lipGlossTip, lipstickTip;
    std::string lookType;
    std::string makeupLookTitle;

    // ---- look menu and palette selection (looks/) -----------------------------------
    void lookMenuButtonPressed();
    void launchLookMenu();
    void lookButton1Pressed();
    void lookButton2Pressed();
    void lookButton3Pressed();
    void launchMakeupColors(const std::string& key);
    void makeupMaster();
    // The tips and palette of lookType for the profile, leaving the screens as they are.
    bool loadLookColours();
    void lookMenuBack();
    // Puts every screen of the looks family but the look menu away, motions and pending
    // steps with them, so the section opens on its own first screen.
    void resetLooks();

    // Compared exactly by Back, so spelling and case count: "Face Chart" leads to faceChartBack,
    // while "face chart" would fall through to lookMenuBack. The other listed values are
    // "palette", "details", "Share" and "tips".
    std::string looksMode;
    // showMainMenu slides this to x 480 whichever screen was open, and resetSubMenus hides it.
    Element* masterLookMenu = nullptr;

    // ---- palette screen (looks/) ----------------------------------------------------
    void showMakeupColors();
    void showMakeupColorsComplete();
    void tintPaletteSwatches(double seconds);
    void paletteBack();

    Element* makeupColors = nullptr;
    Element* shareBttn = nullptr;
    Element* previewButton = nullptr;
    Element* looksTipButton = nullptr;

    // ---- product details panel (looks/) ---------------------------------------------
    void showFoundation();
    void showEyeBase();
    void showEyeCrease();
    void showEyeLiner();
    void showEyeMascara();
    void showCheeks();
    void showLipLiner();
    void showLipGloss();
    void showLipstick();
    void showDetails();
    void productLinkPressed();
    void productLinkPressedComplete(const std::string& link);
    void showShopNotice();
    void hideShopNotice();
    void closeDetailsWindowComplete();
    void detailsBack();

    std::string makeupCategory;
    std::string productLink;
    // These three are in the fields table, unlike the Element pointers of the panel below: null is
    // dumped as no value, anything else as its scene path.
    Element* newBaseProductImage = nullptr;
    Element* newProductImage = nullptr;
    Element* newProductMask = nullptr;

    Element* mDetails = nullptr;
    Element* detailsCategoryTitle = nullptr;
    Element* detailsDescription = nullptr;
    Element* detailsName = nullptr;
    Element* detailsProduct = nullptr;
    Element* linkButton = nullptr;
    Element* prodImg_mc = nullptr;
    Element* productImage = nullptr;
    Element* prodImgMask = nullptr;
    Element* prodBaseImg = nullptr;
    Element* colorSwatch = nullptr;
    // Says for a moment that the shop page could not be opened and its address is copied.
    Element* shopNoticeTxt = nullptr;

    // ---- face chart (looks/) --------------------------------------------------------
    void loadFaceChart();
    void showFaceChart();
    void showFaceChartComplete();
    void hideFaceChart();
    void hideFaceChartComplete();
    // The chart's regions and face areas in the current palette, at once.
    void tintFaceChart();
    void faceChartBack();

    std::string eyeColor;
    std::string hairColor;
    Element* faceChart = nullptr;

    // ---- the palette on the user's photo (looks/) -----------------------------------
    void tryOnPressed();
    void showTryOn();
    void showTryOnComplete();
    void hideTryOn();
    void hideTryOnComplete();
    void tryOnBack();
    void tryOnNewPhoto();
    void tryOnPhotoChosen(const std::string& file);
    void tryOnPhotoRead(const PhotoFace& face);
    void tryOnSave();
    // Saves the made-up photo to `file`; a message when it cannot.
    std::optional<std::string> tryOnSaveTo(const std::string& file);
    void tryOnToggle(int slot);
    // Another look (its place in the look table) on the same photo.
    void tryOnLookPressed(int look);
    void tintTryOnChips();
    void tryOnPointer(double sceneX);
    void refreshTryOn();
    void refreshTryOnButton();
    void pulseTryOnWorking();
    // Once no screen shows the photo: the model goes a while later.
    void photoScreensLeft();
    Makeup tryOnMakeup() const;

    // The open photo as the dump reports it, and which products are painted on.
    PhotoFace tryOn;
    std::array<bool, kMakeupSlots> tryOnShown{true, true, true, true, true, true, true, true, true};
    double tryOnDivider = 0.5;  // of the photo's width: before on the left, after on the right
    std::string tryOnSaved;     // the last picture saved, empty before
    Element* tryOnMC = nullptr;
    Element* tryOnButton = nullptr;
    Element* tryOnPicture = nullptr;

    // ---- look tips (looks/) ---------------------------------------------------------
    void lookTipsPressed();
    void resetLookTips();
    void lookTipsBack();

    Element* lookMC = nullptr;
    Element* lookTipMC = nullptr;
    Element* lookTip1 = nullptr;
    Element* lookTip2 = nullptr;
    Element* lookTip3 = nullptr;

    // ---- share by e-mail (share/) ---------------------------------------------------
    void showShareMenu();
    void sendShareData();
    void sendShareDataKey();
    void sendEmailData();
    void shareSent();
    void hideShareMenu();
    void shareBack();

    // The last send: its address, a count of loaders made, and its variables.
    std::string scriptRequest;
    int scriptLoader = 0;
    FormVariables scriptVars;
    Element* shareMC = nullptr;
    Element* shareSubmit = nullptr;
    // "Sending your palette…", then what the share service answered to the latest send.
    Element* shareStatusTxt = nullptr;

    // ---- pro tips browser (guides/) -------------------------------------------------
    void tipsMenuButtonPressed();
    void launchTipsMenu();
    void tipsMenuCommand();
    void tipsEyesPressed();
    void tipsFacePressed();
    void tipsLipsPressed();
    void tipsEyeShadowPressed();
    void tipsEyeBrowsPressed();
    void tipsEyeLinerPressed();
    void tipsFaceBlushPressed();
    void tipsFaceFoundationPressed();
    void tipsFaceConcealerPressed();
    void tipsLipsLinerPressed();
    void tipsLipsLipstickPressed();
    // Back's branch while isTipMenuOn is set, reached only when setup is not on.
    void tipsBack();
    void hideTipMenu();

    // Unset and empty are different states here, and the dump shows them differently: no value
    // against an empty string.
    std::optional<std::string> tipMode;
    Element* tipMenuMC = nullptr;
    Element* tipMenu = nullptr;
    Element* tipsEyesMC = nullptr;
    Element* tipsFaceMC = nullptr;
    Element* tipsLipsMC = nullptr;
    Element* tipsEyesButton = nullptr;
    Element* tipsFaceButton = nullptr;
    Element* tipsLipsButton = nullptr;
    Element* proTipsEyesMenu = nullptr;
    Element* proTipsEyeShadowButton = nullptr;
    Element* proTipsEyeBrowsButton = nullptr;
    Element* proTipsEyeLinerButton = nullptr;
    Element* proTipsEyeShadowMC = nullptr;
    Element* proTipsEyeBrowsMC = nullptr;
    Element* proTipsEyeLinerMC = nullptr;
    Element* proTipsLipsMenu = nullptr;
    Element* proTipsLipsLinerButton = nullptr;
    Element* proTipsLipsLipstickButton = nullptr;
    Element* proTipsLipsLinerMC = nullptr;
    Element* proTipsLipsLipstickMC = nullptr;
    Element* proTipsFaceMenu = nullptr;
    Element* proTipsFaceBlushButton = nullptr;
    Element* proTipsFaceFoundationButton = nullptr;
    Element* proTipsFaceConcealerButton = nullptr;
    Element* proTipsFaceBlushMC = nullptr;
    Element* proTipsFaceFoundationMC = nullptr;
    Element* proTipsFaceConcealerMC = nullptr;

    // ---- make-up kit browser (guides/) ----------------------------------------------
    void kitMenuButtonPressed();
    void launchKitMenu();
    void kitMenuCommand();
    void buildKitArray();
    void kitPrepButtonPressed();
    void kitBrushesButtonPressed();
    void kitSpongesButtonPressed();
    void kitPencilsButtonPressed();
    void showKitPrep();
    void showKitBrushes();
    void showKitSponges();
    void showKitPencils();
    // Back's branch while isKitMenuOn is set, after setup and tips have been ruled out.
    void kitBack();

    std::optional<std::string> kitMode;
    // Plain pointers, so clearing or refilling the vector does not destroy the elements.
    std::vector<Element*> kitMC;
    // Hidden by resetSubMenus whether or not it was the screen that slid out.
    Element* makeupKitMC = nullptr;
    Element* kitMenu = nullptr;
    Element* prepNotesMC = nullptr;
    Element* brushNotesMC = nullptr;
    Element* spongeNotesMC = nullptr;
    Element* pencilNotesMC = nullptr;
    Element* kitPrepBttn = nullptr;
    Element* kitBrushesBttn = nullptr;
    Element* kitSpongesBttn = nullptr;
    Element* kitPencilsBttn = nullptr;

private:
    void bindOneTapAway();
    // Each screen with what one tap can bring in from it.
    std::vector<std::pair<const Element*, std::vector<const Element*>>> oneTapReach_;
    // Arms a tap on `element` to run `handler`; the key makes re-arming a no-op.
    void arm(Element& element, const char* key, void (makeupApp_proto::*handler)());
    // The element at `path` below "app"; throws SceneError naming it when missing or of
    // another kind (no kind: any).
    Element& bind(const std::string& path, std::optional<ElementKind> kind = std::nullopt);
    // navCommander's "main menu": slides the remembered screen out and the main menu in.
    void mainMenuSlide();
    // The pro tips category at `category` of the tips table (guides/): eyes, face, lips.
    void openTipCategory(int category);
    TweenEngine& tweens() const;

    Platform& platform_;
    // Lives as long as the controller: completions that may come later hold it weakly.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace lumesca
