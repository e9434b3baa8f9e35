/*
 * Loads scene documents, some from fixtures and some written on the spot, and checks the element
 * tree, the bounds and the errors that come of them. Good documents are read through find, which
 * returns null on a miss, and require, which throws a SceneError. Broken ones are rows of a table:
 * inRoot wraps a child in a minimal document, writeScene fills in the fixture folder and saves the
 * text, and the tests compare the error's file, path and problem. Each row is loaded twice over,
 * at once and in two stages, and must fail alike.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "platform/scene.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::fixture;

class SceneLoaderTest : public ::testing::Test {
protected:
    // Qt needs its application object before fonts are used, so it has to exist before the first
    // scene is loaded. Once for the suite is enough.
    static void SetUpTestSuite() { test::ensureQtApp(); }
};

TEST_F(SceneLoaderTest, BuildsTheTreeWithIncludesPathsAndStartStates) {
    const auto scene = Scene::load(fixture("scene.json"));
    Element& root = scene->root();
    EXPECT_EQ(root.path(), "");
    EXPECT_EQ(root.name(), "root");

    // The included panel sits where the include stood, with its own children.
    Element& panel = scene->require("app/panel", ElementKind::Container);
    EXPECT_EQ(panel.path(), "app/panel");
    EXPECT_EQ(panel.x(), 10);
    EXPECT_EQ(scene->require("app/panel/square").kind(), ElementKind::Art);
    // A child without a name is addressed by its index among its siblings, counted from 0, so "#1"
    // is the second child of the panel.
    Element* unnamed = root.find("app/panel/#1");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->path(), "app/panel/#1");
    EXPECT_EQ(unnamed->x(), 100);

    const Element& title = scene->require("app/title", ElementKind::Text);
    EXPECT_EQ(title.text(), "Hello");
    const Rect box = title.sceneBounds();
    EXPECT_EQ(box.width, 200);
    EXPECT_GT(box.height, 0);

    EXPECT_EQ(root.find("app/nothing"), nullptr);
    // An empty segment matches nothing, whether the slash is trailing, leading or doubled, and
    // neither does an index that no child has. The empty path as a whole is different: it means
    // the element find is called on.
    EXPECT_EQ(root.find("app/"), nullptr);
    EXPECT_EQ(root.find("/app"), nullptr);
    EXPECT_EQ(root.find("app//title"), nullptr);
    EXPECT_EQ(root.find("app/#9"), nullptr);
    EXPECT_EQ(root.find(""), &root);
}

TEST_F(SceneLoaderTest, ArtByIdLandsWhereTheDocumentPlacesIt) {
    const auto scene = Scene::load(fixture("scene.json"));
    // parts.svg is drawn at half its view box. "inner" lies in a group translated by
    // (200, 100), at (20, 20) and 40 wide: (110, 60) and 20 wide on the page, then the
    // panel's (10, 20).
    const Rect inner = scene->require("app/panel/square").sceneBounds();
    // Worked through: x is (200 + 20) / 2 + 10 = 120 and y is (100 + 20) / 2 + 20 = 80.
    EXPECT_DOUBLE_EQ(inner.x, 120);
    EXPECT_DOUBLE_EQ(inner.y, 80);
    EXPECT_DOUBLE_EQ(inner.width, 20);
    EXPECT_DOUBLE_EQ(inner.height, 20);

    const Rect left = scene->require("app/left").sceneBounds();
    EXPECT_DOUBLE_EQ(left.x, 300);
    EXPECT_DOUBLE_EQ(left.width, 50);

    // A whole document covers what it paints (dot.svg: a 20 unit square 10 units in),
    // and a container what its children cover.
    const Rect dot = scene->require("app/panel/#1").sceneBounds();
    // The painted square starts 10 units into the art, so x is the panel's 10, plus the element's
    // 100, plus 10. The bounds follow the paint and not the element's own corner at 110.
    EXPECT_DOUBLE_EQ(dot.x, 120);
    EXPECT_DOUBLE_EQ(dot.y, 30);
    EXPECT_DOUBLE_EQ(dot.width, 20);
    const Rect panel = scene->require("app/panel").sceneBounds();
    // The union of the two children: the dot spans y 30 to 50 and the square y 80 to 100, both x
    // 120 to 140. That gives 20 by 70 from (120, 30); the panel's own origin at (10, 20) does not
    // widen it.
    EXPECT_DOUBLE_EQ(panel.x, 120);
    EXPECT_DOUBLE_EQ(panel.y, 30);
    EXPECT_DOUBLE_EQ(panel.width, 20);
    EXPECT_DOUBLE_EQ(panel.height, 70);
}

TEST_F(SceneLoaderTest, RequireNamesTheMissingOrMistypedPath) {
    const auto scene = Scene::load(fixture("scene.json"));
    try {
        scene->require("app/missing");
        // Without this a require that returns normally would skip the catch block and the test
        // would pass.
        FAIL() << "no error";
    } catch (const SceneError& e) {
        EXPECT_EQ(e.elementPath(), "app/missing");
        EXPECT_EQ(e.file(), fixture("scene.json"));
    }
    try {
        scene->require("app/title", ElementKind::Entry);
        FAIL() << "no error";
    } catch (const SceneError& e) {
        // The element exists here, so the error carries the path asked for and states both the
        // kind found and the kind wanted.
        EXPECT_EQ(e.elementPath(), "app/title");
        EXPECT_EQ(e.problem(), "kind is text, expected entry");
    }
}

struct BrokenScene {
    // Becomes the end of the test's name through the lambda that closes the table, so it must be
    // unique and hold only letters, digits and underscores.
    const char* label;
    std::string json;  // written to a file of its own; "@FIX@" is the fixture folder
    // The element path the error must give. Places that have no such path go by a name in
    // parentheses: "(top level)", "(root)", "(library)/pic".
    std::string path;
    std::string problem;     // part of the problem text
    std::string file = {};   // the file named, when not the one written
};

// Takes the text by value and edits that copy. The 5 is the length of "@FIX@". Each search starts
// again from the front, so the loop ends only because the folder's path does not itself contain
// the marker.
std::string withFixtures(std::string text) {
    for (std::size_t at = text.find("@FIX@"); at != std::string::npos; at = text.find("@FIX@")) {
        text.replace(at, 5, fixture(""));
    }
    return text;
}

// Returns the path of the file written. The name is fixed, so a second call with the same folder
// replaces the first document, and the folder must outlive every load of it. The QFile closes on
// return, which flushes the text before the caller loads it.
std::string writeScene(const QTemporaryDir& dir, const std::string& text) {
    const std::string json = withFixtures(text);
    const QString file = dir.filePath(QStringLiteral("broken.json"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(json.data(), static_cast<qint64>(json.size()));
    return file.toStdString();
}

// The root adds no segment to a path, so a child named "box" is reported as "box" and a first
// child without a name as "#0".
std::string inRoot(const std::string& children) {
    return R"({"root": {"type": "container", "children": [)" + children + "]}}";
}

class BrokenSceneTest : public ::testing::TestWithParam<BrokenScene> {
protected:
    static void SetUpTestSuite() { test::ensureQtApp(); }
};

TEST_P(BrokenSceneTest, FailsNamingFilePathAndProblem) {
    const BrokenScene& c = GetParam();
    QTemporaryDir dir;
    const std::string file = writeScene(dir, c.json);
    try {
        Scene::load(file);
        FAIL() << "loaded";
    } catch (const SceneError& e) {
        // The expected name goes through the same substitution as the document, so both spell the
        // fixture folder alike, down to the slashes.
        EXPECT_EQ(e.file(), c.file.empty() ? file : withFixtures(c.file));
        EXPECT_EQ(e.elementPath(), c.path);
        // Only a part of the text is compared, so a row need not repeat the details around it; the
        // full text is printed on a mismatch.
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
        EXPECT_EQ(std::string(e.what()), e.file() + ": " + c.path + ": " + e.problem());
    }
}

// Loaded for the first frame with the root made fully transparent, nothing of its content
// is read before finishLoading: the same error comes then.
TEST_P(BrokenSceneTest, FailsTheSameWhenLoadedForTheFirstFrame) {
    std::string json = GetParam().json;
    // Must match the opening that inRoot writes character for character, spaces included, or the
    // insert below silently stops happening.
    const std::string root = R"({"root": {"type": "container", )";
    // Turns {"root": {"type": "container", "children" into {"root": {"type": "container", "alpha":
    // 0, "children". Rows that open differently, such as NoRoot and InLibrary, are loaded
    // unchanged.
    if (json.starts_with(root)) json.insert(root.size(), R"("alpha": 0, )");
    QTemporaryDir dir;
    const std::string file = writeScene(dir, json);
    const auto errorOf = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const SceneError& e) {
            // Copied into a string because the exception is gone once the handler ends.
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const std::string whole = errorOf([&] { Scene::load(file); });
    EXPECT_NE(whole, "no error");
    // The error may come from load itself or from finishLoading; either way the text must equal
    // that of the full load. Both read the same file, since its path is part of the message.
    EXPECT_EQ(errorOf([&] { Scene::load(file, Scene::Loading::DrawnFirst)->finishLoading(); }), whole);
}

// Two keys without braces, to be spliced in after the key under test; the row supplies the comma
// before and the brace after.
const std::string kArt = R"("type": "art", "svg": "@FIX@/dot.svg")";

// Each row breaks one thing and keeps the rest valid, so that the expected problem is the one met.
// UnnamedInPath puts good art at index 0, which makes the faulty text "#1". Child indices count
// from 0, but the frame in a message counts from 1. InLibrary shows that a library entry is
// checked even though the root does not use it.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenSceneTest,
    ::testing::Values(
        BrokenScene{"CutOff", R"({"root": {"type": "container", "children": [)", "(top level)", "not valid JSON at line 1"},
        BrokenScene{"NotAnObject", "[1, 2]", "(top level)", "must hold a JSON object"},
        BrokenScene{"NoRoot", R"({"library": {}})", "(top level)", "missing \"root\""},
        BrokenScene{"UnknownTopKey", R"({"root": {"type": "container"}, "extra": 1})", "(top level)",
                    "unknown key \"extra\""},
        BrokenScene{"UnknownType", inRoot(R"({"name": "box", "type": "blob"})"), "box", "unknown type \"blob\""},
        BrokenScene{"MissingType", inRoot(R"({"name": "box"})"), "box", "missing \"type\""},
        BrokenScene{"UnknownKey", inRoot(R"({"name": "box", "type": "container", "colour": 1})"), "box",
                    "unknown key \"colour\" for container"},
        BrokenScene{"KeyOfAnotherType", inRoot(R"({"name": "box", "type": "container", "svg": "x.svg"})"), "box",
                    "unknown key \"svg\""},
        BrokenScene{"NumberAsText", inRoot(R"({"name": "pic", "x": "10", )" + kArt + "}"), "pic",
                    "\"x\" must be a number"},
        BrokenScene{"ChildrenNotAList", inRoot(R"({"name": "box", "type": "container", "children": {}})"), "box",
                    "\"children\" must be an array"},
        BrokenScene{"AlphaAboveOne", inRoot(R"({"name": "pic", "alpha": 1.5, )" + kArt + "}"), "pic",
                    "\"alpha\" must be between 0 and 1"},
        BrokenScene{"BadTintColour", inRoot(R"({"name": "pic", "tint": {"color": "red"}, )" + kArt + "}"), "pic",
                    "\"color\" must be a colour"},
        BrokenScene{"MissingSvgFile", inRoot(R"({"name": "pic", "type": "art", "svg": "@FIX@/nope.svg"})"), "pic",
                    "svg file not found"},
        BrokenScene{"UnreadableSvg", inRoot(R"({"name": "pic", "type": "art", "svg": "@FIX@/not_svg.svg"})"), "pic",
                    "cannot read the svg file"},
        BrokenScene{"MissingSvgId", inRoot(R"({"name": "pic", "id": "nothing", )" + kArt + "}"), "pic",
                    "has no element with id \"nothing\""},
        BrokenScene{"UnnamedInPath",
                    inRoot(R"({"name": "screen", "type": "container", "children": [{)" + kArt +
                           R"(}, {"type": "text", "width": -1}]})"),
                    "screen/#1", "\"width\" must not be negative"},
        BrokenScene{"InLibrary", R"({"library": {"pic": {"type": "art"}}, "root": {"type": "container"}})",
                    "(library)/pic", "missing \"svg\""},
        BrokenScene{"OnRoot", R"({"root": {"type": "container", "visible": 1}})", "(root)",
                    "\"visible\" must be true or false"},
        BrokenScene{"FrameNamesNoChild",
                    inRoot(R"({"name": "anim", "type": "container", "frames": {"list": [{"ghost": {}}]}})"), "anim",
                    "frame 1: no child named \"ghost\""},
        BrokenScene{"MissingInclude", inRoot(R"({"include": "@FIX@/absent.json"})"), "#0", "cannot read the file",
                    "@FIX@/absent.json"},
        BrokenScene{"IncludeWithOtherKeys", inRoot(R"({"include": "@FIX@/panel.json", "x": 1})"), "#0",
                    "allows no other keys"},
        BrokenScene{"UnknownRole", inRoot(R"({"name": "box", "type": "container", "role": "slider"})"), "box",
                    "\"role\" has no value \"slider\""},
        BrokenScene{"ShortcutNoKey", inRoot(R"({"name": "box", "type": "container", "shortcut": "NoSuchKey"})"),
                    "box", "\"shortcut\" is no key"},
        BrokenScene{"ShortcutWithModifier", inRoot(R"({"name": "box", "type": "container", "shortcut": "Ctrl+A"})"),
                    "box", "\"shortcut\" is no key"},
        BrokenScene{"MissingFont", R"({"fonts": ["@FIX@/none.ttf"], "root": {"type": "container"}})", "(top level)",
                    "cannot load the font"}),
    [](const ::testing::TestParamInfo<BrokenScene>& info) { return std::string(info.param.label); });

// Problems inside included files name the included file, with the path in the whole tree.
TEST_F(SceneLoaderTest, ErrorsInIncludedFilesNameThatFile) {
    const struct {
        std::string top, file, path, problem;
    } cases[] = {
        {"include_broken.json", "broken_part.json", "app/part/label", "\"lineHeight\" must be a number"},
        {"include_loop.json", "loop_b.json", "a/b/#0", "include loop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        try {
            Scene::load(fixture(c.top));
            // Unlike FAIL, this does not return from the test, so the next case still runs.
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            EXPECT_EQ(e.file(), fixture(c.file));
            EXPECT_EQ(e.elementPath(), c.path);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
        }
    }
}

TEST_F(SceneLoaderTest, RefusesNestingDeeperThanSixtyFourLevels) {
    // The root counts as a level: levels - 1 containers wrap one innermost container, so nested(1)
    // is a root without children.
    const auto nested = [](int levels) {
        std::string json = R"({"root": )";
        for (int i = 1; i < levels; ++i) json += R"({"name": "n", "type": "container", "children": [)";
        json += R"({"name": "n", "type": "container"})";
        for (int i = 1; i < levels; ++i) json += "]}";
        return json + "}";
    };
    QTemporaryDir dir;
    EXPECT_NO_THROW(Scene::load(writeScene(dir, nested(64))));
    try {
        Scene::load(writeScene(dir, nested(65)));
        FAIL() << "loaded";
    } catch (const SceneError& e) {
        // The 65th level lies 64 names below the root, and 64 names are joined by 63 slashes. The
        // error therefore names the first element that is too deep.
        EXPECT_EQ(std::count(e.elementPath().begin(), e.elementPath().end(), '/'), 63);
        EXPECT_NE(e.problem().find("deeper than 64"), std::string::npos) << e.problem();
    }
}

}  // namespace
}  // namespace lumesca
