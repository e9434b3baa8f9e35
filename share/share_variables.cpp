/*
 * Builds the list of names and values that sendEmailData posts to the server script. A constant
 * table ties each posted name to a pointer to a string member of makeupApp_proto, and
 * shareVariables walks that table over the app it is given. The members are read during the call,
 * so the post carries the palette as it stands at the moment of sending.
 */
#include "share/share_variables.h"

#include <array>
#include <utility>

namespace lumesca::share {

namespace {

using P = makeupApp_proto;

// The names are the server script's: the Eye Lid slot travels as "Eye_Shadow", Cheeks as
// "Blush", and the lipstick link lacks the "_Product" of the other links.
const std::array<std::pair<const char*, std::string P::*>, 36> kSlotVariables{{
    {"Foundation_Color", &P::pFoundation},
    {"Foundation_Product", &P::pFoundationProductID},
    {"Foundation_Description", &P::pFoundationDesc},
    {"Foundation_Product_Link", &P::pFoundationURL},
    {"Eye_Shadow_Color", &P::pEyeBase},
    {"Eye_Shadow_Product", &P::pEyeBaseProductID},
    {"Eye_Shadow_Description", &P::pEyeBaseDesc},
    {"Eye_Shadow_Product_Link", &P::pEyeBaseURL},
    {"Eye_Crease_Color", &P::pEyeCrease},
    {"Eye_Crease_Product", &P::pEyeCreaseProductID},
    {"Eye_Crease_Description", &P::pEyeCreaseDesc},
    {"Eye_Crease_Product_Link", &P::pEyeCreaseURL},
    {"Eye_Liner_Color", &P::pEyeLiner},
    {"Eye_Liner_Product", &P::pEyeLinerProductID},
    {"Eye_Liner_Description", &P::pEyeLinerDesc},
    {"Eye_Liner_Product_Link", &P::pEyeLinerURL},
    {"Mascara_Color", &P::pMascara},
    {"Mascara_Product", &P::pMascaraProductID},
    {"Mascara_Description", &P::pMascaraDesc},
    {"Mascara_Product_Link", &P::pMascaraURL},
    {"Blush_Color", &P::pCheeks},
    {"Blush_Product", &P::pCheeksProductID},
    {"Blush_Description", &P::pCheeksDesc},
    {"Blush_Product_Link", &P::pCheeksURL},
    {"Lip_Liner_Color", &P::pLipLiner},
    {"Lip_Liner_Product", &P::pLipLinerProductID},
    {"Lip_Liner_Product_Link", &P::pLipLinerURL},
    {"Lip_Liner_Description", &P::pLipLinerDesc},
    {"Lip_Gloss_Color", &P::pLipGloss},
    {"Lip_Gloss_Product", &P::pLipGlossProductID},
    {"Lip_Gloss_Product_Link", &P::pLipGlossURL},
    {"Lip_Gloss_Description", &P::pLipGlossDesc},
    {"Lipstick_Color", &P::pLipstick},
    {"Lipstick_Product", &P::pLipstickProductID},
    {"Lipstick_Link", &P::pLipstickURL},
    {"Lipstick_Description", &P::pLipstickDesc},
}};

}  // namespace

// The address goes first, then the table's rows in their written order. Nothing is filtered or
// checked: a slot whose member is empty still travels under its name, so the result has 1 + 36 =
// 37 entries.
FormVariables shareVariables(const makeupApp_proto& app, const std::string& emailAddress) {
    FormVariables vars;
    vars.reserve(kSlotVariables.size() + 1);
    vars.emplace_back("emailAddress", emailAddress);
    // The array's size is written out as 36. Removing a row without lowering it leaves a last row
    // of null pointers, which this loop would dereference.
    for (const auto& [name, field] : kSlotVariables) vars.emplace_back(name, app.*field);
    return vars;
}

}  // namespace lumesca::share
