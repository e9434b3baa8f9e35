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
constexpr std::array<Weighted, 10> kEventWeights{{
    {Kind::Tap, 440},
    {Kind::Drag, 30},
    {Kind::Key, 120},
    {Kind::Swipe, 40},
    {Kind::Type, 80},
    {Kind::Activate, 15},
    {Kind::Deactivate, 4},
    {Kind::Answer, 40},
    {Kind::Wait, 229},
    {Kind::Restart, 2},
}};

// Points and times on a grid that prints exactly.
double onGrid(double value, double step) { return std::round(value / step) * step; }

double uniform(std::mt19937& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

bool chance(std::mt19937& random, double p) { return std::bernoulli_distribution(p)(random); }

template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
}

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
        if (!child->visible()) continue;
        // An entry takes a tap for the keyboard focus.
        const bool armedHere = child->tapHandlerCount() > 0 || child->kind() == ElementKind::Entry;
        if (armedHere || child->kind() != ElementKind::Container) {
            if (const auto target = onScreen(*child)) {
                all.push_back(*target);
                if (armedHere) armed.push_back(*target);
            }
        }
        collectTargets(*child, all, armed);
    }
}

MonkeyEvent randomTap(std::mt19937& random, const Scene& scene) {
    MonkeyEvent e;
    e.kind = Kind::Tap;
    std::vector<TapTarget> all, armed;
    collectTargets(scene.root(), all, armed);
    if (all.empty() || chance(random, 0.15)) {
        e.x = onGrid(uniform(random, -10, Scene::width + 10), 0.01);
        e.y = onGrid(uniform(random, -10, Scene::height + 10), 0.01);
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
        const std::size_t n = scene.require(holder).children().size();
        if (n > 1) return "pictures: " + std::string(holder) + " holds " + std::to_string(n) + " pictures";
    }
    return {};
}

