#pragma once
// A stack view: places its arranged subviews along an axis (hidden ones are
// skipped). Sizes along the axis come from each view's own fixed-size
// constraint, its intrinsic size, or its current size; `fill` gives the
// leftover (or takes the overflow) to the view with the lowest hugging (or
// compression-resistance) priority, the last one on ties. Across the axis
// `fill` stretches, the others use the view's own size. The stack's
// intrinsic size is the arranged sizes plus spacing (and margins when the
// arrangement is relative to them).
#include <map>
#include <memory>
#include <vector>

#include "platform/uikit/View.hpp"

namespace platform::ui {

enum class StackViewDistribution { fill = 0, fillEqually = 1, fillProportionally = 2, equalSpacing = 3, equalCentering = 4 };
enum class StackViewAlignment { fill = 0, leading = 1, firstBaseline = 2, center = 3, trailing = 4, lastBaseline = 5 };

class StackView : public View {
public:
    StackView();
    explicit StackView(std::vector<std::shared_ptr<View>> arranged);

    LayoutAxis axis() const { return axis_; }
    void setAxis(LayoutAxis axis);
    StackViewDistribution distribution() const { return distribution_; }
    void setDistribution(StackViewDistribution d);
    StackViewAlignment alignment() const { return alignment_; }
    void setAlignment(StackViewAlignment a);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    void setCustomSpacing(double spacing, const View* after);
    double customSpacing(const View* after) const;
    bool isLayoutMarginsRelativeArrangement = false;
    bool isBaselineRelativeArrangement = false;

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(std::shared_ptr<View> view);
    void insertArrangedSubview(std::shared_ptr<View> view, std::size_t index);
    /// Stops arranging the view (it stays a subview, as on the platform).
    void removeArrangedSubview(const View* view);

    void layoutSubviews() override;
    Size intrinsicContentSize() const override;
    void willRemoveSubview(View* subview) override;
    Size intrinsicSizeForWidth(double width) const override;

protected:
    bool arrangesSubview(const View* subview) const override;
    void subviewIntrinsicSizeChanged(View* subview) override;

private:
    double mainSize(const View& view, double crossLength) const;
    double crossSize(const View& view) const;
    std::vector<View*> visibleArranged() const;
    Size contentSize(double crossLength) const;

    LayoutAxis axis_ = LayoutAxis::horizontal;
    StackViewDistribution distribution_ = StackViewDistribution::fill;
    StackViewAlignment alignment_ = StackViewAlignment::fill;
    double spacing_ = 0;
    std::map<const View*, double> custom_;
    std::map<const View*, Size> arrangedSize_;  // sizes when arranged, for views without intrinsic size
    std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace platform::ui
