/*
 * Keeps a flat access tree of the scene and answers both screen readers and keyboard navigation
 * from it. A scene change marks the tree stale and queues one refresh(), which announces
 * differences, updates the window title and places the focus; queries in between reread the tree
 * through tree(). Elements are the keys that last across rebuilds, while node pointers hold only
 * until the next one. installSceneAccess() puts a window interface on top of the same tree, and
 * the SceneAccess destructor takes it down again.
 */
#include "platform/qt/shell/access_bridge.h"

#include <QGraphicsView>
#include <QTimer>

#include <algorithm>

#include "platform/qt/scene/element_impl.h"
#include "platform/qt/render/scene_access.h"
#include "platform/qt/scene/scene_impl.h"

namespace lumesca {

namespace {

// Only a Text node gets as far as the role check, so a button that also carries the Title role
// stays a button.
QAccessible::Role qtRole(const AccessNode& node) {
    switch (node.kind) {
    case AccessKind::Screen: return QAccessible::Grouping;
    case AccessKind::Button: return QAccessible::Button;
    case AccessKind::Editable: return QAccessible::EditableText;
    case AccessKind::Picture: return QAccessible::Graphic;
    case AccessKind::Text: break;
    }
    return node.role == AccessRole::Title ? QAccessible::Heading : QAccessible::StaticText;
}

bool operable(const AccessNode& node) { return node.kind == AccessKind::Button || node.kind == AccessKind::Editable; }

// Climbs the parent indices until a top-level node, whose parent is negative. A node does not
// count as within itself. Both nodes must be elements of `tree`, since the match is by address.
bool within(const std::vector<AccessNode>& tree, const AccessNode& node, const AccessNode& group) {
    for (int p = node.parent; p >= 0; p = tree[p].parent) {
        if (&tree[p] == &group) return true;
    }
    return false;
}

// One node of the tree. It holds its element only as a key: everything it says is read
// from the tree as it is now, and it is invalid once the element is not in it.
class ElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface, public QAccessibleTextInterface {
public:
    ElementAccessible(SceneAccess& access, QWidget& window, const Element* element)
        : access_(access), window_(window), element_(element) {}

    bool isValid() const override { return node() != nullptr; }
    // No QObject stands behind a node, so Qt finds these interfaces by the id they are registered
    // under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_.windowHandle(); }

