#pragma once
// The calendar screen's model: turns the meetings that CalendarManager
// publishes into rows, keeps the day selected in the month grid and
// publishes that day's rows on `items` (no replay: bind before
// `loadEvents`), switches a meeting's recording through the manager, and
// signs out of the calendar on request or when the manager posts
// "logoutOnTokenExpired". Rows are rebuilt whole from each list; nothing
// is stored. Main thread only.
//
//   auto model = std::make_shared<CalendarViewModel>();
//   model->items.asObservable().subscribe([](const auto& rows) { ... });
//   model->loadEvents();
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoSDK/CalendarEvent.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/rx/Completable.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/Observable.hpp"
#include "platform/rx/PublishSubject.hpp"

namespace quorvo::calendar {

/// One meeting row.
struct CalendarViewModelData {
    sdk::CalendarEvent googleCalendarEvent;
    /// The start; absent when the start or the end does not parse.
    std::optional<platform::Date> startTime;
    std::string eventTitle;
    /// "9:00 AM - 9:30 AM" in the device locale's short time style.
    std::string eventDescription;
    /// A meeting id and an access number, both non-empty.
    bool isRecordingPossible = false;

    static CalendarViewModelData make(const sdk::CalendarEvent& event);
};

class CalendarViewModel : public std::enable_shared_from_this<CalendarViewModel> {
public:
    /// Registers for "logoutOnTokenExpired" (call once, after construction).
    static std::shared_ptr<CalendarViewModel> make();
    CalendarViewModel();
    ~CalendarViewModel();

    std::function<void()> onClose;
    std::function<void(const sdk::CalendarEvent&)> onShowEvent;
    std::function<void()> onLogout;
    platform::Date selectedDate;
    platform::rx::PublishSubject<std::vector<CalendarViewModelData>> items;
    std::vector<CalendarViewModelData> allItems;
    std::vector<CalendarViewModelData> filteredItems;
    platform::rx::DisposeBag disposeBag;

    /// Fetches the meetings and follows the manager's current stream.
    void loadEvents();
    void updateItems(const std::vector<sdk::CalendarEvent>& events);
    /// The rows of `selectedDate`'s day and month (any year), emitted.
    void filterItems();
    /// The row's meeting with `record` switched, sent when subscribed. A row
    /// outside `filteredItems` fails at once without a request.
    platform::rx::Completable updateRecord(std::size_t row, bool record);
    /// Follows the manager's current stream again, then hides the HUD.
    void resubscribeEvents();
    /// Signs out at the app API, then locally, then `onLogout`.
    platform::rx::Completable logout();
    void logoutOnTokenExpired();

    /// Feeds the lists of `stream` to `updateItems`; a terminal error becomes
    /// a banner. The subscription lives in `disposeBag`.
    void follow(const platform::rx::Observable<std::vector<sdk::CalendarEvent>>& stream);
};

}  // namespace quorvo::calendar
