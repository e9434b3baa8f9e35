/*
 * Turns a JSON scene file into a tree of element models, checking everything it reads and throwing
 * `SceneError` at the first problem. `SceneFileReader` walks the JSON recursively: `element` reads
 * the common keys, then the part that belongs to its kind, and follows includes into other files.
 * `Fields` wraps each object so that a failed read names its file and element path. The walk
 * shares the stack of files being included and a cache of artwork files. `load` must run before
 * `library`, because it reads the top-level object that both use.
 */
#include "platform/qt/scene/scene_loader.h"

#include <QKeySequence>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTransform>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/qt/services/bundled_fonts.h"
#include "platform/scene.h"

namespace lumesca {

namespace {

// Deeper trees are a broken file, not a design; the limit also bounds the recursion.
constexpr int kMaxDepth = 64;
// Takes the place of an element path for problems outside any element, such as a missing "root".
const std::string kTopLevel = "(top level)";

using PathOf = std::function<std::string(const std::string& name)>;

std::string quoted(const QString& s) { return "\"" + s.toStdString() + "\""; }

std::string displayPath(const std::string& path) { return path.empty() ? "(root)" : path; }

// The root's own path is empty, so its children start without a slash: "menu" under the root is
// "menu", and "play" below it is "menu/play". Pass the raw path here, not the one from
// `displayPath`, or every path would begin with "(root)/".
std::string childPath(const std::string& parent, const std::string& segment) {
    return parent.empty() ? segment : parent + "/" + segment;
}

// Turns the parser's byte offset into a line and column, both counted from 1. With a newline as
// the second byte and the error at offset 4, one newline lies before it, so the line is 2; that
// newline is at index 1, so the column is 4 - 2 + 1 = 3. On the first line `lastIndexOf` gives -1,
// and the column is the offset plus 1.
std::string parseProblem(const QByteArray& data, const QJsonParseError& err) {
    const QByteArray upTo = data.left(err.offset);
    const auto line = upTo.count('\n') + 1;
    const auto column = err.offset - (upTo.lastIndexOf('\n') + 1) + 1;
    return "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
           err.errorString().toStdString();
}

// A key that `element` or one of its helpers reads must also be listed here for its kind, or
// `allowOnly` rejects the files that use it. The sets are built once and returned by reference.
const std::set<QString>& keysFor(ElementKind kind) {
    static const std::set<QString> container = {"name", "type",  "x",     "y",      "alpha",    "visible", "taps",
                                                "tint", "blend", "cached", "label", "role", "shortcut", "children", "frames"};
    static const std::set<QString> art = {"name", "type",  "x",      "y",     "alpha", "visible", "taps",
                                          "tint", "blend", "cached", "label", "role", "shortcut",  "svg",     "id"};
    static const std::set<QString> text = {"name",  "type",   "x",     "y",    "alpha", "visible", "taps",
                                           "tint",  "blend",  "cached", "label", "role", "shortcut", "text",   "font",
                                           "color", "width", "align", "lineHeight"};
    static const std::set<QString> entry = {"name",  "type",  "x",      "y",     "alpha", "visible", "taps",
                                            "tint",  "blend", "cached", "label", "role", "shortcut",  "text",    "font",
                                            "color", "width", "height", "align", "placeholder"};
    switch (kind) {
    case ElementKind::Container: return container;
    case ElementKind::Art: return art;
    case ElementKind::Text: return text;
    case ElementKind::Entry: return entry;
    }
    return container;
}

// Typed reads of one JSON object, failing with the file and element path it belongs to.
class Fields {
public:
    // The object is held by value, so a `Fields` can outlive the JSON it was taken from; a
    // deferred container relies on this when its content is read later.
    Fields(const QJsonObject& obj, std::string file, std::string path, std::string context = {})
        : obj_(obj), file_(std::move(file)), path_(std::move(path)), context_(std::move(context)) {}

    [[noreturn]] void fail(const std::string& problem) const { throw SceneError(file_, path_, context_ + problem); }

    void allowOnly(const std::set<QString>& keys, const std::string& what) const {
        for (auto it = obj_.begin(); it != obj_.end(); ++it) {
            // A misspelt key stops the load here, where it would otherwise quietly leave the
            // default in place.
            if (!keys.contains(it.key())) fail("unknown key " + quoted(it.key()) + " for " + what);
        }
    }

