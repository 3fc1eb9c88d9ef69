/*
 * Keeps a button's titles, colours and images per control state and shows those that fit the
 * current state. Setters that affect the title or image end in refreshContent(), as does a state
 * change; it creates the label and image view when first needed, copies the current values into
 * them and asks for layout. Layout then treats image and title as one block, image first, and
 * places it inside the content insets by the alignments.
 */
#include "platform/uikit/Button.hpp"

#include <algorithm>

#include "MainThread.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"

namespace platform::ui {

Button::Button(ButtonType type) : type_(type) {
    if (type == ButtonType::close) setImage(Image::systemNamed("xmark"));
}

Button::Button(Rect frame) : Control(frame), type_(ButtonType::custom) {}

// The exact state is tried first, then its parts in the order disabled, selected, highlighted,
// then normal. With values for highlighted and normal, a button that is both selected and
// highlighted gets the highlighted one; add a value for selected and that wins.
template <class T>
std::optional<T> Button::lookup(const PerState<T>& values, ControlState state) const {
    if (auto it = values.find(state); it != values.end()) return it->second;
    // A combined state falls back to its parts, then to normal.
    for (ControlState part : {ControlStates::disabled, ControlStates::selected, ControlStates::highlighted}) {
        if ((state & part) && state != part) {
            if (auto it = values.find(part); it != values.end()) return it->second;
        }
    }
    if (auto it = values.find(ControlStates::normal); it != values.end()) return it->second;
    return std::nullopt;
}

// No value means that the entry is erased, so lookup() falls back to other states again instead of
// stopping at an empty entry.
template <class T>
static void store(std::map<ControlState, T>& values, std::optional<T> value, ControlState state) {
    if (value) values[state] = std::move(*value);
    else values.erase(state);
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    detail::checkMainThread("Button.setTitle");
    store(titles_, std::move(title), state);
    refreshContent();
}

std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
    store(attributedTitles_, std::move(title), state);
    refreshContent();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
    return lookup(attributedTitles_, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    store(titleColors_, std::move(color), state);
    refreshContent();
}

std::optional<Color> Button::titleColor(ControlState state) const { return lookup(titleColors_, state); }

void Button::setTitleShadowColor(std::optional<Color> color, ControlState state) {
    store(shadowColors_, std::move(color), state);
}

std::optional<Color> Button::titleShadowColor(ControlState state) const { return lookup(shadowColors_, state); }

void Button::setImage(std::optional<Image> image, ControlState state) {
    store(images_, std::move(image), state);
    refreshContent();
}

std::optional<Image> Button::image(ControlState state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::optional<Image> image, ControlState state) {
    store(backgroundImages_, std::move(image), state);
    // A background image has no part in the size or place of the title and image, so a redraw is
    // enough.
    setNeedsDisplay();
}

std::optional<Image> Button::backgroundImage(ControlState state) const { return lookup(backgroundImages_, state); }

// An attributed title wins over a plain one, even if it was found through the fallback to normal
// and the plain one was set for this very state.
std::optional<std::string> Button::currentTitle() const {
    if (auto a = currentAttributedTitle()) return a->string();
    return title(state());
}

std::optional<AttributedString> Button::currentAttributedTitle() const { return attributedTitle(state()); }

Color Button::currentTitleColor() const {
    if (auto c = titleColor(state())) return *c;
    return type_ == ButtonType::system ? tintColor() : Color::white();
}

std::optional<Color> Button::currentTitleShadowColor() const { return titleShadowColor(state()); }
std::optional<Image> Button::currentImage() const { return image(state()); }
std::optional<Image> Button::currentBackgroundImage() const { return backgroundImage(state()); }

// titleLabel_ must be set before refreshContent() runs, since that function calls back here while
// the label is missing. The label starts hidden, so asking for it on a button without a title
// shows nothing.
Label& Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(15));
        titleLabel_->setHidden(true);
        addSubview(titleLabel_);
        refreshContent();
    }
    return *titleLabel_;
}

ImageView& Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setHidden(true);
        addSubview(imageView_);
        refreshContent();
    }
    return *imageView_;
}

