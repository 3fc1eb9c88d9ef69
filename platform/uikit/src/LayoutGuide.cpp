/*
 * Computes the rectangles of layout guides and cuts constraints loose when an item ends. A guide's
 * frame is derived from its owner's size, safe area and margins, except for custom guides, which
 * keep a stored one.
 */
#include "platform/uikit/LayoutGuide.hpp"

#include <algorithm>

#include "platform/uikit/View.hpp"

namespace platform::ui {

LayoutItem::~LayoutItem() { endReferences(); }

void LayoutItem::endReferences() {
    std::vector<LayoutConstraint*> list;
    // Swapped out first, so a constraint destroyed during the loop does not erase from the list
    // being walked.
    list.swap(referencing_);
    for (LayoutConstraint* c : list) c->itemEnded(this);
}

LayoutGuide::~LayoutGuide() { endReferences(); }

Rect LayoutGuide::layoutFrame() const {
    if (!owner_) return frame_;
    const Rect bounds{{0, 0}, owner_->bounds().size};
    switch (kind_) {
        case Kind::custom: return frame_;
        case Kind::safeArea: return bounds.inset(owner_->safeAreaInsets());
        case Kind::layoutMargins:
        case Kind::readableContent: {
            EdgeInsets m = owner_->layoutMargins();
            if (owner_->insetsLayoutMarginsFromSafeArea) m = m + owner_->safeAreaInsets();
            Rect r = bounds.inset(m);
            if (kind_ == Kind::readableContent && r.width() > 672) {
                // Caps the width and keeps it centred: a 960 wide area centred at 500 becomes 672
                // wide starting at 164.
                r = {r.midX() - 336, r.minY(), 672, r.height()};
            }
            return r;
        }
    }
    return frame_;
}

std::string LayoutGuide::layoutItemDescription() const {
    std::string owner = owner_ ? owner_->layoutItemDescription() : std::string("nil");
    return owner + "." + (identifier.empty() ? std::string("guide") : identifier);
}

}  // namespace platform::ui
