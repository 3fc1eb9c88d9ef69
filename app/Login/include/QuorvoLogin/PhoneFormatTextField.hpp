#pragma once
// The phone-number screen's text field. It keeps the characters the user
// typed apart from what it shows: with the country "US" every change of its
// text feeds the typed characters afresh to the as-you-type formatter, and
// the field shows its result ("16502530000" as "1 (650) 253-0000",
// "+16502530000" as "+1 650-253-0000"; typed spaces or dashes make the
// formatter keep the text as typed); numbers of other countries stay as
// typed. A key or a deletion in the shown text is the same edit of the typed
// characters (deleting only the grouping also deletes the digit before
// it). Deleting when the text ends in a space removes only that space
// (without a change notification). The owner replaces `countryCode` and the
// formatter together when another country is chosen, then calls `reformat`.
//
// Make it with `make(frame)` (it then observes its own text changes), or
// from an interface file (it observes once loading finishes).
#include <memory>
#include <string>

#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::login {

class PhoneFormatTextField : public platform::ui::TextField {
public:
    static std::shared_ptr<PhoneFormatTextField> make(platform::ui::Rect frame);
    PhoneFormatTextField();
    explicit PhoneFormatTextField(platform::ui::Rect frame);

    std::shared_ptr<managers::AsYouTypeFormatter> phoneNumberFormatter;
    /// Set at creation; nothing reads it.
    bool shouldCheckValidationForInputText = true;
    /// The two-letter region of the selected country.
    std::string countryCode = "US";

    void awakeFromNib() override;
    void reformat();
    /// `reformat` for a target-action connection.
    void numberTextDidChange() { reformat(); }
    void deleteBackward() override;
    /// The characters the user typed, without the formatter's grouping (a
    /// text set since the last reformatting counts as typed).
    std::string typedText() const;

    /// `typed` after the edit that turned the `shown` text into `now`.
    static std::string typedAfterEdit(const std::string& shown, const std::string& typed, const std::string& now);

private:
    void startObserving();
    std::string typed_;
    // The text the field showed after its last reformatting.
    std::string shown_;
};

}  // namespace quorvo::login