    bool has(const QString& key) const { return obj_.contains(key); }
    QJsonValue value(const QString& key) const { return obj_.value(key); }

    double number(const QString& key, double fallback) const {
        // The fallback is for an absent key only. A key that is present with null counts as a
        // wrong type and fails, here and in the other typed reads.
        if (!has(key)) return fallback;
        const QJsonValue v = value(key);
        if (!v.isDouble() || !std::isfinite(v.toDouble())) fail(quoted(key) + " must be a number");
        return v.toDouble();
    }

    double numberIn(const QString& key, double fallback, double low, double high) const {
        const double v = number(key, fallback);
        // Both limits are allowed, so an alpha of 0 or 1 passes. NaN cannot slip through the
        // comparisons, because `number` has already refused values that are not finite.
        if (v < low || v > high) {
            fail(quoted(key) + " must be between " + show(low) + " and " + show(high));
        }
        return v;
    }

    double positive(const QString& key, double fallback) const {
        const double v = number(key, fallback);
        if (v <= 0) fail(quoted(key) + " must be greater than 0");
        return v;
    }

    double nonNegative(const QString& key, double fallback) const {
        const double v = number(key, fallback);
        if (v < 0) fail(quoted(key) + " must not be negative");
        return v;
    }

    bool boolean(const QString& key, bool fallback) const {
        if (!has(key)) return fallback;
        if (!value(key).isBool()) fail(quoted(key) + " must be true or false");
        return value(key).toBool();
    }

    QString string(const QString& key, const QString& fallback = {}) const {
        if (!has(key)) return fallback;
        if (!value(key).isString()) fail(quoted(key) + " must be a string");
        return value(key).toString();
    }

    QString required(const QString& key) const {
        if (!has(key)) fail("missing " + quoted(key));
        return string(key);
    }

    template <typename T>
    T choice(const QString& key, const std::map<QString, T>& choices, T fallback) const {
        if (!has(key)) return fallback;
        const QString v = string(key);
        const auto it = choices.find(v);
        // Names are matched exactly, including their case: "Multiply" is not "multiply".
        if (it == choices.end()) fail(quoted(key) + " has no value " + quoted(v));
        return it->second;
    }

    std::uint32_t color(const QString& key, std::uint32_t fallback) const {
        if (!has(key)) return fallback;
        const QString v = string(key);
        const auto rgb = parseColorValue(v.toStdString());
        if (!rgb) fail(quoted(key) + " must be a colour like \"0xrrggbb\", not " + quoted(v));
        return *rgb;
    }

    QJsonObject object(const QString& key) const {
        // An absent key fails here as well, since an undefined value is no object. Callers with an
        // optional object ask `has` first; `array`, by contrast, gives an empty list for an absent
        // key.
        if (!value(key).isObject()) fail(quoted(key) + " must be an object");
        return value(key).toObject();
    }

    QJsonArray array(const QString& key) const {
        if (!has(key)) return {};
        if (!value(key).isArray()) fail(quoted(key) + " must be an array");
        return value(key).toArray();
    }

    Fields sub(const QString& key) const { return Fields(object(key), file_, path_); }
    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }

private:
    static std::string show(double v) { return QString::number(v).toStdString(); }

    QJsonObject obj_;
    std::string file_, path_;
    std::string context_;  // where inside the object's element, before the problem
};

}  // namespace

// Reads one scene file and what it includes. It keeps its state after `load`, because the library
// and the content of unread containers may be read from it later. Those reads go through a pointer
// to this object, so it must stay alive and at the same address until they are done.
class SceneFileReader {
public:
    // Deferring, containers that draw nothing when loaded are left unread (see SceneFileSteps).
    SceneFileReader(const std::string& topFile, bool deferring)
        : topFile_(QString::fromStdString(topFile)),
          base_(topFile_.startsWith(QLatin1String(":/")) ? QStringLiteral(":/")
                                                         : QFileInfo(topFile_).absolutePath()),
          deferring_(deferring) {}