std::string transparencies(const Element& parent) {
    for (const auto& child : parent.children()) {
        const double a = child->alpha();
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
    if (o.size() != 5) return "store: the profile holds " + std::to_string(o.size()) + " keys, not 5";
    for (const StoredKey& k : numbers) {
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

std::string invariants(AppFixture& f) {
    for (const std::string& problem : {familyFlags(f.app()), pictureHolders(f.scene()),
                                       transparencies(f.scene().root()), storedProfile(f.dataDir())})
        if (!problem.empty()) return problem;
    return {};
}

// ---- a note on the way out when the process crashes -------------------------------------

// A crash cannot be shrunk in the process it kills: the note names the case, the event
// and the events just before it, written ahead so that the handler only copies bytes.
constexpr std::size_t kNotedEvents = 12;
constexpr std::size_t kNoteLine = 160;
char crashHeader[96];
char crashEvents[kNotedEvents][kNoteLine];
std::size_t crashEventCount = 0;  // 0: no case running
struct sigaction previousActions[NSIG];

void writeText(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

extern "C" void writeCrashNote(int signal) {
    if (crashEventCount > 0) {
        writeText(crashHeader);
        const std::size_t first = crashEventCount > kNotedEvents ? crashEventCount - kNotedEvents : 0;
        for (std::size_t i = first; i < crashEventCount; ++i) writeText(crashEvents[i % kNotedEvents]);
    }
    // The earlier handler (the sanitizer's, or the default) takes over from here.
    sigaction(signal, &previousActions[signal], nullptr);
}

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

void noteEvent(unsigned caseNumber, std::size_t index, const MonkeyEvent& event) {
    std::snprintf(crashHeader, sizeof crashHeader, "\nmonkey: case %u crashed in event %zu, after these:\n", caseNumber,
                  index + 1);
    std::snprintf(crashEvents[index % kNotedEvents], kNoteLine, "  %zu. %s\n", index + 1, event.describe().c_str());
    crashEventCount = index + 1;
}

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
    }
    return out.str();
}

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

void MonkeyHttp::postForm(const std::string& /*url*/, const FormVariables& vars,
                          std::function<void(const HttpResult&)> done) {
    (void)encodeForm(vars);
    pending_.push_back(std::move(done));
}

void MonkeyHttp::answerOldest(bool ok) {
    if (pending_.empty()) return;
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
    switch (e.kind) {
    case Kind::Tap: return randomTap(random, fixture_.scene());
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
    case Kind::Deactivate: break;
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
    const bool busy = scene.tweens().busy();
    if (busy && !wasBusy_) prepareTransition(scene, QTransform::fromScale(kScale, kScale));
    wasBusy_ = busy;
    if (++events_ % kEventsPerFrame != 0) return;
    QPainter painter(&frame_);
    drawScene(scene, painter, QRectF(frame_.rect()));
}

std::string MonkeyRun::step(const MonkeyEvent& event) {
    try {
        apply(event);
        QCoreApplication::processEvents();
        drawFrame();
        return invariants(fixture_);
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

void MonkeyRun::apply(const MonkeyEvent& event) {
    Scene& scene = fixture_.scene();
    switch (event.kind) {
    case Kind::Tap:
        scene.press(event.x, event.y);
        scene.release(event.x, event.y);
        break;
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
}

// Into whichever entry has the keyboard focus, as the window would deliver it.
void MonkeyRun::type(const MonkeyEvent& event) {
    QGraphicsScene& graphics = graphicsSceneOf(fixture_.scene());
    if (graphics.focusItem() == nullptr) return;
    if (event.replace) {
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::sendEvent(&graphics, &selectAll);
    }
    const QString text = QString::fromStdString(monkeyInputs().at(event.input).text);
    if (event.inputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&graphics, &commit);
    } else {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&graphics, &press);
    }
}

void MonkeyRun::restart(bool arm) {
    http_.dropPending();
    fixture_.restart();
    fixture_.lifecycle().setArchitecture(arm ? "ARM" : "x86_64");
    fixture_.start();
}

// ---- replay, shrink, run ----------------------------------------------------------------

std::optional<MonkeyFailure> replayMonkey(const MonkeySetup& setup, const std::vector<MonkeyEvent>& events) {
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
            merged.back().seconds = onGrid(merged.back().seconds + e.seconds, 0.001);
        } else {
            merged.push_back(e);
        }
    }
    return merged;
}

}  // namespace

std::vector<MonkeyEvent> shrinkMonkey(const MonkeySetup& setup, std::vector<MonkeyEvent> events, double budgetSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetSeconds);
    const auto first = replayMonkey(setup, events);
    if (!first) return events;
    const std::string kind = problemKind(first->problem);
    events.resize(first->eventIndex + 1);
    // Kept, up to its failing event, when it still fails the same way.
    auto kept = [&](std::vector<MonkeyEvent> candidate) {
        const auto failure = replayMonkey(setup, candidate);
        if (!failure || problemKind(failure->problem) != kind) return false;
        candidate.resize(failure->eventIndex + 1);
        events = std::move(candidate);
        return true;
    };
    // Without the events in [at, at + length).
    auto dropped = [&](std::size_t at, std::size_t length) {
        std::vector<MonkeyEvent> candidate(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(at));
        candidate.insert(candidate.end(),
                         events.begin() + static_cast<std::ptrdiff_t>(std::min(at + length, events.size())),
                         events.end());
        return kept(std::move(candidate));
    };
    kept(mergedWaits(events));
    for (std::size_t length = std::max<std::size_t>(1, events.size() / 2);;
         length = std::max<std::size_t>(1, length / 2)) {
        for (std::size_t at = 0; at < events.size() && std::chrono::steady_clock::now() < deadline;)
            if (!dropped(at, length)) at += length;
        if (length == 1 || std::chrono::steady_clock::now() >= deadline) break;
    }
    kept(mergedWaits(events));
    return events;
}

std::string runMonkeyCase(const MonkeyCase& c, std::size_t count, double shrinkBudgetSeconds) {
    std::mt19937 random(c.number);
    std::vector<MonkeyEvent> events;
    events.reserve(count);
    std::optional<MonkeyFailure> failure;
    {
        MonkeyRun run(c.setup);
        for (std::size_t i = 0; i < count && !failure; ++i) {
            events.push_back(run.randomEvent(random));
            noteEvent(c.number, i, events.back());
            if (std::string problem = run.step(events.back()); !problem.empty()) failure = MonkeyFailure{i, problem};
        }
    }
    crashEventCount = 0;
    if (!failure) return {};
    std::ostringstream report;
    report << "monkey ";
    PrintTo(c, &report);
    report << ": after event " << failure->eventIndex + 1 << " of " << count << ": " << failure->problem << "\n";
    const std::vector<MonkeyEvent> shortest = shrinkMonkey(c.setup, events, shrinkBudgetSeconds);
    const auto again = replayMonkey(c.setup, shortest);
    report << "shortest event list found, " << shortest.size() << " events"
           << (again ? ", which ends in: " + again->problem : std::string(", which no longer fails on its own"))
           << "\n";
    for (std::size_t i = 0; i < shortest.size(); ++i) report << "  " << i + 1 << ". " << shortest[i].describe() << "\n";
    return report.str();
}

}  // namespace lumesca::test
