#pragma once
// Layout constraints between views and layout guides. They are records the
// tests can read (items, attributes, relation, multiplier, constant,
// priority); an active constraint is installed on the items' nearest common
// ancestor, as on the platform, and the layout pass (View::layoutSubviews)
// resolves the simple forms into frames. See View.hpp for what it resolves.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/LayoutPriority.hpp"

namespace platform::ui {

class LayoutItem;
class View;

enum class LayoutAttribute {
    notAnAttribute = 0,
    left = 1,
    right = 2,
    top = 3,
    bottom = 4,
    leading = 5,
    trailing = 6,
    width = 7,
    height = 8,
    centerX = 9,
    centerY = 10,
    lastBaseline = 11,
    firstBaseline = 12,
};

enum class LayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    /// firstItem.firstAttribute (relation) secondItem.secondAttribute x multiplier + constant.
    static std::shared_ptr<LayoutConstraint> make(LayoutItem* firstItem, LayoutAttribute firstAttribute,
                                                  LayoutRelation relation, LayoutItem* secondItem,
                                                  LayoutAttribute secondAttribute,
                                                  double multiplier = 1, double constant = 0);
    ~LayoutConstraint();
    LayoutConstraint(const LayoutConstraint&) = delete;
    LayoutConstraint& operator=(const LayoutConstraint&) = delete;

    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    /// The visual format subset "H:|-8-[a(>=44)]-[b(==a)]-(>=0)-|", "V:|[view]|":
    /// edges, spacings (a number, a metric name, or a bare "-" for the
    /// standard spacing: 8 between views, 20 to an edge; relations and
    /// priorities in parentheses), views by name with optional size
    /// predicates (a number, a metric or another view's name). Horizontal
    /// formats use leading and trailing. A malformed format, or a view name
    /// missing from `views`, goes to the fatal hook, as the platform traps.
    static std::vector<std::shared_ptr<LayoutConstraint>> constraints(
        std::string_view visualFormat, const std::map<std::string, View*>& views,
        const std::map<std::string, double>& metrics = {});

    LayoutItem* firstItem() const { return first_; }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutRelation relation() const { return relation_; }
    LayoutItem* secondItem() const { return second_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    void setConstant(double constant);
    LayoutPriority priority() const { return priority_; }
    /// Changing between required and optional on an active constraint goes to
    /// the fatal hook, as the platform traps.
    void setPriority(LayoutPriority priority);
    bool isActive() const { return holder_ != nullptr; }
    void setActive(bool active);
    std::string identifier;

    /// The view it is installed on while active.
    View* holder() const { return holder_; }
    std::string description() const;

private:
    friend class LayoutItem;
    friend class View;
    LayoutConstraint() = default;
    void itemEnded(LayoutItem* item);
    void markLayout() const;

    LayoutItem* first_ = nullptr;
    LayoutAttribute firstAttribute_ = LayoutAttribute::notAnAttribute;
    LayoutRelation relation_ = LayoutRelation::equal;
    LayoutItem* second_ = nullptr;
    LayoutAttribute secondAttribute_ = LayoutAttribute::notAnAttribute;
    double multiplier_ = 1;
    double constant_ = 0;
    LayoutPriority priority_ = LayoutPriorities::required;
    View* holder_ = nullptr;
};

using Constraints = std::vector<std::shared_ptr<LayoutConstraint>>;

}  // namespace platform::ui
