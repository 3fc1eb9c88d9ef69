// Switch, slider, segmented control, activity indicator, progress view and
// page control.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/PageControl.hpp"
#include "platform/uikit/ProgressView.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/Slider.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextMetrics.hpp"

namespace platform::ui {

// --- Switch -----------------------------------------------------------------------

Switch::Switch() { setFrame({0, 0, 51, 31}); }

// A change made in code sends no valueChanged; that action comes from touches alone.
void Switch::setOn(bool on, bool) {
    if (on == on_) return;
    on_ = on;
    setNeedsDisplay();
}

void Switch::touchesEnded(const Touches& touches, const Event& event) {
    // The negative inset grows the bounds, so a finger may drift up to 70 points off the switch
    // and still toggle it. At 51 by 31 that accepts x from -70 to 121 and y from -70 to 101.
    const bool inside = !touches.empty() && bounds().insetBy(-70, -70).contains(touches.front()->location(this));
    if (isEnabled() && inside) {
        on_ = !on_;
        sendActions(ControlEvent::valueChanged);
    }
    Control::touchesEnded(touches, event);
}

AccessibilityTraits Switch::defaultAccessibilityTraits() const {
    return Control::defaultAccessibilityTraits() | AccessibilityTrait::button;
}

void Switch::appendDumpDetails(std::string& out) const {
    out += on_ ? " on" : " off";
    Control::appendDumpDetails(out);
}

// --- Slider -----------------------------------------------------------------------

Slider::Slider() { setFrame({0, 0, 100, 31}); }

// Clamps into the current range, so set the limits before a value that lies outside the old ones.
// No action is sent.
void Slider::setValue(float value, bool) { value_ = std::clamp(value, min_, max_); }

// Moving the minimum past the maximum drags the maximum along, since std::clamp needs min_ <=
// max_. With a range of 0 to 1, a minimum of 5 leaves both limits and the value at 5.
void Slider::setMinimumValue(float v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    value_ = std::clamp(value_, min_, max_);
}

void Slider::setMaximumValue(float v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    value_ = std::clamp(value_, min_, max_);
}

// Maps the touch's x linearly onto the range: at x 25 of a 100 point wide slider ranging from 0 to
// 10, the value becomes 2.5. Touches beyond either end stick to that end. With final set, the
// action is sent even if this touch did not change the value.
void Slider::track(const Touch& touch, bool final) {
    const double w = bounds().width();
    // A slider without width has no scale to map onto, and the division below needs a positive
    // one.
    if (w <= 0) return;
    const double fraction = std::clamp(touch.location(this).x / w, 0.0, 1.0);
    const float next = min_ + float(fraction) * (max_ - min_);
    const bool changed = next != value_;
    value_ = next;
    if ((changed && isContinuous) || final) sendActions(ControlEvent::valueChanged);
}

void Slider::touchesBegan(const Touches& touches, const Event& event) {
    Control::touchesBegan(touches, event);
    if (isEnabled() && !touches.empty()) track(*touches.front(), false);
}

void Slider::touchesMoved(const Touches& touches, const Event& event) {
    Control::touchesMoved(touches, event);
    if (isEnabled() && !touches.empty()) track(*touches.front(), false);
}

void Slider::touchesEnded(const Touches& touches, const Event& event) {
    // A continuous slider has been reporting changes all along, so it reports here only if the
    // value moved again. Otherwise this is the one report for the whole drag.
    if (isEnabled() && !touches.empty()) track(*touches.front(), !isContinuous);
    Control::touchesEnded(touches, event);
}

std::string Slider::defaultAccessibilityValue() const {
    const float range = max_ - min_;
    // An empty range reads as 0% instead of dividing by zero. A value of 30 between 20 and 60
    // reads as 25%.
    const double pct = range > 0 ? double(value_ - min_) / double(range) * 100 : 0;
    return fmt::format("{}%", long(std::lround(pct)));
}

AccessibilityTraits Slider::defaultAccessibilityTraits() const {
    return Control::defaultAccessibilityTraits() | AccessibilityTrait::adjustable;
}

void Slider::appendDumpDetails(std::string& out) const {
    out += " value=" + formatNumber(value_);
    Control::appendDumpDetails(out);
}

// --- SegmentedControl -------------------------------------------------------------

SegmentedControl::SegmentedControl() { setFrame({0, 0, 0, 32}); }

// Inserts the titles one by one in order; each insertion rebuilds the labels.
SegmentedControl::SegmentedControl(std::vector<std::string> titles) : SegmentedControl() {
    for (std::size_t i = 0; i < titles.size(); ++i) insertSegment(titles[i], i);
}

// An index past the end appends. The selection stays with its segment, not its position: with
// segment 1 selected, inserting at 0 or 1 moves the selection to 2, while inserting at 2 leaves it
// alone.
void SegmentedControl::insertSegment(std::string title, std::size_t at, bool) {
    Segment s;
    s.title = std::move(title);
    segments_.insert(segments_.begin() + std::ptrdiff_t(std::min(at, segments_.size())), std::move(s));
    if (selected_ >= long(at) && selected_ != noSegment) ++selected_;
    rebuild();
}

void SegmentedControl::insertSegment(Image image, std::size_t at, bool) {
    Segment s;
    s.image = std::move(image);
    segments_.insert(segments_.begin() + std::ptrdiff_t(std::min(at, segments_.size())), std::move(s));
    if (selected_ >= long(at) && selected_ != noSegment) ++selected_;
    rebuild();
}

// Removing the selected segment clears the selection; removing one before it shifts the index down
// by one. Neither sends an action, and an index out of range is ignored.
void SegmentedControl::removeSegment(std::size_t at, bool) {
    if (at >= segments_.size()) return;
    segments_.erase(segments_.begin() + std::ptrdiff_t(at));
    if (selected_ == long(at)) selected_ = noSegment;
    else if (selected_ > long(at)) --selected_;
    rebuild();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = noSegment;
    rebuild();
}

void SegmentedControl::setTitle(std::optional<std::string> title, std::size_t segment) {
    if (segment >= segments_.size()) return;
    segments_[segment].title = std::move(title);
    rebuild();
}

std::optional<std::string> SegmentedControl::titleForSegment(std::size_t segment) const {
    return segment < segments_.size() ? segments_[segment].title : std::nullopt;
}

void SegmentedControl::setImage(std::optional<Image> image, std::size_t segment) {
    if (segment >= segments_.size()) return;
    segments_[segment].image = std::move(image);
    rebuild();
}

// Disabling the selected segment does not deselect it, but its title then takes the disabled look
// and taps on it are ignored.
void SegmentedControl::setEnabled(bool enabled, std::size_t segment) {
    if (segment >= segments_.size()) return;
    segments_[segment].enabled = enabled;
    rebuild();
}

// A segment that does not exist counts as disabled.
bool SegmentedControl::isEnabled(std::size_t segment) const {
    return segment < segments_.size() && segments_[segment].enabled;
}

// An index out of range means no selection. A change made here sends no valueChanged, unlike a
// tap.
void SegmentedControl::setSelectedSegmentIndex(long index) {
    if (index < noSegment || index >= long(segments_.size())) index = noSegment;
    selected_ = index;
    rebuild();
}

void SegmentedControl::setTitleTextAttributes(std::optional<TextAttributes> attributes, ControlState state) {
    if (attributes) attributes_[state] = *attributes;
    else attributes_.erase(state);
    rebuild();
}

std::optional<TextAttributes> SegmentedControl::titleTextAttributes(ControlState state) const {
    auto it = attributes_.find(state);
    return it == attributes_.end() ? std::nullopt : std::optional<TextAttributes>(it->second);
}

// Replaces the label of each current segment with a new one built from its title, state and
// attributes. The setters call this after changing their data, so pointers to earlier labels do
// not stay current.
void SegmentedControl::rebuild() {
    for (auto& s : segments_)
        if (s.view) s.view->removeFromSuperview();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        auto& s = segments_[i];
        s.view = std::make_shared<Label>();
        // A title wins over an image, and a segment with only an image shows the image's name as
        // its text.
        s.view->setText(s.title ? s.title : (s.image ? std::optional<std::string>(s.image->name()) : std::nullopt));
        // A segment's title takes the normal state's attributes; the
        // selected (or disabled) segment's own state's attributes win over them.
        TextAttributes look;
        if (auto it = attributes_.find(ControlStates::normal); it != attributes_.end()) look = it->second;
        // Disabled is tested before selected, so a segment that is both looks disabled.
        const ControlState state = !s.enabled ? ControlStates::disabled
                                   : long(i) == selected_ ? ControlStates::selected
                                                          : ControlStates::normal;
        // Merging lays the state's attributes over the normal ones. If normal sets a font and a
        // colour and selected sets only a colour, a selected title keeps the normal font and takes
        // the selected colour.
        if (auto it = attributes_.find(state); state != ControlStates::normal && it != attributes_.end())
            look.merge(it->second);
        s.view->setFont(look.font.value_or(Font::systemFont(13)));
        // Without a colour of its own a title takes the label colour of the
        // appearance it is shown in: white in dark mode, black in light.
        s.view->setTextColor(look.foregroundColor);
        s.view->textAlignment = TextAlignment::center;
        s.view->isEnabled = s.enabled;
        s.view->setAccessibilityTraits(AccessibilityTrait::button |
                                       (long(i) == selected_ ? AccessibilityTrait::selected : 0) |
                                       (s.enabled ? 0 : AccessibilityTrait::notEnabled));
        addSubview(s.view);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

namespace {
constexpr Color kSegmentTrack{118.0 / 255, 118.0 / 255, 128.0 / 255, 0.12};
constexpr Color kSegmentDarkTrack{118.0 / 255, 118.0 / 255, 128.0 / 255, 0.24};
constexpr Color kSegmentDarkPlate{99.0 / 255, 99.0 / 255, 102.0 / 255, 1};
}  // namespace

// The style is looked up on each call, so the colour follows a switch between light and dark
// without being stored.
Color SegmentedControl::trackColor() const {
    return traitCollection().userInterfaceStyle == UserInterfaceStyle::dark ? kSegmentDarkTrack : kSegmentTrack;
}

Color SegmentedControl::selectedPlateColor() const {
    // A tint set by the user of the control wins in light and dark alike.
    if (selectedSegmentTintColor) return *selectedSegmentTintColor;
    return traitCollection().userInterfaceStyle == UserInterfaceStyle::dark ? kSegmentDarkPlate : Color::white();
}

// The plate is the selected segment's cell, inset by 2 points on each side. With 3 segments in 300
// by 32 and index 1 selected, it is 96 by 28 at x 102, y 2. Without a valid selection the result
// is the null rectangle.
Rect SegmentedControl::selectedPlateRect() const {
    if (segments_.empty() || selected_ < 0 || std::size_t(selected_) >= segments_.size()) return Rect::null();
    const Rect b = bounds();
    const double width = b.size.width / double(segments_.size());
    return {{b.origin.x + width * double(selected_) + 2, b.origin.y + 2},
            {std::max(0.0, width - 4), std::max(0.0, b.size.height - 4)}};
}

// Cells share one width, so the widest content sets them all. With 3 segments and a widest of 40,
// the result is (40 + 16) * 3 = 168 wide.
Size SegmentedControl::intrinsicContentSize() const {
    double widest = 0;
    for (auto& s : segments_) {
        const double w = s.title ? TextMetrics::measure(*s.title, Font::systemFont(13)).width
                                 : (s.image ? s.image->size().width : 0);
        widest = std::max(widest, w);
    }
    return {(widest + 16) * double(segments_.size()), 32};
}

void SegmentedControl::layoutSubviews() {
    Control::layoutSubviews();
    // Without segments the cell width below would be a division by zero.
    if (segments_.empty()) return;
    const double w = bounds().width() / double(segments_.size());
    for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i].view->setFrame({w * double(i), 0, w, bounds().height()});
}

// Finds the tapped segment by dividing x by the cell width: x 150 in a 300 wide control with 3
// segments gives index 1. Touches lifted outside the bounds or on a disabled segment change
// nothing.
void SegmentedControl::touchesEnded(const Touches& touches, const Event& event) {
    Control::touchesEnded(touches, event);
    if (!isEnabled() || touches.empty() || segments_.empty()) return;
    const Point p = touches.front()->location(this);
    if (!bounds().contains(p)) return;
    const long index = long(p.x / (bounds().width() / double(segments_.size())));
    if (index < 0 || index >= long(segments_.size()) || !segments_[std::size_t(index)].enabled) return;
    // A momentary control reports each accepted tap and leaves the selection as it was.
    if (isMomentary) {
        sendActions(ControlEvent::valueChanged);
        return;
    }
    if (index == selected_) return;
    // The selection and labels are updated before the action goes out, so a handler reads the new
    // index. A tap on the segment already selected returns above without an action.
    selected_ = index;
    rebuild();
    sendActions(ControlEvent::valueChanged);
}

void SegmentedControl::appendDumpDetails(std::string& out) const {
    if (selected_ != noSegment) out += " selectedIndex=" + std::to_string(selected_);
    if (!Control::isEnabled()) out += " disabled";
}

// --- ActivityIndicatorView ---------------------------------------------------------

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle s) : style(s) {
    // The size depends on style, which the initialiser list has already set. The view then starts
    // out stopped and hidden, until startAnimating shows it.
    const Size size = intrinsicContentSize();
    setFrame({0, 0, size.width, size.height});
    setHidden(true);
    setUserInteractionEnabled(false);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // Takes effect at once on a stopped indicator: true hides it, false shows it standing still. A
    // running one stays visible and uses the new setting when it stops.
    if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicatorView::intrinsicContentSize() const {
    const bool large = style == ActivityIndicatorViewStyle::large || style == ActivityIndicatorViewStyle::whiteLarge;
    return large ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::appendDumpDetails(std::string& out) const { out += animating_ ? " animating" : " stopped"; }

// --- ProgressView --------------------------------------------------------------------

ProgressView::ProgressView(ProgressViewStyle style) : progressViewStyle(style) { setFrame({0, 0, 0, 4}); }

void ProgressView::setProgress(float progress, bool) {
    // std::clamp would let NaN through, since its comparisons with NaN are false, so it is turned
    // into 0 first.
    if (std::isnan(progress)) progress = 0;
    progress_ = std::clamp(progress, 0.0F, 1.0F);
}

std::string ProgressView::defaultAccessibilityValue() const {
    return fmt::format("{}%", long(std::lround(double(progress_) * 100)));
}

void ProgressView::appendDumpDetails(std::string& out) const { out += " progress=" + formatNumber(progress_); }

// --- PageControl -------------------------------------------------------------------

PageControl::PageControl() = default;

// Negative counts become 0, and the current page is pulled back into range: going from 5 pages to
// 3 while on page 4 leaves page 2. With no pages the current page is 0.
void PageControl::setNumberOfPages(long pages) {
    pages_ = std::max(0L, pages);
    current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
    invalidateIntrinsicContentSize();
    // This also shows the control again once there are more pages. The flag is read here, so set
    // it before the count.
    setHidden(hidesForSinglePage && pages_ <= 1);
}

void PageControl::setCurrentPage(long page) { current_ = std::clamp(page, 0L, std::max(0L, pages_ - 1)); }

// Allows 16 points a page plus 8: three pages need 56 points.
Size PageControl::intrinsicContentSize() const { return {double(pages_) * 16 + 8, 26}; }

void PageControl::touchesEnded(const Touches& touches, const Event& event) {
    Control::touchesEnded(touches, event);
    if (!isEnabled() || touches.empty() || pages_ == 0) return;
    const Point p = touches.front()->location(this);
    // A tap steps one page, forward in the right half and back in the left, wherever the dots are.
    // At either end it does nothing; pages do not wrap around.
    const long next = p.x >= bounds().width() / 2 ? current_ + 1 : current_ - 1;
    if (next < 0 || next >= pages_) return;
    current_ = next;
    sendActions(ControlEvent::valueChanged);
}

std::string PageControl::defaultAccessibilityValue() const {
    // Pages count from 0 inside but from 1 when spoken, so the first of five reads "page 1 of 5".
    // The dump below keeps the 0-based number.
    return fmt::format("page {} of {}", current_ + 1, pages_);
}

void PageControl::appendDumpDetails(std::string& out) const {
    out += " page=" + std::to_string(current_) + "/" + std::to_string(pages_);
    Control::appendDumpDetails(out);
}

}  // namespace platform::ui
