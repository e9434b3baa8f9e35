#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color_transform.h"
#include "platform/tween_engine.h"

namespace lumesca {

class Scene;
struct ElementImpl;

enum class ElementKind { Container, Art, Text, Entry };
enum class Blend { Normal, Multiply };

// What an element is to a screen reader. Auto: a button when it has tap handlers, a text,
// an editable text for an entry, else only its content counts. Screen: a grouping named
// by its label; Title: the text naming the shown screen (and the window); Status: a text
// announced whenever it appears or changes; Picture: artwork that carries meaning, said
// by its label; Hidden: decoration, left out with all of its content.
enum class AccessRole { Auto, Screen, Title, Status, Picture, Hidden };

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

using TapHandler = std::function<void()>;

// One named element of the scene: a container, a piece of vector art, a text, or a
// one-line text entry. Elements form a tree under the scene's root; the tree owns them.
class Element final : public TweenTarget, public FrameTarget {
public:
    ~Element() override;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& name() const;
    void setName(std::string name);
    ElementKind kind() const;
    Scene& scene() const;

    Element* parent() const;
    const std::vector<std::unique_ptr<Element>>& children() const;
    // First direct child of that name, or nullptr.
    Element* child(std::string_view name) const;
    // Slash path of child names below this element ("back/text"), or nullptr.
    Element* find(std::string_view path) const;
    // Path from the root scene, unnamed elements as "#index".
    std::string path() const;

    double x() const;
    void setX(double x);
    double y() const;
    void setY(double y);
    double alpha() const;
    void setAlpha(double alpha);  // clamped to [0, 1]
    bool visible() const;
    void setVisible(bool visible);
    // Visible itself and under visible ancestors.
    bool shownInScene() const;

    // Text and entry elements; empty for others.
    const std::string& text() const;
    void setText(std::string text);

    ColorTransform colorTransform() const;
    void setColorTransform(const ColorTransform& ct);
    Blend blend() const;
    void setBlend(Blend blend);
    bool cached() const;
    void setCached(bool cached);

    // Own frame animation (1-based frames; an element without one has one frame).
    int frameCount() const override;
    double frameRate() const override;
    int currentFrame() const;
    void showFrame(int frame) override;
    void gotoAndStop(int frame);
    void playFrom(int frame);

    // Created library artwork goes on top of the holder's children.
    void addChild(std::unique_ptr<Element> child);
    std::unique_ptr<Element> removeChild(Element* child);

    // Registering a key already registered on this element has no further effect.
    void onTap(std::string_view handlerKey, TapHandler handler);
    std::size_t tapHandlerCount() const;
    bool takesTaps() const;
    void deliverTap();  // this element's handlers, then its ancestors'

    // Bounds of what the element draws, in scene units.
    Rect sceneBounds() const;

    // Keyboard focus for entries.
    void focus();

    // The name a screen reader says for it (from the scene's "label"; code sets those that
    // change, a swatch's colour say). Empty: a text says its text.
    const std::string& label() const;
    void setLabel(std::string label);
    AccessRole accessRole() const;
    // Whether the control does something now; a disabled one is said so and skipped by Tab.
    bool enabled() const;
    void setEnabled(bool enabled);

    // TweenTarget
    double tweenX() const override { return x(); }
    void setTweenX(double v) override { setX(v); }
    double tweenAlpha() const override { return alpha(); }
    void setTweenAlpha(double v) override { setAlpha(v); }
    ColorTransform tweenTint() const override { return colorTransform(); }
    void setTweenTint(const ColorTransform& ct) override { setColorTransform(ct); }

    ElementImpl& impl() const { return *d_; }

private:
    friend struct ElementImpl;
    explicit Element(std::unique_ptr<ElementImpl> d);
    std::unique_ptr<ElementImpl> d_;
};

}  // namespace lumesca
