/*
 * Places a container's constraint-driven subviews and guides by passing known values from item to
 * item instead of solving a linear system. Both entry points collect the constraints, alternate
 * between applying equalities and filling in intrinsic sizes (width before height), fall back on
 * inequality bounds and old frames, and finally clamp violated inequalities. Until that clamping a
 * settled slot is not overwritten, so the order of the steps decides which source wins. layout()
 * writes the frames back, while fittingSize() only derives a size from the links to the
 * container's open edges. A solver serves one run, because collect() appends to its state without
 * clearing it.
 */
#include "ConstraintSolver.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace platform::ui {
namespace {

bool isHorizontal(LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::left:
        case LayoutAttribute::right:
        case LayoutAttribute::leading:
        case LayoutAttribute::trailing:
        case LayoutAttribute::width:
        case LayoutAttribute::centerX: return true;
        default: return false;
    }
}

// Tells whether an attribute of the container is unknown while its size is being fitted. The left
// and top edges sit at zero whatever the size, so they stay usable as ordinary anchors.
bool dependsOnFittedSize(LayoutAttribute a, bool fitWidth, bool fitHeight) {
    switch (a) {
        case LayoutAttribute::right:
        case LayoutAttribute::width:
        case LayoutAttribute::centerX: return fitWidth;
        case LayoutAttribute::leading:
        case LayoutAttribute::trailing: return fitWidth;  // one of them is the far edge
        case LayoutAttribute::bottom:
        case LayoutAttribute::height:
        case LayoutAttribute::centerY:
        case LayoutAttribute::lastBaseline: return fitHeight;
        default: return false;
    }
}

// Fills containerSize_ on an open axis. value() refuses the container's far edge, centre and size
// on such an axis, so this number is not passed on to the items from there.
constexpr double kUnbounded = 1e7;

/// Whether `item` is a view inside `view` or a guide of `view` or of a
/// view inside it.
bool isInside(LayoutItem* item, const View& view) {
    const View* inner = nullptr;
    if (auto* guide = dynamic_cast<LayoutGuide*>(item)) {
        inner = guide->owningView();
        if (inner == &view) return true;
    } else {
        inner = dynamic_cast<View*>(item);
    }
    // A view does not count as inside itself, so a constraint between two attributes of one item,
    // such as an aspect ratio, stays an ordinary one. A missing second item gives a null pointer
    // and false.
    return inner && inner != &view && inner->isDescendant(&view);
}

}  // namespace

ConstraintSolver::ConstraintSolver(View& container)
    : container_(container),
      rtl_(container.effectiveUserInterfaceLayoutDirection() == LayoutDirection::rightToLeft),
      containerSize_(container.bounds().size) {}

// Maps an attribute to the slot that stores it. Right to left, leading and trailing are negated
// coordinates, so that positive constants still point inwards: with a container 300 wide, leading
// = container leading + 16 becomes -300 + 16 = -284, stored as maxX 284. Baselines are treated as
// the top and bottom edges, and slotCount means there is no slot.
ConstraintSolver::Slot ConstraintSolver::slotOf(LayoutAttribute a, bool& negate) const {
    negate = false;
    switch (a) {
        case LayoutAttribute::left: return minX;
        case LayoutAttribute::right: return maxX;
        case LayoutAttribute::leading:
            if (rtl_) { negate = true; return maxX; }
            return minX;
        case LayoutAttribute::trailing:
            if (rtl_) { negate = true; return minX; }
            return maxX;
        case LayoutAttribute::width: return width;
        case LayoutAttribute::centerX: return centerX;
        case LayoutAttribute::top:
        case LayoutAttribute::firstBaseline: return minY;
        case LayoutAttribute::bottom:
        case LayoutAttribute::lastBaseline: return maxY;
        case LayoutAttribute::height: return height;
        case LayoutAttribute::centerY: return centerY;
        case LayoutAttribute::notAnAttribute: break;
    }
    return slotCount;
}

// Returns null for the container and for whatever else this solver does not place. The pointer
// leads into states_, so it holds only as long as that vector does not grow, which is the case
// once collect() is done.
ConstraintSolver::State* ConstraintSolver::stateOf(LayoutItem* item) {
    auto it = index_.find(item);
    return it == index_.end() ? nullptr : &states_[it->second];
}

