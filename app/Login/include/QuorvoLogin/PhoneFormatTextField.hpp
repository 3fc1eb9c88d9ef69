#pragma once
// The phone-number screen's text field: with the country "US" every change
// of its text reformats the whole number (national format, else
// international for the default region, else as typed) through the
// as-you-type formatter; a number typed with its country code ("+44 ...")
// only goes through the as-you-type formatter and keeps that code, one
// typed with "00" stays as typed; numbers of other countries stay as typed.
// Deleting
// when the text ends in a space removes only that space (without a change
// notification). The owner replaces `countryCode` and the formatter together
// when another country is chosen.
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

private:
    void startObserving();
};

}  // namespace quorvo::login
