/*
 * Creates a cell's labels, image and backgrounds on demand, works out the height the cell wants,
 * and places its parts. Labels and the image live in the content view, while accessory and
 * background views are direct subviews of the cell. Getters and setters only attach views and
 * request a layout; layoutSubviews computes the frames later, the content view's first because its
 * width limits the labels. sizeThatFits takes its height from constraints, from the standard
 * labels, or from the frames of the content's subviews, in that order. Header and footer views
 * follow the same pattern in a smaller form.
 */
#include "platform/uikit/TableViewCell.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/uikit/ContainerView.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"

namespace platform::ui {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      content_(std::make_shared<ContainerView>("TableViewCellContentView")) {
    // The content view follows the cell's size from the start, as on the
    // platform: what a cell's file adds to it for one width keeps its place
    // when the table gives the cell another.
    content_->setFrame(bounds());
    content_->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    addSubview(content_);
}

// The label is made on first use, so merely reading it adds an empty label to the content. From
// then on sizeThatFits measures by labels instead of frames, unless constraints place the content.
Label& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        content_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return *textLabel_;
}

Label& TableViewCell::detailTextLabel() {
    if (!detailLabel_) {
        detailLabel_ = std::make_shared<Label>();
        // The size follows the style once, when the label is created: 12 under a subtitle cell's
        // title, 17 otherwise.
        detailLabel_->setFont(Font::systemFont(style_ == TableViewCellStyle::subtitle ? 12 : 17));
        content_->addSubview(detailLabel_);
        setNeedsLayout();
    }
    return *detailLabel_;
}

// Creating the image view reserves no room by itself. Layout moves the text aside only once the
// view holds an image.
ImageView& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        content_->addSubview(imageView_);
        setNeedsLayout();
    }
    return *imageView_;
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    // The old view must leave the cell before its pointer is replaced, or it would stay on screen
    // with nothing here referring to it. Null simply removes the accessory.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts the view behind the content, and moves a selected background already there up
    // to index 1.
    if (backgroundView_) insertSubview(backgroundView_, std::size_t(0));
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) {
        selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
        // The selected background goes directly above the plain one, so it covers it, yet stays
        // below the content.
        insertSubview(selectedBackgroundView_, backgroundView_ ? std::size_t(1) : std::size_t(0));
    }
    setNeedsLayout();
}

// The second argument is unused, so the change applies at once. Selection and highlight share one
// background view, which stays visible while either is on: ending the highlight of a selected cell
// does not hide it.
void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(selectionStyle == TableViewCellSelectionStyle::none || (!selected_ && !highlighted_));
    if (textLabel_) textLabel_->isHighlighted = selected_ && selectionStyle != TableViewCellSelectionStyle::none;
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(selectionStyle == TableViewCellSelectionStyle::none || (!selected_ && !highlighted_));
}

namespace {
// The height that holds content placed by frames (a cell's interface file
// without constraints), at the current width. A subview pinned to the top and
// bottom (a flexible height) needs its own content's height (a label's text)
// plus the margins it keeps; another needs its frame down to its bottom, with
// below it the margin the topmost subview keeps above. Nothing when the
// content holds no visible subview.
std::optional<double> framedContentHeight(const View& content) {
    // The infinite start lets the first visible subview set the top. It is used only after the
    // check that there was one.
    double top = std::numeric_limits<double>::infinity(), bottom = 0, pinned = 0;
    bool any = false;
    const double height = content.bounds().height();
    for (const auto& sub : content.subviews()) {
        if (sub->isHidden()) continue;
        const Rect f = sub->frame();
        const auto* label = dynamic_cast<const Label*>(sub.get());
        const double textHeight =
            label && !label->text().empty() ? label->sizeThatFits({f.size.width, 0}).height : 0;
        if (sub->autoresizingMask & AutoresizingMask::flexibleHeight) {
            // With a content height of 44, a pinned label at y 10 and 24 high keeps 10 below it.
            // If its text needs 40, the content needs 10 + 40 + 10 = 60.
            pinned = std::max(pinned, f.origin.y + textHeight + std::max(0.0, height - f.origin.y - f.size.height));
        } else {
            // Text that outgrows its frame counts in full: a label at y 8, 20 high, with text 36
            // high reaches down to 44.
            bottom = std::max(bottom, f.origin.y + std::max(f.size.height, textHeight));
        }
        top = std::min(top, f.origin.y);
        any = true;
    }
    if (!any) return std::nullopt;
    // That bottom of 44 with a top of 8 gives 52. Without a fixed subview the bottom stays 0 and
    // the pinned height decides alone.
    const double framed = bottom > 0 ? bottom + std::max(0.0, top) : 0;
    const double needed = std::max(framed, pinned);
    if (needed <= 0) return std::nullopt;
    return needed;
}
}  // namespace