void ConstraintSolver::collect(bool excludeContainerSizeLinks, bool fitW, bool fitH) {
    fitWidth_ = fitW;
    fitHeight_ = fitH;
    for (auto& sub : container_.subviews()) {
        if (!sub->placedByConstraints()) continue;
        State s;
        s.item = sub.get();
        s.view = sub.get();
        s.current = sub->frame();
        // The index is taken before the push, so it equals the position the new state is about to
        // get.
        index_.emplace(sub.get(), states_.size());
        states_.push_back(s);
    }
    for (auto& g : container_.layoutGuides()) {
        if (!g->placedByConstraints()) continue;
        State s;
        s.item = g.get();
        s.current = g->frame_;
        index_.emplace(g.get(), states_.size());
        states_.push_back(s);
    }
    std::unordered_set<const LayoutConstraint*> seen;
    // A constraint between a placed item and a view inside it is the item's
    // own layout: here it reads that view's old frame, so among constraints
    // of one priority it comes last and settles only what nothing else does
    // (a card centred here keeps the size it is given, whatever its label's
    // frame was before).
    std::vector<const LayoutConstraint*> inward;
    for (auto& s : states_) {
        for (const LayoutConstraint* c : s.item->referencingConstraints()) {
            // A constraint between two placed items can turn up under both of them; the set lets
            // it through once.
            if (!c->isActive() || !seen.insert(c).second) continue;
            // When fitting, a link such as label trailing = container trailing - 8 cannot place
            // the label, as the container's edge is not known yet. It is set aside, and
            // fittingSize() later reads it the other way round to get the size.
            if (excludeContainerSizeLinks) {
                const bool firstIsContainer = c->firstItem() == &container_;
                const bool secondIsContainer = c->secondItem() == &container_;
                if ((firstIsContainer && dependsOnFittedSize(c->firstAttribute(), fitW, fitH)) ||
                    (secondIsContainer && dependsOnFittedSize(c->secondAttribute(), fitW, fitH))) {
                    sizeLinks_.push_back(c);
                    continue;
                }
            }
            if (s.view && isInside(c->firstItem() == s.item ? c->secondItem() : c->firstItem(), *s.view)) {
                inward.push_back(c);
                continue;
            }
            (c->relation() == LayoutRelation::equal ? equalities_ : inequalities_).push_back(c);
        }
    }
    // Equalities from this position on are the inward ones; the count has to be taken before they
    // are appended.
    const std::size_t outward = equalities_.size();
    for (const LayoutConstraint* c : inward) {
        (c->relation() == LayoutRelation::equal ? equalities_ : inequalities_).push_back(c);
    }
    auto byPriority = [](const LayoutConstraint* a, const LayoutConstraint* b) {
        return a->priority() > b->priority();
    };
    // The equalities keep their inward marks through the sort.
    std::vector<std::pair<const LayoutConstraint*, char>> marked;
    marked.reserve(equalities_.size());
    for (std::size_t i = 0; i < equalities_.size(); ++i) marked.emplace_back(equalities_[i], i >= outward);
    // The sort must be stable: among equal priorities it keeps inward equalities behind the
    // ordinary ones, as they were appended. The marks travel with their constraints, so
    // inwardEquality_ and settledEquality_ can be indexed in step with equalities_.
    std::stable_sort(marked.begin(), marked.end(),
                     [&byPriority](const auto& a, const auto& b) { return byPriority(a.first, b.first); });
    inwardEquality_.clear();
    for (std::size_t i = 0; i < marked.size(); ++i) {
        equalities_[i] = marked[i].first;
        inwardEquality_.push_back(marked[i].second);
    }
    settledEquality_.assign(equalities_.size(), 0);
    std::stable_sort(inequalities_.begin(), inequalities_.end(), byPriority);
}

