// The share form: slides in from the left, sends the palette, says what the share service
// answered, closes back to the palette.
#include "share/share_variables.h"

namespace lumesca {

namespace {
constexpr double kSlideSeconds = 0.5;
// After a send the form waits, then closes; the wait is an opacity tween of the form
// itself, so any later move of the form (back) drops the pending close with it.
constexpr double kCloseWaitDelay = 0.5;
constexpr double kCloseWaitSeconds = 1.0;
constexpr const char* kSharePath = "/tools/email_makeup_list.php";
constexpr const char* kSendingText = "Sending your palette\u2026";

// What the form's status line says once the share service has answered (or has not).
const char* answerText(const HttpResult& result) {
    const int status = result.ok ? result.status : 0;
    if (status == 0) return "Could not reach the share service";
    if (status >= 200 && status < 300) return "Sent: check your inbox in a few minutes";
    if (status == 400 || status == 422) return "That address does not look right";
    if (status == 429) return "Too many shares for now: try again later";
    if (status >= 500) return "The share service is not available: try again later";
    return "Could not send your palette";
}
}  // namespace

void makeupApp_proto::showShareMenu() {
    closeDetailsWindowComplete();
    looksMode = "Share";
    navMaster("Share Menu", nullptr, false);
    shareMC->gotoAndStop(1);
    arm(*shareSubmit, "sendShareData", &makeupApp_proto::sendShareData);
    shareMC->setX(-xMoveAmount);
    shareMC->setVisible(true);
    shareMC->setAlpha(1);
    tweens().tweenX(*makeupColors, xMoveAmount, kSlideSeconds);
    tweens().tweenX(*shareMC, 0, kSlideSeconds);
}

void makeupApp_proto::sendShareData() {
    sendEmailData();
    shareMC->playFrom(2);
    tweens().tweenAlpha(*shareMC, 1, kCloseWaitSeconds, kCloseWaitDelay, [this] { shareSent(); });
}

// Enter sends the form from any screen: only the form on show closes back to the palette;
// elsewhere it is put back as it was and nothing else moves.
void makeupApp_proto::shareSent() {
    if (isLookMenuOn && looksMode == "Share") return hideShareMenu();
    shareMC->gotoAndStop(1);
}

void makeupApp_proto::sendShareDataKey() {
    sendShareData();
    platform_.scene.clearFocus();
}

void makeupApp_proto::sendEmailData() {
    // The address is read fresh at each send: whatever the field holds now.
    const std::string address = bind("shareMC/emailAddress", ElementKind::Entry).text();
    scriptRequest = "http://" + platform_.settings.shareHost + kSharePath;
    ++scriptLoader;
    scriptVars = share::shareVariables(*this, address);
    shareStatusTxt->setText(kSendingText);
    // Only the latest send speaks on the status line: an earlier send's late answer would
    // tell of another address.
    // The client may outlive the controller, so the answer checks it is still there.
    const int send = scriptLoader;
    std::weak_ptr<const bool> alive = alive_;
    platform_.http.postForm(scriptRequest, scriptVars, [this, send, alive](const HttpResult& result) {
        if (!alive.expired() && send == scriptLoader) shareStatusTxt->setText(answerText(result));
    });
}

void makeupApp_proto::hideShareMenu() {
    navMaster("colorMenu", nullptr, false);
    shareMC->gotoAndStop(1);
    // Replaces the palette's delayed slide-in just scheduled, so the palette moves once.
    makeupColors->setX(xMoveAmount);
    tweens().tweenX(*makeupColors, 0, kSlideSeconds);
    tweens().tweenX(*shareMC, -xMoveAmount, kSlideSeconds, 0, [this] { visibilityKiller(*shareMC); });
}

void makeupApp_proto::shareBack() {
    titleMaster(makeupLookTitle, false);
    hideShareMenu();
    looksMode = "palette";
    updateBackButtonText("BACK");
}

}  // namespace lumesca