    // The fonts are registered, the library is read unless deferring, then the root.
    SceneFileModel load() {
        const std::string file = topFile_.toStdString();
        top_ = Fields(readObject(topFile_, kTopLevel), file, kTopLevel);
        top_.allowOnly({"fonts", "library", "root"}, "a scene file");
        // The scene file stays at the bottom of the stack and is not popped after loading, so an
        // include that leads back to it is caught in the root, in the library and in content read
        // later.
        including_.push_back(QFileInfo(topFile_).absoluteFilePath());

        for (const QJsonValue& font : top_.array("fonts")) registerFont(font, top_);

        SceneFileModel scene;
        // When deferring, the returned model has an empty library, and problems in its entries
        // come to light only when `library` is called.
        if (!deferring_) scene.library = library();
        if (!top_.has("root")) top_.fail("missing \"root\"");
        scene.root = element(top_.value("root"), file, [](const std::string&) { return std::string(); }, 1);
        // Deferring ends with the root. Library entries and late content are then read in full;
        // otherwise a hidden container inside them would come back unread once more.
        deferring_ = false;
        return scene;
    }

    std::map<std::string, ElementModel> library() {
        std::map<std::string, ElementModel> out;
        // Also the result before `load` has run, when `top_` is still an empty object.
        if (!top_.has("library")) return out;
        const QJsonObject library = top_.object("library");
        for (auto it = library.begin(); it != library.end(); ++it) {
            const std::string id = it.key().toStdString();
            // The path ignores the element's own name, so messages point to the identifier the
            // entry is filed under. Depth starts at 1 again for each entry.
            out[id] = element(it.value(), top_.file(), [id](const std::string&) { return "(library)/" + id; }, 1);
        }
        return out;
    }

private:
    // Fonts, artwork and includes all resolve against one base: the scene file's folder, or the
    // resource root for a scene in the resources. A path inside an included file is therefore not
    // relative to that file's own folder.
    QString resolve(const QString& path) const { return QDir::cleanPath(base_.filePath(path)); }

