// The real app in a real window on a virtual X display, driven by real pointer events:
// main menu, look menu, a palette, a swatch, its details panel; and keys typed into the
// share form. Each screen is checked by the pixels of screenshots of the display against
// the same screen drawn headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/color_transform.h"
#include "tests/support/app_fixture.h"
#include "tests/support/doubles.h"
#include "tests/support/doubles_qt.h"

namespace lumesca {
namespace {

using test::AppFixture;
using test::TempDir;

constexpr int kScreenWaitMs = 15000;  // for a screen to appear after a click or the launch
constexpr int kToolTimeoutMs = 15000;
constexpr int kTolerance = 12;  // per colour channel, after scaling
constexpr int kFlatRadius = 4;  // scene units around a checked point drawn in one colour
constexpr int kGridStep = 24;   // scene units between the points that compare whole screens
constexpr double kGridAgreement = 0.97;
constexpr int kWindowWidth = 600;  // the window is resized so the scene is scaled
constexpr int kWindowHeight = 1000;
const QColor kRose(0xB0, 0x3A, 0x5B);  // the nav bar and primary buttons

struct Tools {
    QString xvfb, xdotool, import;
};

std::optional<QString> missingTool(Tools& t) {
    t.xvfb = QStandardPaths::findExecutable("Xvfb");
    t.xdotool = QStandardPaths::findExecutable("xdotool");
    t.import = QStandardPaths::findExecutable("import");
    if (t.xvfb.isEmpty()) return "Xvfb is not installed: no virtual display for the real window";
    if (t.xdotool.isEmpty()) return "xdotool is not installed: no pointer events for the real window";
    if (t.import.isEmpty()) return "ImageMagick's import is not installed: no screenshots of the display";
    return std::nullopt;
}

// A virtual X display on a free number, which the server picks and reports once it
// takes connections; for the life of the object.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const QString& xvfb) {
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x1024x24", "-nolisten", "tcp"});
        if (QTest::qWaitFor([&] { return server_.canReadLine() || server_.state() == QProcess::NotRunning; },
                            kToolTimeoutMs) &&
            server_.canReadLine())
            name_ = ":" + QString::fromUtf8(server_.readLine()).trimmed();
    }
    ~VirtualDisplay() {
        server_.terminate();
        if (!server_.waitForFinished(3000)) server_.kill();
        server_.waitForFinished();
    }
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// Where the 480 x 800 scene lies in the window's pixels.
struct Placement {
    double scale = 1, left = 0, top = 0;
    QPoint toWindow(double x, double y) const {
        return QPoint(int(std::lround(left + x * scale)), int(std::lround(top + y * scale)));
    }
};

// The scene is scaled to fit the window and centred, keeping its aspect.
Placement placementIn(int width, int height) {
    Placement p;
    p.scale = std::min(width / Scene::width, height / Scene::height);
    p.left = (width - Scene::width * p.scale) / 2;
    p.top = (height - Scene::height * p.scale) / 2;
    return p;
}

struct Check {
    const char* what;
    QPointF at;       // scene units
    QColor expected;  // as drawn headless
};

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

std::string describe(const QColor& c) { return c.name().toStdString(); }

// Whether the headless drawing is one colour around `p`: text and edges would differ
// between the two drawings by scaling alone.
bool flatAround(const QImage& drawn, QPoint p) {
    if (!drawn.rect().adjusted(kFlatRadius, kFlatRadius, -kFlatRadius, -kFlatRadius).contains(p)) return false;
    const QRgb c = drawn.pixel(p);
    for (int dy = -kFlatRadius; dy <= kFlatRadius; ++dy)
        for (int dx = -kFlatRadius; dx <= kFlatRadius; ++dx)
            if (drawn.pixel(p + QPoint(dx, dy)) != c) return false;
    return true;
}

// The flat point inside `b` nearest its centre.
QPointF flatPointIn(const QImage& drawn, const Rect& b) {
    const QPoint centre(int(b.x + b.width / 2), int(b.y + b.height / 2));
    for (int r = 0; r < int(std::max(b.width, b.height) / 2); ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if ((std::abs(dx) == r || std::abs(dy) == r) && flatAround(drawn, centre + QPoint(dx, dy)))
                    return centre + QPoint(dx, dy);
    ADD_FAILURE() << "no flat area in the element";
    return centre;
}

// The whole screen as flat points on a grid, each with its headless colour.
std::vector<Check> screenGrid(const QImage& drawn) {
    std::vector<Check> grid;
    for (int y = kGridStep / 2; y < Scene::height; y += kGridStep)
        for (int x = kGridStep / 2; x < Scene::width; x += kGridStep)
            if (flatAround(drawn, {x, y})) grid.push_back({"grid", QPointF(x, y), drawn.pixelColor(x, y)});
    return grid;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureQtApp();
        if (auto missing = missingTool(tools_)) GTEST_SKIP() << missing->toStdString();
        display_.emplace(tools_.xvfb);
        ASSERT_FALSE(display_->name().isEmpty()) << "the virtual display did not start";
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("DISPLAY", display_->name());
        env_.insert("QT_QPA_PLATFORM", "xcb");
        env_.insert("HOME", QString::fromStdString(home_.path()));
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(home_.path()));
        QFile::setPermissions(QString::fromStdString(home_.path()),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override {
        if (app_.state() != QProcess::NotRunning) {
            app_.terminate();
            if (!app_.waitForFinished(3000)) app_.kill();
            app_.waitForFinished();
        }
    }

    QString tool(const QString& program, const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(program, arguments);
        if (!p.waitForFinished(kToolTimeoutMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " did not finish";
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The app on a data directory holding a completed profile; its window found and sized
    // (left at the size it opens at without `size`).
    void startApp(std::optional<QSize> size = QSize(kWindowWidth, kWindowHeight)) {
        QFile profile(QString::fromStdString(data_.file("myMakeupProfile.json")));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(R"({"profileComplete": true, "profileType": 12, "fid": 1, "eid": 3, "hid": 4})");
        profile.close();
        app_.setProcessEnvironment(env_);
        app_.setProcessChannelMode(QProcess::MergedChannels);
        app_.start(LUMESCA_APP_BINARY, {"--data-dir", QString::fromStdString(data_.path())});
        ASSERT_TRUE(app_.waitForStarted());
        window_ =
            tool(tools_.xdotool, {"search", "--sync", "--onlyvisible", "--name", "^Lumesca$"}).section('\n', 0, 0);
        ASSERT_FALSE(window_.isEmpty()) << "the app's window did not appear: " << app_.readAll().toStdString();
        if (size)
            tool(tools_.xdotool,
                 {"windowsize", "--sync", window_, QString::number(size->width()), QString::number(size->height())});
        const QString geometry = tool(tools_.xdotool, {"getwindowgeometry", "--shell", window_});
        auto value = [&](const char* key) {
            for (const QString& line : geometry.split('\n'))
                if (line.startsWith(QString(key) + "=")) return line.section('=', 1).toInt();
            return 0;
        };
        origin_ = QPoint(value("X"), value("Y"));
        placement_ = placementIn(value("WIDTH"), value("HEIGHT"));
        windowSize_ = QSize(value("WIDTH"), value("HEIGHT"));
        if (size) {
            ASSERT_EQ(windowSize_, *size) << geometry.toStdString();
        }
    }

    QImage screenshot() {
        const QString file = QString::fromStdString(shots_.file("screen.png"));
        QFile::remove(file);
        tool(tools_.import, {"-window", "root", file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // The window's own pixels in a screenshot of the display.
    QImage windowIn(const QImage& shot) const { return shot.copy(QRect(origin_, windowSize_)); }

    // Real clicks at a point of the window (window pixels, not scene units); several come
    // quickly, as a double click does.
    void clickWindowAt(QPoint p, int clicks = 1) {
        tool(tools_.xdotool, {"mousemove", "--window", window_, QString::number(p.x()), QString::number(p.y()), "click",
                              "--repeat", QString::number(clicks), "--delay", "60", "1"});
    }

    QColor onDisplay(const QImage& shot, QPointF at) const {
        const QPoint p = origin_ + placement_.toWindow(at.x(), at.y());
        return shot.valid(p) ? shot.pixelColor(p) : QColor();
    }

    // Waits until the display is still and shows the screen drawn headless: every named
    // check, and nearly all of the grid of flat points. Reports what never matched.
    void expectScreen(const char* screen, const QImage& drawn, const std::vector<Check>& checks) {
        const std::vector<Check> grid = screenGrid(drawn);
        QImage shot, before;
        auto agreement = [&] {
            const auto agree = std::count_if(grid.begin(), grid.end(),
                                             [&](const Check& c) { return near(onDisplay(shot, c.at), c.expected); });
            return grid.empty() ? 0.0 : double(agree) / double(grid.size());
        };
        auto shows = [&] {
            before = shot;
            shot = screenshot();
            return shot == before && agreement() >= kGridAgreement &&
                   std::all_of(checks.begin(), checks.end(),
                               [&](const Check& c) { return near(onDisplay(shot, c.at), c.expected); });
        };
        if (QTest::qWaitFor(shows, kScreenWaitMs)) return;
        EXPECT_GE(agreement(), kGridAgreement) << screen << ": the display differs from the screen drawn headless";
        for (const Check& c : checks)
            EXPECT_TRUE(near(onDisplay(shot, c.at), c.expected))
                << screen << ": " << c.what << " at " << c.at.x() << "," << c.at.y() << " shows "
                << describe(onDisplay(shot, c.at)) << ", drawn headless " << describe(c.expected);
    }

    // The share of the pixels within `b` (scene units) on the display that are dark, as
    // typed text is and the grey placeholder is not.
    double darkShare(const QImage& shot, const Rect& b) const {
        constexpr int kDark = 100;
        int dark = 0, all = 0;
        for (double y = b.y; y < b.y + b.height; y += 0.5)
            for (double x = b.x; x < b.x + b.width; x += 0.5, ++all)
                if (onDisplay(shot, {x, y}).lightness() < kDark) ++dark;
        return all == 0 ? 0.0 : double(dark) / all;
    }

    void type(const QString& text) { tool(tools_.xdotool, {"type", "--window", window_, "--delay", "30", text}); }

    // A real click at the centre of the element, as the headless fixture taps it.
    void click(AppFixture& f, const std::string& path) {
        clickWindowAt(centreOf(f, path));
        f.tap(path);
    }

    QPoint centreOf(AppFixture& f, const std::string& path) const {
        const Rect b = f.element(path).sceneBounds();
        return placement_.toWindow(b.x + b.width / 2, b.y + b.height / 2);
    }

    // From the main menu, a click on each button in turn, each screen waited for as the
    // fixture draws it once its seconds have passed.
    void clickThrough(AppFixture& f, const std::vector<std::pair<const char*, double>>& way) {
        expectScreen("main menu", test::renderScene(f.scene()), {});
        for (const auto& [button, seconds] : way) {
            click(f, button);
            f.advance(seconds);
            expectScreen(button, test::renderScene(f.scene()), {});
        }
    }

    // The app and the fixture with one profile, clicked through to Glamour's palette and
    // on with its `button`.
    void openFromGlamour(AppFixture& f, const char* button, std::optional<QSize> size = QSize(kWindowWidth, kWindowHeight)) {
        startApp(size);
        f.storeProfile(12, 1, 3, 4);
        f.launch();
        clickThrough(f, {{"app/appMainMenuMC/lookMainMenuButton", 1}, {"app/lookMenu/lookButton2", 2}, {button, 1.5}});
    }

    Tools tools_;
    std::optional<VirtualDisplay> display_;
    QProcessEnvironment env_;
    TempDir home_, data_, shots_;
    QProcess app_;
    QString window_;
    QPoint origin_;
    QSize windowSize_;
    Placement placement_;
};

QColor drawnAt(const QImage& drawn, QPointF at) { return drawn.pixelColor(at.toPoint()); }

QColor colourValue(const std::string& value) { return QColor(QString::fromStdString("#" + value.substr(2))); }

TEST_F(RealWindow, ClicksFromTheMainMenuToTheDetailsOfASwatch) {
    startApp();
    AppFixture f;
    f.storeProfile(12, 1, 3, 4);
    f.launch();
    const QPointF navBar(240, 4);

    QImage drawn = test::renderScene(f.scene());
    const QPointF looksButton = flatPointIn(drawn, f.element("app/appMainMenuMC/lookMainMenuButton").sceneBounds());
    EXPECT_TRUE(near(drawnAt(drawn, navBar), kRose)) << describe(drawnAt(drawn, navBar));
    expectScreen(
        "main menu", drawn,
        {{"nav bar", navBar, drawnAt(drawn, navBar)}, {"looks button", looksButton, drawnAt(drawn, looksButton)}});

    click(f, "app/appMainMenuMC/lookMainMenuButton");
    f.advance(1);
    drawn = test::renderScene(f.scene());
    const QPointF glamour = flatPointIn(drawn, f.element("app/lookMenu/lookButton2").sceneBounds());
    expectScreen("look menu", drawn, {{"Glamour button", glamour, drawnAt(drawn, glamour)}});

    click(f, "app/lookMenu/lookButton2");
    f.advance(2);
    drawn = test::renderScene(f.scene());
    const QColor lipstick = colourValue(f.app().m_lipstick);
    const Rect swatch = f.element("app/makeupPalete/lipstick_color").sceneBounds();
    const QPointF swatchCentre(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2);
    EXPECT_TRUE(near(drawnAt(drawn, swatchCentre), lipstick)) << describe(drawnAt(drawn, swatchCentre));
    expectScreen("palette", drawn, {{"lipstick swatch", swatchCentre, lipstick}});

    click(f, "app/makeupPalete/lipstick_bttn");
    f.advance(1.5);
    drawn = test::renderScene(f.scene());
    const QPointF shop = flatPointIn(drawn, f.element("app/makeupDetails/linkButton").sceneBounds());
    const Rect panelSwatch = f.element("app/makeupDetails/colorSwatch").sceneBounds();
    const QPointF panelSwatchCentre(panelSwatch.x + panelSwatch.width / 2, panelSwatch.y + panelSwatch.height / 2);
    EXPECT_TRUE(near(drawnAt(drawn, shop), kRose)) << describe(drawnAt(drawn, shop));
    expectScreen("details panel", drawn,
                 {{"product link button", shop, kRose},
                  {"colour swatch", panelSwatchCentre, lipstick},
                  {"nav bar", navBar, kRose}});
    EXPECT_EQ(app_.state(), QProcess::Running) << app_.readAll().toStdString();
}

// Keys typed into the share form's address field show in the window, as they are typed.
TEST_F(RealWindow, TypedKeysShowInTheShareFormsAddressField) {
    AppFixture f;
    openFromGlamour(f, "app/makeupPalete/shareBttn");

    const Rect field = f.element("app/shareMC/emailAddress").sceneBounds();
    constexpr double kTypedDark = 0.04;  // "mmmmmmmmmmmmmmmm" in dark ink; the placeholder is grey
    EXPECT_LT(darkShare(screenshot(), field), kTypedDark / 4);
    click(f, "app/shareMC/emailAddress");
    type("mmmmmmmmmmmmmmmm");
    QImage shot;
    const bool shown = QTest::qWaitFor([&] { return darkShare(shot = screenshot(), field) >= kTypedDark; }, kScreenWaitMs);
    EXPECT_TRUE(shown) << "the typed text does not show: " << darkShare(shot, field) << " of the field is dark";
    EXPECT_EQ(app_.state(), QProcess::Running) << app_.readAll().toStdString();
}

// A quick second click on the same spot reaches Qt as a double click: it is a tap all the
// same, as a second quick tap on a phone and in a script is. Back, which takes taps while the
// palette slides in, goes two steps: from a product's details to the look menu.
TEST_F(RealWindow, AQuickSecondClickIsATapOfItsOwn) {
    AppFixture f;
    openFromGlamour(f, "app/makeupPalete/foundation_bttn");
    clickWindowAt(centreOf(f, "app/navBar/back"), 2);
    f.tap("app/navBar/back");
    f.advance(0.06);
    f.tap("app/navBar/back");
    f.advance(2);
    ASSERT_EQ(f.app().looksMode, "menu");
    expectScreen("look menu after a double click on back", test::renderScene(f.scene()), {});
    EXPECT_EQ(app_.state(), QProcess::Running) << app_.readAll().toStdString();
}

// Pixels of the window that differ from the headless drawing by more than kPixelTolerance
// in some channel. Both come from the same drawing code at one pixel per unit, so any
// scaling or offset shows at once along every edge and text.
constexpr int kPixelTolerance = 2;
int differingPixels(const QImage& window, const QImage& drawn) {
    if (window.size() != drawn.size()) return window.width() * window.height() + 1;
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor a = window.pixelColor(x, y), b = drawn.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) > kPixelTolerance || std::abs(a.green() - b.green()) > kPixelTolerance ||
                std::abs(a.blue() - b.blue()) > kPixelTolerance)
                ++differing;
        }
    return differing;
}

// At the size it opens at, the window shows the scene at one device pixel per unit, with no
// band: its capture is the headless screenshot at scale 1.
TEST_F(RealWindow, AtItsDefaultSizeTheWindowIsTheHeadlessScreenshotPixelForPixel) {
    startApp(std::nullopt);
    ASSERT_EQ(windowSize_, QSize(480, 800)) << "the display has room for the default size";
    AppFixture f;
    f.storeProfile(12, 1, 3, 4);
    f.launch();
    const QImage drawn = test::renderScene(f.scene(), 1).convertToFormat(QImage::Format_RGB32);
    int differing = -1;
    QImage shot;
    const bool alike = QTest::qWaitFor(
        [&] { return (differing = differingPixels(windowIn(shot = screenshot()), drawn)) == 0; }, kScreenWaitMs);
    EXPECT_TRUE(alike);
    EXPECT_EQ(differing, 0) << "pixels of the window unlike the headless screenshot";
    if (differing != 0) windowIn(shot).save(QString::fromStdString(shots_.file("window.png")));
}

// Maximised on a wide display the scene is 600 wide in the middle of a 1000 pixel window:
// clicks in the bands left and right of it reach none of the screens waiting off the scene
// (the main menu at -480, the palette's other panels at 480).
TEST_F(RealWindow, ClicksInTheBandsOfAWideWindowReachNothing) {
    AppFixture f;
    openFromGlamour(f, "app/makeupPalete/foundation_bttn", QSize(1000, 1000));
    const QImage details = test::renderScene(f.scene());
    const QImage before = windowIn(screenshot());
    for (const QPoint band : {QPoint(100, 556), QPoint(20, 300), QPoint(900, 556), QPoint(990, 900)}) {
        clickWindowAt(band);
        QTest::qWait(700);
    }
    EXPECT_EQ(windowIn(screenshot()), before) << "a click in a band changed the window";
    expectScreen("details panel after the clicks", details, {});
    EXPECT_EQ(app_.state(), QProcess::Running) << app_.readAll().toStdString();
}

}  // namespace
}  // namespace lumesca
