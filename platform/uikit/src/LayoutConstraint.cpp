/*
 * Creates, installs and describes layout constraints, and builds them from visual format strings.
 * make() links a constraint to its items through plain pointers, and the items call itemEnded()
 * when they go away, so neither side is left pointing at a dead object. setActive() picks the view
 * that will hold the constraint, and removal or a changed value marks the affected views for
 * layout. The format parser feeds make() and returns constraints that are not yet active.
 */
#include "platform/uikit/LayoutConstraint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "MainThread.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {
namespace {

// Finds the view that stands for an item in the view tree: a view is itself, a guide is its owning
// view. The result is null for a null item or a guide without an owner.
View* viewOf(LayoutItem* item) {
    if (!item) return nullptr;
    if (auto* v = dynamic_cast<View*>(item)) return v;
    if (auto* g = dynamic_cast<LayoutGuide*>(item)) return g->owningView();
    return nullptr;
}

// Finds the nearest view containing both arguments, each counted as its own ancestor. The
// ancestors of `a` are collected first, then the walk up from `b` stops at the first match: two
// siblings give their parent, and a view with its own descendant gives the view itself. With one
// null argument the other is returned; separate trees give null.
View* commonAncestor(View* a, View* b) {
    if (!a) return b;
    if (!b) return a;
    std::unordered_set<View*> chain;
    for (View* v = a; v; v = v->superview()) chain.insert(v);
    for (View* v = b; v; v = v->superview())
        if (chain.count(v)) return v;
    return nullptr;
}

const char* attributeName(LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::left: return "left";
        case LayoutAttribute::right: return "right";
        case LayoutAttribute::top: return "top";
        case LayoutAttribute::bottom: return "bottom";
        case LayoutAttribute::leading: return "leading";
        case LayoutAttribute::trailing: return "trailing";
        case LayoutAttribute::width: return "width";
        case LayoutAttribute::height: return "height";
        case LayoutAttribute::centerX: return "centerX";
        case LayoutAttribute::centerY: return "centerY";
        case LayoutAttribute::lastBaseline: return "lastBaseline";
        case LayoutAttribute::firstBaseline: return "firstBaseline";
        case LayoutAttribute::notAnAttribute: break;
    }
    return "notAnAttribute";
}

std::string itemName(const LayoutItem* item) {
    return item ? item->layoutItemDescription() : std::string("nil");
}

}  // namespace

// Builds an inactive constraint meaning first.attribute relation second.attribute * multiplier +
// constant. Without a second item only width and height make sense, since a position needs
// something to be relative to; the second attribute is then forced to notAnAttribute. The caller
// must keep the returned pointer, because the items do not own the constraint.
std::shared_ptr<LayoutConstraint> LayoutConstraint::make(LayoutItem* firstItem, LayoutAttribute firstAttribute,
                                                         LayoutRelation relation, LayoutItem* secondItem,
                                                         LayoutAttribute secondAttribute, double multiplier,
                                                         double constant) {
    if (!firstItem) fatalError("A constraint needs a first item");
    const bool firstIsSize = firstAttribute == LayoutAttribute::width || firstAttribute == LayoutAttribute::height;
    if (!secondItem && !firstIsSize) {
        fatalError(fmt::format("A constraint on {}.{} needs a second item", itemName(firstItem),
                               attributeName(firstAttribute)));
    }
    auto c = std::shared_ptr<LayoutConstraint>(new LayoutConstraint());
    c->first_ = firstItem;
    c->firstAttribute_ = firstAttribute;
    c->relation_ = relation;
    c->second_ = secondItem;
    c->secondAttribute_ = secondItem ? secondAttribute : LayoutAttribute::notAnAttribute;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    // Registration lets an ending item find its constraints. An item used on both sides is entered
    // once, so it gives one itemEnded() call, which clears both ends.
    firstItem->referencing_.push_back(c.get());
    if (secondItem && secondItem != firstItem) secondItem->referencing_.push_back(c.get());
    return c;
}

LayoutConstraint::~LayoutConstraint() {
    for (LayoutItem* item : {first_, second_}) {
        if (!item) continue;
        auto& list = item->referencing_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // Both ends being the same item means one registration, already removed in this pass.
        if (item == second_ && second_ == first_) break;
    }
}

// Called while an item is being destroyed. The pointers are cleared before setActive(false)
// because deactivation runs markLayout(), which would otherwise make calls on the dying item. The
// extra reference keeps the constraint alive if its holder had the last one.
void LayoutConstraint::itemEnded(LayoutItem* item) {
    auto keep = shared_from_this();
    if (first_ == item) first_ = nullptr;
    if (second_ == item) second_ = nullptr;
    if (holder_) setActive(false);
}

