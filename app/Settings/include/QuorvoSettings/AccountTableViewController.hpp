#pragma once
// The account page: the stored phone number (national form, else
// international, else as stored) and e-mail address under "Account info",
// the beep tones, and — when the remote configuration holds
// "show_account_deletion" as the Boolean true — a second section with
// "Delete my account", which presents the removal flow. The e-mail row
// opens the e-mail screen, whose saved address shows here on return (the
// rows are rebuilt on every appearance, from the account record in memory;
// nothing is requested). Leaving the page by going back reports
// "account_back".
//
// Identifiers: "SettingsAccountPhoneTableViewCell" (its value
// "SettingsAccountPhoneValueLabel"), "SettingsAccountEmailTableViewCell"
// ("SettingsAccountEmailValueLabel"), "SettingsAccountBeepTonesTableViewCell",
// "SettingsAccountDeleteTableViewCell".
//
// The scene "account" of the storyboard "SettingsViewController". Main
// thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::login {
class AccountDeletionCoordinator;
}

namespace quorvo::settings {

class AccountTableViewController : public platform::ui::ViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
public:
    std::shared_ptr<platform::ui::TableView> tableView;
    std::vector<std::vector<std::shared_ptr<platform::ui::TableViewCell>>> tableViewCells;

    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSections(platform::ui::TableView&) override { return long(tableViewCells.size()); }
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;
    std::shared_ptr<platform::ui::View> viewForHeader(platform::ui::TableView&, long section) override;
    std::optional<double> heightForHeader(platform::ui::TableView&, long section) override { return 45; }

    void buildTableViewCells();
    void reloadTableView();
    void showEmailSettings();
    void showBeepTones();
    void showAccountDeletion(const std::shared_ptr<login::AccountDeletionCoordinator>& coordinator);

    /// The stored number in national form, else international, else as
    /// stored.
    static std::string formattedPhoneNumber(const std::string& number);
};

}  // namespace quorvo::settings
