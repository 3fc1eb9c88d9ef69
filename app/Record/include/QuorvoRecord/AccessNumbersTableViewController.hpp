#pragma once
// The access-number picker: the numbers the shared access-numbers manager
// holds, one row each in the manager's order, and the user's choice handed
// back to the manager. A number of another country than the device's region
// is warned about first ("AccessNumberChargeAlert"); a number the service
// marks as needing edits opens the edit alert ("AccessNumbersAlert", field
// "AccessNumbersAlertTextField"); every row's swipe action "label.edit"
// opens it too. The list refreshes on every appearance and on a pull beyond
// 70 points (once per drag), with the sync indicator in the navigation bar.
//
// Openers take it from the storyboard "SettingsViewController" under
// "access_numbers" (`makeAccessNumbersTableViewController`) and push it. The
// settings keep the defaults (title "label.access_numbers", popped after a
// choice); the onboarding sets `onSelected` (title
// "label.select_access_number") and clears `dismissOnSelected` before the
// view loads.
//
// Identifiers: the table "AccessNumbersTableView"; rows as in
// AccessNumberTableViewCell.hpp. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoSDK/AccessNumberObject.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::record {

class AccessNumbersTableViewController : public ui::BaseViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate {
public:
    using Number = std::shared_ptr<const sdk::AccessNumberObject>;

    static constexpr const char* storyboardName = "SettingsViewController";
    static constexpr const char* storyboardIdentifier = "access_numbers";
    /// The launch argument that makes every number with a country foreign.
    static constexpr const char* foreignCountryCodeArgument = "--uitesting-foreignCountryCode";
    /// A pull refreshes once the content is dragged further down than this.
    static constexpr double pullToRefreshOffset = -70;
    /// Between a row's tap and the choice.
    static constexpr double selectionDelay = 0.06;

    std::shared_ptr<ui::SyncIndicatorView> syncIndicator = std::make_shared<ui::SyncIndicatorView>();
    bool dismissOnSelected = true;
    std::function<void(Number)> onSelected;
    /// The rows: a copy of the manager's list.
    std::vector<Number> accessNumbers;
    platform::ui::ImpactFeedbackGenerator impact{platform::ui::ImpactFeedbackStyle::medium};
    bool didPullToRefresh = false;
    std::shared_ptr<platform::ui::TableView> tableView;

    /// Whether choosing the number warrants the charge warning.
    static bool isForeign(const sdk::AccessNumberObject& number);

    void select(Number number, bool skipWarning);
    void showEditAlert(Number number);
    void selectEdited(Number number, std::optional<std::string> dialString, bool skipWarning);
    /// Copies the manager's list (after a pass through a background queue),
    /// reloads the table and stops the indicator.
    void reloadList();
    void notificationDidRefresh();
    void notificationWillRefresh();
    void notificationRefreshFailed();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSections(platform::ui::TableView&) override { return 1; }
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override {
        return 40;
    }
    std::vector<std::shared_ptr<platform::ui::TableViewRowAction>> editActions(platform::ui::TableView&,
                                                                             platform::ui::IndexPath) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override { didPullToRefresh = false; }

private:
    void startIndicatorIfRefreshing();
    void choose(const Number& number, const std::optional<std::string>& dialString);
    void showChargeWarning(const Number& number, std::function<void()> onConfirm);
};

/// The picker from its storyboard, with the defaults of the settings.
std::shared_ptr<AccessNumbersTableViewController> makeAccessNumbersTableViewController();

/// Registers the picker under "SettingsViewController"/"access_numbers" and
/// its row's nib, when not registered yet.
void registerAccessNumbersInterfaceFiles();

}  // namespace quorvo::record
