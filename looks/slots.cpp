/*
 * Holds the table that ties each of the nine palette slots to its app fields, swatch, button, tap
 * handler and pictures, and offers two helpers over it. The rows store pointers to members, not
 * values, so the palette itself lives in the makeupApp_proto object a caller applies them to.
 * Loading, tinting and labelling can then loop over the slots, while showDetails finds its row by
 * display name through slotNamed.
 */
#include "looks/slots.h"

#include <algorithm>

#include "looks/colour_words.h"

namespace lumesca::looks {

using P = makeupApp_proto;

// Row order is a contract: fillPaletteEntry and writeTips pair row i with item i of the catalogue,
// and the details panel indexes the rows by slot constants. The values are positional, and many
// neighbours have the same type, so two swapped string fields would still compile. Only the Lip
// Liner row asks for its overlay holder to be cached.
const std::array<Slot, 9>& slots() {
    // Built once, on the first call, and kept until the program ends, so references and row
    // pointers handed out stay valid.
    static const std::array<Slot, 9> table{{
        {"Foundation", "Foundation", &P::pFoundation, &P::pFoundationColorID, &P::pFoundationProductID,
         &P::pFoundationURL, &P::pFoundationDesc, &P::foundationTip, &P::m_foundation, "foundation_color",
         "foundation_bttn", "showFoundation", &P::showFoundation, "foundation", "foundationMask", "", "", false},
        {"Eye Lid", "EyeBase", &P::pEyeBase, &P::pEyeBaseColorID, &P::pEyeBaseProductID, &P::pEyeBaseURL,
         &P::pEyeBaseDesc, &P::eyeBaseTip, &P::m_eyes_base, "eyes_base_color", "eyes_base_bttn", "showEyeBase",
         &P::showEyeBase, "eyeShadow", "eyeShadowMask", "", "", false},
        {"Eye Crease", "EyeCrease", &P::pEyeCrease, &P::pEyeCreaseColorID, &P::pEyeCreaseProductID,
         &P::pEyeCreaseURL, &P::pEyeCreaseDesc, &P::eyeCreaseTip, &P::m_eyes_crease, "eyes_crease_color",
         "eyes_crease_bttn", "showEyeCrease", &P::showEyeCrease, "powderMakeup", "powderMask", "", "", false},
        {"Eye Liner", "EyeLiner", &P::pEyeLiner, &P::pEyeLinerColorID, &P::pEyeLinerProductID, &P::pEyeLinerURL,
         &P::pEyeLinerDesc, &P::eyeLinerTip, &P::m_eyes_liner, "eye_liner_color", "eye_liner_bttn",
         "showEyeLiner", &P::showEyeLiner, "eyeliner", "eyelinerMask", "image", "", false},
        {"Mascara", "Mascara", &P::pMascara, &P::pMascaraColorID, &P::pMascaraProductID, &P::pMascaraURL,
         &P::pMascaraDesc, &P::mascaraTip, &P::m_eyes_mascara, "eyes_mascara_color", "eyes_mascara_bttn",
         "showEyeMascara", &P::showEyeMascara, "mascaraPic", "mascaraMask", "image", "", false},
        {"Cheeks", "Cheeks", &P::pCheeks, &P::pCheeksColorID, &P::pCheeksProductID, &P::pCheeksURL,
         &P::pCheeksDesc, &P::cheeksTip, &P::m_cheeks, "cheeks_color", "cheeks_bttn", "showCheeks",
         &P::showCheeks, "blush", "blushMask", "", "", false},
        {"Lip Liner", "LipLiner", &P::pLipLiner, &P::pLipLinerColorID, &P::pLipLinerProductID, &P::pLipLinerURL,
         &P::pLipLinerDesc, &P::lipLinerTip, &P::m_lips_liner, "lips_liner_color", "lips_liner_bttn",
         "showLipLiner", &P::showLipLiner, "lipliner", "liplinerMask", "", "liplinerMask", true},
        {"Lip Gloss", "LipGloss", &P::pLipGloss, &P::pLipGlossColorID, &P::pLipGlossProductID, &P::pLipGlossURL,
         &P::pLipGlossDesc, &P::lipGlossTip, &P::m_lips_gloss, "lips_gloss_color", "lips_gloss_bttn",
         "showLipGloss", &P::showLipGloss, "lipgloss", "lipGlossMask", "", "", false},
        {"Lipstick", "Lipstick", &P::pLipstick, &P::pLipstickColorID, &P::pLipstickProductID, &P::pLipstickURL,
         &P::pLipstickDesc, &P::lipstickTip, &P::m_lipstick, "lipstick_color", "lipstick_bttn", "showLipstick",
         &P::showLipstick, "lipstick", "lipstickMask", "", "", false},
    }};
    return table;
}

// Gives "Cheeks: " followed by the colour phrase, or just "Cheeks" when the entry has neither a
// colour name nor a readable value. The swatch labels and the face chart description share this
// wording.
std::string spokenSlot(const makeupApp_proto& app, const Slot& slot) {
    const std::string colour = colourPhrase(app.*slot.colorName, app.*slot.colorValue);
    return std::string(slot.displayName) + (colour.empty() ? "" : ": " + colour);
}

// The match is exact, case and spaces included: "Lip Liner" is found, "LipLiner" is not. An
// unmatched name gives nullptr, which the caller has to test.
const Slot* slotNamed(std::string_view displayName) {
    const auto& table = slots();
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const Slot& slot) { return slot.displayName == displayName; });
    // Points into the static table, so the result may be kept but must not be freed.
    return it == table.end() ? nullptr : &*it;
}

}  // namespace lumesca::looks