// Gives a slot's value directly or derives it from two other known slots of the same axis. With
// minX 10 and centerX 60 known, the size is 2 * (60 - 10) = 100 and maxX comes out as 110. One
// known slot is not enough and yields nothing for the others. A derived size may be negative;
// resultFrame() cuts it off at zero.
std::optional<double> ConstraintSolver::slotValue(const State& s, Slot slot) const {
    const double* v = s.value;
    const bool* k = s.known;
    // Relies on the slot order: the four horizontal slots come first and end with width.
    const bool horizontal = slot <= width;
    const int lo = horizontal ? minX : minY, hi = horizontal ? maxX : maxY;
    const int mid = horizontal ? centerX : centerY, size = horizontal ? width : height;
    if (k[slot]) return v[slot];
    std::optional<double> sz;
    if (k[size]) sz = v[size];
    else if (k[lo] && k[hi]) sz = v[hi] - v[lo];
    else if (k[lo] && k[mid]) sz = 2 * (v[mid] - v[lo]);
    else if (k[hi] && k[mid]) sz = 2 * (v[hi] - v[mid]);
    if (slot == size) return sz;
    if (slot == lo) {
        if (k[hi] && sz) return v[hi] - *sz;
        if (k[mid] && sz) return v[mid] - *sz / 2;
        return std::nullopt;
    }
    if (slot == hi) {
        if (k[lo] && sz) return v[lo] + *sz;
        if (k[mid] && sz) return v[mid] + *sz / 2;
        return std::nullopt;
    }
    // centre
    if (k[lo] && sz) return v[lo] + *sz / 2;
    if (k[hi] && sz) return v[hi] - *sz / 2;
    return std::nullopt;
}

namespace {
// Containers whose last layout read the frame of a view nested inside one of
// their own subviews (a view a stack arranges, say): that frame is only
// final once the subview has laid itself out.
std::unordered_set<const View*>& nestedReaders() {
    static std::unordered_set<const View*> readers;
    return readers;
}
}  // namespace

// Reports the mark and clears it in one step, so a mark is answered once until another layout sets
// it again.
bool ConstraintSolver::takeNestedFrameRead(const View& container) { return nestedReaders().erase(&container) > 0; }

// Finds the frame, in the container's coordinates, of an item this solver does not place. The
// result reflects where that item stands now, which may predate its own next layout.
std::optional<Rect> ConstraintSolver::externalFrame(LayoutItem* item) {
    if (auto* guide = dynamic_cast<LayoutGuide*>(item)) {
        View* owner = guide->owningView();
        if (!owner) return std::nullopt;
        Rect f = guide->layoutFrame();
        if (owner == &container_) return f;
        return owner->convert(f, &container_);
    }
    auto* view = dynamic_cast<View*>(item);
    if (!view) return std::nullopt;
    // The depth counts the views between this one and the container: a direct subview has 0 and
    // leaves no mark, a grandchild has 1 and does. A view outside the container runs off the top
    // of the chain unmarked, and a run with an open axis does not mark at all.
    if (!fitWidth_ && !fitHeight_) {
        int depth = 0;
        for (const View* v = view->superview(); v; v = v->superview(), ++depth) {
            if (v == &container_) {
                if (depth >= 1) nestedReaders().insert(&container_);
                break;
            }
        }
    }
    return view->convert(view->bounds(), &container_);
}

// Reads an attribute from the item's state, from the container's size or from an outside frame, in
// that order. An empty result means "not known yet" and makes the caller leave the constraint for
// a later pass.
std::optional<double> ConstraintSolver::value(LayoutItem* item, LayoutAttribute a) {
    bool negate = false;
    const Slot slot = slotOf(a, negate);
    if (slot == slotCount) return std::nullopt;
    std::optional<double> v;
    if (State* s = stateOf(item)) {
        v = slotValue(*s, slot);
    } else if (item == &container_) {
        const double w = containerSize_.width, h = containerSize_.height;
        if ((slot == maxX || slot == centerX || slot == width) && fitWidth_) return std::nullopt;
        if ((slot == maxY || slot == centerY || slot == height) && fitHeight_) return std::nullopt;
        // The container is measured in its own space, so its origin is zero. Both value arrays
        // must follow the order of the Slot enumeration.
        const double vals[slotCount] = {0, w, w / 2, w, 0, h, h / 2, h};
        v = vals[slot];
    } else if (auto f = externalFrame(item)) {
        const double vals[slotCount] = {f->minX(), f->maxX(), f->midX(), f->width(),
                                        f->minY(), f->maxY(), f->midY(), f->height()};
        v = vals[slot];
    }
    if (v && negate) v = -*v;
    return v;
}