    // A top-level node hangs directly under the window, and a node that has left the tree answers
    // with the window too.
    QAccessibleInterface* parent() const override {
        const AccessNode* n = node();
        if (n == nullptr || n->parent < 0) return QAccessible::queryAccessibleInterface(&window_);
        return access_.interfaceOf(access_.tree()[n->parent]);
    }
    QAccessibleInterface* child(int index) const override {
        const AccessNode* n = node();
        return n == nullptr ? nullptr : access_.childInterface(n, index);
    }
    int childCount() const override {
        const AccessNode* n = node();
        return n == nullptr ? 0 : static_cast<int>(access_.childrenOf(n).size());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const AccessNode* n = node();
        return n == nullptr ? -1 : access_.indexOfChildInterface(n, child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const AccessNode* n = node();
        return n == nullptr ? nullptr : access_.childInterfaceAt(n, x, y);
    }

    QString text(QAccessible::Text t) const override {
        const AccessNode* n = node();
        if (n == nullptr) return {};
        if (t == QAccessible::Name) return QString::fromStdString(n->name);
        // Read from the element rather than the node, so it is the field's present text.
        if (t == QAccessible::Value && n->kind == AccessKind::Editable) return QString::fromStdString(n->element->text());
        if (t == QAccessible::Description) return QString::fromStdString(n->description);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const AccessNode* n = node();
        return n == nullptr ? QRect() : access_.screenRect(n->rect);
    }
    QAccessible::Role role() const override {
        const AccessNode* n = node();
        return n == nullptr ? QAccessible::NoRole : qtRole(*n);
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const AccessNode* n = node();
        if (n == nullptr) {
            s.invalid = true;
            return s;
        }
        // A screen without controls puts the focus on its title.
        s.focused = access_.focused() == n->element;
        // Plain text and pictures report neither focusable nor disabled.
        if (operable(*n)) {
            s.focusable = n->enabled;
            s.disabled = !n->enabled;
        }
        s.editable = n->kind == AccessKind::Editable;
        return s;
    }
    // The casts matter: with several base classes each base has its own address, and a void
    // pointer cannot be adjusted later by the receiver. Withholding an interface is also how a
    // node says it has no actions or no editable text.
    void* interface_cast(QAccessible::InterfaceType type) override {
        const AccessNode* n = node();
        if (type == QAccessible::ActionInterface && n != nullptr && operable(*n)) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        if (type == QAccessible::TextInterface && n != nullptr && n->kind == AccessKind::Editable) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return nullptr;
    }

    // A disabled control offers no actions. A field offers only focus, because pressing it has no
    // meaning of its own here.
    QStringList actionNames() const override {
        const AccessNode* n = node();
        if (n == nullptr || !n->enabled) return {};
        if (n->kind == AccessKind::Editable) return {setFocusAction()};
        return {pressAction(), setFocusAction()};
    }
    // The node is looked up again, since the control may have gone or been disabled after its
    // actions were listed.
    void doAction(const QString& action) override {
        const AccessNode* n = node();
        if (n == nullptr || !n->enabled) return;
        Element& e = *n->element;  // the press may change the tree
        if (action == pressAction() && n->kind == AccessKind::Button) access_.press(e);
        if (action == setFocusAction()) access_.focus(e);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The address field's text, read whole; typing keeps the caret at its end, with no selection.
    QString text(int startOffset, int endOffset) const override {
        const QString all = fieldText();
        // A negative end means up to the end of the text. For "abcdef", offsets 2 and 5 become
        // mid(2, 3), which is "cde".
        return all.mid(startOffset, endOffset < 0 ? -1 : endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(fieldText().size()); }
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    const AccessNode* node() const { return access_.nodeOf(element_); }
    QString fieldText() const {
        const AccessNode* n = node();
        return n == nullptr ? QString() : QString::fromStdString(n->element->text());
    }

    SceneAccess& access_;
    QWidget& window_;
    // Used for lookup only; the element is reached through the node found for it.
    const Element* element_;
};

}  // namespace

SceneAccess::SceneAccess(Scene& scene, QGraphicsView& view) : scene_(scene), view_(view) {
    // Two sources feed the same schedule(): visible changes reported by Qt, and access changes the
    // scene reports itself.
    connect(&graphicsSceneOf(scene), &QGraphicsScene::changed, this, [this] { schedule(); });
    scene.impl().onAccessChange = [this] { schedule(); };
}

// The window outlives its access by a moment: its interface, which reads this, goes first.
SceneAccess::~SceneAccess() {
    // This callback holds a bare `this` and, unlike the Qt connection, does not end with the
    // object.
    scene_.impl().onAccessChange = {};
    uninstallSceneAccess(view_);
    // The element interfaces keep a reference to this object, so they are removed from Qt's
    // registry here.
    for (const auto& [element, id] : ids_) QAccessible::deleteAccessibleInterface(id);
}

// Rereads only when something changed. A rebuild replaces the nodes, so a pointer into the tree
// must not be kept across a call that can let the scene change.
const std::vector<AccessNode>& SceneAccess::tree() {
    if (stale_) {
        tree_ = readAccessTree(scene_.root());
        stale_ = false;
    }
    return tree_;
}

// Compares addresses without dereferencing the key, so an element that is no longer in the tree
// gives null.
const AccessNode* SceneAccess::nodeOf(const Element* element) {
    for (const AccessNode& n : tree()) {
        if (n.element == element) return &n;
    }
    return nullptr;
}

// Null stands for the window and selects the top-level nodes, whose parent is -1. Any other parent
// must point into the current tree, because its index is the distance from the first node.
std::vector<const AccessNode*> SceneAccess::childrenOf(const AccessNode* parent) {
    std::vector<const AccessNode*> out;
    const auto& t = tree();
    const int index = parent == nullptr ? -1 : static_cast<int>(parent - t.data());
    for (const AccessNode& n : t) {
        if (n.parent == index) out.push_back(&n);
    }
    return out;
}

// Qt's registry owns the interface and the id is kept, so an element gets the same interface each
// time it is asked for. indexOfChildInterface() relies on that when it compares pointers.
QAccessibleInterface* SceneAccess::interfaceOf(const AccessNode& node) {
    const auto it = ids_.find(node.element);
    if (it != ids_.end()) return QAccessible::accessibleInterface(it->second);
    auto* iface = new ElementAccessible(*this, view_, node.element);
    ids_.emplace(node.element, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

// An index outside the list gives null, as a reader may still use a count from before a change.
QAccessibleInterface* SceneAccess::childInterface(const AccessNode* parent, int index) {
    const auto kids = childrenOf(parent);
    if (index < 0 || index >= static_cast<int>(kids.size())) return nullptr;
    return interfaceOf(*kids[index]);
}

int SceneAccess::indexOfChildInterface(const AccessNode* parent, const QAccessibleInterface* child) {
    const auto kids = childrenOf(parent);
    for (int i = 0; i < static_cast<int>(kids.size()); ++i) {
        if (interfaceOf(*kids[i]) == child) return i;
    }
    return -1;
}

// Tests direct children only; where two overlap, the earlier one in the tree answers.
QAccessibleInterface* SceneAccess::childInterfaceAt(const AccessNode* parent, int x, int y) {
    for (const AccessNode* kid : childrenOf(parent)) {
        if (screenRect(kid->rect).contains(x, y)) return interfaceOf(*kid);
    }
    return nullptr;
}

// mapFromScene() gives a polygon, as the view may be transformed, so its bounding box is used. The
// result is in viewport coordinates, hence the viewport and not the view maps it to the screen.
QRect SceneAccess::screenRect(const QRectF& sceneRect) const {
    const QRect inView = view_.mapFromScene(sceneRect).boundingRect();
    return QRect(view_.viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

Element* SceneAccess::focused() const { return scene_.impl().keyboardFocus; }

// Uses the first title that has a name: "Help" gives "Lumesca: Help". Without one, the app's name
// stands alone.
QString SceneAccess::windowTitle() {
    const QString app = QStringLiteral("Lumesca");
    for (const AccessNode& n : tree()) {
        if (n.role == AccessRole::Title && !n.name.empty()) return app + QStringLiteral(": ") + QString::fromStdString(n.name);
    }
    return app;
}

// However many changes arrive in one pass of the event loop, they share one refresh. The stale
// mark is set each time, even when a refresh is already queued, because a query may have reread
// the tree since.
void SceneAccess::schedule() {
    stale_ = true;
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refreshing, so a change made by the refresh itself queues another one.
        scheduled_ = false;
        refresh();
    });
}

// Names and status texts are told as they change, even mid-motion (a send's "Sending"
// shows only while its envelope flies); the title and the focus follow once the motion is
// over, when one screen shows. With no screen reader listening, nothing is read mid-motion.
void SceneAccess::refresh() {
    const bool moving = scene_.tweens().busy();
    if (moving && !QAccessible::isActive()) return;
    // From here the steps use tree_ directly, and this call brings it up to date first.
    tree();
    announceChanges();
    // Recorded only after the announcements, which compare against the previous copy.
    told_ = tree_;
    if (moving) return;
    view_.setWindowTitle(windowTitle());
    const AccessNode* screen = shownScreen(tree_);
    // Screens are compared by element because node addresses change with each rebuild. screen_ is
    // set before screenChanged(), which looks up the remembered focus under it.
    if ((screen == nullptr ? nullptr : screen->element) != screen_) {
        screen_ = screen == nullptr ? nullptr : screen->element;
        screenChanged();
    } else if (focused() != nullptr && nodeOf(focused()) == nullptr) {
        screenChanged();
    } else if (waitsOnTheTitle() && focusPlace() != nodeOf(focused())) {
        // One screen's parts slide within it (a tips topic, back to its menu): the focus
        // left on the title of a part without controls comes to the controls slid in.
        screenChanged();
    }
}

// True when the focus sits on something that cannot be operated. With no focus at all it is false.
bool SceneAccess::waitsOnTheTitle() {
    const AccessNode* n = nodeOf(focused());
    return n != nullptr && !operable(*n);
}

// A screen shown again gives the focus back to the control it had (the swatch whose product
// page was opened); a new one to its first control, or else to its title.
void SceneAccess::screenChanged() { setFocus(focusPlace(), scene_.impl().focusRingShown); }

// Tries three places in order: the control last focused on this screen, if still usable, then the
// first usable control, then the first title. A remembered title fails the usable test, so
// controls that appeared later take precedence over it. Null means there is nowhere to put the
// focus.
const AccessNode* SceneAccess::focusPlace() {
    const AccessNode* screen = shownScreen(tree_);
    const auto usable = [&](const AccessNode& n) {
        return screen != nullptr && within(tree_, n, *screen) && operable(n) && n.enabled;
    };
    if (const auto had = lastFocus_.find(screen_); had != lastFocus_.end()) {
        const AccessNode* n = nodeOf(had->second);
        if (n != nullptr && usable(*n)) return n;
    }
    const auto control = std::find_if(tree_.begin(), tree_.end(), usable);
    if (control != tree_.end()) return &*control;
    const auto title = std::find_if(tree_.begin(), tree_.end(), [](const AccessNode& n) { return n.role == AccessRole::Title; });
    return title != tree_.end() ? &*title : nullptr;
}

// Against the tree as last told: a reader may have read the new one meanwhile.
void SceneAccess::announceChanges() {
    if (!QAccessible::isActive()) return;
    for (const AccessNode& n : tree_) {
        const auto was = std::find_if(told_.begin(), told_.end(), [&](const AccessNode& b) { return b.element == n.element; });
        const bool appeared = was == told_.end();
        // A new node is announced only if it is a status; others are found by reading the screen.
        // A node already told is announced when its name differs.
        if ((appeared && n.role == AccessRole::Status) || (!appeared && was->name != n.name)) {
            sendEvent(n, QAccessible::NameChanged);
        }
        if (!appeared && was->enabled != n.enabled) {
            QAccessible::State changed;
            // The bit marks which state changed, not its new value; disabling and enabling both
            // set it.
            changed.disabled = true;
            QAccessibleStateChangeEvent event(interfaceOf(n), changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void SceneAccess::sendEvent(const AccessNode& node, QAccessible::Event type) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(interfaceOf(node), type);
    QAccessible::updateAccessibility(&event);
}

// The one place that moves the focus: it updates the scene's focus and ring, remembers the element
// for the current screen and tells the reader. A null node clears the focus and the ring.
void SceneAccess::setFocus(const AccessNode* node, bool ring) {
    SceneImpl& s = scene_.impl();
    Element* element = node == nullptr ? nullptr : node->element;
    // Worked out before the fields are overwritten, so a frame is asked for only when the focus or
    // ring differs.
    const bool moved = s.keyboardFocus != element || s.focusRingShown != ring;
    s.keyboardFocus = element;
    s.focusRingShown = ring && element != nullptr;
    if (element != nullptr && screen_ != nullptr) lastFocus_[screen_] = element;
    // Typing goes to the address field while the keyboard is there, and only then; without
    // the ring, typing stays where a tap put it.
    if (ring && element != nullptr && element->kind() == ElementKind::Entry) {
        element->focus();
    } else if (ring && view_.scene()->focusItem() != nullptr) {
        scene_.clearFocus();
    }
    if (moved) s.frameNeeded();
    // Sent even if the focus did not move, so the reader hears the place again.
    if (node != nullptr) sendEvent(*node, QAccessible::Focus);
}

// Steps through focusOrder() and wraps at both ends. If the focus is not in that order, a positive
// step starts at the first entry and any other at the last.
void SceneAccess::moveFocus(int step) {
    const std::vector<const AccessNode*> order = focusOrder(tree());
    if (order.empty()) return;
    const auto at = std::find_if(order.begin(), order.end(), [&](const AccessNode* n) { return n->element == focused(); });
    // The first key shows where the focus already is.
    if (at != order.end() && !scene_.impl().focusRingShown) return setFocus(*at, true);
    const int n = static_cast<int>(order.size());
    int next = step > 0 ? 0 : n - 1;
    // Adding n before the second remainder handles negative steps: with 3 entries, going back from
    // 0 gives -1, then 2, and going forward from 2 gives 0.
    if (at != order.end()) next = ((static_cast<int>(at - order.begin()) + step) % n + n) % n;
    setFocus(order[next], true);
}

// Returns whether there was something to press, so the caller can tell if the key was used.
bool SceneAccess::pressFocused() {
    const AccessNode* n = nodeOf(focused());
    if (n == nullptr || !operable(*n) || !n->enabled) return false;
    // A field is not tapped: showing the ring on it is what makes setFocus() direct typing there.
    if (n->kind == AccessKind::Editable) {
        setFocus(n, true);
        return true;
    }
    press(*n->element);
    return true;
}

// The first enabled button with this key wins, in tree order. The loop ends right after the press,
// which may change the tree it walks.
bool SceneAccess::pressShortcut(int qtKey) {
    for (const AccessNode& n : tree()) {
        if (n.shortcut != qtKey || n.kind != AccessKind::Button || !n.enabled) continue;
        press(*n.element);
        return true;
    }
    return false;
}

// Only the ring goes; the focus stays, so the next moveFocus() shows it in place before moving on.
void SceneAccess::hideRing() {
    if (!scene_.impl().focusRingShown) return;
    scene_.impl().focusRingShown = false;
    scene_.impl().frameNeeded();
}

// The same road as a tap: the element's handlers, then its ancestors'.
void SceneAccess::press(Element& element) { element.deliverTap(); }

void SceneAccess::focus(Element& element) {
    if (const AccessNode* n = nodeOf(&element)) setFocus(n, scene_.impl().focusRingShown);
    // setFocus() gives a field the typing focus only with the ring shown. A request from a reader
    // must do so without it as well.
    if (element.kind() == ElementKind::Entry) element.focus();
}

// The window's children are the top-level nodes, which is why the calls below pass a null parent.
WindowAccessible::WindowAccessible(QWidget* window, SceneAccess& access)
    : QAccessibleWidget(window, QAccessible::Window), access_(access) {}

int WindowAccessible::childCount() const { return static_cast<int>(access_.childrenOf(nullptr).size()); }

QAccessibleInterface* WindowAccessible::child(int index) const { return access_.childInterface(nullptr, index); }

int WindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return access_.indexOfChildInterface(nullptr, child);
}

QAccessibleInterface* WindowAccessible::childAt(int x, int y) const { return access_.childInterfaceAt(nullptr, x, y); }

// Null when nothing is focused or the focused element is not in the tree.
QAccessibleInterface* WindowAccessible::focusChild() const {
    const AccessNode* n = access_.nodeOf(access_.focused());
    return n == nullptr ? nullptr : access_.interfaceOf(*n);
}

QString WindowAccessible::text(QAccessible::Text t) const {
    // Worked out from the tree on request, so it can be ahead of the title bar, which waits for
    // motion to end.
    if (t == QAccessible::Name) return access_.windowTitle();
    return QAccessibleWidget::text(t);
}

namespace {
// The factory is a plain function and can carry no state, so the pair it serves lives here. Both
// are set and cleared together, which lets it test only the view.
QGraphicsView* g_view = nullptr;
SceneAccess* g_access = nullptr;

QAccessibleInterface* sceneAccessFactory(const QString&, QObject* object) {
    if (g_view != nullptr && object == g_view) return new WindowAccessible(g_view, *g_access);
    // Null lets Qt try its other factories for the object.
    return nullptr;
}
}  // namespace

void uninstallSceneAccess(QGraphicsView& view) {
    // A view that is not the installed one leaves the current pair untouched.
    if (g_view != &view) return;
    // Cleared before the query below, so that query cannot make a new WindowAccessible over an
    // access that is going away.
    g_view = nullptr;
    g_access = nullptr;
    if (QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&view)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(window));
    }
}

void installSceneAccess(QGraphicsView& view, SceneAccess& access) {
    g_view = &view;
    g_access = &access;
    // The factory reads the pair at each query, so one installation serves the whole process and
    // later calls only swap the pair.
    static const bool installed = [] {
        QAccessible::installFactory(sceneAccessFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace lumesca
