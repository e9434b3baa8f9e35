// The product details panel: one slot's texts, its tinted picture set and the product link.
#include <cctype>

#include "looks/colour_words.h"
#include "looks/slots.h"
#include "looks/tint.h"

namespace lumesca {

namespace {

// During this delay the panel is visible but still parked at xMoveAmount;
// closeDetailsWindowComplete can stop it before it moves.
constexpr double kSlideDelay = 0.25;
constexpr double kSlideSeconds = 0.5;
constexpr double kNoticeSeconds = 3;
constexpr double kNoticeFadeSeconds = 0.5;

std::string capitals(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values other than EOF, which a plain char can hold for
    // bytes beyond ASCII, hence the cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// showDetails takes no argument, so the slot reaches it through makeupCategory. That must be the
// display name, "Eye Lid" and not "EyeBase", because slotNamed compares against it exactly.
void openSlotDetails(makeupApp_proto& app, const looks::Slot& slot) {
    app.makeupCategory = std::string(slot.displayName);
    app.detailsCategoryTitle->setText(capitals(slot.displayName));
    app.detailsName->setText(app.*slot.colorName);
    // The visible text stays the bare name; the label adds the colour in words, and still says
    // those words when the entry names no colour.
    app.detailsName->setLabel(looks::colourPhrase(app.*slot.colorName, app.*slot.colorValue));
    app.prodImg_mc->setLabel(std::string(slot.displayName) + " in " + app.*slot.colorName);
    app.detailsDescription->setText(app.*slot.description);
    app.detailsProduct->setText(app.*slot.product);
    app.showDetails();
}

// Pictures left behind when the panel was left without back (the setup button) go too,
// so the holders never hold more than one set.
void emptyHolder(Element& holder) {
    while (!holder.children().empty()) holder.removeChild(holder.children().back().get());
}

// The holder owns the picture after the move; the returned pointer only observes it and is good
// until the holder is emptied. It is taken before the move because the unique_ptr is null
// afterwards. An identifier that yields no picture gives nullptr and leaves the holder as it was.
Element* addPicture(Scene& scene, Element& holder, const char* identifier, const char* name, bool cached) {
    std::unique_ptr<Element> picture = scene.instantiate(identifier);
    if (!picture) return nullptr;
    if (*name) picture->setName(name);
    picture->setCached(cached);
    Element* added = picture.get();
    holder.addChild(std::move(picture));
    return added;
}

}  // namespace

void makeupApp_proto::showFoundation() { openSlotDetails(*this, looks::slots()[looks::FoundationSlot]); }
void makeupApp_proto::showEyeBase() { openSlotDetails(*this, looks::slots()[looks::EyeBaseSlot]); }
void makeupApp_proto::showEyeCrease() { openSlotDetails(*this, looks::slots()[looks::EyeCreaseSlot]); }
void makeupApp_proto::showEyeLiner() { openSlotDetails(*this, looks::slots()[looks::EyeLinerSlot]); }
void makeupApp_proto::showEyeMascara() { openSlotDetails(*this, looks::slots()[looks::MascaraSlot]); }
void makeupApp_proto::showCheeks() { openSlotDetails(*this, looks::slots()[looks::CheeksSlot]); }
void makeupApp_proto::showLipLiner() { openSlotDetails(*this, looks::slots()[looks::LipLinerSlot]); }
void makeupApp_proto::showLipGloss() { openSlotDetails(*this, looks::slots()[looks::LipGlossSlot]); }
void makeupApp_proto::showLipstick() { openSlotDetails(*this, looks::slots()[looks::LipstickSlot]); }

void makeupApp_proto::showDetails() {
    const looks::Slot* slot = looks::slotNamed(makeupCategory);
    // An unknown category returns before the mode, the screen or the pictures are touched.
    if (!slot) return;
    looksMode = "details";
    navMaster("Color Details", nullptr, false);
    hideShopNotice();
    prodImgMask->setAlpha(1);

    emptyHolder(*prodBaseImg);
    emptyHolder(*productImage);
    emptyHolder(*prodImgMask);
    // The same base picture goes into two holders, the second copy cached and named only where the
    // slot gives a name. The overlay goes into prodImgMask, the one picture holder that is tinted.
    newBaseProductImage = addPicture(platform_.scene, *prodBaseImg, slot->basePicture, "baseImage", false);
    newProductImage = addPicture(platform_.scene, *productImage, slot->basePicture, slot->copyName, true);
    newProductMask = addPicture(platform_.scene, *prodImgMask, slot->overlayPicture, slot->overlayName, false);
    if (slot->cachesOverlayHolder) prodImgMask->setCached(true);

    const std::string& colorValue = this->*slot->colorValue;
    // A duration of 0 sets both tints at once, so the colours do not change while the panel slides
    // in.
    looks::tintTo(tweens(), *colorSwatch, colorValue, 0);
    looks::tintTo(tweens(), *prodImgMask, colorValue, 0);
    // Multiply darkens what lies beneath by the tint, so the shading of the product picture still
    // shows through the colour.
    prodImgMask->setBlend(Blend::Multiply);
    // The press handler takes no argument; it reads this field, which is rewritten at each opening
    // so that the link follows the slot on show.
    productLink = this->*slot->link;
    arm(*linkButton, "productLinkPressed", &makeupApp_proto::productLinkPressed);

    mDetails->setX(xMoveAmount);
    mDetails->setVisible(true);
    mDetails->setAlpha(1);
    prodImg_mc->setCached(true);
    // One group gives both tweens the same delay and length. The palette goes from 0 to
    // -xMoveAmount as the panel goes from xMoveAmount to 0, so they travel side by side.
    tweens().startGroup(kSlideDelay, {
                                         {makeupColors, TweenProperty::X, -xMoveAmount, {}, kSlideSeconds, {}},
                                         {mDetails, TweenProperty::X, 0, {}, kSlideSeconds, {}},
                                     });
}

void makeupApp_proto::productLinkPressed() {
    // Keeps the app alive while the browser is in front.
    internetMode = true;
    productLinkPressedComplete(productLink);
}

// The link is expected without a scheme, since one is put in front here. Browser and clipboard get
// the same full address, and the notice appears only when the browser did not open it.
void makeupApp_proto::productLinkPressedComplete(const std::string& link) {
    const std::string address = "http://" + link;
    if (platform_.browser.open(address, "_self")) return;
    // Without a browser the address is still the user's, to paste into one elsewhere.
    platform_.clipboard.copy(address);
    showShopNotice();
}

void makeupApp_proto::showShopNotice() {
    shopNoticeTxt->setVisible(true);
    // An earlier fade may have left the alpha at 0. The notice then stays for 3 seconds and fades
    // over 0.5, so it is hidden after about 3.5.
    shopNoticeTxt->setAlpha(1);
    tweens().tweenAlpha(*shopNoticeTxt, 0, kNoticeFadeSeconds, kNoticeSeconds,
                        [this] { visibilityKiller(*shopNoticeTxt); });
}

void makeupApp_proto::hideShopNotice() {
    // The fade is stopped first so that its pending end cannot hide a notice shown later.
    tweens().stop(*shopNoticeTxt);
    visibilityKiller(*shopNoticeTxt);
}

void makeupApp_proto::detailsBack() {
    titleMaster(makeupLookTitle, false);
    looksMode = "palette";
    updateBackButtonText("BACK");
    tweens().tweenX(*mDetails, xMoveAmount, kSlideSeconds);
    // Cleaning up waits for the end of the slide, so the panel keeps its pictures while it is
    // still in view.
    tweens().tweenX(*makeupColors, 0, kSlideSeconds, 0, [this] { closeDetailsWindowComplete(); });
}

// Also what every other transition of the palette starts with: a panel still waiting to
// slide in (a second button tapped within its delay) is dropped, not left to come in later.
void makeupApp_proto::closeDetailsWindowComplete() {
    tweens().stop(*mDetails);
    emptyHolder(*prodBaseImg);
    emptyHolder(*productImage);
    emptyHolder(*prodImgMask);
    // These pointed at pictures the holders owned, so they are cleared along with the holders.
    newBaseProductImage = newProductImage = newProductMask = nullptr;
    hideShopNotice();
    mDetails->setVisible(false);
    mDetails->setX(xMoveAmount);
}

}  // namespace lumesca
