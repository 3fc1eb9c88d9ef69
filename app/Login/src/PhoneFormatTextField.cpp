#include "QuorvoLogin/PhoneFormatTextField.hpp"

#include "platform/foundation/NotificationCenter.hpp"

namespace quorvo::login {

using managers::PhoneFormat;
using managers::PhoneNumberFormat;

std::shared_ptr<PhoneFormatTextField> PhoneFormatTextField::make(platform::ui::Rect frame) {
    auto field = std::make_shared<PhoneFormatTextField>(frame);
    field->startObserving();
    return field;
}

PhoneFormatTextField::PhoneFormatTextField() = default;

PhoneFormatTextField::PhoneFormatTextField(platform::ui::Rect frame) : TextField(frame) {}

void PhoneFormatTextField::awakeFromNib() {
    TextField::awakeFromNib();
    startObserving();
}

void PhoneFormatTextField::startObserving() {
    std::weak_ptr<PhoneFormatTextField> weak = weakAs<PhoneFormatTextField>();
    // Held weakly and never removed, as the device's block observer is.
    platform::NotificationCenter::defaultCenter()->addObserver(textDidChangeNotification, this,
                                                               [weak](const platform::Notification&) {
                                                                   if (auto self = weak.lock()) self->reformat();
                                                               });
    phoneNumberFormatter = std::make_shared<managers::AsYouTypeFormatter>(countryCode);
}

void PhoneFormatTextField::reformat() {
    if (text().empty() || countryCode != "US") return;
    // A number typed with its own country code stays international: its
    // national form would drop that code (and the picked country's would
    // then be put in front of it). "00" numbers stay as typed.
    if (text().starts_with("00")) return;
    if (text().starts_with('+')) {
        if (phoneNumberFormatter) setText(phoneNumberFormatter->inputStringAndRememberPosition(text()));
        return;
    }
    const auto& format = *PhoneFormat::shared();
    std::string number = text();
    if (auto national = format.format(number, "US", PhoneNumberFormat::national)) {
        number = *national;
    } else if (auto international = format.format(number, PhoneFormat::defaultRegionCode(), PhoneNumberFormat::international)) {
        number = *international;
    }
    if (phoneNumberFormatter) setText(phoneNumberFormatter->inputStringAndRememberPosition(number));
}

void PhoneFormatTextField::deleteBackward() {
    const auto& current = text();
    if (!current.empty() && current.back() == ' ') {
        setText(current.substr(0, current.size() - 1));
        return;
    }
    TextField::deleteBackward();
}

}  // namespace quorvo::login