void LayoutConstraint::markLayout() const {
    for (LayoutItem* item : {first_, second_}) {
        if (!item) continue;
        // A guide has no layout pass of its own, so its container is marked; a view is marked in
        // addition to its container.
        if (View* container = item->layoutContainer()) container->setNeedsLayout();
        if (auto* v = dynamic_cast<View*>(item)) v->setNeedsLayout();
    }
}

void LayoutConstraint::setActive(bool active) {
    detail::checkMainThread("LayoutConstraint.setActive");
    if (active == isActive()) return;
    if (!active) {
        View* holder = holder_;
        // The holder's list may own the last reference; without this one the erase could destroy
        // the constraint while the method still uses it.
        auto keep = shared_from_this();
        auto& list = holder->installed_;
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; }),
                   list.end());
        holder_ = nullptr;
        markLayout();
        return;
    }
    if (!first_) return;  // an item ended: nothing to hold on to
    View* a = viewOf(first_);
    View* b = viewOf(second_);
    // A constraint with one item lives on that item's own view. With two, the holder has to
    // contain both, so the nearest common ancestor is used.
    View* holder = second_ ? commonAncestor(a, b) : a;
    if (!holder) {
        fatalError(fmt::format(
            "Unable to activate constraint with anchors {}.{} and {}.{} because they have no common "
            "ancestor.  Does the constraint or its anchors reference items in different view "
            "hierarchies?  That's illegal.",
            itemName(first_), attributeName(firstAttribute_), itemName(second_),
            attributeName(secondAttribute_)));
    }
    // holder_ is not assigned here on activation; the view's addConstraint() does the installing.
    holder->addConstraint(shared_from_this());
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (auto& c : constraints)
        if (c) c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (auto& c : constraints)
        if (c) c->setActive(false);
}

void LayoutConstraint::setConstant(double constant) {
    detail::checkMainThread("LayoutConstraint.setConstant");
    if (constant == constant_) return;
    constant_ = constant;
    // An inactive constraint affects no layout, so its new value just waits until activation.
    if (holder_) markLayout();
}

// While installed, a priority may move within the optional range, but it may not cross the
// required threshold in either direction. Before activation it may be set freely, which is what
// the format parser relies on when it applies a priority after make().
void LayoutConstraint::setPriority(LayoutPriority priority) {
    const bool wasRequired = priority_ >= LayoutPriorities::required;
    const bool isRequired = priority >= LayoutPriorities::required;
    if (holder_ && wasRequired != isRequired) {
        fatalError(fmt::format(
            "Mutating a priority from required to not on an installed constraint (or vice-versa) is "
            "not supported.  You passed priority {} and the existing priority was {}.",
            priority, priority_));
    }
    priority_ = priority;
    if (holder_) markLayout();
}

// Writes the constraint as an equation, leaving out parts at their default: a multiplier of 1, a
// constant of 0 next to a second item, a required priority and an empty identifier. A negative
// constant is shown as a minus sign and its absolute value.
std::string LayoutConstraint::description() const {
    const char* rel = relation_ == LayoutRelation::equal ? "==" : relation_ == LayoutRelation::lessThanOrEqual ? "<=" : ">=";
    std::string s = fmt::format("{}.{} {} ", itemName(first_), attributeName(firstAttribute_), rel);
    if (second_) {
        s += fmt::format("{}.{}", itemName(second_), attributeName(secondAttribute_));
        if (multiplier_ != 1) s += " * " + formatNumber(multiplier_);
        if (constant_ != 0) s += (constant_ > 0 ? " + " : " - ") + formatNumber(std::abs(constant_));
    } else {
        s += formatNumber(constant_);
    }
    if (priority_ < LayoutPriorities::required) s += " @" + formatNumber(priority_);
    if (!identifier.empty()) s += " (" + identifier + ")";
    return s;
}

// --- Visual format ----------------------------------------------------------

namespace {

// One parsed condition such as ">=8@750". The defaults describe "equal to 0, required", so an
// untouched Predicate doubles as the flush spacing between adjacent elements.
struct Predicate {
    LayoutRelation relation = LayoutRelation::equal;
    double constant = 0;
    std::string viewName;  // for size predicates naming another view
    LayoutPriority priority = LayoutPriorities::required;
};

// Reads a format string in one left-to-right pass, with pos_ as the only cursor. Helpers consume
// what they recognise and call fail() otherwise, so there is no backtracking. The text and both
// maps are borrowed and must outlive the parser.
class FormatParser {
public:
    FormatParser(std::string_view format, const std::map<std::string, View*>& views,
                 const std::map<std::string, double>& metrics)
        : s_(format), views_(views), metrics_(metrics) {}

