#pragma once
// Something constraints can hold on to: a view or a layout guide.
#include <string>
#include <vector>

#include "platform/uikit/LayoutAnchor.hpp"
#include "platform/uikit/Rect.hpp"

namespace platform::ui {

class LayoutItem {
public:
    LayoutItem() = default;
    virtual ~LayoutItem();
    LayoutItem(const LayoutItem&) = delete;
    LayoutItem& operator=(const LayoutItem&) = delete;

    LayoutXAxisAnchor leftAnchor() { return {this, LayoutAttribute::left}; }
    LayoutXAxisAnchor rightAnchor() { return {this, LayoutAttribute::right}; }
    LayoutXAxisAnchor leadingAnchor() { return {this, LayoutAttribute::leading}; }
    LayoutXAxisAnchor trailingAnchor() { return {this, LayoutAttribute::trailing}; }
    LayoutXAxisAnchor centerXAnchor() { return {this, LayoutAttribute::centerX}; }
    LayoutYAxisAnchor topAnchor() { return {this, LayoutAttribute::top}; }
    LayoutYAxisAnchor bottomAnchor() { return {this, LayoutAttribute::bottom}; }
    LayoutYAxisAnchor centerYAnchor() { return {this, LayoutAttribute::centerY}; }
    LayoutYAxisAnchor firstBaselineAnchor() { return {this, LayoutAttribute::firstBaseline}; }
    LayoutYAxisAnchor lastBaselineAnchor() { return {this, LayoutAttribute::lastBaseline}; }
    LayoutDimension widthAnchor() { return {this, LayoutAttribute::width}; }
    LayoutDimension heightAnchor() { return {this, LayoutAttribute::height}; }

    /// The view whose coordinates the item's frame is in: a view's superview,
    /// a guide's owning view.
    virtual View* layoutContainer() const = 0;
    /// The item's frame in its container's coordinates.
    virtual Rect layoutItemFrame() const = 0;
    /// Whether the layout pass of its container places it by constraints.
    virtual bool placedByConstraints() const = 0;
    virtual std::string layoutItemDescription() const = 0;

    /// Every constraint that names this item, active or not.
    const std::vector<LayoutConstraint*>& referencingConstraints() const { return referencing_; }

protected:
    /// Ends every constraint naming this item: derived classes call it first
    /// thing in their destructors, while the item is still whole.
    void endReferences();

private:
    friend class LayoutConstraint;
    std::vector<LayoutConstraint*> referencing_;
};

}  // namespace platform::ui