Size TableViewCell::sizeThatFits(Size size) const {
    // A width of zero or less means the cell's current width.
    const double width = size.width > 0 ? size.width : bounds().width();
    bool constrained = false;
    // One subview placed by constraints is enough to size the whole content by constraints.
    for (auto& s : content_->subviews()) constrained |= s->placedByConstraints();
    if (constrained) {
        return {width, content_->systemLayoutSizeFitting({width, noIntrinsicMetric}).height};
    }
    if (textLabel_ || detailLabel_) {
        // The 32 is the 16 point margin on each side that layoutSubviews also keeps.
        const double inner = std::max(0.0, width - 32);
        double h = 0;
        if (textLabel_) h += textLabel_->sizeThatFits({inner, 0}).height;
        // Only the subtitle style stacks the two labels. In the others the detail sits beside the
        // title and adds no height.
        if (detailLabel_ && style_ == TableViewCellStyle::subtitle) h += detailLabel_->sizeThatFits({inner, 0}).height;
        // Text 20 high gives 42, raised to the minimum of 44. A subtitle cell with 20 and 15 gives
        // 57.
        return {width, std::max(44.0, h + 22)};
    }
    if (auto fitted = framedContentHeight(*content_)) return {width, *fitted};
    return {width, 44};
}

void TableViewCell::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    double accessoryWidth = 0;
    // An accessory view takes precedence over the accessory type. In a cell 320 wide, a view 20
    // wide starts at 284, which is also where the content view ends.
    if (accessoryView_) {
        const Size s = accessoryView_->bounds().size;
        accessoryWidth = s.width + 16;
        accessoryView_->setFrame({b.width() - 16 - s.width, (b.height() - s.height) / 2, s.width, s.height});
    } else if (accessoryType != TableViewCellAccessoryType::none) {
        // A built-in accessory has no view here, only 34 points kept free at the right.
        accessoryWidth = 34;
    }
    content_->setFrame({0, 0, std::max(0.0, b.width() - accessoryWidth), b.height()});
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);

    // These bounds are read after the content's frame is set, so the text below is fitted to the
    // width left by the accessory.
    const Rect c = content_->bounds();
    double x = 16;
    if (imageView_ && imageView_->image()) {
        const Size s = imageView_->image()->size();
        imageView_->setFrame({16, (c.height() - s.height) / 2, s.width, s.height});
        // Text starts 16 after the image: one 29 wide moves it from 16 to 61.
        x = 16 + s.width + 16;
    }
    const double inner = std::max(0.0, c.width() - x - 16);
    // When constraints own the text label, frames set here would fight them. The detail label is
    // left alone too.
    if (textLabel_ && textLabel_->placedByConstraints()) return;
    if (style_ == TableViewCellStyle::subtitle && textLabel_ && detailLabel_) {
        const double h1 = textLabel_->sizeThatFits({inner, 0}).height;
        const double h2 = detailLabel_->sizeThatFits({inner, 0}).height;
        // Both lines are centred as one block: in a height of 44, lines of 20 and 15 start at 4.5
        // and 24.5.
        const double top = (c.height() - h1 - h2) / 2;
        textLabel_->setFrame({x, top, inner, h1});
        detailLabel_->setFrame({x, top + h1, inner, h2});
    } else {
        if (textLabel_) {
            const double h = textLabel_->sizeThatFits({inner, 0}).height;
            textLabel_->setFrame({x, (c.height() - h) / 2, inner, h});
        }
        if (detailLabel_) {
            const Size s = detailLabel_->sizeThatFits({inner, 0});
            // The detail keeps its own fitted width and ends at the right margin, while the title
            // above gets the full inner width.
            detailLabel_->setFrame({c.width() - 16 - s.width, (c.height() - s.height) / 2, s.width, s.height});
        }
    }
}

void TableViewCell::appendDumpDetails(std::string& out) const {
    if (selected_) out += " selected";
    if (highlighted_) out += " highlighted";
}

// A title "Sound" with detail "On" reads "Sound, On". The comma is left out when the title is
// empty.
std::string TableViewCell::defaultAccessibilityLabel() const {
    std::string s = textLabel_ ? textLabel_->text() : std::string();
    if (detailLabel_ && !detailLabel_->text().empty()) s += (s.empty() ? "" : ", ") + detailLabel_->text();
    return s;
}

// --- Header and footer views ------------------------------------------------------

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)),
      content_(std::make_shared<ContainerView>("TableViewHeaderFooterContentView")) {
    addSubview(content_);
}

Label& TableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(Font::systemFont(13));
        content_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return *textLabel_;
}

Label& TableViewHeaderFooterView::detailTextLabel() {
    if (!detailLabel_) {
        detailLabel_ = std::make_shared<Label>();
        detailLabel_->setFont(Font::systemFont(13));
        content_->addSubview(detailLabel_);
        setNeedsLayout();
    }
    return *detailLabel_;
}

void TableViewHeaderFooterView::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) insertSubview(backgroundView_, std::size_t(0));
    setNeedsLayout();
}

void TableViewHeaderFooterView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    content_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (textLabel_ && !textLabel_->placedByConstraints()) {
        const double h = textLabel_->sizeThatFits({b.width() - 32, 0}).height;
        // The text sits 6 above the bottom edge instead of being centred: 16 high in a view of 28,
        // it starts at y 6.
        textLabel_->setFrame({16, b.height() - h - 6, std::max(0.0, b.width() - 32), h});
    }
}

}  // namespace platform::ui