// Settles a slot unless its value is already known or can be derived. This refusal keeps every
// axis at two known slots at most, so they cannot contradict each other, and lets the earlier
// writer win. The finite check keeps an overflowing or undefined result out of the state.
bool ConstraintSolver::assign(State& s, LayoutAttribute a, double v) {
    bool negate = false;
    const Slot slot = slotOf(a, negate);
    if (slot == slotCount || !std::isfinite(v)) return false;
    if (slotValue(s, slot)) return false;  // already settled (by a higher priority)
    s.value[slot] = negate ? -v : v;
    s.known[slot] = true;
    return true;
}

// Uses the constraint in whichever direction has an open side. For b.left = a.right + 8, a right
// edge of 100 gives b.left 108; if b.left is 108 and a is open, a.right becomes (108 - 8) / 1 =
// 100. The relation is not looked at, so an inequality passed here acts as an equality. The result
// says whether a slot was filled.
bool ConstraintSolver::apply(const LayoutConstraint& c, bool* settled) {
    LayoutItem* first = c.firstItem();
    LayoutItem* second = c.secondItem();
    if (!first) return false;
    State* fs = stateOf(first);
    State* ss = second ? stateOf(second) : nullptr;
    // Each side is read only where it is needed: reading a view nested in a
    // subview marks the container for a second pass.
    std::optional<double> lhs, rhs;
    bool lhsRead = false, rhsRead = false;
    auto readFirst = [&] {
        if (!lhsRead) lhs = value(first, c.firstAttribute()), lhsRead = true;
    };
    auto readSecond = [&] {
        // Without a second item the right side counts as zero, and the constant alone is the
        // value.
        if (!rhsRead) rhs = second ? value(second, c.secondAttribute()) : std::optional<double>(0.0), rhsRead = true;
    };
    auto done = [&](bool assigned) {
        if (settled && assigned) *settled = true;
        return assigned;
    };
    if (fs) {
        readFirst();
        if (!lhs) {
            readSecond();
            if (rhs) {
                const double base = second ? *rhs * c.multiplier() : 0;
                return done(assign(*fs, c.firstAttribute(), base + c.constant()));
            }
        }
    }
    if (ss) {
        readSecond();
        // A multiplier of zero says nothing about the second item and cannot be divided by.
        if (!rhs && c.multiplier() != 0) {
            readFirst();
            if (lhs) return done(assign(*ss, c.secondAttribute(), (*lhs - c.constant()) / c.multiplier()));
        }
    }
    // With both sides known the equality has nothing left to assign, so relax() can skip it from
    // now on. The flags matter: a side that was not needed has not been read, and reading it just
    // for this test could mark the container.
    if (settled && lhsRead && rhsRead && lhs && rhs) *settled = true;
    return false;
}

// Repeats the equalities until a pass changes nothing, since a value found late in the list may
// open a constraint earlier in it. A chain listed in reverse order moves on by one link per pass,
// and 16 passes bound each phase. Without inward, the second phase is left out and inward
// equalities stay open for a later call.
bool ConstraintSolver::relax(bool inward) {
    bool any = false;
    // What the placed items settle among themselves first; only then the
    // constraints to views inside them, which read those views' old frames
    // (a bar placed from the spacer below it is not placed instead from the
    // stale height of the content above it).
    for (const bool withInward : {false, true}) {
        if (withInward && !inward) break;
        for (int pass = 0; pass < 16; ++pass) {
            bool changed = false;
            for (std::size_t i = 0; i < equalities_.size(); ++i) {
                if (settledEquality_[i] || (!withInward && inwardEquality_[i])) continue;
                bool settled = false;
                changed |= apply(*equalities_[i], &settled);
                if (settled) settledEquality_[i] = 1;
            }
            if (!changed) break;
            any = true;
        }
    }
    return any;
}

