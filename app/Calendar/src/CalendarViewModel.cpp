/*
 * Turns the calendar manager's event stream into rows for a list and publishes those matching the
 * selected date. A list from the manager passes through follow, updateItems and filterItems, which
 * leaves the outcome in filteredItems and sends it out on items. Record switches go the other way:
 * a row number is looked up in filteredItems and the changed event is sent to the manager, after
 * which the model follows the manager's stream anew. The model has to be owned by a shared_ptr,
 * because its callbacks hold weak pointers taken from weak_from_this.
 */
#include "QuorvoCalendar/CalendarViewModel.hpp"

#include "QuorvoCalendar/CalendarManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "QuorvoUI/ErrorCode.hpp"

namespace quorvo::calendar {
namespace {

namespace rx = platform::rx;
using sdk::CalendarEvent;

/// Seconds between a saved switch and following the manager's new stream.
constexpr double resubscribeDelay = 0.2;

std::string shortTime(platform::Date date) {
    platform::DateFormatter formatter;
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    formatter.setDateStyle(platform::DateFormatter::Style::none);
    return formatter.string(date);
}

// An absent text and an empty one count the same.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

void showError(const std::exception_ptr& error) { ui::AlertManager::shared().showBanner(ui::localizedDescription(error)); }

}  // namespace

// An event lacking a start or an end still gives a row, but one without startTime, which
// filterItems leaves out of the published list.
CalendarViewModelData CalendarViewModelData::make(const CalendarEvent& event) {
    CalendarViewModelData row;
    row.googleCalendarEvent = event;
    row.isRecordingPossible = hasText(event.meetingId) && hasText(event.phoneNumber);
    const auto start = event.startDate();
    const auto end = event.endDate();
    if (!start || !end) return row;
    row.startTime = start;
    row.eventTitle = event.summary.value_or("");
    row.eventDescription = shortTime(*start) + " - " + shortTime(*end);
    return row;
}

// The observer is registered here rather than in the constructor, since a weak pointer to the
// model exists only once a shared_ptr owns it.
std::shared_ptr<CalendarViewModel> CalendarViewModel::make() {
    auto model = std::make_shared<CalendarViewModel>();
    std::weak_ptr<CalendarViewModel> weak = model;
    platform::NotificationCenter::defaultCenter()->addObserver(
        model, std::string(CalendarManager::logoutOnTokenExpiredNotification), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->logoutOnTokenExpired();
        });
    return model;
}

CalendarViewModel::CalendarViewModel() : selectedDate(platform::Date::now()) {}
CalendarViewModel::~CalendarViewModel() = default;

// An error shows a banner and ends this subscription, so later lists arrive only after another
// call to follow.
void CalendarViewModel::follow(const rx::Observable<std::vector<CalendarEvent>>& stream) {
    std::weak_ptr<CalendarViewModel> weak = weak_from_this();
    stream
        .subscribe(
            [weak](const std::vector<CalendarEvent>& events) {
                if (auto self = weak.lock()) self->updateItems(events);
            },
            [](std::exception_ptr error) { showError(error); })
        .disposed(disposeBag);
}

void CalendarViewModel::loadEvents() {
    auto manager = CalendarManager::shared();
    // The stream is read after fetchEvents returns, so the model follows whichever one the manager
    // holds by then.
    manager->fetchEvents();
    follow(manager->calendarEvents.asObservable());
}

void CalendarViewModel::updateItems(const std::vector<CalendarEvent>& events) {
    std::vector<CalendarViewModelData> rows;
    rows.reserve(events.size());
    for (const auto& event : events) rows.push_back(CalendarViewModelData::make(event));
    // allItems has to be replaced before filterItems runs, as that reads its rows from there.
    allItems = std::move(rows);
    filterItems();
}

// Compares calendar components rather than instants, so the time of day does not matter: with 5
// March selected, a row at 09:00 on 5 March stays, while 6 March and 5 April drop out.
void CalendarViewModel::filterItems() {
    const auto calendar = platform::Calendar::current();
    const auto day = calendar.component(platform::CalendarComponent::day, selectedDate);
    const auto month = calendar.component(platform::CalendarComponent::month, selectedDate);
    std::vector<CalendarViewModelData> rows;
    for (const auto& row : allItems) {
        if (!row.startTime) continue;
        if (calendar.component(platform::CalendarComponent::day, *row.startTime) == day &&
            calendar.component(platform::CalendarComponent::month, *row.startTime) == month) {
            rows.push_back(row);
        }
    }
    // Stored before publishing, so a subscriber that calls updateRecord from its handler already
    // finds the list it was just given.
    filteredItems = rows;
    items.onNext(rows);
}

rx::Completable CalendarViewModel::updateRecord(std::size_t row, bool record) {
    // Row numbers count within the filtered list, not allItems: with three rows shown, 0 to 2 are
    // valid and 3 fails, as does any row of an empty list. This failure reaches the subscriber
    // without a banner.
    if (row >= filteredItems.size()) {
        return rx::Completable::error(sdk::ApiError::failure("No meeting in row " + std::to_string(row)));
    }
    // Changes a copy, so the held row keeps its old record value if the update fails.
    auto event = filteredItems[row].googleCalendarEvent;
    event.record = record;
    std::weak_ptr<CalendarViewModel> weak = weak_from_this();
    return rx::Completable::create([weak, event](const rx::CompletableObserver& observer) {
        ui::ActivityIndicator::show();
        return CalendarManager::shared()->updateEvent(event).subscribe(
            [weak, observer](const CalendarEvent&) {
                // The subscriber hears of the success at once, while the activity indicator stays
                // until resubscribeEvents hides it 0.2 seconds later.
                observer.completed();
                ui::delay(resubscribeDelay, [weak] {
                    if (auto self = weak.lock()) self->resubscribeEvents();
                });
            },
            [observer](std::exception_ptr error) {
                // The banner has to come before the last line, which moves the error out.
                showError(error);
                ui::ActivityIndicator::hide();
                observer.error(std::move(error));
            });
    });
}

void CalendarViewModel::resubscribeEvents() {
    follow(CalendarManager::shared()->calendarEvents.asObservable());
    ui::ActivityIndicator::hide();
}

// The manager's own logout runs only once the Google logout has succeeded; a failure leaves it
// uncalled and passes the error on. Observers see completion before onLogout is called.
rx::Completable CalendarViewModel::logout() {
    std::weak_ptr<CalendarViewModel> weak = weak_from_this();
    return rx::Completable::create([weak](const rx::CompletableObserver& observer) {
        ui::ActivityIndicator::show();
        return CalendarManager::shared()->logoutGoogle().subscribe(
            [weak, observer] {
                CalendarManager::shared()->logout();
                ui::ActivityIndicator::hide();
                observer.completed();
                auto self = weak.lock();
                if (self && self->onLogout) self->onLogout();
            },
            [observer](std::exception_ptr error) {
                showError(error);
                ui::ActivityIndicator::hide();
                observer.error(std::move(error));
            });
    });
}

void CalendarViewModel::logoutOnTokenExpired() {
    // Subscribing is what starts the logout. The handlers can stay empty because logout itself
    // shows the error banner and calls onLogout.
    logout().subscribe([] {}, [](std::exception_ptr) {}).disposed(disposeBag);
}

}  // namespace quorvo::calendar
