#pragma once
// A multi-line text view (a scroll view). Editing goes through the delegate
// as the platform does (shouldChangeText, then the text changes, didChange,
// "UITextViewTextDidChangeNotification"). A tap on a link asks
// shouldInteractWithURL; when allowed the link opens ("textView.openLink" in
// the effect log). Without scrolling, its intrinsic height is its text's.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TextAlignment.hpp"
#include "platform/uikit/TextInputTraits.hpp"
#include "platform/uikit/TextRange.hpp"

namespace platform::ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool shouldChangeText(TextView&, TextRange range, const std::string& replacement) { return true; }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
    virtual bool shouldInteractWithURL(TextView&, const std::string& url, TextRange range) { return true; }
};

namespace DataDetectorType {
inline constexpr unsigned phoneNumber = 1;
inline constexpr unsigned link = 2;
inline constexpr unsigned address = 4;
inline constexpr unsigned calendarEvent = 8;
}  // namespace DataDetectorType

class TextView : public ScrollView {
public:
    static inline const std::string textDidChangeNotification = "UITextViewTextDidChangeNotification";

    TextView();
    explicit TextView(Rect frame);

    std::string text() const;
    void setText(std::string text);
    std::optional<AttributedString> attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);
    Font font = Font::systemFont(12);
    std::optional<Color> textColor;
    /// The colour the text is drawn in: its own, else the label colour of
    /// the view's appearance.
    Color drawnTextColor() const;
    TextAlignment textAlignment = TextAlignment::natural;
    bool isEditable = true;
    bool isSelectable = true;
    unsigned dataDetectorTypes = 0;
    TextAttributes linkTextAttributes;
    EdgeInsets textContainerInset{8, 0, 8, 0};
    double lineFragmentPadding = 5;
    TextInputTraits traits;
    std::weak_ptr<TextViewDelegate> delegate;

    bool isEditing() const { return editing_; }
    void insertText(std::string_view text);
    void deleteBackward();
    /// A tap on the link that covers `url` (from a `.link` attribute).
    bool tapLink(const std::string& url);

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    std::string displayText() const override { return text(); }
    /// An editable text view keeps its touches (a tap gives it the keyboard
    /// and selects no table row under it); one that is not passes them on.
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

    Size intrinsicSizeForWidth(double width) const override;

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    std::string defaultAccessibilityValue() const override { return text(); }
    ScrollViewDelegate* scrollViewDelegate() const override;

private:
    bool replace(TextRange range, const std::string& replacement);
    Size textSize(double width) const;
    std::string text_;
    std::optional<AttributedString> attributed_;
    bool editing_ = false;
};

}  // namespace platform::ui
