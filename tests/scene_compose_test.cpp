// Frames composed from cached pictures (moving screens, still layers) look like frames
// drawn part by part. Two runs of the app take the same taps on the virtual clock; one
// readies every transition as the window's frame clock does, the other never does, so
// it draws every part by itself. Their frames are compared all through the transitions.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/qt/render/scene_access.h"
#include "tests/support/app_fixture.h"

namespace lumesca {
namespace {

using test::AppFixture;

constexpr double kScale = 3;  // half units land between device pixels
constexpr double kFrame = 1.0 / 60;
// A few antialiased edge pixels may round differently when a picture lands half a pixel
// away from where its parts would; a stale or wrong picture differs in thousands.
constexpr int kEdgePixels = 20;

QImage frameOf(const Scene& scene) {
    QImage image(static_cast<int>(Scene::width * kScale), static_cast<int>(Scene::height * kScale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawScene(scene, painter, QRectF(image.rect()));
    return image;
}

bool close(QRgb a, QRgb b) {
    constexpr int kChannel = 6;  // blending in another order rounds differently
    return std::abs(qRed(a) - qRed(b)) <= kChannel && std::abs(qGreen(a) - qGreen(b)) <= kChannel &&
           std::abs(qBlue(a) - qBlue(b)) <= kChannel;
}

// Pixels of `a` that match no pixel of `b` at most one pixel away: a picture lands on whole
// device pixels once, its parts each by themselves, so edges may be a pixel apart.
int mismatched(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    found = bx >= 0 && by >= 0 && bx < b.width() && by < b.height() && close(a.pixel(x, y), b.pixel(bx, by));
                }
            }
            count += found ? 0 : 1;
        }
    }
    return count;
}

struct Step {
    const char* tap;
    double seconds;
};

// A returning user's tour through the screens whose transitions draw from pictures:
// slides of whole screens, tints running on a sliding palette, the details panel with its
// multiplied overlay, the face chart's tints, the share form with its entry, guide pages
// and a guide's topic sliding in beside its menu.
const std::vector<Step> kTour{
    {"app/appMainMenuMC/lookMainMenuButton", 0.8},
    {"app/lookMenu/lookButton2", 1.2},
    {"app/makeupPalete/lipstick_bttn", 0.9},
    {"app/navBar/back", 0.8},
    {"app/makeupPalete/previewBttn", 1.2},
    {"app/navBar/back", 0.8},
    {"app/makeupPalete/shareBttn", 0.8},
    {"app/navBar/back", 0.8},
    {"app/navBar/back", 0.8},
    {"app/navBar/back", 0.8},
    {"app/appMainMenuMC/tipsMainMenuButton", 0.8},
    {"app/tipsMenuMC/tipsMenu/tipsEyesButton", 0.8},
    {"app/tipsMenuMC/tipsEyes/proTipsEyesMenu/eyeShadowButton", 0.8},
    {"app/navBar/back", 0.8},
    {"app/navBar/back", 0.8},
};

// A first run's wizard: the begin screen fades out and its completion fades the skin screen
// in, a motion that starts in the middle of the transition, as do the later steps' screens;
// the long saving animation at its end has still parts layered in the middle of it.
const std::vector<Step> kWizard{
    {"app/setupScreens/beginSetupMC/setupStartButton", 1.0},
    {"app/setupScreens/setupNav/arrowForward", 0.6},
    {"app/setupScreens/setupSkin/nextButton", 0.6},
    {"app/setupScreens/setupNav/arrowForward", 0.6},
    {"app/setupScreens/setupEyes/nextButton", 0.6},
    {"app/setupScreens/setupNav/arrowForward", 0.6},
    {"app/setupScreens/setupHair/nextButton", 4.5},
};

// Takes the steps on both runs and compares their frames every few frames.
void expectSameFrames(AppFixture& composed, AppFixture& direct, const std::vector<Step>& steps) {
    const QTransform device = QTransform::fromScale(kScale, kScale);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tap);
        composed.tap(step.tap);
        direct.tap(step.tap);
        prepareTransition(composed.scene(), device);
        const int frames = static_cast<int>(step.seconds / kFrame);
        for (int i = 0; i <= frames; ++i) {
            if (i % 5 == 0 || i == frames) {
                SCOPED_TRACE("frame " + std::to_string(i));
                ASSERT_LE(mismatched(frameOf(composed.scene()), frameOf(direct.scene())), kEdgePixels);
            }
            composed.advance(kFrame);
            direct.advance(kFrame);
        }
    }
}

TEST(SceneCompose, FramesFromPicturesMatchFramesDrawnPartByPart) {
    AppFixture composed, direct;
    for (AppFixture* f : {&composed, &direct}) {
        f->storeProfile(14, 2, 2, 2);
        f->launch();
    }
    expectSameFrames(composed, direct, kTour);
}

TEST(SceneCompose, MotionsStartedByCompletionsMatchToo) {
    AppFixture composed, direct;
    for (AppFixture* f : {&composed, &direct}) {
        f->launch();
        f->advance(0.5);
    }
    expectSameFrames(composed, direct, kWizard);
}