// Creating a missing subview leads back into this function, so the outer call returns at once. For
// a new button with title and image the chain is refreshContent(), titleLabel(), refreshContent(),
// imageView(), refreshContent(), and the innermost call fills both views.
void Button::refreshContent() {
    const auto attributed = currentAttributedTitle();
    const auto plain = title(state());
    if ((attributed || plain) && !titleLabel_) {
        titleLabel();  // makes it and comes back here
        return;
    }
    if (currentImage() && !imageView_) {
        imageView();
        return;
    }
    if (titleLabel_) {
        if (attributed) titleLabel_->setAttributedText(attributed);
        else titleLabel_->setText(plain);
        titleLabel_->setTextColor(currentTitleColor());
        titleLabel_->setHidden(!attributed && !plain);
    }
    if (imageView_) {
        imageView_->setImage(currentImage());
        imageView_->setHidden(!currentImage());
    }
    // Another state can bring a title or image of another size, so both the intrinsic size and the
    // layout are renewed.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::stateDidChange() { refreshContent(); }

// currentTitleColor() still prefers a colour set for the state, so the tint shows only where none
// was found.
void Button::tintColorDidChange() {
    if (type_ == ButtonType::system && titleLabel_) titleLabel_->setTextColor(currentTitleColor());
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
    contentInsets_ = insets;
    invalidateIntrinsicContentSize();
}

// Title and image insets shift their part without entering intrinsicContentSize(), so a new layout
// suffices. Content insets do enter it.
void Button::setTitleEdgeInsets(EdgeInsets insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

// A hidden label counts as zero, so a label that exists without a title does not push the image
// aside.
Size Button::titleSize() const {
    if (!titleLabel_ || titleLabel_->isHidden()) return {};
    return titleLabel_->intrinsicContentSize();
}

Size Button::imageSize() const {
    auto img = currentImage();
    return img ? img->size() : Size{};
}

Rect Button::contentRect(Rect b) const { return b.inset(contentInsets_); }

namespace {
// Places the combined content (image then title) inside the content rect by
// the alignments, returning the origin of the combined block.
double alignX(ContentHorizontalAlignment a, const Rect& content, double width) {
    switch (a) {
        case ContentHorizontalAlignment::left:
        case ContentHorizontalAlignment::fill: return content.minX();
        case ContentHorizontalAlignment::right: return content.maxX() - width;
        default: return content.midX() - width / 2;
    }
}
double alignY(ContentVerticalAlignment a, const Rect& content, double height) {
    switch (a) {
        case ContentVerticalAlignment::top:
        case ContentVerticalAlignment::fill: return content.minY();
        case ContentVerticalAlignment::bottom: return content.maxY() - height;
        default: return content.midY() - height / 2;
    }
}
// Insets move the rectangle and do not shrink it. A left inset of 10 moves it by 10 at an edge but
// by 5 when centred, because the middle of a space that lost 10 on one side moves by half. The
// horizontal alignment picks the factor for both axes.
Rect shift(Rect r, const EdgeInsets& insets, bool centred) {
    const double k = centred ? 0.5 : 1;
    return r.offsetBy((insets.left - insets.right) * k, (insets.top - insets.bottom) * k);
}
}  // namespace

// With content 100 wide, an image of 20 and a title of 40, the centred block of 60 starts at 20
// and the title at 40. Under fill the title takes the 80 left beside the image.
Rect Button::titleRect(Rect content) const {
    const Size t = titleSize(), i = imageSize();
    const auto h = effectiveContentHorizontalAlignment();
    const double total = t.width + i.width;
    const double x = alignX(h, content, total) + i.width;
    const double w = h == ContentHorizontalAlignment::fill ? std::max(0.0, content.width() - i.width) : t.width;
    const double y = alignY(contentVerticalAlignment, content, t.height);
    return shift({x, y, w, t.height}, titleInsets_, h == ContentHorizontalAlignment::center);
}

Rect Button::imageRect(Rect content) const {
    const Size t = titleSize(), i = imageSize();
    const auto h = effectiveContentHorizontalAlignment();
    // Uses the same total width as titleRect(), which keeps the two parts side by side; in the
    // example there the image starts at 20.
    const double x = alignX(h, content, t.width + i.width);
    const double y = alignY(contentVerticalAlignment, content, i.height);
    return shift({x, y, i.width, i.height}, imageInsets_, h == ContentHorizontalAlignment::center);
}

Size Button::intrinsicContentSize() const {
    const Size t = titleSize(), i = imageSize();
    return {t.width + i.width + contentInsets_.horizontal(),
            std::max(t.height, i.height) + contentInsets_.vertical()};
}

// The proposed size is ignored, so a button may report more than it was offered.
Size Button::sizeThatFits(Size) const { return intrinsicContentSize(); }

void Button::layoutSubviews() {
    Control::layoutSubviews();
    const Rect content = contentRect(bounds());
    if (titleLabel_ && !titleLabel_->isHidden()) titleLabel_->setFrame(titleRect(content));
    if (imageView_ && !imageView_->isHidden()) imageView_->setFrame(imageRect(content));
}

std::string Button::displayText() const { return currentTitle().value_or(""); }

// An empty title does not count, so an icon button is announced by its image's name.
std::string Button::defaultAccessibilityLabel() const {
    if (auto t = currentTitle(); t && !t->empty()) return *t;
    if (auto img = currentImage()) return img->name();
    return {};
}

void Button::appendDumpDetails(std::string& out) const {
    Control::appendDumpDetails(out);
    if (auto img = currentImage()) out += " image=" + img->description();
}

// The button's own label and image view are left out, so only subviews added from elsewhere are
// listed. The pointers are not owning ones.
std::vector<View*> Button::dumpChildren() const {
    std::vector<View*> out;
    for (auto& s : subviews())
        if (s != titleLabel_ && s != imageView_) out.push_back(s.get());
    return out;
}

}  // namespace platform::ui
