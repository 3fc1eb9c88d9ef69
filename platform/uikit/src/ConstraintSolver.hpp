#pragma once
// The layout pass for one container view: places the subviews and custom
// guides that do not translate their autoresizing masks from the active
// constraints naming them (see View.hpp for what is resolved).
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/uikit/View.hpp"

namespace platform::ui {

class ConstraintSolver {
public:
    explicit ConstraintSolver(View& container);
    /// Resolves and sets the frames.
    void layout();
    /// Whether the container's last layout read a frame from inside one of
    /// its subviews (final only after that subview's own layout); clears it.
    static bool takeNestedFrameRead(const View& container);
    /// The container's size asked by its content: axes given as
    /// noIntrinsicMetric are computed, the others taken as given.
    Size fittingSize(Size target);

private:
    enum Slot { minX, maxX, centerX, width, minY, maxY, centerY, height, slotCount };
    struct State {
        LayoutItem* item = nullptr;
        View* view = nullptr;  // null for guides
        double value[slotCount] = {};
        bool known[slotCount] = {};
        Rect current;
        // Fitting: the position along each axis (x, y) came only from the
        // frame the view had before, as nothing else placed it.
        bool placedFromFrame[2] = {};
    };

    void collect(bool excludeContainerSizeLinks, bool fitWidth, bool fitHeight);
    /// `inward`: also the constraints to views inside the placed items.
    bool relax(bool inward = true);
    /// Whether it set a value; `settled` becomes true once both sides hold
    /// values, after which the constraint can set nothing more (values only
    /// become known while the constraints are relaxed).
    bool apply(const LayoutConstraint& c, bool* settled = nullptr);
    std::optional<double> value(LayoutItem* item, LayoutAttribute attribute);
    std::optional<double> slotValue(const State& s, Slot slot) const;
    bool assign(State& s, LayoutAttribute attribute, double v);
    Slot slotOf(LayoutAttribute attribute, bool& negate) const;
    State* stateOf(LayoutItem* item);
    std::optional<Rect> externalFrame(LayoutItem* item);
    void fillSizes(bool horizontal);
    void fillRemaining();
    void clampInequalities();
    std::optional<double> freeItemExtent(const LayoutConstraint& c, bool firstIsContainer, bool horizontal);
    Rect resultFrame(const State& s) const;

    View& container_;
    bool rtl_ = false;
    Size containerSize_;
    std::vector<State> states_;
    std::unordered_map<LayoutItem*, std::size_t> index_;
    std::vector<const LayoutConstraint*> equalities_;
    std::vector<const LayoutConstraint*> inequalities_;
    std::vector<const LayoutConstraint*> sizeLinks_;
    // Beside each of equalities_: whether it links to a view inside a placed
    // item, and whether it is settled (both sides known).
    std::vector<char> inwardEquality_;
    std::vector<char> settledEquality_;
    bool fitWidth_ = false;
    bool fitHeight_ = false;
};

}  // namespace platform::ui
