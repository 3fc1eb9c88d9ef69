/*
 * Keeps an input's plain text, attributed text and cursor, and runs its editing session from
 * becoming first responder to the end. Typing, deleting and pasting all go through replace, which
 * asks the delegate, edits the text, and then sends the change action and notification. Setting
 * the text from code skips those events, and clear has its own delegate question. The cursor
 * counts UTF-16 units.
 */
#include "platform/uikit/TextField.hpp"

#include <algorithm>

#include "MainThread.hpp"
#include "TextEditing.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/TextMetrics.hpp"

namespace platform::ui {

namespace {
void postNotification(const std::string& name, const void* object) {
    NotificationCenter::defaultCenter()->post(name, object);
}
}  // namespace

TextField::TextField() = default;

TextField::TextField(Rect frame) : Control(frame) {}

void TextField::setText(std::string text) {
    detail::checkMainThread("TextField.setText");
    text_ = std::move(text);
    // Plain text drops the styled text, which attributedText would otherwise keep returning with
    // the old content.
    attributed_.reset();
    cursor_ = detail::utf16Length(text_);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

// Stored styled text wins. Otherwise the plain text is wrapped in the default attributes, with the
// field's font and colour filling only what those leave unset.
std::optional<AttributedString> TextField::attributedText() const {
    if (attributed_) return attributed_;
    TextAttributes a = defaultTextAttributes;
    if (!a.font) a.font = font;
    if (!a.foregroundColor && textColor) a.foregroundColor = textColor;
    return AttributedString(text_, a);
}

Color TextField::drawnTextColor() const {
    if (textColor) return *textColor;
    if (defaultTextAttributes.foregroundColor) return *defaultTextAttributes.foregroundColor;
    return traitCollection().labelColor();
}

Color TextField::drawnPlaceholderColor() const {
    if (attributedPlaceholder_) {
        // The first run that has a colour decides for the whole placeholder.
        for (const auto& run : attributedPlaceholder_->runs()) {
            if (run.attributes.foregroundColor) return *run.attributes.foregroundColor;
        }
    }
    return traitCollection().placeholderTextColor();
}

void TextField::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    text_ = attributed_ ? attributed_->string() : std::string();
    cursor_ = detail::utf16Length(text_);
    invalidateIntrinsicContentSize();
}

void TextField::setPlaceholder(std::optional<std::string> placeholder) {
    placeholder_ = std::move(placeholder);
    attributedPlaceholder_.reset();
    invalidateIntrinsicContentSize();
}

void TextField::setAttributedPlaceholder(std::optional<AttributedString> placeholder) {
    attributedPlaceholder_ = std::move(placeholder);
    // A plain copy is kept because measuring, the dump and the accessibility label read only that.
    placeholder_ = attributedPlaceholder_ ? std::optional<std::string>(attributedPlaceholder_->string()) : std::nullopt;
    invalidateIntrinsicContentSize();
}

void TextField::setCursor(long offset) {
    // The offset is limited to 0 through the text's length. The delegate hears of the call even
    // when the cursor stays put.
    cursor_ = std::clamp(offset, 0L, detail::utf16Length(text_));
    if (auto d = delegate.lock()) d->textFieldDidChangeSelection(*this);
}

bool TextField::canBecomeFirstResponder() const { return isEnabled() && window() != nullptr; }

bool TextField::becomeFirstResponder() {
    detail::checkMainThread("TextField.becomeFirstResponder");
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // Keeps the field alive while delegate and action callbacks run, since one of them may drop
    // the last outside reference.
    auto self = std::static_pointer_cast<TextField>(shared_from_this());
    if (auto d = delegate.lock(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    // The flag keeps the keyboard up while the previous input resigns. Its former value is
    // restored afterwards, so a take-over nested in another does not end the outer one early.
    bool& handing = detail::inputHandOver();
    const bool wasHanding = handing;
    handing = true;
    const bool became = Responder::becomeFirstResponder();
    handing = wasHanding;
    if (!became) {
        // The previous input may have resigned without hiding the keyboard, so the check it
        // skipped is made up for here.
        detail::keyboardMayHide();
        return false;
    }
    editing_ = true;
    if (clearsOnBeginEditing) text_.clear();
    // The cursor is set after any clearing, so it is 0 for a field that clears on begin and at the
    // end of the text otherwise.
    cursor_ = detail::utf16Length(text_);
    if (auto d = delegate.lock()) d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::editingDidBegin);
    postNotification(textDidBeginEditingNotification, this);
    Keyboard::show();
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    // The delegate can refuse, and then the field stays first responder and goes on editing.
    // forceEndEditing does not ask.
    if (auto d = delegate.lock(); d && !d->textFieldShouldEndEditing(*this)) return false;
    if (!Responder::resignFirstResponder()) return false;
    endEditing();
    return true;
}

bool TextField::forceEndEditing() {
    if (!isFirstResponder()) return true;
    Responder::resignFirstResponder();
    endEditing();
    return true;
}

void TextField::endEditing() {
    // Holds the field through the callbacks. Unlike shared_from_this, this gives null instead of
    // throwing when no shared pointer owns the field.
    auto self = weak_from_this().lock();
    editing_ = false;
    if (auto d = delegate.lock()) d->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::editingDidEnd);
    postNotification(textDidEndEditingNotification, this);
    // Comes last, so the keyboard stays if a callback has already made another text input first
    // responder.
    detail::keyboardMayHide();
}

bool TextField::replace(TextRange range, const std::string& replacement) {
    detail::checkMainThread("TextField.replace");
    if (auto d = delegate.lock(); d && !d->shouldChangeCharacters(*this, range, replacement)) return false;
    // Bounds are checked after the delegate call, which may itself have changed the text. A
    // refusal or a bad range returns false before any change is made here.
    if (!detail::replaceRange(text_, range, replacement)) return false;
    attributed_.reset();
    // The cursor lands after the new text: "ab" put at 2 leaves it at 4.
    cursor_ = range.location + detail::utf16Length(replacement);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    sendActions(ControlEvent::editingChanged);
    postNotification(textDidChangeNotification, this);
    return true;
}

void TextField::insertText(std::string_view text) {
    for (const std::string& c : detail::characters(text)) {
        // Characters are sent one by one so the delegate can refuse each separately. The cursor is
        // limited again every time because a callback may have shortened the text.
        cursor_ = std::min(cursor_, detail::utf16Length(text_));
        replace({cursor_, 0}, c);
    }
}

void TextField::deleteBackward() {
    cursor_ = std::min(cursor_, detail::utf16Length(text_));
    if (cursor_ == 0) return;
    // The whole character goes at once: after a lone U+1F600 the cursor is 2 and the range is {0,
    // 2}.
    const long len = detail::previousCharacterLength(text_, cursor_);
    replace({cursor_ - len, len}, "");
}

void TextField::clear() {
    if (auto d = delegate.lock(); d && !d->textFieldShouldClear(*this)) return;
    text_.clear();
    attributed_.reset();
    cursor_ = 0;
    sendActions(ControlEvent::editingChanged);
    postNotification(textDidChangeNotification, this);
}

void TextField::pressReturn() {
    auto self = weak_from_this().lock();
    bool shouldReturn = true;
    if (auto d = delegate.lock()) shouldReturn = d->textFieldShouldReturn(*this);
    if (!shouldReturn) return;
    // Both events go out together, and nothing here ends the editing session.
    sendActions(ControlEvent::editingDidEndOnExit | ControlEvent::primaryActionTriggered);
}

void TextField::paste(std::string_view text) {
    cursor_ = std::min(cursor_, detail::utf16Length(text_));
    // Pasted text is a single replacement, with one question to the delegate, unlike typed text.
    replace({cursor_, 0}, std::string(text));
}

void TextField::replaceAll(std::string_view text) { replace({0, detail::utf16Length(text_)}, std::string(text)); }

Size TextField::intrinsicContentSize() const {
    const std::string& shown = text_.empty() ? placeholder_.value_or("") : text_;
    // With neither text nor placeholder, a space is measured so the field keeps some width. The
    // height comes from the font alone.
    const Size t = TextMetrics::measure(shown.empty() ? std::string(" ") : shown, font);
    const double pad = borderStyle == TextBorderStyle::roundedRect ? 14 : 4;
    return {t.width + pad, font.lineHeight() + pad};
}

std::string TextField::displayText() const {
    if (traits.isSecureTextEntry) {
        std::string dots;
        // One bullet per user-perceived character, so a letter with a combining accent shows as
        // one.
        for (std::size_t i = 0; i < detail::characters(text_).size(); ++i) dots += "\u2022";
        return dots;
    }
    return text_;
}

void TextField::appendDumpDetails(std::string& out) const {
    Control::appendDumpDetails(out);
    if (text_.empty() && placeholder_) out += " placeholder=\"" + *placeholder_ + "\"";
    if (editing_) out += " editing";
    if (traits.isSecureTextEntry) out += " secure";
}

void TextField::touchesEnded(const Touches& touches, const Event& event) {
    Control::touchesEnded(touches, event);
    // Editing starts only if the first touch lifts inside the field; dragging out before lifting
    // does not start it.
    if (!touches.empty() && bounds().contains(touches.front()->location(this))) becomeFirstResponder();
}

std::string TextField::defaultAccessibilityLabel() const { return placeholder_.value_or(""); }

AccessibilityTraits TextField::defaultAccessibilityTraits() const { return Control::defaultAccessibilityTraits(); }

}  // namespace platform::ui