// Gives items whose size is still open the size their content asks for. The horizontal call must
// come first, with a relax() after it, because the height of wrapping content depends on the
// settled width.
void ConstraintSolver::fillSizes(bool horizontal) {
    const Slot size = horizontal ? width : height;
    for (auto& s : states_) {
        if (slotValue(s, size)) continue;
        Size intrinsic{noIntrinsicMetric, noIntrinsicMetric};
        if (s.view) {
            if (horizontal) {
                intrinsic = s.view->intrinsicContentSize();
            } else if (auto w = slotValue(s, width)) {
                intrinsic = s.view->intrinsicSizeForWidth(*w);
                if (intrinsic.height == noIntrinsicMetric && !s.view->subviews().empty()) {
                    // A plain container sized by its own constrained content.
                    bool hasPlaced = false;
                    for (auto& sub : s.view->subviews()) hasPlaced |= sub->placedByConstraints();
                    // A separate solver measures the subview with its width fixed and its height
                    // open, and does the same for containers nested further down. It returns a
                    // size and sets no frames.
                    if (hasPlaced) intrinsic.height = ConstraintSolver(*s.view).fittingSize({*w, noIntrinsicMetric}).height;
                }
            } else {
                intrinsic = s.view->intrinsicContentSize();
            }
        }
        const double v = horizontal ? intrinsic.width : intrinsic.height;
        // Items without an intrinsic metric, which includes the guides, stay open here and are
        // left to fillRemaining().
        if (v != noIntrinsicMetric) {
            s.value[size] = v;
            s.known[size] = true;
        }
    }
}

// Closes whatever is still open, so that afterwards each axis of each item has a full set of
// values. Sizes are filled before origins: an item pinned only at its right edge then gets its
// left edge from edge and size instead of from its old position.
void ConstraintSolver::fillRemaining() {
    // Inequalities first give open attributes their bound, then the current
    // frame fills what is still open.
    for (const LayoutConstraint* c : inequalities_) apply(*c);
    relax();
    for (auto& s : states_) {
        const Rect f = s.current;
        if (!slotValue(s, width)) { s.value[width] = f.width(); s.known[width] = true; }
        if (!slotValue(s, height)) { s.value[height] = f.height(); s.known[height] = true; }
    }
    relax();
    // An item without an origin at this point has only its old frame to place it. freeItemExtent()
    // depends on this mark, so it has to be taken before the next loop fills the origin in.
    for (auto& s : states_) {
        s.placedFromFrame[0] = !slotValue(s, minX);
        s.placedFromFrame[1] = !slotValue(s, minY);
    }
    for (auto& s : states_) {
        const Rect f = s.current;
        if (!slotValue(s, minX)) { s.value[minX] = f.minX(); s.known[minX] = true; }
        if (!slotValue(s, minY)) { s.value[minY] = f.minY(); s.known[minY] = true; }
    }
    relax();
}

// Walks once through the inequalities, highest priority first, and moves or resizes one item for
// each that does not hold. The equalities are not applied again afterwards.
void ConstraintSolver::clampInequalities() {
    for (const LayoutConstraint* c : inequalities_) {
        LayoutItem* first = c->firstItem();
        LayoutItem* second = c->secondItem();
        auto lhs = value(first, c->firstAttribute());
        auto rhsBase = second ? value(second, c->secondAttribute()) : std::optional<double>(0.0);
        if (!lhs || !rhsBase) continue;
        const double rhs = (second ? *rhsBase * c->multiplier() : 0) + c->constant();
        // The small tolerance keeps rounding errors from counting as violations.
        const bool violated = c->relation() == LayoutRelation::greaterThanOrEqual ? *lhs < rhs - 1e-9
                                                                                  : *lhs > rhs + 1e-9;
        if (!violated) continue;
        State* s = stateOf(first);
        LayoutAttribute attribute = c->firstAttribute();
        double target = rhs;
        // If the first item is not placed here, the second one has to give way. Solving for it
        // makes both sides equal, which satisfies either relation.
        if (!s && second && c->multiplier() != 0) {
            s = stateOf(second);
            attribute = c->secondAttribute();
            target = (*lhs - c->constant()) / c->multiplier();
        }
        if (!s) continue;
        bool negate = false;
        const Slot slot = slotOf(attribute, negate);
        if (slot == slotCount) continue;
        const double v = negate ? -target : target;
        const bool horizontal = slot <= width;
        const Slot lo = horizontal ? minX : minY, hi = horizontal ? maxX : maxY;
        const Slot mid = horizontal ? centerX : centerY, size = horizontal ? width : height;
        // Resolve the axis to (lo, size), then move the violated attribute.
        double l = *slotValue(*s, lo), sz = *slotValue(*s, size);
        // A new size keeps the near edge. Moving an edge resizes the item if the opposite edge is
        // known and shifts it otherwise: with 10 and 110 known, a left edge of at least 30 gives
        // 100 + 10 - 30 = 80 for the width. An item at 20 with width 300 and a right edge of at
        // most 200 shrinks to 180. A new centre only shifts the item.
        if (slot == size) sz = v;
        else if (slot == lo) { if (s->known[hi]) sz += l - v; l = v; }
        else if (slot == hi) { if (s->known[lo]) sz = v - l; else l = v - sz; }
        else if (slot == mid) l = v - sz / 2;
        // The old slots are dropped first, as a leftover edge or centre would contradict the new
        // values. The axis then has exactly two known slots again.
        for (Slot k : {lo, hi, mid, size}) s->known[k] = false;
        s->value[lo] = l, s->known[lo] = true;
        s->value[size] = std::max(0.0, sz), s->known[size] = true;
    }
}

