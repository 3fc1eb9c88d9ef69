#pragma once
// A layout guide of a view: the safe area, the layout margins, the readable
// content area, or a custom guide placed by constraints.
#include <string>

#include "platform/uikit/LayoutItem.hpp"

namespace platform::ui {

class LayoutGuide : public LayoutItem {
public:
    enum class Kind { custom, safeArea, layoutMargins, readableContent };

    explicit LayoutGuide(Kind kind = Kind::custom) : kind_(kind) {}
    ~LayoutGuide() override;

    Kind kind() const { return kind_; }
    View* owningView() const { return owner_; }
    /// The guide's rectangle in the owning view's coordinates. Custom guides
    /// get theirs from the layout pass.
    Rect layoutFrame() const;
    std::string identifier;

    View* layoutContainer() const override { return owner_; }
    Rect layoutItemFrame() const override { return layoutFrame(); }
    bool placedByConstraints() const override { return kind_ == Kind::custom; }
    std::string layoutItemDescription() const override;

private:
    friend class View;
    friend class ConstraintSolver;
    Kind kind_;
    View* owner_ = nullptr;
    Rect frame_;
};

}  // namespace platform::ui
