#include "QuorvoLogin/PhoneFormatTextField.hpp"

#include <vector>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::login {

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

namespace {

// A character the field shows stands for one the user typed: the same
// character, or the ASCII digit the formatter writes for a digit of another
// script.
bool showsTyped(char32_t shown, char32_t typed) {
    return shown == typed || (typed > 0x7F && shown >= U'0' && shown <= U'9');
}

std::string utf8(const std::u32string& scalars) {
    std::string text;
    for (char32_t scalar : scalars) platform::appendUTF8(text, scalar);
    return text;
}

}  // namespace

// The edit that turned `shown` into `now` (one replaced stretch: the part
// both share at the start and at the end stays), applied to the typed
// characters. The shown text is the typed characters with the formatter's
// grouping between them; a stretch of grouping alone that is deleted takes
// the typed character before it along, or the key would change nothing.
std::string PhoneFormatTextField::typedAfterEdit(const std::string& shown, const std::string& typed,
                                                 const std::string& now) {
    const auto before = platform::unicodeScalars(shown);
    const auto chars = platform::unicodeScalars(typed);
    const auto after = platform::unicodeScalars(now);
    std::size_t start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start]) ++start;
    std::size_t tail = 0;
    while (tail < before.size() - start && tail < after.size() - start &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    // typedAt[i]: how many typed characters the first i shown ones stand for.
    std::vector<std::size_t> typedAt(before.size() + 1, chars.size());
    std::size_t matched = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        typedAt[i] = matched;
        if (matched < chars.size() && showsTyped(before[i], chars[matched])) ++matched;
    }
    std::size_t from = typedAt[start];
    const std::size_t to = typedAt[before.size() - tail];
    const auto inserted = after.substr(start, after.size() - start - tail);
    if (inserted.empty() && from == to && start < before.size() - tail && from > 0) --from;
    return utf8(chars.substr(0, from) + inserted + chars.substr(to));
}

std::string PhoneFormatTextField::typedText() const {
    const std::string current = text();
    return current == shown_ ? typed_ : typedAfterEdit(shown_, typed_, current);
}

void PhoneFormatTextField::reformat() {
    const std::string current = text();
    if (current != shown_) typed_ = typedAfterEdit(shown_, typed_, current);
    // Other countries' numbers stay as typed; the formatter is fed the
    // typed characters, never its own grouping (which would stop it).
    std::string display = typed_;
    if (countryCode == "US" && phoneNumberFormatter && !typed_.empty()) {
        display = phoneNumberFormatter->inputStringAndRememberPosition(typed_);
    }
    if (display != current) setText(display);
    shown_ = display;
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