// Edges that cross, such as left 200 and right 150, give a size of -50, which becomes zero with
// the origin kept at 200.
Rect ConstraintSolver::resultFrame(const State& s) const {
    const double x = slotValue(s, minX).value_or(s.current.minX());
    const double y = slotValue(s, minY).value_or(s.current.minY());
    const double w = std::max(0.0, slotValue(s, width).value_or(s.current.width()));
    const double h = std::max(0.0, slotValue(s, height).value_or(s.current.height()));
    return {x, y, w, h};
}

void ConstraintSolver::layout() {
    // The container's size is fixed here, so links to all of its edges take part as ordinary
    // constraints.
    collect(false, false, false);
    if (states_.empty()) return;
    // The links to views inside the items wait until the sizes their content
    // asks for are in: read from the old frames of those views first, a sheet
    // pinned only by its bottom would take its height from where its content
    // stood before instead of from the content.
    relax(false);
    fillSizes(true);
    relax(false);
    fillSizes(false);
    relax();
    fillRemaining();
    clampInequalities();
    for (auto& s : states_) {
        const Rect f = resultFrame(s);
        if (s.view) {
            // Only a changed frame is set, so repeating a layout that gives the same result moves
            // no subview.
            if (s.view->frame() != f) s.view->setFrame(f);
        } else if (auto* g = dynamic_cast<LayoutGuide*>(s.item)) {
            g->frame_ = f;
        }
    }
}

std::optional<double> ConstraintSolver::freeItemExtent(const LayoutConstraint& c, bool firstIsContainer,
                                                       bool horizontal) {
    // A view that only this link to the container's far edge or centre line
    // places (a button on a cell's bottom, a label centred in it) stands
    // wherever its old frame stood; read from there, the container would get
    // its old size back. It needs room for itself from the near edge on.
    LayoutItem* other = firstIsContainer ? c.secondItem() : c.firstItem();
    const LayoutAttribute mine = firstIsContainer ? c.firstAttribute() : c.secondAttribute();
    const LayoutAttribute theirs = firstIsContainer ? c.secondAttribute() : c.firstAttribute();
    State* s = other ? stateOf(other) : nullptr;
    // Only items placed from their old frame need this treatment. An empty result sends the caller
    // back to reading the link normally, and so does a multiplier other than 1, which cannot be
    // expressed as a plain offset.
    if (!s || !s->placedFromFrame[horizontal ? 0 : 1] || c.multiplier() != 1) return std::nullopt;
    bool negateMine = false, negateTheirs = false;
    const Slot mineSlot = slotOf(mine, negateMine);
    const Slot theirSlot = slotOf(theirs, negateTheirs);
    const bool centred = mineSlot == (horizontal ? centerX : centerY);
    if ((!centred && mineSlot != (horizontal ? maxX : maxY)) || negateMine || negateTheirs) return std::nullopt;
    const auto size = slotValue(*s, horizontal ? width : height);
    if (!size) return std::nullopt;
    double along = 0;  // where on the view the link holds, as a share of its size
    if (theirSlot == (horizontal ? centerX : centerY)) along = 0.5;
    else if (theirSlot == (horizontal ? maxX : maxY)) along = 1;
    else if (theirSlot != (horizontal ? minX : minY)) return std::nullopt;
    // The container's edge or centre = the view's point + offset.
    const double offset = firstIsContainer ? c.constant() : -c.constant();
    // A button 44 high whose bottom = container bottom - 12 has offset 12 and needs 1 * 44 + 12 =
    // 56.
    if (!centred) return std::max(0.0, along * *size + offset);
    // A centre line needs room for the larger part on either side of it. A label 20 high placed 5
    // below the centre has offset -5, so the sides are 10 - 5 = 5 and 10 + 5 = 15, and the
    // container needs 30.
    return 2 * std::max(along * *size + offset, (1 - along) * *size - offset);
}

