#include "platform/uikit/TextView.hpp"

#include <algorithm>
#include <limits>

#include "MainThread.hpp"
#include "TextEditing.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace platform::ui {

TextView::TextView() = default;

TextView::TextView(Rect frame) : ScrollView(frame) {}

std::string TextView::text() const { return attributed_ ? attributed_->string() : text_; }

void TextView::setText(std::string text) {
    detail::checkMainThread("TextView.setText");
    text_ = std::move(text);
    attributed_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Color TextView::drawnTextColor() const { return textColor ? *textColor : traitCollection().labelColor(); }

void TextView::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    text_ = attributed_ ? attributed_->string() : std::string();
    invalidateIntrinsicContentSize();
}

ScrollViewDelegate* TextView::scrollViewDelegate() const {
    if (auto d = delegate.lock()) return d.get();
    return ScrollView::scrollViewDelegate();
}

bool TextView::canBecomeFirstResponder() const { return isEditable && window() != nullptr; }

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate.lock(); d && !d->textViewShouldBeginEditing(*this)) return false;
    bool& handing = detail::inputHandOver();
    const bool was = handing;
    handing = true;
    const bool became = Responder::becomeFirstResponder();
    handing = was;
    if (!became) {
        detail::keyboardMayHide();
        return false;
    }
    editing_ = true;
    if (auto d = delegate.lock()) d->textViewDidBeginEditing(*this);
    Keyboard::show();
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = delegate.lock(); d && !d->textViewShouldEndEditing(*this)) return false;
    if (!Responder::resignFirstResponder()) return false;
    editing_ = false;
    if (auto d = delegate.lock()) d->textViewDidEndEditing(*this);
    detail::keyboardMayHide();
    return true;
}

bool TextView::replace(TextRange range, const std::string& replacement) {
    if (auto d = delegate.lock(); d && !d->shouldChangeText(*this, range, replacement)) return false;
    std::string t = text();
    if (!detail::replaceRange(t, range, replacement)) return false;
    text_ = std::move(t);
    attributed_.reset();
    invalidateIntrinsicContentSize();
    if (auto d = delegate.lock()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter()->post(textDidChangeNotification, this);
    return true;
}

void TextView::insertText(std::string_view text) {
    for (const std::string& c : detail::characters(text)) replace({detail::utf16Length(this->text()), 0}, c);
}

void TextView::deleteBackward() {
    const std::string t = text();
    const long end = detail::utf16Length(t);
    if (end == 0) return;
    const long len = detail::previousCharacterLength(t, end);
    replace({end - len, len}, "");
}

bool TextView::tapLink(const std::string& url) {
    if (!attributed_) return false;
    std::optional<TextRange> found;
    for (const auto& run : attributed_->runs())
        if (run.attributes.link && *run.attributes.link == url) {
            found = run.range;
            break;
        }
    if (!found) return false;
    if (auto d = delegate.lock(); d && !d->shouldInteractWithURL(*this, url, *found)) return true;
    UIEffectLog::record({"textView.openLink", {{"url", url}}});
    return true;
}

Size TextView::textSize(double width) const {
    TextLayoutRequest request;
    const double inner = width - textContainerInset.horizontal() - 2 * lineFragmentPadding;
    request.maxWidth = inner > 0 ? inner : std::numeric_limits<double>::infinity();
    Size s = attributed_ ? TextMetrics::measure(*attributed_, font, request) : TextMetrics::measure(text_, font, request);
    if (s.height == 0) s.height = font.lineHeight();
    return {s.width + textContainerInset.horizontal() + 2 * lineFragmentPadding,
            s.height + textContainerInset.vertical()};
}

Size TextView::intrinsicContentSize() const {
    if (isScrollEnabled()) return {noIntrinsicMetric, noIntrinsicMetric};
    return textSize(bounds().width() > 0 ? bounds().width() : 0);
}

Size TextView::intrinsicSizeForWidth(double width) const {
    if (isScrollEnabled()) return {noIntrinsicMetric, noIntrinsicMetric};
    return textSize(width);
}

Size TextView::sizeThatFits(Size size) const { return textSize(size.width); }

void TextView::touchesBegan(const Touches& touches, const Event& event) {
    if (!isEditable) ScrollView::touchesBegan(touches, event);
}

void TextView::touchesEnded(const Touches& touches, const Event& event) {
    if (!isEditable) {
        ScrollView::touchesEnded(touches, event);
        return;
    }
    if (!touches.empty() && bounds().contains(touches.front()->location(this))) becomeFirstResponder();
}

void TextView::touchesCancelled(const Touches& touches, const Event& event) {
    if (!isEditable) ScrollView::touchesCancelled(touches, event);
}

}  // namespace platform::ui