    QJsonObject readObject(const QString& file, const std::string& path) const {
        const std::string name = file.toStdString();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) throw SceneError(name, path, "cannot read the file: " + f.errorString().toStdString());
        const QByteArray data = f.readAll();
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
        if (err.error != QJsonParseError::NoError) throw SceneError(name, path, parseProblem(data, err));
        if (!doc.isObject()) throw SceneError(name, path, "the file must hold a JSON object");
        return doc.object();
    }

    void registerFont(const QJsonValue& font, const Fields& top) const {
        if (!font.isString()) top.fail("\"fonts\" must list file names");
        const QString file = resolve(font.toString());
        if (!registerFontFile(file)) top.fail("cannot load the font " + quoted(file));
    }

    ElementModel element(const QJsonValue& value, const std::string& file, const PathOf& pathOf, int depth) {
        // The root is at depth 1, so 64 levels load and an element on the 65th fails.
        if (depth > kMaxDepth) {
            throw SceneError(file, displayPath(pathOf("")), "elements nest deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        if (!value.isObject()) throw SceneError(file, displayPath(pathOf("")), "an element must be a JSON object");
        const QJsonObject obj = value.toObject();
        // Decided before anything else is read, because an include has neither a type nor any
        // other key of its own.
        if (obj.contains(QLatin1String("include"))) return included(obj, file, pathOf, depth);

        ElementModel model;
        // The path depends on the name, which is still to be read, so problems with the name
        // itself are reported under the path of an unnamed element, such as "menu/#2". Once the
        // name is known, `f` reports under the proper path, such as "menu/play".
        const Fields unnamed(obj, file, displayPath(pathOf("")));
        model.name = unnamed.string("name").toStdString();
        // A slash separates the segments of an element path, so a name that held one could not be
        // told from two levels.
        if (model.name.find('/') != std::string::npos) unnamed.fail("a name must not contain \"/\"");
        const std::string path = pathOf(model.name);
        // `path` stays raw for building the children's paths, while `f` carries the form shown in
        // messages, which is "(root)" for the root.
        const Fields f(obj, file, displayPath(path));

        model.kind = kind(f);
        f.allowOnly(keysFor(model.kind), kindName(model.kind));

        model.x = f.number("x", 0);
        model.y = f.number("y", 0);
        model.alpha = f.numberIn("alpha", 1, 0, 1);
        model.visible = f.boolean("visible", true);
        model.taps = f.boolean("taps", true);
        model.cached = f.boolean("cached", false);
        model.blend = f.choice<Blend>("blend", {{"normal", Blend::Normal}, {"multiply", Blend::Multiply}}, Blend::Normal);
        if (f.has("tint")) model.tint = tint(f.sub("tint"));
        model.label = f.string("label").toStdString();
        model.shortcut = f.string("shortcut");
        if (!model.shortcut.isEmpty()) {
            // One key without modifiers: it is matched by the key alone.
            const QKeySequence keys = QKeySequence::fromString(model.shortcut);
            // "S" passes. "Ctrl+S" has a modifier, and "A, B" counts as two keys. The count is
            // tested first, so `keys[0]` is read only when there is one.
            if (keys.count() != 1 || keys[0].keyboardModifiers() != Qt::NoModifier || keys[0].key() == Qt::Key_unknown) {
                f.fail("\"shortcut\" is no key: " + quoted(model.shortcut));
            }
        }
        model.role = f.choice<AccessRole>("role",
                                          {{"auto", AccessRole::Auto},
                                           {"screen", AccessRole::Screen},
                                           {"title", AccessRole::Title},
                                           {"status", AccessRole::Status},
                                           {"picture", AccessRole::Picture},
                                           {"hidden", AccessRole::Hidden}},
                                          AccessRole::Auto);

        switch (model.kind) {
        case ElementKind::Container:
            // The container's own fields have been checked by now; only children and frames wait.
            // Containers nested in an unread one are not visited at all, so mistakes in them
            // surface when the content is read.
            if (deferring_ && (!model.visible || model.alpha == 0)) {
                // The function keeps copies of the fields, the path and the include stack, because
                // the originals are gone or changed when it runs. The stack is needed as it was
                // here: later, the files included around this container have been popped, and a
                // loop back to one of them would go unnoticed.
                model.readContent = [this, f, path, depth, including = including_] {
                    return contentLater(f, path, depth, including);
                };
                break;
            }
            content(model, f, path, depth);
            break;
        case ElementKind::Art: model.art = art(f); break;
        case ElementKind::Text:
            textFields(model, f);
            model.style.lineHeight = f.positive("lineHeight", 1.2);
            break;
        case ElementKind::Entry:
            textFields(model, f);
            model.height = f.nonNegative("height", 0);
            model.placeholder = f.string("placeholder");
            break;
        }
        return model;
    }

    static ElementKind kind(const Fields& f) {
        static const std::map<QString, ElementKind> kinds = {{"container", ElementKind::Container},
                                                             {"art", ElementKind::Art},
                                                             {"text", ElementKind::Text},
                                                             {"entry", ElementKind::Entry}};
        const QString type = f.required("type");
        const auto it = kinds.find(type);
        if (it == kinds.end()) f.fail("unknown type " + quoted(type));
        return it->second;
    }

    // The included file's element takes the place of the including object. It gets the same
    // `pathOf` and the same depth, so an include adds no level and no path segment, while errors
    // inside name the included file. A target may itself be an include.
    ElementModel included(const QJsonObject& obj, const std::string& file, const PathOf& pathOf, int depth) {
        const Fields f(obj, file, displayPath(pathOf("")));
        f.allowOnly({"include"}, "an include (it allows no other keys)");
        const QString target = resolve(f.required("include"));
        // The absolute path identifies the file, so the same file written in two ways still counts
        // as one.
        const QString key = QFileInfo(target).absoluteFilePath();
        if (std::find(including_.begin(), including_.end(), key) != including_.end()) {
            f.fail("include loop: " + quoted(target) + " includes itself");
        }
        const QJsonObject content = readObject(target, f.path());
        // The stack holds only the files being read right now. Popping afterwards lets siblings
        // include the same file one after another; only a file that reaches itself is a loop.
        including_.push_back(key);
        ElementModel model = element(content, target.toStdString(), pathOf, depth);
        including_.pop_back();
        return model;
    }

    void content(ElementModel& model, const Fields& f, const std::string& path, int depth) {
        // Children come first, because `frames` checks the names it uses against them.
        children(model, f, path, depth);
        if (f.has("frames")) model.frames = frames(f.sub("frames"), model.children);
    }

    // Read as it would have been at its place, includes and all.
    ContainerContent contentLater(const Fields& f, const std::string& path, int depth, std::vector<QString> including) {
        // Puts the remembered stack in force for this read and keeps the present one in
        // `including`; the second swap puts it back.
        std::swap(including_, including);
        ElementModel model;
        content(model, f, path, depth);
        std::swap(including_, including);
        return {std::move(model.children), std::move(model.frames)};
    }

    void children(ElementModel& model, const Fields& f, const std::string& path, int depth) {
        const QJsonArray list = f.array("children");
        model.children.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            // An unnamed child is known by its index from 0, so the third one under "menu" is
            // "menu/#2". The lambda holds `path` by reference, which is fine while the recursion
            // below is running.
            const PathOf childOf = [&path, i](const std::string& name) {
                return childPath(path, name.empty() ? "#" + std::to_string(i) : name);
            };
            model.children.push_back(element(list[i], f.file(), childOf, depth + 1));
        }
    }

    static ColorTransform tint(const Fields& t) {
        t.allowOnly({"color", "amount"}, "a tint");
        // With the colour required, the fallback 0 in the next line is not used. A missing
        // "amount" means the full tint, 1.
        if (!t.has("color")) t.fail("a tint needs a \"color\"");
        return ColorTransform::tint(t.color("color", 0), t.numberIn("amount", 1, 0, 1));
    }

    // Each entry of "list" is one frame, an object that maps child names to the properties it
    // changes. An empty object is a valid frame without changes, but the list itself must have at
    // least one entry. Messages count frames from 1.
    static FrameModel frames(const Fields& f, const std::vector<ElementModel>& children) {
        f.allowOnly({"fps", "list"}, "frames");
        FrameModel model;
        model.fps = f.positive("fps", 12);
        const QJsonArray list = f.array("list");
        if (list.isEmpty()) f.fail("\"frames\" needs a non-empty \"list\"");
        for (qsizetype i = 0; i < list.size(); ++i) {
            const std::string frame = "frame " + std::to_string(i + 1) + ": ";
            if (!list[i].isObject()) f.fail(frame + "must be an object of child names");
            const QJsonObject changes = list[i].toObject();
            std::vector<FrameChange>& out = model.list.emplace_back();
            for (auto it = changes.begin(); it != changes.end(); ++it) {
                const std::string child = it.key().toStdString();
                // Only direct children can be changed, and by their bare names, not by paths.
                const bool known = std::any_of(children.begin(), children.end(),
                                               [&](const ElementModel& c) { return c.name == child; });
                if (!known) f.fail(frame + "no child named " + quoted(it.key()));
                if (!it.value().isObject()) f.fail(frame + quoted(it.key()) + " must be an object");
                const Fields c(it.value().toObject(), f.file(), f.path(), frame + child + ": ");
                c.allowOnly({"visible", "alpha", "x", "y"}, "a frame");
                FrameChange change{child, {}, {}, {}, {}};
                // Only the properties given in the file are set, which keeps "not mentioned" apart
                // from a value that happens to equal the default. The fallbacks passed here are
                // therefore not used.
                if (c.has("visible")) change.visible = c.boolean("visible", true);
                if (c.has("alpha")) change.alpha = c.numberIn("alpha", 1, 0, 1);
                if (c.has("x")) change.x = c.number("x", 0);
                if (c.has("y")) change.y = c.number("y", 0);
                // Lists each child once, however many frames change it, in the order of first
                // mention.
                if (std::find(model.changed.begin(), model.changed.end(), child) == model.changed.end()) {
                    model.changed.push_back(child);
                }
                out.push_back(std::move(change));
            }
        }
        return model;
    }

    SvgArt art(const Fields& f) {
        SvgArt art;
        art.file = resolve(f.required("svg"));
        art.elementId = f.string("id");
        SvgFile& svg = svgFile(art.file, f);
        // The ids are looked up only when one is asked for. Without an "id", the file is not
        // scanned beyond its root element.
        if (!art.elementId.isEmpty() && !ids(svg, f).contains(art.elementId)) {
            f.fail("svg " + quoted(art.file) + " has no element with id " + quoted(art.elementId));
        }
        art.document = svg.document;
        return art;
    }

    // Checked at load with a light scan; the document itself parses on first paint.
    struct SvgFile {
        QString file;
        std::shared_ptr<SvgDocument> document;
        std::optional<QSet<QString>> ids;  // scanned when an element first asks for one
    };

    // Most art draws whole documents: their files are read only up to the root element.
    SvgFile& svgFile(const QString& file, const Fields& f) {
        // Elements that use the same file share one `SvgDocument`. The reference returned stays
        // valid while more files are added, since a `std::map` does not move its entries.
        const auto it = svgFiles_.find(file);
        if (it != svgFiles_.end()) return it->second;
        if (!QFileInfo::exists(file)) f.fail("svg file not found: " + quoted(file));
        // Scanned before it is cached, so a file enters the map only after it was found to start
        // as an SVG.
        scan(file, f, nullptr);
        return svgFiles_.emplace(file, SvgFile{file, std::make_shared<SvgDocument>(file), std::nullopt}).first->second;
    }

    static const QSet<QString>& ids(SvgFile& svg, const Fields& f) {
        // An empty set counts as scanned too: the optional tells "no ids in the file" from "not
        // looked yet".
        if (!svg.ids) {
            QSet<QString> found;
            scan(svg.file, f, &found);
            svg.ids = std::move(found);
        }
        return *svg.ids;
    }

    // With `ids`, reads the whole file and collects every element's id.
    static void scan(const QString& file, const Fields& f, QSet<QString>* ids) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) f.fail("cannot read the svg file " + quoted(file));
        QXmlStreamReader xml(&in);
        bool sawSvg = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            // The first start element has to be "svg". If it is something else, the loop ends with
            // `sawSvg` still false and the check below fails the file. Later elements may have any
            // name.
            if (!sawSvg && xml.name() != QLatin1String("svg")) break;
            sawSvg = true;
            if (ids == nullptr) break;
            const QStringView id = xml.attributes().value(QLatin1String("id"));
            if (!id.isEmpty()) ids->insert(id.toString());
        }
        // Without `ids` the loop stopped at the root tag, so broken markup further on is not
        // noticed here. With `ids` the reader went through the whole file, and any XML error in it
        // fails the load.
        if (!sawSvg || xml.hasError()) f.fail("cannot read the svg file " + quoted(file));
    }

    static void textFields(ElementModel& model, const Fields& f) {
        model.text = f.string("text");
        // Without a "font" key an empty object is read in its place, so every default in `font`
        // applies.
        model.style.font = font(f.has("font") ? f.sub("font") : Fields({}, f.file(), f.path()));
        // This `QColor` constructor ignores the alpha byte, so the text colour is opaque although
        // the values carry no alpha; fading is left to the element's "alpha".
        model.style.color = QColor(QRgb(f.color("color", 0x000000)));
        model.style.width = f.nonNegative("width", 0);
        model.style.align = f.choice<Qt::Alignment>(
            "align", {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}}, Qt::AlignLeft);
    }

    static QFont font(const Fields& f) {
        f.allowOnly({"family", "size", "weight", "italic"}, "a font");
        QFont font(f.string("family", QStringLiteral("Lato")));
        // Pixel sizes are whole numbers of at least 1: 16.5 becomes 17, and 0.3, which rounds to
        // 0, becomes 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.positive("size", 16)))));
        font.setWeight(f.choice<QFont::Weight>(
            "weight",
            {{"light", QFont::Light}, {"regular", QFont::Normal}, {"bold", QFont::Bold}, {"black", QFont::Black}},
            QFont::Normal));
        font.setItalic(f.boolean("italic", false));
        // Glyph advances that do not depend on the device keep line breaks the same at every scale.
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }

    QString topFile_;
    QDir base_;
    bool deferring_;
    // An empty object until `load` assigns the real one.
    Fields top_{{}, {}, {}};
    std::vector<QString> including_;
    std::map<QString, SvgFile> svgFiles_;
};

// The reader is gone when this returns. That is fine without deferring, since no container then
// gets a `readContent` that would point back to it.
SceneFileModel loadSceneFile(const std::string& file) { return SceneFileReader(file, false).load(); }

SceneFileSteps::SceneFileSteps(const std::string& file) : loader_(std::make_unique<SceneFileReader>(file, true)) {}
// Defined here, where `SceneFileReader` is a complete type: the header only declares it, and
// `unique_ptr` cannot delete an incomplete one.
SceneFileSteps::~SceneFileSteps() = default;
SceneFileModel SceneFileSteps::drawnFirst() { return loader_->load(); }
// Call it after `drawnFirst`, which loads the top-level object and ends the deferring.
std::map<std::string, ElementModel> SceneFileSteps::library() { return loader_->library(); }

}  // namespace lumesca
