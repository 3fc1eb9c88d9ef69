// The two cells of the meeting event screen.
#include "QuorvoCalendar/EventDetailTableViewCell.hpp"
#include "QuorvoCalendar/EventTitleTableViewCell.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/foundation/DateFormatter.hpp"

namespace quorvo::calendar {

using namespace platform::ui;
using CellType = CalendarEventViewModel::CellType;

namespace {

// Strips whitespace at both ends and keeps it inside: "  12 34 " becomes "12 34". Text of nothing
// but whitespace has to return early, because substr would throw when given npos as its start.
std::string trimmed(const std::string& text) {
    static constexpr const char* space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

void EventTitleTableViewCell::configure(const sdk::CalendarEvent& event) {
    if (auto label = mainLabel.lock()) label->setText(event.summary);
    auto label = descLabel.lock();
    if (!label) return;
    const auto start = event.startDate();
    if (!start) {
        // Clears the label, so a cell used again for an event without a start does not keep the
        // previous date.
        label->setText(std::nullopt);
        return;
    }
    platform::DateFormatter formatter;
    formatter.setDateFormat(std::string(startPattern));
    label->setText(formatter.string(*start));
}

// Tries the E.164 form first, then the international one. Text that neither accepts is shown as
// stored, so the user still sees what the event holds.
std::string EventDetailTableViewCell::displayedAccessNumber(const std::string& stored) {
    auto formatter = managers::PhoneFormat::shared();
    const auto region = managers::PhoneFormat::defaultRegionCode();
    if (auto e164 = formatter->format(stored, region, managers::PhoneNumberFormat::e164)) return *e164;
    if (auto international = formatter->format(stored, region, managers::PhoneNumberFormat::international)) {
        return *international;
    }
    return stored;
}

// Can be called again on the same cell: the error text and underline are reset first, then the
// field is filled for the given kind. A missing or empty value ends with a placeholder, the error
// text and a visible underline.
void EventDetailTableViewCell::configure(CellType kind, const sdk::CalendarEvent& event) {
    type = kind;
    auto field = textField.lock();
    auto error = errorLabel.lock();
    auto underline = underlineView.lock();
    if (error) error->setText(std::string());
    if (underline) underline->setHidden(true);
    // The target is added once per cell. Without the flag, a further configure would add another,
    // and one edit would run textFieldDidChange several times.
    if (field && !targetAdded_) {
        targetAdded_ = true;
        std::weak_ptr<EventDetailTableViewCell> weak = weakAs<EventDetailTableViewCell>();
        field->addTarget(
            [weak](Control&) {
                if (auto self = weak.lock()) self->textFieldDidChange();
            },
            ControlEvent::editingChanged);
    }
    // Kept in a member because textFieldDidChange shows the same text again when the user empties
    // the field.
    errorString = ui::localized("label.reqired_information");

    std::optional<std::string> value;
    std::string placeholderKey;
    auto label = typeLabel.lock();
    switch (kind) {
        case CellType::id:
            if (field) field->traits.keyboardType = KeyboardType::numberPad;
            if (label) label->setText(ui::localized("label.meeting_id"));
            value = event.meetingId;
            if (field) field->setText(value.value_or(""));
            placeholderKey = "label.enter_meeting_id";
            break;
        case CellType::password:
            if (label) label->setText(ui::localized("label.password") + ":");
            value = event.password;
            if (field) field->setText(value.value_or(""));
            placeholderKey = "label.enter_meeting_password";
            break;
        case CellType::phoneNumber:
            if (field) field->traits.keyboardType = KeyboardType::phonePad;
            if (label) label->setText(ui::localized("label.access_number"));
            value = event.phoneNumber;
            // Only the displayed text is formatted; value keeps the stored number, and the check
            // for a missing value below goes by that.
            if (field) field->setText(displayedAccessNumber(value.value_or("")));
            placeholderKey = "label.enter_meeting_access_number";
            break;
        case CellType::eventTitle:
            if (label) label->setText(std::string());
            if (field) field->setText(std::string());
            // Returns before the check for a missing value, so this kind gets no placeholder and
            // no error mark.
            return;
    }
    if (value && !value->empty()) return;
    if (field) {
        ui::setLightGreyPlaceholder(*field, ui::localized(placeholderKey));
    }
    if (error) error->setText(errorString);
    if (underline) underline->setHidden(false);
}

// Judges and reports the trimmed text but leaves the field's own text alone, so typing is not
// disturbed. A field holding only spaces therefore counts as empty and brings the error text and
// underline back.
void EventDetailTableViewCell::textFieldDidChange() {
    auto field = textField.lock();
    if (!field) return;
    const auto value = trimmed(field->text());
    if (auto error = errorLabel.lock()) error->setText(value.empty() ? errorString.value_or("") : std::string());
    if (auto underline = underlineView.lock()) underline->setHidden(!value.empty());
    // An empty value is reported too, so the receiver learns that the field was cleared. Nothing
    // is reported before configure has set the type, nor for eventTitle.
    if (type && *type != CellType::eventTitle && onChangedEventValue) onChangedEventValue(value);
}

void EventDetailTableViewCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    // Selecting the row moves the keyboard focus into its field; deselecting does not take the
    // focus away.
    if (!selected) return;
    if (auto field = textField.lock()) field->becomeFirstResponder();
}

}  // namespace quorvo::calendar
