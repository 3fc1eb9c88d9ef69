/*
 * Holds one meeting in two copies, `event` as last known and `updatedEvent` with the edits, and
 * sends saves and deletions to CalendarManager. A request shows the HUD, then ends in `succeeded`
 * or `failed`, which hide it and call the completion with a null or a real error. The caller must
 * keep the returned Disposable for as long as it wants the outcome.
 */
#include "QuorvoCalendar/CalendarEventViewModel.hpp"

#include "QuorvoCalendar/CalendarManager.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "QuorvoUI/ErrorCode.hpp"

namespace quorvo::calendar {
namespace {

/// How long the HUD stays after a success.
constexpr double hudHideDelay = 0.2;

// Text made only of white space counts as missing, so a password of two spaces makes
// `isMissingData` true and turns on editing.
bool blank(const std::optional<std::string>& text) {
    if (!text) return true;
    return text->find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

/// The HUD and banner around a request's outcome.
void failed(const std::exception_ptr& error, const CalendarEventViewModel::Completion& completion) {
    ui::AlertManager::shared().showBanner(ui::localizedDescription(error));
    ui::ActivityIndicator::hide();
    if (completion) completion(error);
}

void succeeded(const CalendarEventViewModel::Completion& completion) {
    // The completion does not wait for the HUD, which stays for 0.2 seconds more; `failed` hides
    // it at once.
    ui::delay(hudHideDelay, [] { ui::ActivityIndicator::hide(); });
    if (completion) completion(nullptr);
}

}  // namespace

// `updatedEvent` copies `event`, not `shown`, which has been moved from by then. This relies on
// `event` being declared before `updatedEvent`.
CalendarEventViewModel::CalendarEventViewModel(sdk::CalendarEvent shown) : event(std::move(shown)), updatedEvent(event) {}

void CalendarEventViewModel::reloadItems() {
    items.onNext({{CellType::eventTitle, event}, {CellType::id, event}, {CellType::password, event},
                  {CellType::phoneNumber, event}});
    items.onCompleted();
}

bool CalendarEventViewModel::isMissingData() const {
    return blank(event.meetingId) || blank(event.password) || blank(event.phoneNumber);
}

// A start of 5 March gives "Mar 5" in English; a start that does not parse gives nothing, and the
// back button keeps its title.
std::optional<std::string> CalendarEventViewModel::backButtonTitle() const {
    const auto start = event.startDate();
    if (!start) return std::nullopt;
    platform::DateFormatter formatter;
    formatter.setDateFormat("MMM d");
    return formatter.string(*start);
}

platform::rx::Disposable CalendarEventViewModel::saveEvent(const sdk::CalendarEvent& changed, Completion completion) {
    ui::ActivityIndicator::show();
    std::weak_ptr<CalendarEventViewModel> weak = weak_from_this();
    return CalendarManager::shared()->updateEvent(changed).subscribe(
        [weak, completion](const sdk::CalendarEvent& saved) {
            // The manager's answer replaces `event`, so a later deletion sends the saved meeting.
            // The weak reference lets the completion still run if the model has gone.
            if (auto self = weak.lock()) self->event = saved;
            succeeded(completion);
        },
        [completion](std::exception_ptr error) { failed(error, completion); });
}

platform::rx::Disposable CalendarEventViewModel::deleteEvent(Completion completion) {
    ui::ActivityIndicator::show();
    // Sends `event`, so unsaved edits play no part in the deletion.
    return CalendarManager::shared()->deleteEvent(event).subscribe([completion] { succeeded(completion); },
                                                                   [completion](std::exception_ptr error) {
                                                                       failed(error, completion);
                                                                   });
}

}  // namespace quorvo::calendar
