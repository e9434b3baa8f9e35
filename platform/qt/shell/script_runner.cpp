#include "platform/qt/shell/script_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QThread>
#include <algorithm>
#include <sstream>

#include "platform/qt/render/scene_access.h"

namespace lumesca {

namespace {

constexpr double kStep = 1.0 / 60;          // the virtual clock moves a display frame at a time
constexpr int kNetworkSettleMs = 15000;     // longest real wait for requests at the end of a run
constexpr int kPhotoSettleMs = 60000;       // longest real wait for a photo to be read and looked at
constexpr int kAheadSettleMs = 10000;       // longest real wait for what one tap brings in to render

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

QJsonValue jsonOf(const FieldValue& v) {
    struct Visitor {
        QJsonValue operator()(std::monostate) const { return QJsonValue::Null; }
        QJsonValue operator()(bool b) const { return b; }
        QJsonValue operator()(double d) const { return d; }
        QJsonValue operator()(const std::string& s) const { return QString::fromStdString(s); }
        QJsonValue operator()(const std::vector<bool>& list) const {
            QJsonArray a;
            for (bool b : list) a.append(b);
            return a;
        }
    };
    return std::visit(Visitor{}, v);
}

QJsonValue tintJson(const ColorTransform& ct) {
    if (ct.isIdentity()) return QJsonValue::Null;
    QJsonObject o;
    if (const auto tint = ct.asTint()) {
        o["color"] = QString::fromStdString(formatColorValue(tint->first));
        o["amount"] = tint->second;
        return o;
    }
    o["mult"] = QJsonArray{ct.mult[0], ct.mult[1], ct.mult[2]};
    o["offset"] = QJsonArray{ct.offset[0], ct.offset[1], ct.offset[2]};
    return o;
}

QJsonObject elementJson(const Element& e) {
    QJsonObject o;
    o["x"] = e.x();
    o["y"] = e.y();
    o["alpha"] = e.alpha();
    o["visible"] = e.visible();
    if (e.kind() == ElementKind::Text || e.kind() == ElementKind::Entry) o["text"] = QString::fromStdString(e.text());
    o["tint"] = tintJson(e.colorTransform());
    o["blend"] = e.blend() == Blend::Multiply ? "multiply" : "normal";
    o["cached"] = e.cached();
    o["frame"] = e.currentFrame();
    o["children"] = static_cast<int>(e.children().size());
    return o;
}

void collectElements(const Element& e, QJsonObject& out) {
    for (const auto& child : e.children()) {
        out[QString::fromStdString(child->path())] = elementJson(*child);
        collectElements(*child, out);
    }
}

QJsonArray stringArray(const std::vector<std::string>& list) {
    QJsonArray a;
    for (const auto& s : list) a.append(QString::fromStdString(s));
    return a;
}

const char* stateName(PhotoState state) {
    switch (state) {
    case PhotoState::None: return "none";
    case PhotoState::Working: return "working";
    case PhotoState::Ready: return "ready";
    case PhotoState::Error: return "error";
    }
    return "none";
}

QJsonObject tryOnJson(const ScriptHooks::TryOn& t) {
    QJsonValue landmarks = QJsonValue::Null;
    if (!t.face.landmarks.empty()) {
        QJsonArray points;
        for (const PhotoPoint& p : t.face.landmarks) points.append(QJsonArray{p.x, p.y});
        landmarks = points;
    }
    QJsonArray shown;
    for (bool b : t.shown) shown.append(b);
    return QJsonObject{{"state", stateName(t.face.state)},
                       {"message", QString::fromStdString(t.face.message)},
                       {"faces", t.face.faces},
                       {"photoSize", QJsonArray{t.face.width, t.face.height}},
                       {"landmarks", landmarks},
                       {"shown", shown}};
}

// Serves the event loop while `busy` says so, up to `limitMs` of real time.
void waitWhile(const std::function<bool()>& busy, int limitMs) {
    if (!busy) return;
    QElapsedTimer waited;
    waited.start();
    while (busy() && waited.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

bool isInside(const Element* hit, const Element& target) {
    for (const Element* e = hit; e != nullptr; e = e->parent()) {
        if (e == &target) return true;
    }
    return false;
}

}  // namespace

ScriptRunner::ScriptRunner(Scene& scene, ScriptHooks hooks, double scale)
    : scene_(scene), hooks_(std::move(hooks)), scale_(scale) {}

// The screenshots' device: what the runner readies for.
QTransform ScriptRunner::sceneToDevice() const { return QTransform::fromScale(scale_, scale_); }

std::string ScriptRunner::run(const std::string& script, const std::string& name) {
    std::istringstream in(script);
    std::string line;
    int number = 0;
    // What shows renders first, as for a window's first frame; then what a tap brings in.
    prepareTransition(scene_, sceneToDevice());
    readyOneTapAway(scene_, sceneToDevice());
    while (std::getline(in, line)) {
        ++number;
        const auto hash = line.find('#');
        const std::string text = trim(hash == std::string::npos ? line : line.substr(0, hash));
        if (text.empty()) continue;
        settleAhead();
        const std::string problem = step(text);
        if (!problem.empty()) return name + ":" + std::to_string(number) + ": " + problem;
        settlePhotos();
    }
    settleNetwork();
    return {};
}

std::string ScriptRunner::step(const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string arg = space == std::string::npos ? std::string{} : trim(line.substr(space + 1));
    if (verb == "tap") return tap(arg);
    if (verb == "tapat") {
        std::istringstream xy(arg);
        double x = 0, y = 0;
        if (!(xy >> x >> y)) return "tapat needs two numbers";
        return tapAt(x, y);
    }
    if (verb == "key") return key(arg);
    if (verb == "type") return typeText(arg);
    if (verb == "swipe") return swipe(arg);
    if (verb == "wait") return wait(arg);
    if (verb == "deactivate" || verb == "activate") {
        const auto& hook = verb == "activate" ? hooks_.activate : hooks_.deactivate;
        if (hook) hook();
        return {};
    }
    if (verb == "screenshot") return screenshot(arg);
    if (verb == "dump") return dump(arg);
    if (verb == "photo" || verb == "save-photo") {
        if (arg.empty()) return verb + " needs a file name";
        const auto& hook = verb == "photo" ? hooks_.photo : hooks_.savePhoto;
        return hook ? hook(arg) : "no photos here";
    }
    return "unknown step '" + verb + "'";
}

std::string ScriptRunner::tap(const std::string& path) {
    Element* target = scene_.root().find(path);
    if (target == nullptr) return "no element '" + path + "'";
    if (!target->shownInScene()) return "element '" + path + "' is not visible";
    Rect b = target->sceneBounds();
    // The centre of what can be seen of it on the screen.
    const double left = std::max(b.x, 0.0), top = std::max(b.y, 0.0);
    const double right = std::min(b.x + b.width, Scene::width), bottom = std::min(b.y + b.height, Scene::height);
    if (right <= left || bottom <= top) return "element '" + path + "' is off the screen";
    const double x = (left + right) / 2, y = (top + bottom) / 2;
    const Element* hit = scene_.hitTest(x, y);
    if (!isInside(hit, *target)) {
        return "tap on '" + path + "' hits '" + (hit ? hit->path() : std::string("nothing")) + "'";
    }
    return tapAt(x, y);
}

std::string ScriptRunner::tapAt(double x, double y) {
    scene_.press(x, y);
    scene_.release(x, y);
    QCoreApplication::processEvents();
    return {};
}

std::string ScriptRunner::typeText(const std::string& text) {
    QGraphicsScene& gs = graphicsSceneOf(scene_);
    if (gs.focusItem() == nullptr) return "no text entry has the focus";
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdString(text));
    QCoreApplication::sendEvent(&gs, &press);
    return {};
}

std::string ScriptRunner::key(const std::string& which) {
    static const std::pair<const char*, DeviceKey> keys[] = {
        {"enter", DeviceKey::Enter}, {"back", DeviceKey::Back}, {"menu", DeviceKey::Menu}};
    for (const auto& [name, k] : keys) {
        if (which == name) {
            if (hooks_.key) hooks_.key(k);
            return {};
        }
    }
    return "key must be enter, back or menu";
}

std::string ScriptRunner::swipe(const std::string& which) {
    if (which != "left" && which != "right") return "swipe must be left or right";
    if (hooks_.swipe) hooks_.swipe(which == "left" ? -1 : 1);
    return {};
}

std::string ScriptRunner::wait(const std::string& seconds) {
    std::size_t used = 0;
    double s = 0;
    try {
        s = std::stod(seconds, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != seconds.size() || s < 0) return "wait needs a number of seconds";
    // Answers land before virtual time moves on, so what a script sees after a wait (the
    // share form's status line) does not depend on how fast the machine answered.
    settleNetwork();
    advance(s);
    return {};
}

void ScriptRunner::advance(double seconds) {
    TweenEngine& engine = scene_.tweens();
    const double end = engine.now() + seconds;
    while (engine.now() + kStep < end + 1e-9) step(kStep);
    step(std::max(0.0, end - engine.now()));
}

// A step after a tap, or one whose completions start the next motion, starts a transition:
// it is readied before the frame that shows it, as the window's frame clock does.
void ScriptRunner::step(double seconds) {
    readyIfStarting();
    const bool wasAtRest = scene_.tweens().atRest();
    scene_.tweens().advance(seconds);
    readyIfStarting();
    afterFrame();
    if (!wasAtRest && scene_.tweens().atRest()) readyOneTapAway(scene_, sceneToDevice());
}

void ScriptRunner::readyIfStarting() {
    const TweenEngine& engine = scene_.tweens();
    if (engine.motionsStarted() == readiedFor_) return;
    readiedFor_ = engine.motionsStarted();
    if (!engine.busy()) return;
    if (hooks_.transitionStart) {
        hooks_.transitionStart();
    } else {
        prepareTransition(scene_, sceneToDevice());
    }
}

void ScriptRunner::afterFrame() {
    if (hooks_.frame) hooks_.frame();
    QCoreApplication::processEvents();
}

// Requests run in real time while the script runs in virtual time: give them a chance
// to finish before a wait and before the run ends, so a share really reaches its server.
void ScriptRunner::settleNetwork() { waitWhile(hooks_.networkBusy, kNetworkSettleMs); }

// A person takes longer than that between two taps: the script does not tap before what one
// tap brings in is ready, as the window's user would not.
void ScriptRunner::settleAhead() {
    waitWhile([this] { return readyingOneTapAway(scene_); }, kAheadSettleMs);
}

// Photos are read on other threads in real time: the script goes on once they are done.
void ScriptRunner::settlePhotos() { waitWhile(hooks_.photoBusy, kPhotoSettleMs); }

std::string ScriptRunner::screenshot(const std::string& file) {
    if (file.empty()) return "screenshot needs a file name";
    if (!scene_.renderToFile(file, scale_)) return "could not write '" + file + "'";
    return {};
}

std::string ScriptRunner::dump(const std::string& file) {
    if (file.empty()) return "dump needs a file name";
    QFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return "could not write '" + file + "'";
    const std::string json = dumpJson();
    out.write(json.data(), static_cast<qint64>(json.size()));
    return out.error() == QFileDevice::NoError ? std::string{} : "could not write '" + file + "'";
}

std::string ScriptRunner::dumpJson() const {
    QJsonObject doc;
    doc["time"] = scene_.tweens().now();
    QJsonObject fields;
    if (hooks_.fields) {
        for (const auto& [name, value] : hooks_.fields()) fields[QString::fromStdString(name)] = jsonOf(value);
    }
    doc["fields"] = fields;
    QJsonObject elements;
    collectElements(scene_.root(), elements);
    doc["elements"] = elements;
    doc["analytics"] = stringArray(hooks_.analytics ? hooks_.analytics() : std::vector<std::string>{});
    doc["opened"] = stringArray(hooks_.opened ? hooks_.opened() : std::vector<std::string>{});
    doc["quit"] = hooks_.quitRequested ? hooks_.quitRequested() : false;
    if (hooks_.tryOn) doc["tryOn"] = tryOnJson(hooks_.tryOn());
    if (const auto suggested = hooks_.suggestion ? hooks_.suggestion() : std::nullopt) {
        doc["suggestion"] = QJsonObject{{"skin", QString::fromStdString((*suggested)[0])},
                                        {"eyes", QString::fromStdString((*suggested)[1])},
                                        {"hair", QString::fromStdString((*suggested)[2])}};
    }
    return QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace lumesca
