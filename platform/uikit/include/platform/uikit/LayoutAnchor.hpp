/*
 * Turns an item and one of its attributes into the left side of a LayoutConstraint. The typed
 * anchors choose the relation and hand their arguments to one protected helper, which unpacks both
 * sides and returns the shared pointer from LayoutConstraint::make. The kinds of anchor are kept
 * apart by parameter types, so a mismatched pair does not compile.
 */
#pragma once
// Anchors make constraints: x-axis anchors with x-axis anchors, y-axis with
// y-axis, dimensions with dimensions or constants.
#include <memory>

#include "platform/uikit/LayoutConstraint.hpp"

namespace platform::ui {

class LayoutAnchor {
public:
    LayoutAnchor(LayoutItem* item, LayoutAttribute attribute) : item_(item), attribute_(attribute) {}
    LayoutItem* item() const { return item_; }
    LayoutAttribute attribute() const { return attribute_; }

protected:
    // A null `other` becomes a null item with notAnAttribute, which is how a constant-only
    // constraint is passed on.
    std::shared_ptr<LayoutConstraint> make(LayoutRelation relation, const LayoutAnchor* other,
                                           double multiplier, double constant) const {
        return LayoutConstraint::make(item_, attribute_, relation, other ? other->item_ : nullptr,
                                      other ? other->attribute_ : LayoutAttribute::notAnAttribute,
                                      multiplier, constant);
    }

private:
    // Non-owning: an anchor does not keep its item alive.
    LayoutItem* item_;
    LayoutAttribute attribute_;
};

// Self is the deriving class, so `other` must be an anchor of the same axis; taking a LayoutAnchor
// here would let the axes mix. The multiplier is fixed at 1, leaving only the constant to choose.
template <class Self>
class AxisAnchor : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;
    std::shared_ptr<LayoutConstraint> constraint(const Self& other, double constant = 0) const {
        return make(LayoutRelation::equal, &other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqual(const Self& other,
                                                                   double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqual(const Self& other,
                                                                double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, 1, constant);
    }
};

// The inherited constructor takes any attribute, so the creator must pass one that belongs to this
// axis.
class LayoutXAxisAnchor : public AxisAnchor<LayoutXAxisAnchor> {
public:
    using AxisAnchor::AxisAnchor;
};

class LayoutYAxisAnchor : public AxisAnchor<LayoutYAxisAnchor> {
public:
    using AxisAnchor::AxisAnchor;
};

class LayoutDimension : public LayoutAnchor {
public:
    using LayoutAnchor::LayoutAnchor;
    // No second anchor is involved: constraint(44) passes a null `other`, multiplier 1 and
    // constant 44.
    std::shared_ptr<LayoutConstraint> constraint(double constant) const {
        return make(LayoutRelation::equal, nullptr, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqual(double constant) const {
        return make(LayoutRelation::greaterThanOrEqual, nullptr, 1, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqual(double constant) const {
        return make(LayoutRelation::lessThanOrEqual, nullptr, 1, constant);
    }
    // The second argument is the multiplier, unlike on the axis anchors, where it is the constant:
    // constraint(other, 8) passes multiplier 8, while constraint(other, 1, 8) passes constant 8.
    std::shared_ptr<LayoutConstraint> constraint(const LayoutDimension& other, double multiplier = 1,
                                                 double constant = 0) const {
        return make(LayoutRelation::equal, &other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqual(const LayoutDimension& other,
                                                                   double multiplier = 1,
                                                                   double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, multiplier, constant);
    }
    std::shared_ptr<LayoutConstraint> constraintLessThanOrEqual(const LayoutDimension& other,
                                                                double multiplier = 1,
                                                                double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, multiplier, constant);
    }
};

}  // namespace platform::ui
