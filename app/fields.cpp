// The controller's plain fields by name, for the headless dump and the tests.
#include <variant>

#include "app/makeup_app_proto.h"

namespace lumesca {

namespace {

using P = makeupApp_proto;

using Member = std::variant<bool P::*, int P::*, std::string P::*, std::optional<int> P::*,
                            std::optional<std::string> P::*, Element* P::*, std::array<bool, 10> P::*>;

// One row of the table. It holds a pointer to member and no object, so a single table serves
// whichever controller is being read.
struct Field {
    // Points at the string literal the macro makes from the member's name, so it needs no owner
    // and stays valid for the whole run.
    const char* name;
    // The alternative held here decides which ToValue overload runs. A member of a type outside
    // the variant's list does not compile as a row; a new alternative also needs its own overload,
    // or std::visit will not compile.
    Member member;
};

// The name is spelled once, so the dump cannot drift from the field.
#define LUMESCA_FIELD(name) Field{#name, &P::name}

// Built on the first call and then shared by later ones. Row order is the order fieldValues
// reports. A member added to the class stays out of the dump until it gets a row here, and the
// compiler does not point that out.
const std::vector<Field>& fields() {
    static const std::vector<Field> table{
        LUMESCA_FIELD(initComplete), LUMESCA_FIELD(firstRun), LUMESCA_FIELD(bypassSetup),

        LUMESCA_FIELD(modeArray), LUMESCA_FIELD(setupModeIsOn), LUMESCA_FIELD(internetMode),
        LUMESCA_FIELD(isMainMenuOn), LUMESCA_FIELD(isColorMenuOn), LUMESCA_FIELD(isColorDetailsOn),
        LUMESCA_FIELD(isFaceChartOn), LUMESCA_FIELD(isShareMenuOn), LUMESCA_FIELD(isLookMenuOn),
        LUMESCA_FIELD(isTipMenuOn), LUMESCA_FIELD(isKitMenuOn), LUMESCA_FIELD(currentMC),
        LUMESCA_FIELD(isBackButtonEnabled), LUMESCA_FIELD(isSetupButtonEnabled),

        LUMESCA_FIELD(fid), LUMESCA_FIELD(eid), LUMESCA_FIELD(hid), LUMESCA_FIELD(profileType),

        LUMESCA_FIELD(setupStage), LUMESCA_FIELD(setupMode), LUMESCA_FIELD(currentNavSetupTxt),
        LUMESCA_FIELD(forwardButtonActive), LUMESCA_FIELD(backButtonActive), LUMESCA_FIELD(profileSaveFailed),

        LUMESCA_FIELD(pFoundation), LUMESCA_FIELD(pFoundationColorID), LUMESCA_FIELD(pFoundationProductID),
        LUMESCA_FIELD(pFoundationURL), LUMESCA_FIELD(pFoundationDesc),
        LUMESCA_FIELD(pEyeBase), LUMESCA_FIELD(pEyeBaseColorID), LUMESCA_FIELD(pEyeBaseProductID),
        LUMESCA_FIELD(pEyeBaseURL), LUMESCA_FIELD(pEyeBaseDesc),
        LUMESCA_FIELD(pEyeCrease), LUMESCA_FIELD(pEyeCreaseColorID), LUMESCA_FIELD(pEyeCreaseProductID),
        LUMESCA_FIELD(pEyeCreaseURL), LUMESCA_FIELD(pEyeCreaseDesc),
        LUMESCA_FIELD(pEyeLiner), LUMESCA_FIELD(pEyeLinerColorID), LUMESCA_FIELD(pEyeLinerProductID),
        LUMESCA_FIELD(pEyeLinerURL), LUMESCA_FIELD(pEyeLinerDesc),
        LUMESCA_FIELD(pMascara), LUMESCA_FIELD(pMascaraColorID), LUMESCA_FIELD(pMascaraProductID),
        LUMESCA_FIELD(pMascaraURL), LUMESCA_FIELD(pMascaraDesc),
        LUMESCA_FIELD(pCheeks), LUMESCA_FIELD(pCheeksColorID), LUMESCA_FIELD(pCheeksProductID),
        LUMESCA_FIELD(pCheeksURL), LUMESCA_FIELD(pCheeksDesc),
        LUMESCA_FIELD(pLipLiner), LUMESCA_FIELD(pLipLinerColorID), LUMESCA_FIELD(pLipLinerProductID),
        LUMESCA_FIELD(pLipLinerURL), LUMESCA_FIELD(pLipLinerDesc),
        LUMESCA_FIELD(pLipGloss), LUMESCA_FIELD(pLipGlossColorID), LUMESCA_FIELD(pLipGlossProductID),
        LUMESCA_FIELD(pLipGlossURL), LUMESCA_FIELD(pLipGlossDesc),
        LUMESCA_FIELD(pLipstick), LUMESCA_FIELD(pLipstickColorID), LUMESCA_FIELD(pLipstickProductID),
        LUMESCA_FIELD(pLipstickURL), LUMESCA_FIELD(pLipstickDesc),

        LUMESCA_FIELD(m_foundation), LUMESCA_FIELD(m_eyes_base), LUMESCA_FIELD(m_eyes_crease),
        LUMESCA_FIELD(m_eyes_liner), LUMESCA_FIELD(m_eyes_mascara), LUMESCA_FIELD(m_cheeks),
        LUMESCA_FIELD(m_lips_liner), LUMESCA_FIELD(m_lips_gloss), LUMESCA_FIELD(m_lipstick),
        LUMESCA_FIELD(foundationTip), LUMESCA_FIELD(eyeBaseTip), LUMESCA_FIELD(eyeCreaseTip),
        LUMESCA_FIELD(eyeLinerTip), LUMESCA_FIELD(mascaraTip), LUMESCA_FIELD(cheeksTip),
        LUMESCA_FIELD(lipLinerTip), LUMESCA_FIELD(lipGlossTip), LUMESCA_FIELD(lipstickTip),
        LUMESCA_FIELD(lookType), LUMESCA_FIELD(makeupLookTitle),

        LUMESCA_FIELD(looksMode),
        LUMESCA_FIELD(makeupCategory), LUMESCA_FIELD(productLink), LUMESCA_FIELD(newBaseProductImage),
        LUMESCA_FIELD(newProductImage), LUMESCA_FIELD(newProductMask),
        LUMESCA_FIELD(eyeColor), LUMESCA_FIELD(hairColor),
        LUMESCA_FIELD(tryOnSaved), LUMESCA_FIELD(tryOnMC), LUMESCA_FIELD(tryOnButton), LUMESCA_FIELD(tryOnPicture),
        LUMESCA_FIELD(suggestionWorking),
        LUMESCA_FIELD(lookMC),
        LUMESCA_FIELD(scriptRequest), LUMESCA_FIELD(scriptLoader),

        LUMESCA_FIELD(tipMode),
        LUMESCA_FIELD(kitMode),
    };
    return table;
}

#undef LUMESCA_FIELD

// Numbers as numbers, element references as their scene path, no value as monostate.
struct ToValue {
    // Only borrowed: the visitor is a temporary that lives for one std::visit call, and the const
    // reference keeps reading from changing the controller.
    const P& app;
    FieldValue operator()(bool P::*m) const { return app.*m; }
    FieldValue operator()(int P::*m) const { return static_cast<double>(app.*m); }
    FieldValue operator()(std::string P::*m) const { return app.*m; }
    // Tests whether a value is present, not whether it is nonzero: an fid holding 0 is reported as
    // 0.0, while an unset one gives the empty FieldValue.
    FieldValue operator()(std::optional<int> P::*m) const {
        return app.*m ? FieldValue(static_cast<double>(*(app.*m))) : FieldValue();
    }
    // A present but empty string still counts as a value, so it stays distinct from an unset
    // tipMode or kitMode.
    FieldValue operator()(std::optional<std::string> P::*m) const {
        return app.*m ? FieldValue(*(app.*m)) : FieldValue();
    }
    // The null test comes first because path() is called through the pointer, and element fields
    // such as currentMC start out null. The inner parentheses are needed since -> binds tighter
    // than .*.
    FieldValue operator()(Element* P::*m) const { return app.*m ? FieldValue((app.*m)->path()) : FieldValue(); }
    // Copies the ten flags in index order. After modeSwitcher(7), entry 7 is true and the other
    // nine are false; before any switch all ten are false.
    FieldValue operator()(std::array<bool, 10> P::*m) const {
        return std::vector<bool>((app.*m).begin(), (app.*m).end());
    }
};

}  // namespace

// Takes a snapshot by walking the table and reading each member from this controller. Unset and
// null members keep their entry with an empty value, so the list has the same length and order on
// each call.
FieldList makeupApp_proto::fieldValues() const {
    FieldList out;
    out.reserve(fields().size());
    for (const Field& field : fields()) out.emplace_back(field.name, std::visit(ToValue{*this}, field.member));
    return out;
}

}  // namespace lumesca
