#pragma once
// The meeting event screen's model: the meeting as shown, its four rows
// (title, meeting id, password, access number), the working copy that edits
// go into, and saving and deleting through CalendarManager with the
// progress HUD (shown for the whole request, hidden 0.2 s after a success
// or at once after a failure, which also shows a banner). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoSDK/CalendarEvent.hpp"
#include "platform/rx/Disposable.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"

namespace quorvo::calendar {

class CalendarEventViewModel : public std::enable_shared_from_this<CalendarEventViewModel> {
public:
    enum class CellType { eventTitle, id, password, phoneNumber };
    struct EventViewModel {
        CellType type = CellType::eventTitle;
        sdk::CalendarEvent event;
    };
    /// "completed" (no error) or the error.
    using Completion = std::function<void(std::exception_ptr error)>;

    explicit CalendarEventViewModel(sdk::CalendarEvent event);

    sdk::CalendarEvent event;
    platform::rx::PublishSubject<std::vector<EventViewModel>> items;
    std::optional<sdk::CalendarEvent> updatedEvent;
    platform::rx::DisposeBag disposeBag;

    /// Publishes the four rows once and finishes `items`.
    void reloadItems();
    /// A meeting id, password or access number absent or blank.
    bool isMissingData() const;
    /// The start as "MMM d"; nothing when it does not parse.
    std::optional<std::string> backButtonTitle() const;
    platform::rx::Disposable saveEvent(const sdk::CalendarEvent& changed, Completion completion);
    platform::rx::Disposable deleteEvent(Completion completion);
};

}  // namespace quorvo::calendar
