#pragma once
// The meeting event screen: the meeting's title and start and its three
// dial-in details. A meeting lacking a detail opens in editing mode with a
// Save button that becomes enabled at the first change; a complete one
// opens read-only. Saving sends the working copy, deleting (after a
// confirmation) removes the meeting; either leaves the screen, 0.5 s after
// a success or at once after a failure. `viewModel` is set before the view
// loads. Main thread only.
#include <memory>
#include <optional>
#include <vector>

#include "QuorvoCalendar/CalendarEventViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::calendar {

class CalendarEventViewController : public ui::BaseViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
public:
    static constexpr const char* tableIdentifier = "CalendarEventTableView";
    static constexpr const char* deleteIdentifier = "CalendarEventDeleteButton";
    static constexpr const char* saveIdentifier = "CalendarEventSaveButton";
    static constexpr const char* deleteAlertIdentifier = "CalendarEventDeleteAlert";
    /// The pause between a successful save or delete and leaving the screen.
    static constexpr double leaveDelay = 0.5;
    static constexpr std::string_view missingWorkingCopyMessage = "Couldn't update event.";

    std::shared_ptr<CalendarEventViewModel> viewModel;
    std::shared_ptr<platform::ui::BarButtonItem> rightBarButton;
    std::weak_ptr<platform::ui::Button> deleteButton;
    bool isEditingEnabled = false;
    std::weak_ptr<platform::ui::TableView> tableView;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void doneTapped();
    void deleteTapped();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;

private:
    void enableEditing();
    /// The back button reads the meeting's day ("MMM d").
    void showDateOnBackButton();
    /// Leaves the screen once `work` ends: 0.5 s after completing, at once
    /// after failing.
    void runThenLeave(std::function<platform::rx::Disposable(CalendarEventViewModel::Completion)> work);

    std::vector<CalendarEventViewModel::EventViewModel> rows_;
};

}  // namespace quorvo::calendar