// The launch: the app fades in over a backdrop drawn as its splash is, then the splash fades.
TEST(SceneCompose, TheLaunchMatchesToo) {
    AppFixture composed, direct;
    for (AppFixture* f : {&composed, &direct}) f->start();
    prepareTransition(composed.scene(), QTransform::fromScale(kScale, kScale));
    for (int i = 0; i <= static_cast<int>(5.0 / kFrame); ++i) {
        if (i % 5 == 0 && i >= static_cast<int>(2.9 / kFrame)) {
            SCOPED_TRACE("frame " + std::to_string(i));
            ASSERT_LE(mismatched(frameOf(composed.scene()), frameOf(direct.scene())), kEdgePixels);
        }
        for (AppFixture* f : {&composed, &direct}) f->advance(kFrame);
    }
}

// Something inside a screen changes while it slides: the next frame shows it, whatever
// the change (a card's own drawing, or one of its leaves').
struct Change {
    const char* what;
    std::function<void(Element& card)> apply;
    std::function<void(Element& card)> before = [](Element&) {};  // ahead of the picture
};

Element& leaf(Element& card, ElementKind kind) {
    for (const auto& c : card.children()) {
        if (c->kind() == kind) return *c;
    }
    throw std::runtime_error("no such leaf");
}

const std::vector<Change> kChanges{
    {"hidden", [](Element& card) { card.setVisible(false); }},
    {"faded", [](Element& card) { card.setAlpha(0.3); }},
    {"moved", [](Element& card) { card.setY(card.y() + 40); }},
    {"text", [](Element& card) { leaf(card, ElementKind::Text).setText("Changed"); }},
    {"tinted", [](Element& card) { card.setColorTransform(ColorTransform::tint(0x2060ff)); }},
    {"leaf tinted", [](Element& card) { leaf(card, ElementKind::Art).setColorTransform(ColorTransform::tint(0xff2040)); }},
    {"leaf moved", [](Element& card) { leaf(card, ElementKind::Art).setX(30); }},
    {"screen tinted", [](Element& card) { card.parent()->setColorTransform(ColorTransform::tint(0x20a060)); }},
    {"leaf shown", [](Element& card) { leaf(card, ElementKind::Art).setVisible(true); },
     [](Element& card) { leaf(card, ElementKind::Art).setVisible(false); }},
    {"leaf removed", [](Element& card) { card.removeChild(&leaf(card, ElementKind::Art)); }},
};

TEST(SceneCompose, AChangeInsideASlidingScreenShowsInTheNextFrame) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        AppFixture composed, direct;
        for (AppFixture* f : {&composed, &direct}) {
            f->storeProfile(14, 2, 2, 2);
            f->launch();
            change.before(f->element("app/lookMenu/lookButton1"));
            f->tap("app/appMainMenuMC/lookMainMenuButton");
        }
        prepareTransition(composed.scene(), QTransform::fromScale(kScale, kScale));
        for (AppFixture* f : {&composed, &direct}) f->advance(0.1);
        frameOf(composed.scene());  // its picture of the sliding screen is in use; the other has none yet
        for (AppFixture* f : {&composed, &direct}) {
            change.apply(f->element("app/lookMenu/lookButton1"));
            f->advance(kFrame);
        }
        EXPECT_LE(mismatched(frameOf(composed.scene()), frameOf(direct.scene())), kEdgePixels);
    }
}

// A swatch the sliding palette's picture re-tints by itself, changed in the middle of the
// slide: the frames show it all through the slide and past its end.
struct SwatchChange {
    const char* what;
    std::function<void(Scene& scene, Element& swatch)> apply;
};

const std::vector<SwatchChange> kSwatchChanges{
    {"tinted on past the slide", [](Scene& scene, Element& s) { scene.tweens().tweenTint(s, ColorTransform::tint(0x30c0a0), 1.2); }},
    {"tinted at once", [](Scene&, Element& s) { s.setColorTransform(ColorTransform::tint(0x203040)); }},
    {"hidden", [](Scene&, Element& s) { s.setVisible(false); }},
    {"moved", [](Scene&, Element& s) { s.setX(s.x() + 30); }},
    {"multiplied", [](Scene&, Element& s) { s.setBlend(Blend::Multiply); }},
    {"its screen tinted", [](Scene&, Element& s) { s.parent()->setColorTransform(ColorTransform::tint(0x2060ff, 0.5)); }},
};

TEST(SceneCompose, ASwatchRetintedInsideTheSlidingPaletteShows) {
    for (const SwatchChange& change : kSwatchChanges) {
        SCOPED_TRACE(change.what);
        AppFixture composed, direct;
        for (AppFixture* f : {&composed, &direct}) {
            f->storeProfile(14, 2, 2, 2);
            f->launch();
            f->tap("app/appMainMenuMC/lookMainMenuButton");
            f->advance(0.8);
            f->tap("app/lookMenu/lookButton1");
        }
        prepareTransition(composed.scene(), QTransform::fromScale(kScale, kScale));
        for (int i = 0; i <= 90; ++i) {
            if (i == 6) {
                for (AppFixture* f : {&composed, &direct}) change.apply(f->scene(), f->element("app/makeupPalete/foundation_color"));
            }
            if (i % 6 == 0) {
                SCOPED_TRACE("frame " + std::to_string(i));
                ASSERT_LE(mismatched(frameOf(composed.scene()), frameOf(direct.scene())), kEdgePixels);
            }
            for (AppFixture* f : {&composed, &direct}) f->advance(kFrame);
        }
    }
}

}  // namespace
}  // namespace lumesca
