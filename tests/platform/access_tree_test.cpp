// The accessible tree of a small scene: what is read, in which order, as what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/shell/access_tree.h"
#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

struct Read {
    AccessKind kind;
    std::string name;
    int depth;
};

bool operator==(const Read& a, const Read& b) { return a.kind == b.kind && a.name == b.name && a.depth == b.depth; }
void PrintTo(const Read& r, std::ostream* os) { *os << static_cast<int>(r.kind) << " '" << r.name << "' @" << r.depth; }

std::vector<Read> read(const std::vector<AccessNode>& tree) {
    std::vector<Read> out;
    for (const AccessNode& n : tree) {
        int depth = 0;
        for (int p = n.parent; p >= 0; p = tree[p].parent) ++depth;
        out.push_back({n.kind, n.name, depth});
    }
    return out;
}

class AccessTree : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        scene = Scene::load(test::fixture("access.json"));
        for (const char* button : {"screen/left", "screen/right", "screen/below"}) scene->require(button).onTap("t", [] {});
    }
    std::unique_ptr<Scene> scene;
};

// Covered, transparent, out of the window and hidden things are left out; the rest reads
// in rows from the top, each left to right (the title between two taller buttons), a
// button whole, by its label, with its other texts as its description.
TEST_F(AccessTree, ReadsWhatShowsInReadingOrderByRole) {
    const std::vector<AccessNode> tree = readAccessTree(scene->root());
    EXPECT_EQ(read(tree), (std::vector<Read>{{AccessKind::Screen, "Shown", 0},
                                             {AccessKind::Button, "Left", 1},
                                             {AccessKind::Text, "Heading", 1},
                                             {AccessKind::Button, "Right", 1},
                                             {AccessKind::Button, "Below", 1},
                                             {AccessKind::Editable, "Address", 1},
                                             {AccessKind::Picture, "A chart", 1}}));
    EXPECT_EQ(tree[1].description, "and more");
    EXPECT_EQ(tree[1].shortcut, Qt::Key_Escape);
    EXPECT_EQ(tree[2].role, AccessRole::Title);
    EXPECT_EQ(shownScreen(tree), &tree[0]);
}

TEST_F(AccessTree, TabSkipsDisabledControlsAndWhatOnlyReads) {
    scene->require("screen/right").setEnabled(false);
    const std::vector<AccessNode> tree = readAccessTree(scene->root());
    std::vector<std::string> order;
    for (const AccessNode* n : focusOrder(tree)) order.push_back(n->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Left", "Below", "Address"}));
}

// A screen that is not opaque yet (fading in) leaves what is under it readable.
TEST_F(AccessTree, OnlyAnOpaqueScreenHidesWhatIsUnderIt) {
    scene->require("screen").setAlpha(0.5);
    const std::vector<AccessNode> tree = readAccessTree(scene->root());
    EXPECT_EQ(read(tree).front(), (Read{AccessKind::Screen, "Under", 0}));
    EXPECT_EQ(read(tree)[1], (Read{AccessKind::Text, "Buried under the screen above", 1}));
}

}  // namespace
}  // namespace lumesca