// Computes the size the content needs. A target dimension equal to noIntrinsicMetric is open and
// gets fitted; any other is taken as fixed and returned unchanged.
Size ConstraintSolver::fittingSize(Size target) {
    const bool fitW = target.width == noIntrinsicMetric;
    const bool fitH = target.height == noIntrinsicMetric;
    containerSize_ = {fitW ? kUnbounded : target.width, fitH ? kUnbounded : target.height};
    collect(true, fitW, fitH);
    relax();
    fillSizes(true);
    relax();
    fillSizes(false);
    relax();
    fillRemaining();
    clampInequalities();
    Size result = target;
    // Takes the largest extent that any link on this axis asks for, starting from zero so that the
    // result cannot be negative.
    auto fit = [&](bool horizontal) {
        double best = 0;
        bool linked = false;
        for (const LayoutConstraint* c : sizeLinks_) {
            const bool firstIsContainer = c->firstItem() == &container_;
            LayoutAttribute mine = firstIsContainer ? c->firstAttribute() : c->secondAttribute();
            if (isHorizontal(mine) != horizontal) continue;
            LayoutItem* other = firstIsContainer ? c->secondItem() : c->firstItem();
            LayoutAttribute theirs = firstIsContainer ? c->secondAttribute() : c->firstAttribute();
            if (auto extent = freeItemExtent(*c, firstIsContainer, horizontal)) {
                best = std::max(best, *extent);
                linked = true;
                continue;
            }
            double edge = 0;
            if (other) {
                auto v = value(other, theirs);
                // A link whose other side has no value makes no demand and does not count as
                // linked.
                if (!v) continue;
                // container = other * m + c, or other = container * m + c.
                edge = firstIsContainer ? *v * c->multiplier() + c->constant()
                                        : (c->multiplier() == 0 ? 0 : (*v - c->constant()) / c->multiplier());
            } else {
                edge = c->constant();
            }
            bool negate = false;
            const Slot slot = slotOf(mine, negate);
            // Right to left, leading and trailing values are negated, so the edge is turned back
            // into a distance from zero: -300 means 300.
            if (negate) edge = -edge;
            double extent = edge;
            // The centre lies halfway along, so a centre at 50 means an extent of 100.
            if (slot == centerX || slot == centerY) extent = edge * 2;
            best = std::max(best, extent);
            linked = true;
        }
        // With no usable link to the open edges, the container reaches as far as the farthest item
        // edge, without any margin.
        if (!linked) {
            for (auto& s : states_) {
                const Rect f = resultFrame(s);
                best = std::max(best, horizontal ? f.maxX() : f.maxY());
            }
        }
        return best;
    };
    if (fitW) result.width = fit(true);
    if (fitH) result.height = fit(false);
    // The container's own size constraints (a minimum height given to a
    // cell's content view) bound what its content asks for.
    for (const LayoutConstraint* c : container_.referencingConstraints()) {
        // Only constraints between the container and a constant count here; those that name a
        // second item are not size bounds.
        if (!c->isActive() || c->firstItem() != &container_ || c->secondItem()) continue;
        const LayoutAttribute attribute = c->firstAttribute();
        if (attribute != LayoutAttribute::width && attribute != LayoutAttribute::height) continue;
        const bool horizontal = attribute == LayoutAttribute::width;
        // A dimension fixed by the caller is not bounded. On an open one, content of 30 with a
        // minimum height of 44 gives 44.
        if (horizontal ? !fitW : !fitH) continue;
        double& fitted = horizontal ? result.width : result.height;
        switch (c->relation()) {
            case LayoutRelation::greaterThanOrEqual: fitted = std::max(fitted, c->constant()); break;
            case LayoutRelation::lessThanOrEqual: fitted = std::min(fitted, c->constant()); break;
            case LayoutRelation::equal: fitted = c->constant(); break;
        }
    }
    return result;
}

}  // namespace platform::ui
