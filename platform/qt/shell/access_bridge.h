#pragma once
#include <QAccessibleWidget>
#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/shell/access_tree.h"
#include "platform/scene.h"

class QGraphicsView;

namespace lumesca {

// The scene as Qt's accessibility framework sees it: an interface per node of the access
// tree under the window's own, kept in step with what is shown. Qt bridges it to the
// desktop's screen reader. Changes are announced: a new screen moves the focus to its first
// control (or its title), a changed name or a status text that appears is said.
class SceneAccess : public QObject {
public:
    SceneAccess(Scene& scene, QGraphicsView& view);
    ~SceneAccess() override;

    // The tree as it is now (read again after any change).
    const std::vector<AccessNode>& tree();
    // The registered interface of a node of the tree, made on first use.
    QAccessibleInterface* interfaceOf(const AccessNode& node);
    const AccessNode* nodeOf(const Element* element);
    // Children of a node (nullptr: the window's), and their interfaces by index or place.
    std::vector<const AccessNode*> childrenOf(const AccessNode* parent);
    QAccessibleInterface* childInterface(const AccessNode* parent, int index);
    int indexOfChildInterface(const AccessNode* parent, const QAccessibleInterface* child);
    QAccessibleInterface* childInterfaceAt(const AccessNode* parent, int x, int y);
    QRect screenRect(const QRectF& sceneRect) const;

    // The keyboard's focus moves: Tab (+1) and Shift+Tab (-1) through the shown controls,
    // the ring shows from then on.
    void moveFocus(int step);
    // Enter or Space: the focused control is pressed, as a tap would.
    bool pressFocused();
    // A key a shown control answers to (its scene shortcut); false when none does.
    bool pressShortcut(int qtKey);
    // A press of the pointer: the ring goes until the next key.
    void hideRing();
    void press(Element& element);
    void focus(Element& element);
    Element* focused() const;
    // The title the window takes: the shown title text, after the app's name.
    QString windowTitle();

private:
    void schedule();
    void refresh();
    void announceChanges();
    void screenChanged();
    // Where the focus goes on the screen shown: the control it had there, its first control, its title.
    const AccessNode* focusPlace();
    bool waitsOnTheTitle();
    void setFocus(const AccessNode* node, bool ring);
    void sendEvent(const AccessNode& node, QAccessible::Event type);

    Scene& scene_;
    QGraphicsView& view_;
    std::vector<AccessNode> tree_;
    std::vector<AccessNode> told_;  // the tree as the last announcements left it
    bool stale_ = true;
    bool scheduled_ = false;
    const Element* screen_ = nullptr;
    std::map<const Element*, Element*> lastFocus_;  // by screen; compared, never followed
    std::map<const Element*, QAccessible::Id> ids_;
};

// The window's interface: its children are the scene's groupings.
class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* window, SceneAccess& access);
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;

private:
    SceneAccess& access_;
};

// Gives `view` the window interface above: call before anything asks for it.
void installSceneAccess(QGraphicsView& view, SceneAccess& access);
// Takes it back, with the interface made for it; later askers get Qt's own.
void uninstallSceneAccess(QGraphicsView& view);

}  // namespace lumesca