    // Turns the string into constraints, horizontal unless it starts with "V:". For
    // "|-[a(100)]-[b]-|" it yields, in order: a.width == 100, a.leading == superview.leading + 20,
    // b.leading == a.trailing + 8, superview.trailing == b.trailing + 20. A view's size conditions
    // come before the spacing that leads to it.
    Constraints parse() {
        bool vertical = false;
        if (s_.starts_with("H:")) pos_ = 2;
        else if (s_.starts_with("V:")) { pos_ = 2; vertical = true; }
        const LayoutAttribute lead = vertical ? LayoutAttribute::top : LayoutAttribute::leading;
        const LayoutAttribute trail = vertical ? LayoutAttribute::bottom : LayoutAttribute::trailing;
        const LayoutAttribute size = vertical ? LayoutAttribute::height : LayoutAttribute::width;

        Constraints out;
        View* previous = nullptr;  // null with `previousIsEdge` means the superview edge
        bool previousIsEdge = false;
        // Spacing is read before the element it leads to is known, so it waits here until the next
        // view or the closing edge.
        std::vector<Predicate> pendingSpacing;
        bool pendingHasConnection = false;

        if (peek('|')) {
            ++pos_;
            previousIsEdge = true;
            std::tie(pendingSpacing, pendingHasConnection) = connection(true);
        }
        while (pos_ < s_.size()) {
            if (peek('|')) {
                ++pos_;
                if (!previous) fail("an edge needs a view before it");
                View* super = previous->superview();
                if (!super) fail("the view has no superview");
                // The superview comes first so that a positive constant is an inset and the
                // relation keeps its sense: ">=20" means a gap of at least 20.
                for (auto& p : spacingOr(pendingSpacing, pendingHasConnection, true)) {
                    // superview.trail = previous.trail + spacing
                    auto c = LayoutConstraint::make(super, trail, p.relation, previous, trail, 1, p.constant);
                    c->setPriority(p.priority);
                    out.push_back(c);
                }
                pendingSpacing.clear();
                if (pos_ != s_.size()) fail("nothing may follow the closing edge");
                break;
            }
            if (!peek('[')) fail("expected a view in brackets");
            ++pos_;
            const std::string name = identifier();
            View* view = lookup(name);
            if (peek('(')) {
                ++pos_;
                for (auto& p : predicates()) {
                    std::shared_ptr<LayoutConstraint> c;
                    // A condition naming another view equates or compares the two sizes directly;
                    // otherwise the constant is an absolute size.
                    if (!p.viewName.empty()) {
                        c = LayoutConstraint::make(view, size, p.relation, lookup(p.viewName), size, 1, 0);
                    } else {
                        c = LayoutConstraint::make(view, size, p.relation, nullptr,
                                                   LayoutAttribute::notAnAttribute, 1, p.constant);
                    }
                    c->setPriority(p.priority);
                    out.push_back(c);
                }
                expect(')');
            }
            expect(']');
            // The first view without an opening edge has nothing before it, so no spacing
            // constraint is made and its position stays open.
            if (previousIsEdge || previous) {
                for (auto& p : spacingOr(pendingSpacing, pendingHasConnection, previousIsEdge)) {
                    std::shared_ptr<LayoutConstraint> c;
                    if (previousIsEdge) {
                        // The opening edge is resolved only now, because the superview is found
                        // through the first view that follows it.
                        View* super = view->superview();
                        if (!super) fail("the view has no superview");
                        c = LayoutConstraint::make(view, lead, p.relation, super, lead, 1, p.constant);
                    } else {
                        c = LayoutConstraint::make(view, lead, p.relation, previous, trail, 1, p.constant);
                    }
                    c->setPriority(p.priority);
                    out.push_back(c);
                }
            }
            previous = view;
            previousIsEdge = false;
            // Also runs after the last view. A string ending in "]" yields flush spacing that goes
            // unused, while a trailing "-" fails because something must follow it.
            std::tie(pendingSpacing, pendingHasConnection) = connection(false);
        }
        return out;
    }

private:
    [[noreturn]] void fail(const std::string& why) {
        // The caret goes under the current cursor, which may already be past the text that caused
        // the failure.
        fatalError(fmt::format("Unable to parse constraint format: {}\n{}\n{}^", why, s_,
                               std::string(std::min(pos_, s_.size()), ' ')));
    }
    bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
    void expect(char c) {
        if (!peek(c)) fail(fmt::format("expected '{}'", c));
        ++pos_;
    }
    std::string identifier() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
        if (start == pos_) fail("expected a name");
        return std::string(s_.substr(start, pos_ - start));
    }
    View* lookup(const std::string& name) {
        auto it = views_.find(name);
        // A key mapped to a null view is rejected in the same way as a missing key.
        if (it == views_.end() || !it->second) fail(fmt::format("{} is not a key in the views dictionary", name));
        return it->second;
    }
    double number() {
        const std::size_t start = pos_;
        if (peek('-') || peek('+')) ++pos_;
        while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
        try {
            return std::stod(std::string(s_.substr(start, pos_ - start)));
        } catch (...) {
            // Reached when the text has no convertible digits, for example a lone sign, or when
            // the value does not fit a double.
            fail("expected a number");
        }
    }
    bool atNumber() const {
        return pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '-' || s_[pos_] == '+');
    }
    // One predicate: relation? (number | metric | view) (@priority)?
    Predicate predicate(bool allowViews) {
        Predicate p;
        // pos_ does not pass the end of the string, so this substr() is valid even there and
        // simply matches no operator.
        if (s_.substr(pos_, 2) == "==") pos_ += 2;
        else if (s_.substr(pos_, 2) == ">=") { pos_ += 2; p.relation = LayoutRelation::greaterThanOrEqual; }
        else if (s_.substr(pos_, 2) == "<=") { pos_ += 2; p.relation = LayoutRelation::lessThanOrEqual; }
        // Numbers are tried before names, so a metric or view used in a condition cannot start
        // with a digit.
        if (atNumber()) {
            p.constant = number();
        } else {
            const std::string name = identifier();
            // A metric hides a view of the same name. Views are accepted just for sizes, since a
            // spacing cannot refer to another view.
            if (auto m = metrics_.find(name); m != metrics_.end()) p.constant = m->second;
            else if (allowViews && views_.count(name)) p.viewName = name;
            else fail(fmt::format("{} is not a metric", name));
        }
        if (peek('@')) {
            ++pos_;
            if (atNumber()) p.priority = float(number());
            else {
                const std::string name = identifier();
                auto m = metrics_.find(name);
                if (m == metrics_.end()) fail(fmt::format("{} is not a metric", name));
                p.priority = float(m->second);
            }
        }
        return p;
    }
    std::vector<Predicate> predicates() {
        std::vector<Predicate> out{predicate(true)};
        while (peek(',')) {
            ++pos_;
            out.push_back(predicate(true));
        }
        return out;
    }
    // After a view or an edge: "" (adjacent), "-" (standard), "-N-", "-(preds)-".
    std::pair<std::vector<Predicate>, bool> connection(bool afterEdge) {
        // The flag separates an absent dash from a bare one: the first gives an explicit zero
        // predicate, the second an empty list that spacingOr() fills in.
        if (!peek('-')) return {{Predicate{}}, false};  // flush: spacing 0
        ++pos_;
        if (peek('[') || peek('|')) return {{}, true};  // bare "-": standard spacing
        std::vector<Predicate> preds;
        if (peek('(')) {
            ++pos_;
            while (true) {
                preds.push_back(predicate(false));
                if (peek(',')) { ++pos_; continue; }
                break;
            }
            expect(')');
        } else {
            preds.push_back(predicate(false));
        }
        // Spacing is enclosed by dashes on both sides. In "-8-" the number stops at the second
        // dash, which is consumed here.
        expect('-');
        (void)afterEdge;
        return {preds, true};
    }
    // Supplies the spacing to use. Explicit predicates pass through unchanged; a bare dash becomes
    // 20 next to a superview edge and 8 between two views.
    std::vector<Predicate> spacingOr(const std::vector<Predicate>& given, bool hasConnection, bool edge) {
        if (!given.empty() || !hasConnection) return given.empty() ? std::vector<Predicate>{Predicate{}} : given;
        Predicate standard;
        standard.constant = edge ? 20 : 8;
        return {standard};
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    const std::map<std::string, View*>& views_;
    const std::map<std::string, double>& metrics_;
};

}  // namespace

// Returns the constraints without activating them, so the caller decides when to install them and
// has to hold on to them until then.
std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::constraints(
    std::string_view visualFormat, const std::map<std::string, View*>& views,
    const std::map<std::string, double>& metrics) {
    return FormatParser(visualFormat, views, metrics).parse();
}

}  // namespace platform::ui
