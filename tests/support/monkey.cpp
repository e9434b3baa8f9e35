#include "tests/support/monkey.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/qt/render/scene_access.h"
#include "profile/profile_store.h"

namespace lumesca::test {

namespace {

using Kind = MonkeyEvent::Kind;
using P = makeupApp_proto;

constexpr std::size_t kHugeInput = 2;  // index of the 10 MB address in monkeyInputs()
// An entry holding more than this is typed over next (the user undoes the mistake).
constexpr std::size_t kHugeInputLimit = 1 << 20;
constexpr const char* kEntry = "app/shareMC/emailAddress";

// ---- what the monkey does ---------------------------------------------------------------

struct Weighted {
    Kind kind;
    int weight;
};

// Per thousand events. A new run of the app (a restart, or a deactivation that quits)
// loads the scene again and costs as much as a hundred other events.
constexpr std::array<Weighted, 12> kEventWeights{{
    {Kind::Tap, 410},
    {Kind::DoubleTap, 30},
    {Kind::Drag, 30},
    {Kind::Key, 120},
    {Kind::Swipe, 40},
    {Kind::Type, 80},
    {Kind::Activate, 15},
    {Kind::Deactivate, 4},
    {Kind::Answer, 40},
    {Kind::Wait, 227},
    {Kind::Restart, 2},
    {Kind::Settle, 2},
}};

// Points and times on a grid that prints exactly.
double onGrid(double value, double step) { return std::round(value / step) * step; }

double uniform(std::mt19937& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

bool chance(std::mt19937& random, double p) { return std::bernoulli_distribution(p)(random); }

template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& list) {
    // The list must not be empty: size() - 1 would wrap round to a huge index.
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
}

// Walks the table, taking each weight off the roll until it falls inside one. The weights add up
// to 1000; a roll of 475 passes Tap (35 left) and Drag (5 left) and lands in Key. The roll is
// below the total, so the loop always returns before the last line.
Kind randomKind(std::mt19937& random) {
    int total = 0;
    for (const Weighted& w : kEventWeights) total += w.weight;
    int roll = std::uniform_int_distribution<int>(0, total - 1)(random);
    for (const Weighted& w : kEventWeights) {
        if (roll < w.weight) return w.kind;
        roll -= w.weight;
    }
    return Kind::Wait;
}

// Mostly short waits (taps during animations), now and then long enough for a sequence.
double randomWait(std::mt19937& random) {
    const double roll = uniform(random, 0, 1);
    const double seconds = roll < 0.6   ? uniform(random, 0, 0.3)
                           : roll < 0.9 ? uniform(random, 0.3, 2)
                                        : uniform(random, 2, 6);
    return onGrid(seconds, 0.001);
}

struct TapTarget {
    const Element* element;
    double x, y;  // the centre of what is on the screen of it
};

// Clips the bounds to the scene before taking the centre, so a half-hidden element is still hit:
// one from x -20 with width 60 is shown from 0 to 40 and gets x 20. The negated comparison also
// turns away bounds that are not numbers.
std::optional<TapTarget> onScreen(const Element& e) {
    const Rect b = e.sceneBounds();
    const double left = std::max(b.x, 0.0), top = std::max(b.y, 0.0);
    const double right = std::min(b.x + b.width, Scene::width), bottom = std::min(b.y + b.height, Scene::height);
    if (!(right > left && bottom > top)) return std::nullopt;
    return TapTarget{&e, onGrid((left + right) / 2, 0.01), onGrid((top + bottom) / 2, 0.01)};
}

// Every shown element on the screen; `armed` those with tap handlers of their own, and
// the entries.
void collectTargets(const Element& parent, std::vector<TapTarget>& all, std::vector<TapTarget>& armed) {
    for (const auto& child : parent.children()) {
        // A hidden element hides its children too, so the whole branch is skipped.
        if (!child->visible()) continue;
        // An entry takes a tap for the keyboard focus.
        const bool armedHere = child->tapHandlerCount() > 0 || child->kind() == ElementKind::Entry;
        // A container without a tap handler is no target itself, but its children are still
        // searched below.
        if (armedHere || child->kind() != ElementKind::Container) {
            if (const auto target = onScreen(*child)) {
                all.push_back(*target);
                if (armedHere) armed.push_back(*target);
            }
        }
        collectTargets(*child, all, armed);
    }
}

// A random point: mostly on the scene or just beside it, now and then far out in the
// bands of a large window, where screens wait off the scene.
MonkeyEvent randomTap(std::mt19937& random, const Scene& scene, Kind kind) {
    MonkeyEvent e;
    e.kind = kind;
    if (kind == Kind::DoubleTap) e.seconds = onGrid(uniform(random, 0.02, 0.099), 0.001);
    std::vector<TapTarget> all, armed;
    collectTargets(scene.root(), all, armed);
    if (all.empty() || chance(random, 0.15)) {
        const bool far = chance(random, 0.4);
        e.x = onGrid(far ? uniform(random, -Scene::width, 2 * Scene::width) : uniform(random, -10, Scene::width + 10), 0.01);
        e.y = onGrid(far ? uniform(random, -200, Scene::height + 200) : uniform(random, -10, Scene::height + 10), 0.01);
        return e;
    }
    const TapTarget& t = pick(random, !armed.empty() && chance(random, 0.7) ? armed : all);
    e.x = t.x;
    e.y = t.y;
    e.aimedAt = t.element->path();
    return e;
}

// Into the entry that holds `current`. Entering 10 MB takes the text layout seconds, so
// it comes at most once a run (`hugeAllowed`), and the user then types over it.
MonkeyEvent randomType(std::mt19937& random, const std::string& current, bool hugeAllowed) {
    MonkeyEvent e;
    e.kind = Kind::Type;
    const std::size_t count = monkeyInputs().size();
    // Draws again while the huge address comes up and is not allowed. The number of draws may
    // vary, but it depends only on the seed and the state of the run, so a case stays repeatable.
    do {
        e.input = std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    } while (e.input == kHugeInput && !hugeAllowed);
    e.replace = current.size() > kHugeInputLimit || e.input == kHugeInput || chance(random, 0.5);
    e.inputMethod = chance(random, 0.5);
    return e;
}

// ---- invariants -------------------------------------------------------------------------

// internetMode is left out: the product link sets it beside the looks family's flag.
std::string familyFlags(const makeupApp_proto& app) {
    const std::array<std::pair<const char*, bool>, 9> flags{{
        {"setupModeIsOn", app.setupModeIsOn},
        {"isMainMenuOn", app.isMainMenuOn},
        {"isColorMenuOn", app.isColorMenuOn},
        {"isColorDetailsOn", app.isColorDetailsOn},
        {"isFaceChartOn", app.isFaceChartOn},
        {"isShareMenuOn", app.isShareMenuOn},
        {"isLookMenuOn", app.isLookMenuOn},
        {"isTipMenuOn", app.isTipMenuOn},
        {"isKitMenuOn", app.isKitMenuOn},
    }};
    // The names are gathered for the message. No flag set at all is accepted; only two or more
    // together are a problem.
    std::string set;
    for (const auto& [name, on] : flags) {
        if (on) set += set.empty() ? name : std::string(", ") + name;
    }
    if (std::count_if(flags.begin(), flags.end(), [](const auto& f) { return f.second; }) > 1)
        return "mode flags: more than one family flag is set (" + set + ")";
    return {};
}

std::string pictureHolders(const Scene& scene) {
    for (const char* holder : {"app/makeupDetails/prodImg_mc/baseImage", "app/makeupDetails/prodImg_mc/prodImg",
                               "app/makeupDetails/prodImg_mc/prodImgMask"}) {
        // An empty holder is fine, and so is one picture. A second one means that an earlier
        // picture was not taken out.
        const std::size_t n = scene.require(holder).children().size();
        if (n > 1) return "pictures: " + std::string(holder) + " holds " + std::to_string(n) + " pictures";
    }
    return {};
}

std::string transparencies(const Element& parent) {
    for (const auto& child : parent.children()) {
        const double a = child->alpha();
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // reported as well.
        if (!(a >= 0 && a <= 1)) return "transparency: " + child->path() + " has " + std::to_string(a);
        if (!std::isfinite(child->x())) return "position: " + child->path() + " has x " + std::to_string(child->x());
        if (std::string problem = transparencies(*child); !problem.empty()) return problem;
    }
    return {};
}

struct StoredKey {
    const char* name;
    int low, high;
};

std::string storedObject(const QJsonObject& o) {
    constexpr std::array<StoredKey, 4> numbers{{{"profileType", 1, 36}, {"fid", 1, 3}, {"eid", 1, 3}, {"hid", 1, 4}}};
    // Four numbers and profileComplete make five keys. Since each of the five is checked by name
    // below, the exact size also rules out any extra key.
    if (o.size() != 5) return "store: the profile holds " + std::to_string(o.size()) + " keys, not 5";
    for (const StoredKey& k : numbers) {
        // A missing key or a string is caught by isDouble(), and a fraction by trunc(): 2.5
        // becomes 2 and no longer matches.
        const QJsonValue v = o.value(k.name);
        const double d = v.toDouble(-1);
        if (!v.isDouble() || std::trunc(d) != d || d < k.low || d > k.high)
            return std::string("store: ") + k.name + " is not a whole number from " + std::to_string(k.low) + " to " +
                   std::to_string(k.high);
    }
    if (o.value("profileComplete") != QJsonValue(true)) return "store: profileComplete is not true";
    return {};
}

// The data directory holds the profile and nothing else: no leftover, nothing set aside.
std::string storedProfile(const std::string& dataDir) {
    // Hidden entries are listed too, so a leftover whose name starts with a dot is also found. A
    // missing profile file is no problem, because the user may not have completed a profile yet.
    const QString storeFile = QString(profile::kStoreName) + ".json";
    for (const QString& name :
         QDir(QString::fromStdString(dataDir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (name != storeFile) return "store: unexpected file " + name.toStdString() + " in the data directory";
    QFile file(QString::fromStdString(dataDir) + "/" + storeFile);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) return "store: the profile file cannot be read";
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return "store: the profile file is not a JSON object";
    return storedObject(doc.object());
}

// Whether anything of the element draws inside the scene: some leaf shown, not fully
// transparent along the way, overlapping 0..480 x 0..800.
bool drawsInScene(const Element& e, double alpha = 1) {
    if (!e.visible()) return false;
    alpha *= e.alpha();
    if (alpha <= 0) return false;
    if (e.kind() != ElementKind::Container) {
        const Rect b = e.sceneBounds();
        return b.x < Scene::width && b.x + b.width > 0 && b.y < Scene::height && b.y + b.height > 0 && b.width > 0 &&
               b.height > 0;
    }
    return std::any_of(e.children().begin(), e.children().end(),
                       [&](const auto& child) { return drawsInScene(*child, alpha); });
}

bool shownFrom(const Element& e) {
    for (const Element* at = e.parent(); at != nullptr; at = at->parent())
        if (!at->visible() || at->alpha() <= 0) return false;
    return drawsInScene(e);
}

// Every screen of the app, in stacking order.
constexpr std::array<Element* P::*, 11> kScreens{
    &P::setupMc,   &P::masterLookMenu, &P::makeupColors, &P::mDetails,   &P::faceChart,    &P::lookTipMC,
    &P::shareMC,   &P::tipMenuMC,      &P::makeupKitMC,  &P::masterMenu, &P::splashScreen,
};

// The one screen the navigation state says is shown; none where it does not say (the
// launch, and a first run's wizard, which runs without its flag).
Element* expectedScreen(const makeupApp_proto& app) {
    if (app.setupModeIsOn) return app.setupMc;
    if (app.isMainMenuOn) return app.masterMenu;
    if (app.isTipMenuOn) return app.tipMenuMC;
    if (app.isKitMenuOn) return app.makeupKitMC;
    if (!app.isLookMenuOn) return nullptr;
    const std::array<std::pair<const char*, Element*>, 5> looks{{{"palette", app.makeupColors},
                                                                 {"details", app.mDetails},
                                                                 {"Face Chart", app.faceChart},
                                                                 {"Share", app.shareMC},
                                                                 {"tips", app.lookTipMC}}};
    for (const auto& [mode, screen] : looks)
        if (app.looksMode == mode) return screen;
    return app.masterLookMenu;
}

// Once every motion has ended, the screen the state names is in view and no other screen
// draws inside the scene. The Menu key puts the main menu over whatever is open and leaves
// the state as it is: then the menu in place covers the rest.
std::string screensShown(AppFixture& f) {
    const makeupApp_proto& app = f.app();
    if (!app.initComplete || f.scene().tweens().busy()) return {};
    const Element& menu = *app.masterMenu;
    if (menu.x() == 0 && menu.alpha() == 1 && shownFrom(menu)) return {};
    const Element* expected = expectedScreen(app);
    if (expected == nullptr) return {};
    if (!shownFrom(*expected)) return "screens: " + expected->path() + ", which the state names, is not in view";
    for (Element* P::*screen : kScreens) {
        const Element& other = *(app.*screen);
        if (&other != expected && shownFrom(other))
            return "screens: " + other.path() + " shows in the scene at x " + std::to_string(other.x()) +
                   " beside " + expected->path() + ", which the state names";
    }
    return {};
}

std::string invariants(AppFixture& f) {
    for (const std::string& problem : {familyFlags(f.app()), pictureHolders(f.scene()),
                                       transparencies(f.scene().root()), storedProfile(f.dataDir()),
                                       screensShown(f)})
        if (!problem.empty()) return problem;
    return {};
}

// ---- what the wizard showed when a step was committed -----------------------------------

struct WizardStep {
    const char* mode;
    Element* P::*screen;
    std::optional<int> P::*code;
    std::vector<std::string> values;
};

const std::array<WizardStep, 3>& wizardSteps() {
    static const std::array<WizardStep, 3> steps{{
        {"skin", &P::skinSetupScreen, &P::fid, {"fair", "medium", "dark"}},
        {"eyes", &P::eyesSetupScreen, &P::eid, {"blue", "green", "brown"}},
        {"hair", &P::hairSetupScreen, &P::hid, {"blonde", "brown", "black", "red"}},
    }};
    return steps;
}

// Shown, opaque and still, it and everything above it.
bool settledInView(const Element& e, const TweenEngine& tweens) {
    for (const Element* at = &e; at != nullptr; at = at->parent())
        if (!at->visible() || at->alpha() != 1 || tweens.moves(*at)) return false;
    return true;
}

// The step open and settled on the screen, with the value it shows; none if no step is.
struct ShownChoice {
    const WizardStep* step = nullptr;
    std::string value;
    std::array<std::optional<int>, 3> codes;
};

ShownChoice shownChoice(const AppFixture& f) {
    const makeupApp_proto& app = f.app();
    ShownChoice shown;
    for (std::size_t i = 0; i < wizardSteps().size(); ++i) {
        const WizardStep& step = wizardSteps()[i];
        shown.codes[i] = app.*step.code;
        if (app.setupMode == step.mode && settledInView(*(app.*step.screen), f.scene().tweens())) {
            shown.step = &step;
            shown.value = app.currentNavSetupTxt;
        }
    }
    return shown;
}

// A code that changed with a tap was chosen on its step's settled screen, as the value shown.
std::string committedAsShown(const AppFixture& f, const ShownChoice& before) {
    const makeupApp_proto& app = f.app();
    for (std::size_t i = 0; i < wizardSteps().size(); ++i) {
        const WizardStep& step = wizardSteps()[i];
        const std::optional<int> now = app.*step.code;
        if (now == before.codes[i]) continue;
        const std::string committed = now ? std::to_string(*now) : "nothing";
        if (before.step != &step)
            return std::string("profile: the ") + step.mode + " step was committed as " + committed +
                   " while it was not settled on the screen";
        const auto place = std::find(step.values.begin(), step.values.end(), before.value);
        if (!now || place == step.values.end() || *now != int(place - step.values.begin()) + 1)
            return std::string("profile: the ") + step.mode + " step was committed as " + committed + " while it showed " +
                   before.value;
    }
    return {};
}

// ---- a note on the way out when the process crashes -------------------------------------

// A crash cannot be shrunk in the process it kills: the note names the case, the event
// and the events just before it, written ahead so that the handler only copies bytes.
constexpr std::size_t kNotedEvents = 12;
// Longer lines are cut by snprintf to 159 characters and the closing zero.
constexpr std::size_t kNoteLine = 160;
char crashHeader[96];
char crashEvents[kNotedEvents][kNoteLine];
std::size_t crashEventCount = 0;  // 0: no case running
struct sigaction previousActions[NSIG];

void writeText(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

// Prints the ring of events from oldest to newest: with 30 noted, it starts at index 18, slot 18 %
// 12 = 6, and ends with index 29. It uses only calls that are allowed in a signal handler and does
// no formatting or allocation. After the previous action is put back, returning from a memory
// fault runs the same instruction again, which then reaches that earlier handler.
extern "C" void writeCrashNote(int signal) {
    if (crashEventCount > 0) {
        writeText(crashHeader);
        const std::size_t first = crashEventCount > kNotedEvents ? crashEventCount - kNotedEvents : 0;
        for (std::size_t i = first; i < crashEventCount; ++i) writeText(crashEvents[i % kNotedEvents]);
    }
    // The earlier handler (the sanitizer's, or the default) takes over from here.
    sigaction(signal, &previousActions[signal], nullptr);
}

// The static makes this happen once per process. A second installation would save writeCrashNote
// itself as the previous action, and restoring it on a crash would then never let the process end.
void installCrashNote() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = writeCrashNote;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            sigaction(signal, &action, &previousActions[signal]);
        return true;
    }();
    (void)installed;
}

// Has to be called before the event is played, or a crash would be blamed on the one before. The
// count is raised last, when the text for the new event is already in place.
void noteEvent(unsigned caseNumber, std::size_t index, const MonkeyEvent& event) {
    std::snprintf(crashHeader, sizeof crashHeader, "\nmonkey: case %u crashed in event %zu, after these:\n", caseNumber,
                  index + 1);
    std::snprintf(crashEvents[index % kNotedEvents], kNoteLine, "  %zu. %s\n", index + 1, event.describe().c_str());
    crashEventCount = index + 1;
}

// "store: unexpected file a" and "store: the profile file cannot be read" are both of kind
// "store". A problem without a colon is its own kind.
std::string problemKind(const std::string& problem) { return problem.substr(0, problem.find(':')); }

const char* keyName(DeviceKey key) {
    switch (key) {
    case DeviceKey::Enter: return "enter";
    case DeviceKey::Back: return "back";
    case DeviceKey::Menu: return "menu";
    case DeviceKey::Other: break;
    }
    return "other";
}

}  // namespace

// ---- cases and events -------------------------------------------------------------------

void PrintTo(const MonkeyCase& c, std::ostream* out) {
    *out << "case " << c.number << (c.setup.arm ? ", ARM" : ", not ARM")
         << (c.setup.storedProfile ? ", profile stored" : ", first run");
}

std::string monkeyCaseName(const MonkeyCase& c) { return "Case" + std::to_string(c.number); }

std::string MonkeyEvent::describe() const {
    std::ostringstream out;
    out.precision(10);
    switch (kind) {
    case Kind::Tap:
        out << "tapat " << x << ' ' << y;
        if (!aimedAt.empty()) out << "  # " << aimedAt;
        break;
    case Kind::DoubleTap:
        out << "tapat " << x << ' ' << y << ", twice, " << seconds << " s apart";
        if (!aimedAt.empty()) out << "  # " << aimedAt;
        break;
    case Kind::Drag: out << "press at " << x << ' ' << y << ", release at " << toX << ' ' << toY; break;
    case Kind::Key: out << "key " << keyName(key); break;
    case Kind::Swipe: out << "swipe " << (offset < 0 ? "left" : "right"); break;
    case Kind::Type:
        out << "type <" << monkeyInputs().at(input).label << ">" << (replace ? " over everything" : "")
            << (inputMethod ? " by the input method" : " as a key press");
        break;
    case Kind::Activate: out << "activate"; break;
    case Kind::Deactivate: out << "deactivate"; break;
    case Kind::Answer: out << "the oldest pending share request " << (answerOk ? "succeeds" : "fails"); break;
    case Kind::Wait: out << "wait " << seconds; break;
    case Kind::Restart: out << "restart the app, architecture " << (arm ? "ARM" : "x86_64"); break;
    case Kind::Settle: out << "settle, back to the main menu one level at a time, open each section"; break;
    }
    return out.str();
}

// Events refer to these by index, so the order matters: the huge address has to stay at
// kHugeInput, and adding or moving entries changes what a given case number types. The huge text
// is exactly 10 * 1024 * 1024 bytes, since "@x.org" takes the 6 left out. The NUL entry gives its
// length because a plain literal would end at the NUL.
const std::vector<MonkeyInput>& monkeyInputs() {
    static const std::vector<MonkeyInput> inputs{
        {"an address", "someone@example.org"},
        {"nothing", ""},
        {"a 10 MB address", std::string(10 * 1024 * 1024 - 6, 'a') + "@x.org"},
        {"a header after a line break", "a@x\r\nBcc: v@y"},
        {"encoded line breaks", "a@x%0d%0aBcc:%20v@y"},
        {"two addresses", "a@x,b@y"},
        {"a quoted local part", "\"a b\"@x"},
        {"a NUL", std::string("a\0@x", 4)},
        {"a line separator", "a\u2028b@x"},
        {"right-to-left marks", "\u200F\u202Ea@x\u202C"},
        {"emoji", "\U0001F484\U0001F469\u200D\U0001F3A8@x"},
        {"bytes that are not UTF-8", "\xFF\xFE@x\xC3"},
    };
    return inputs;
}

// The encoded form is thrown away; encoding runs only so that a failure in it shows up in the run.
// The callback waits at the end of the queue until answerOldest() reaches it.
void MonkeyHttp::postForm(const std::string& /*url*/, const FormVariables& vars,
                          std::function<void(const HttpResult&)> done) {
    (void)encodeForm(vars);
    pending_.push_back(std::move(done));
}

void MonkeyHttp::answerOldest(bool ok) {
    if (pending_.empty()) return;
    // The callback is moved out and its slot erased before the call, because it may post again and
    // so change the vector while it runs.
    const auto done = std::move(pending_.front());
    pending_.erase(pending_.begin());
    if (done) done(ok ? HttpResult{true, 200, {}} : HttpResult{false, 0, "connection reset"});
}

// ---- a run ------------------------------------------------------------------------------

namespace {
AppOptions monkeyOptions(const MonkeySetup& setup, HttpClient& http) {
    AppOptions options;
    options.architecture = setup.arm ? "ARM" : "x86_64";
    options.http = &http;
    return options;
}
}  // namespace

// http_ is declared before fixture_, so it exists when the options take its address and outlives
// the app that uses it. The profile has to be stored before start() for the first run to find it.
MonkeyRun::MonkeyRun(const MonkeySetup& setup) : fixture_(monkeyOptions(setup, http_)) {
    installCrashNote();
    if (setup.storedProfile) fixture_.storeProfile(12, 1, 3, 4);
    fixture_.start();
}

MonkeyEvent MonkeyRun::randomEvent(std::mt19937& random) {
    // A user with the keyboard up mostly types.
    const bool focused = graphicsSceneOf(fixture_.scene()).focusItem() != nullptr;
    MonkeyEvent e;
    e.kind = focused && chance(random, 0.5) ? Kind::Type : randomKind(random);
    // An impatient user taps again while a screen slides or fades.
    if (fixture_.scene().tweens().busy() && e.kind != Kind::Type && chance(random, 0.3))
        e.kind = chance(random, 0.2) ? Kind::DoubleTap : Kind::Tap;
    switch (e.kind) {
    case Kind::Tap:
    case Kind::DoubleTap: return randomTap(random, fixture_.scene(), e.kind);
    case Kind::Drag:
        e.x = onGrid(uniform(random, 0, Scene::width), 0.01);
        e.y = onGrid(uniform(random, 0, Scene::height), 0.01);
        e.toX = onGrid(uniform(random, 0, Scene::width), 0.01);
        e.toY = onGrid(uniform(random, 0, Scene::height), 0.01);
        break;
    case Kind::Key: {
        static const std::vector<DeviceKey> keys{DeviceKey::Enter, DeviceKey::Back, DeviceKey::Menu, DeviceKey::Back,
                                                 DeviceKey::Other};
        e.key = pick(random, keys);
        break;
    }
    case Kind::Swipe: e.offset = chance(random, 0.5) ? -1 : 1; break;
    case Kind::Type:
        e = randomType(random, fixture_.element(kEntry).text(), focused && !hugeTyped_);
        hugeTyped_ = hugeTyped_ || e.input == kHugeInput;
        break;
    case Kind::Answer: e.answerOk = chance(random, 0.5); break;
    case Kind::Wait: e.seconds = randomWait(random); break;
    case Kind::Restart: e.arm = chance(random, 0.75); break;
    case Kind::Activate:
    case Kind::Deactivate:
    case Kind::Settle: break;
    }
    return e;
}

// Frames are drawn as a window would: readied when a transition starts, then composed from
// whatever pictures the scene holds, so random states reach the frame plan too (every few
// events: a frame per event would double the run).
void MonkeyRun::drawFrame() {
    constexpr double kScale = 0.5;  // few pixels: the plan is under test, not the blits
    constexpr int kEventsPerFrame = 8;
    Scene& scene = fixture_.scene();
    // Preparation happens only on the step from idle to busy, so the previous state has to be
    // updated on every event, including those that draw nothing. Drawing follows on events 8, 16,
    // 24 and so on.
    const bool busy = scene.tweens().busy();
    if (busy && !wasBusy_) prepareTransition(scene, QTransform::fromScale(kScale, kScale));
    wasBusy_ = busy;
    if (++events_ % kEventsPerFrame != 0) return;
    QPainter painter(&frame_);
    drawScene(scene, painter, QRectF(frame_.rect()));
}

std::string MonkeyRun::step(const MonkeyEvent& event) {
    try {
        std::string problem = apply(event);
        QCoreApplication::processEvents();
        drawFrame();
        return problem.empty() ? invariants(fixture_) : problem;
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

std::string MonkeyRun::apply(const MonkeyEvent& event) {
    Scene& scene = fixture_.scene();
    switch (event.kind) {
    case Kind::Tap: return tap(event.x, event.y);
    case Kind::DoubleTap: {
        std::string problem = tap(event.x, event.y);
        fixture_.advance(event.seconds);
        return problem.empty() ? tap(event.x, event.y) : problem;
    }
    case Kind::Settle: return settleAndTour();
    case Kind::Drag:
        scene.press(event.x, event.y);
        scene.release(event.toX, event.toY);
        break;
    case Kind::Key: fixture_.input().press(event.key); break;
    case Kind::Swipe: fixture_.input().swipe(event.offset); break;
    case Kind::Type: type(event); break;
    case Kind::Activate: fixture_.lifecycle().activate(); break;
    case Kind::Deactivate:
        fixture_.lifecycle().deactivate();
        // The app asked to quit: the user opens it again.
        if (fixture_.lifecycle().quitRequests() > 0) restart(fixture_.lifecycle().architecture() == "ARM");
        break;
    case Kind::Answer: http_.answerOldest(event.answerOk); break;
    case Kind::Wait: fixture_.advance(event.seconds); break;
    case Kind::Restart: restart(event.arm); break;
    }
    return {};
}

namespace {

constexpr double kSettleSeconds = 10;  // longer than any sequence: the launch, the wizard's close
constexpr double kScreenSeconds = 1.5;  // for a screen to come in, delays and fades included

// How many Backs take what is shown to the main menu: one per level, counted from the
// screens and pages in view, not from the state, so a state left behind by an earlier
// visit shows as a Back that does nothing.
int levelsToMainMenu(const makeupApp_proto& app) {
    auto anyShown = [&](std::initializer_list<Element* P::*> pages) {
        return std::any_of(pages.begin(), pages.end(), [&](Element* P::*page) { return shownFrom(*(app.*page)); });
    };
    if (app.isMainMenuOn) return 0;
    if (app.isLookMenuOn) {
        if (anyShown({&P::mDetails, &P::faceChart, &P::shareMC, &P::lookTipMC})) return 3;
        return anyShown({&P::makeupColors}) ? 2 : 1;
    }
    if (app.isTipMenuOn) {
        if (anyShown({&P::proTipsEyeShadowMC, &P::proTipsEyeBrowsMC, &P::proTipsEyeLinerMC, &P::proTipsFaceBlushMC,
                      &P::proTipsFaceFoundationMC, &P::proTipsFaceConcealerMC, &P::proTipsLipsLinerMC,
                      &P::proTipsLipsLipstickMC}))
            return 3;
        return anyShown({&P::tipsEyesMC, &P::tipsFaceMC, &P::tipsLipsMC}) ? 2 : 1;
    }
    if (app.isKitMenuOn) return anyShown({&P::prepNotesMC, &P::brushNotesMC, &P::spongeNotesMC, &P::pencilNotesMC}) ? 2 : 1;
    return 1;
}

struct Section {
    const char* name;
    const char* button;  // on the main menu
    bool P::*flag;
    Element* P::*screen;
    std::array<Element* P::*, 3> firstScreenButtons;  // each must take a tap where it shows
};

const std::array<Section, 3> kSections{{
    {"looks", "app/appMainMenuMC/lookMainMenuButton", &P::isLookMenuOn, &P::masterLookMenu, {nullptr, nullptr, nullptr}},
    {"tips", "app/appMainMenuMC/tipsMainMenuButton", &P::isTipMenuOn, &P::tipMenuMC,
     {&P::tipsEyesButton, &P::tipsFaceButton, &P::tipsLipsButton}},
    {"kit", "app/appMainMenuMC/kitMainMenuButton", &P::isKitMenuOn, &P::makeupKitMC,
     {&P::kitPrepBttn, &P::kitBrushesBttn, &P::kitSpongesBttn}},
}};

// The buttons on a section's first screen; the look buttons are looked up when shown.
std::vector<const Element*> firstScreenButtons(const AppFixture& f, const Section& section) {
    std::vector<const Element*> buttons;
    for (Element* P::*button : section.firstScreenButtons)
        if (button) buttons.push_back(f.app().*button);
    if (buttons.empty())
        for (const char* look : {"app/lookMenu/lookButton1", "app/lookMenu/lookButton2", "app/lookMenu/lookButton3"})
            buttons.push_back(&f.element(look));
    return buttons;
}

// The button is what a tap at the centre of it takes: nothing lies over it.
std::string uncovered(const AppFixture& f, const Element& button) {
    const auto target = onScreen(button);
    if (!target) return "settle: " + button.path() + " is off the screen";
    const Element* hit = f.scene().hitTest(target->x, target->y);
    for (const Element* at = hit; at != nullptr; at = at->parent())
        if (at == &button) return {};
    return "settle: " + button.path() + " is covered by " + (hit ? hit->path() : std::string("nothing"));
}

}  // namespace

// One Back per level to the main menu, each level settling with the screen it names; then
// each section opens on its first screen with nothing over it, and one Back closes it. The
// wizard is left by completing it, so a run in it is left alone.
std::string MonkeyRun::settleAndTour() {
    AppFixture& f = fixture_;
    const makeupApp_proto& app = f.app();
    f.advance(kSettleSeconds);
    if (!app.initComplete || app.setupMc->visible()) return {};
    const Rect back = f.element("app/navBar/back").sceneBounds();
    auto pressBack = [&] {
        std::string problem = tap(back.x + back.width / 2, back.y + back.height / 2);
        f.advance(kScreenSeconds);
        return problem.empty() ? screensShown(f) : problem;
    };
    const int levels = levelsToMainMenu(app);
    for (int level = 0; level < levels; ++level)
        if (std::string problem = pressBack(); !problem.empty()) return problem;
    if (!app.isMainMenuOn || app.masterMenu->x() != 0)
        return "settle: " + std::to_string(levels) + " Backs, one per level, did not bring the main menu back";
    for (const Section& section : kSections) {
        const Element& button = f.element(section.button);
        if (std::string problem = uncovered(f, button); !problem.empty()) return problem;
        const auto at = onScreen(button);
        if (std::string problem = tap(at->x, at->y); !problem.empty()) return problem;
        f.advance(kScreenSeconds);
        if (!(app.*section.flag)) return std::string("settle: the ") + section.name + " section did not open";
        if (std::string problem = screensShown(f); !problem.empty()) return problem;
        for (const Element* first : firstScreenButtons(f, section))
            if (std::string problem = uncovered(f, *first); !problem.empty()) return problem;
        if (std::string problem = pressBack(); !problem.empty()) return problem;
        if (!app.isMainMenuOn) return std::string("settle: one Back did not close the ") + section.name + " section";
    }
    return {};
}

// A tap outside the scene, where screens wait, changes nothing of the app's state.
std::string MonkeyRun::tap(double x, double y) {
    const ShownChoice before = shownChoice(fixture_);
    const bool outside = !(x >= 0 && x < Scene::width && y >= 0 && y < Scene::height);
    const FieldList fields = outside ? fixture_.app().fieldValues() : FieldList{};
    fixture_.scene().press(x, y);
    fixture_.scene().release(x, y);
    if (outside && fixture_.app().fieldValues() != fields) return "taps: a tap outside the scene changed the app";
    return committedAsShown(fixture_, before);
}

// Into whichever entry has the keyboard focus, as the window would deliver it.
void MonkeyRun::type(const MonkeyEvent& event) {
    QGraphicsScene& graphics = graphicsSceneOf(fixture_.scene());
    // Silently does nothing without focus. This keeps a list playable when shrinking has removed
    // the tap that gave an entry the focus.
    if (graphics.focusItem() == nullptr) return;
    if (event.replace) {
        // Ctrl+A selects the whole text, so the insertion that follows replaces it.
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::sendEvent(&graphics, &selectAll);
    }
    // The conversion reads UTF-8: bytes that are not valid become replacement characters, while an
    // embedded NUL is kept because the string's length is used.
    const QString text = QString::fromStdString(monkeyInputs().at(event.input).text);
    if (event.inputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&graphics, &commit);
    } else {
        // The key code is 0, so the event carries nothing but its text, and even a long input
        // arrives in one press.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&graphics, &press);
    }
}

// The pending callbacks belong to the run that is ending, so they are dropped first and cannot be
// answered into the new one. The architecture is set before start() so that the new run begins
// with it.
void MonkeyRun::restart(bool arm) {
    http_.dropPending();
    fixture_.restart();
    fixture_.lifecycle().setArchitecture(arm ? "ARM" : "x86_64");
    fixture_.start();
}

// ---- replay, shrink, run ----------------------------------------------------------------

std::optional<MonkeyFailure> replayMonkey(const MonkeySetup& setup, const std::vector<MonkeyEvent>& events) {
    // Each replay builds its own app, so nothing carries over from an earlier one. Playing stops
    // at the first problem, and its index counts from 0.
    MonkeyRun run(setup);
    for (std::size_t i = 0; i < events.size(); ++i) {
        std::string problem = run.step(events[i]);
        if (!problem.empty()) return MonkeyFailure{i, std::move(problem)};
    }
    return std::nullopt;
}

namespace {

// Consecutive waits as one: the clock gives the same values either way.
std::vector<MonkeyEvent> mergedWaits(const std::vector<MonkeyEvent>& events) {
    std::vector<MonkeyEvent> merged;
    for (const MonkeyEvent& e : events) {
        if (e.kind == Kind::Wait && !merged.empty() && merged.back().kind == Kind::Wait) {
            // Rounded again so that added waits stay on the millisecond grid: 0.3 and 1.2 give
            // 1.5.
            merged.back().seconds = onGrid(merged.back().seconds + e.seconds, 0.001);
        } else {
            merged.push_back(e);
        }
    }
    return merged;
}

}  // namespace

// The first replay confirms that the failure repeats; if it does not, the list comes back
// unchanged. The deadline is looked at only between replays, so the last one may run past the
// budget.
std::vector<MonkeyEvent> shrinkMonkey(const MonkeySetup& setup, std::vector<MonkeyEvent> events, double budgetSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds);
    const auto first = replayMonkey(setup, events);
    if (!first) return events;
    const std::string kind = problemKind(first->problem);
    events.resize(first->eventIndex + 1);
    // Kept, up to its failing event, when it still fails the same way.
    auto kept = [&](std::vector<MonkeyEvent> candidate) {
        // A candidate that fails in another way is refused, or shrinking could drift to a
        // different problem. An accepted one may fail earlier than before, so its tail is cut off
        // too.
        const auto failure = replayMonkey(setup, candidate);
        if (!failure || problemKind(failure->problem) != kind) return false;
        candidate.resize(failure->eventIndex + 1);
        events = std::move(candidate);
        return true;
    };
    // Without the events in [at, at + length).
    auto dropped = [&](std::size_t at, std::size_t length) {
        // With 10 events, at 4 and length 5, events 0 to 3 and 9 remain. The min() keeps a block
        // that reaches past the end within the list.
        std::vector<MonkeyEvent> candidate(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(at));
        candidate.insert(candidate.end(),
                         events.begin() + static_cast<std::ptrdiff_t>(std::min(at + length, events.size())),
                         events.end());
        return kept(std::move(candidate));
    };
    // Merging goes through kept() as well, because fewer events also mean fewer checks and other
    // frames drawn, which can make the failure vanish.
    kept(mergedWaits(events));
    // Block lengths halve from half the list down to 1: 9 events are tried in blocks of 4, 2 and
    // 1. After a successful drop, at stays where it is, because the following events have moved
    // into that place; otherwise it skips the block that is needed.
    for (std::size_t length = std::max<std::size_t>(1, events.size() / 2);;
         length = std::max<std::size_t>(1, length / 2)) {
        for (std::size_t at = 0; at < events.size() && std::chrono::steady_clock::now() < deadline;)
            if (!dropped(at, length)) at += length;
        if (length == 1 || std::chrono::steady_clock::now() >= deadline) break;
    }
    // Dropping events can bring waits together that were apart before, so merging is worth a
    // second try.
    kept(mergedWaits(events));
    return events;
}

std::string runMonkeyCase(const MonkeyCase& c, std::size_t count, double shrinkBudgetSeconds) {
    std::mt19937 random(c.number);
    std::vector<MonkeyEvent> events;
    events.reserve(count);
    std::optional<MonkeyFailure> failure;
    {
        // The block ends this run before the shrinking below starts its own. Each event is stored
        // and noted before it is played, so the failing one is the last in the list.
        MonkeyRun run(c.setup);
        for (std::size_t i = 0; i < count && !failure; ++i) {
            events.push_back(run.randomEvent(random));
            noteEvent(c.number, i, events.back());
            if (std::string problem = run.step(events.back()); !problem.empty()) failure = MonkeyFailure{i, problem};
        }
    }
    // Cleared only after the app has been destroyed, so a crash during its teardown still prints
    // the note. The replays below note nothing.
    crashEventCount = 0;
    if (!failure) return {};
    std::ostringstream report;
    report << "monkey ";
    PrintTo(c, &report);
    report << ": after event " << failure->eventIndex + 1 << " of " << count << ": " << failure->problem << "\n";
    const std::vector<MonkeyEvent> shortest = shrinkMonkey(c.setup, events, shrinkBudgetSeconds);
    // Played once more because only the kind of problem is kept while shrinking: the text may now
    // name another element or file. A failure that did not repeat is reported as such.
    const auto again = replayMonkey(c.setup, shortest);
    report << "shortest event list found, " << shortest.size() << " events"
           << (again ? ", which ends in: " + again->problem : std::string(", which no longer fails on its own"))
           << "\n";
    for (std::size_t i = 0; i < shortest.size(); ++i) report << "  " << i + 1 << ". " << shortest[i].describe() << "\n";
    return report.str();
}

}  // namespace lumesca::test
