// The whole tour, read as a screen reader and the keyboard read it: every control a person
// can tap is named, and every text shown at rest stands out from what is behind it as WCAG
// AA asks (4.5:1, 3:1 for large text).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/qt/shell/headless.h"
#include "app/tour.h"
#include "platform/qt/shell/access_tree.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/scene/entry_item.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/render/scene_access.h"
#include "platform/qt/scene/text_item.h"
#include "platform/scripted_services.h"
#include "tests/support/contrast.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

// Calls `atRest` once for every screen the tour settles on (the engine idle, a new screen
// or a new set of controls shown), with the tree as it reads then.
void playTour(const std::function<void(Scene&, const std::vector<AccessNode>&)>& atRest) {
    test::ensureQtApp();
    test::TempDir shots, data;
    std::unique_ptr<Scene> scene = Scene::load(":/scene/scene.json");
    Settings settings;
    QtStoreProvider stores(data.path());
    test::RecordingHttp http;
    RecordingAnalytics analytics;
    std::string lastSeen;
    const auto onFrame = [&] {
        if (scene->tweens().busy()) return;
        const std::vector<AccessNode> tree = readAccessTree(scene->root());
        std::string seen;
        for (const AccessNode& n : tree) seen += n.name + "\n";
        if (seen == lastSeen) return;
        lastSeen = seen;
        atRest(*scene, tree);
    };
    HeadlessRun run{*scene, settings, stores, http, analytics, "x86_64", 1, [] { return false; }, onFrame, {}};
    ASSERT_EQ(runHeadlessScript(run, tourScript(shots.path()), "tour"), "");
}

void collectTappable(const Element& e, std::set<const Element*>& out) {
    if (!e.shownInScene()) return;
    if (e.tapHandlerCount() > 0) out.insert(&e);
    for (const auto& child : e.children()) collectTappable(*child, out);
}

// Each element the app arms for taps has a name a person understands in the scene file,
// beside the element: never empty, never the element's internal name.
TEST(AccessTour, EveryTappableElementShownHasAName) {
    std::map<std::string, std::string> unnamed;
    std::size_t seen = 0;
    playTour([&](Scene& scene, const std::vector<AccessNode>&) {
        std::set<const Element*> tappable;
        collectTappable(scene.root(), tappable);
        for (const Element* e : tappable) {
            ++seen;
            if (e->label().empty() || e->label() == e->name()) unnamed[e->path()] = e->label();
        }
    });
    EXPECT_GT(seen, 40u);
    for (const auto& [path, label] : unnamed) ADD_FAILURE() << path << " has no name a person understands";
}


// Each screen the tour rests on reads as one grouping (under the top bar, when it shows):
// nothing of the screens under it, nothing transparent, nothing out of the window.
TEST(AccessTour, EachScreenReadsAsOneGroupingAndNothingItCovers) {
    std::size_t screens = 0;
    playTour([&](Scene&, const std::vector<AccessNode>& tree) {
        std::vector<std::string> groupings, loose;
        for (const AccessNode& n : tree) {
            if (n.parent >= 0) continue;
            (n.kind == AccessKind::Screen ? groupings : loose).push_back(n.name);
            EXPECT_TRUE(n.rect.intersects(QRectF(0, 0, 480, 800))) << n.name;
        }
        std::erase(groupings, "Top bar");
        ++screens;
        EXPECT_EQ(groupings.size(), 1u) << testing::PrintToString(groupings);
        EXPECT_TRUE(loose.empty()) << groupings.front() << " has beside it " << testing::PrintToString(loose);
    });
    EXPECT_GT(screens, 40u);
}

QRgb mix(QRgb over, QRgb under, double alpha) {
    const auto channel = [&](int o, int u) { return static_cast<int>(std::lround(alpha * o + (1 - alpha) * u)); };
    return qRgb(channel(qRed(over), qRed(under)), channel(qGreen(over), qGreen(under)), channel(qBlue(over), qBlue(under)));
}

constexpr int kScale = 2;  // device pixels per unit: small type's strokes cover whole pixels


// 24 px, or 18.67 px bold (18 and 14 points).
bool largeText(const QFont& font) {
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return px >= 24 || (font.weight() >= QFont::Bold && px >= 18.66);
}

double shownAlpha(const Element& e) {
    double alpha = 1;
    for (const Element* a = &e; a != nullptr; a = a->parent()) alpha *= a->alpha();
    return alpha;
}

// A disabled control's text is exempt: it says the control does nothing now.
bool inDisabled(const Element& e) {
    for (const Element* a = &e; a != nullptr; a = a->parent()) {
        if (!a->enabled()) return true;
    }
    return false;
}

void collectTexts(Element& e, std::vector<Element*>& out) {
    if (!e.visible() || e.alpha() <= 0) return;
    if ((e.kind() == ElementKind::Text && !e.text().empty()) || e.kind() == ElementKind::Entry) out.push_back(&e);
    for (const auto& child : e.children()) collectTexts(*child, out);
}

// A text's colour; an entry's, or its placeholder's while it is empty.
QRgb inkOf(const Element& e) {
    if (const EntryItem* entry = e.impl().entry) {
        return (entry->showsPlaceholder() ? EntryItem::placeholderColor() : entry->style().color).rgb();
    }
    return e.impl().textItem->style().color.rgb();
}

QFont fontOf(const Element& e) {
    return e.impl().entry != nullptr ? e.impl().entry->style().font : e.impl().textItem->style().font;
}

// The text's colour, at the opacity it shows with, against the pixel behind each of its
// pixels (the screen drawn without it): the lowest ratio over them all.
double lowestContrast(Scene& scene, Element& text, const QImage& with) {
    text.setVisible(false);
    const QImage without = test::drawnFrame(scene, kScale);
    text.setVisible(true);
    const QRgb colour = inkOf(text);
    const double alpha = shownAlpha(text);
    double lowest = 21;
    const QRect box = QRectF(text.impl().drawnSceneRect().topLeft() * kScale, text.impl().drawnSceneRect().size() * kScale)
                          .toAlignedRect() & with.rect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb behind = without.pixel(x, y);
            if (with.pixel(x, y) == behind) continue;  // no ink here
            lowest = std::min(lowest, test::contrast(mix(colour, behind, alpha), behind));
        }
    }
    return lowest;
}

TEST(AccessTour, EveryTextShownStandsOutFromWhatIsBehindIt) {
    std::map<std::string, std::string> poor;
    std::size_t checked = 0;
    playTour([&](Scene& scene, const std::vector<AccessNode>&) {
        std::vector<Element*> texts;
        collectTexts(scene.root(), texts);
        const QImage with = test::drawnFrame(scene, kScale);
        for (Element* text : texts) {
            if (inDisabled(*text) || !text->impl().drawnSceneRect().intersects(QRectF(0, 0, 480, 800))) continue;
            const double lowest = lowestContrast(scene, *text, with);
            if (lowest >= 21) continue;  // out of sight: covered, or out of the screen
            ++checked;
            const double needed = largeText(fontOf(*text)) ? 3.0 : 4.5;
            if (lowest < needed) {
                poor[text->path()] = "\"" + text->text() + "\" " + std::to_string(lowest) + ":1, needs " + std::to_string(needed);
            }
        }
    });
    EXPECT_GT(checked, 800u) << checked;  // about 1,070 over the tour
    for (const auto& [path, what] : poor) ADD_FAILURE() << path << " " << what;
}

}  // namespace
}  // namespace lumesca
