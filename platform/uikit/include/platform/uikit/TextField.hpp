#pragma once
// A one-line text field. Typing goes through the delegate path the platform
// takes, one character at a time: shouldChangeCharacters (the range in
// UTF-16 units, the replacement), then the text changes, editingChanged is
// sent and "UITextFieldTextDidChangeNotification" posted. Becoming first
// responder asks shouldBeginEditing, sends editingDidBegin and shows the
// keyboard; the return key asks textFieldShouldReturn and sends
// editingDidEndOnExit; resigning asks shouldEndEditing and sends
// editingDidEnd.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/TextAlignment.hpp"
#include "platform/uikit/TextInputTraits.hpp"
#include "platform/uikit/TextRange.hpp"

namespace platform::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool shouldChangeCharacters(TextField&, TextRange range, const std::string& replacement) { return true; }
    virtual void textFieldDidChangeSelection(TextField&) {}
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { none = 0, line = 1, bezel = 2, roundedRect = 3 };
enum class TextFieldViewMode { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };

class TextField : public Control {
public:
    static inline const std::string textDidChangeNotification = "UITextFieldTextDidChangeNotification";
    static inline const std::string textDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
    static inline const std::string textDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

    TextField();
    explicit TextField(Rect frame);

    const std::string& text() const { return text_; }
    /// Sets the text directly (no delegate, no events, as the platform).
    void setText(std::string text);
    std::optional<AttributedString> attributedText() const;
    void setAttributedText(std::optional<AttributedString> text);
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder);
    const std::optional<AttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(std::optional<AttributedString> placeholder);
    bool hasText() const { return !text_.empty(); }

    Font font = Font::systemFont(17);
    std::optional<Color> textColor;
    /// The colour the text is drawn in: its own, else the label colour of
    /// the field's appearance.
    Color drawnTextColor() const;
    /// The colour the placeholder is drawn in: the attributed placeholder's
    /// own (its first run that has one), else the system's placeholder grey
    /// of the field's appearance.
    Color drawnPlaceholderColor() const;
    TextAlignment textAlignment = TextAlignment::natural;
    TextBorderStyle borderStyle = TextBorderStyle::none;
    TextFieldViewMode clearButtonMode = TextFieldViewMode::never;
    bool clearsOnBeginEditing = false;
    bool adjustsFontSizeToFitWidth = false;
    double minimumFontSize = 0;
    TextAttributes defaultTextAttributes;
    TextInputTraits traits;
    std::shared_ptr<View> leftView;
    TextFieldViewMode leftViewMode = TextFieldViewMode::never;
    std::shared_ptr<View> rightView;
    TextFieldViewMode rightViewMode = TextFieldViewMode::never;
    std::shared_ptr<View> inputView;
    std::shared_ptr<View> inputAccessoryView;
    std::weak_ptr<TextFieldDelegate> delegate;

    bool isEditing() const { return editing_; }
    /// The insertion point (UTF-16 offset; the end of the text by default).
    long cursor() const { return cursor_; }
    void setCursor(long offset);

    // Editing as the keyboard does it.
    /// Types each character of `text` at the cursor (delegate path).
    void insertText(std::string_view text);
    /// Deletes the character before the cursor (delegate path).
    virtual void deleteBackward();
    /// The clear button: asks textFieldShouldClear, empties the text.
    void clear();
    /// The return key.
    void pressReturn();
    /// Inserts the text at the cursor as one replacement (a paste).
    void paste(std::string_view text);
    /// Replaces the whole text through the delegate path (a paste over all).
    void replaceAll(std::string_view text);

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    /// Ends editing even when the delegate refuses (endEditing(true)).
    bool forceEndEditing();

    Size intrinsicContentSize() const override;
    std::string displayText() const override;
    void appendDumpDetails(std::string& out) const override;
    void touchesEnded(const Touches& touches, const Event& event) override;

protected:
    std::string defaultAccessibilityLabel() const override;
    std::string defaultAccessibilityValue() const override { return text_; }
    AccessibilityTraits defaultAccessibilityTraits() const override;

private:
    bool replace(TextRange range, const std::string& replacement);
    void endEditing();
    std::string text_;
    std::optional<AttributedString> attributed_;
    std::optional<std::string> placeholder_;
    std::optional<AttributedString> attributedPlaceholder_;
    bool editing_ = false;
    long cursor_ = 0;
};

}  // namespace platform::ui
