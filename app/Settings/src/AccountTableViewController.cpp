/*
 * Fills a table with ready-made cells about the account and routes taps on them to the e-mail,
 * beep-tone and deletion screens. The cells are built anew from the account record and the remote
 * configuration each time the view is about to appear, and the data source methods only read the
 * resulting array of sections. The e-mail screen's callback writes a changed address into that
 * same record, so the rebuild on the way back is what brings it to the row.
 */
#include "QuorvoSettings/AccountTableViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoLogin/AccountDeletionCoordinator.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSettings/SettingsBeepTonesTableViewController.hpp"
#include "QuorvoSettings/SettingsEmailViewController.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "SettingsStyle.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::settings {

using namespace platform::ui;
using managers::AnalyticsManager;
using detail::weakly;

StatusBarStyle AccountTableViewController::preferredStatusBarStyle() const { return detail::palette().altStatusBarStyle; }

void AccountTableViewController::loadView() {
    tableView = std::make_shared<TableView>(Rect{0, 0, 375, 812}, TableViewStyle::grouped);
    // The table is the controller's whole view, so view() and tableView are the same object from
    // here on.
    setView(tableView);
}

void AccountTableViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::accountSettings);
    view()->setBackgroundColor(detail::palette().backgroundColor);
    detail::applyNavigationBarColors(*this);
    setTitle(ui::localized("label.account"));
    ui::DefaultTableViewCell::registerIn(*tableView);
    tableView->estimatedSectionHeaderHeight = 45;
    tableView->setEstimatedRowHeight(80);
    // The controller owns the table, so the table gets weak references back; strong ones would
    // keep both alive for good.
    tableView->setDataSource(weakAs<AccountTableViewController>());
    tableView->setDelegate(weakAs<AccountTableViewController>());
    detail::styleTable(*tableView);
}

void AccountTableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    reloadTableView();
}

void AccountTableViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // True when this page itself is being popped, not when another screen is pushed over it, so
    // opening the e-mail page does not count as going back.
    if (isMovingFromParent()) AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::settingsAccountBack);
}

long AccountTableViewController::numberOfRows(TableView&, long section) {
    // The array is empty until the first viewWillAppear, and a section outside it has no rows:
    // with one section built, section 1 gives 0.
    return section >= 0 && section < long(tableViewCells.size()) ? long(tableViewCells[section].size()) : 0;
}

std::shared_ptr<TableViewCell> AccountTableViewController::cellForRow(TableView&, IndexPath indexPath) {
    return detail::cellAt(tableViewCells, indexPath);
}

std::shared_ptr<View> AccountTableViewController::viewForHeader(TableView&, long section) {
    auto header = std::make_shared<ui::DefaultSectionHeader>();
    if (section == 0) header->label->setText(ui::localized("label.account_info"));
    return header;
}

std::string AccountTableViewController::formattedPhoneNumber(const std::string& number) {
    const auto formatter = managers::PhoneFormat::shared();
    const auto region = managers::PhoneFormat::defaultRegionCode();
    // The national form is tried first, then the international one; a number that neither can
    // render is returned as it came.
    if (auto national = formatter->format(number, region, managers::PhoneNumberFormat::national)) return *national;
    if (auto international = formatter->format(number, region, managers::PhoneNumberFormat::international)) {
        return *international;
    }
    return number;
}

void AccountTableViewController::buildTableViewCells() {
    tableViewCells.clear();
    auto& table = *tableView;
    // May be null; the rows are still built then, only without their values.
    const auto info = sdk::AccountManager::shared()->info;

    auto phone = detail::makeRow(table, "label.phone_number", true, nullptr, "SettingsAccountPhoneTableViewCell");
    // The row has no tap handler, so it must not look as if it leads somewhere.
    phone->setDisclosureImage(false);
    if (phone->details && info && info->phoneNumber) {
        phone->details->setText(formattedPhoneNumber(*info->phoneNumber));
        phone->details->setAccessibilityIdentifier("SettingsAccountPhoneValueLabel");
    }
    auto email = detail::makeRow(table, "label.email", true, weakly(*this, &AccountTableViewController::showEmailSettings),
                                 "SettingsAccountEmailTableViewCell");
    if (email->details) {
        email->details->setText(info ? info->email : std::nullopt);
        email->details->setAccessibilityIdentifier("SettingsAccountEmailValueLabel");
    }
    // The beep tones live with the account on the app API; this page is
    // where the app offers them.
    auto beepTones = detail::makeRow(table, "label.beep_tones", false,
                                     weakly(*this, &AccountTableViewController::showBeepTones),
                                     "SettingsAccountBeepTonesTableViewCell");
    for (const auto& row : {phone, email}) detail::fitRowTexts(*row);
    tableViewCells.push_back({phone, email, beepTones});

    // Read at every rebuild, so the table has one or two sections depending on the flag's current
    // value.
    if (managers::remoteBool(managers::CorvaneManager::shared()->configs, "show_account_deletion") == true) {
        auto coordinator = std::make_shared<login::AccountDeletionCoordinator>();
        // The controller owns the cell and the cell owns this handler, so a strong capture would
        // form a cycle. The coordinator is captured strongly because nothing else here keeps it
        // alive once this function returns; each rebuild makes a new one.
        std::weak_ptr<AccountTableViewController> weak = weakAs<AccountTableViewController>();
        auto remove = detail::makeRow(table, "label.delete_my_account", true,
                                      [weak, coordinator] {
                                          if (auto self = weak.lock()) self->showAccountDeletion(coordinator);
                                      },
                                      "SettingsAccountDeleteTableViewCell");
        remove->setDisclosureImage(false);
        detail::fitRowTexts(*remove);
        tableViewCells.push_back({remove});
    }
}

void AccountTableViewController::reloadTableView() {
    buildTableViewCells();
    // The array now holds different cells, so the table has to ask for them again.
    detail::reloadKeepingOffset(*tableView);
}

void AccountTableViewController::showEmailSettings() {
    AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::accountEmail);
    // The visit is already tracked at this point, even when the scene is absent and nothing opens.
    if (!Storyboard::hasController("SettingsViewController", "email")) return;
    auto screen = Storyboard("SettingsViewController").instantiateViewController<SettingsEmailViewController>("email");
    if (!screen) return;
    // Looks the record up when called, not when the screen opens, so a record replaced in between
    // still gets the address. Without a record the address is dropped, and an empty optional
    // clears the stored one.
    screen->onEmailChanged = [](std::optional<std::string> address) {
        if (auto info = sdk::AccountManager::shared()->info) info->email = std::move(address);
    };
    detail::push(*this, screen);
}

void AccountTableViewController::showBeepTones() {
    detail::push(*this, std::make_shared<SettingsBeepTonesTableViewController>());
}

void AccountTableViewController::showAccountDeletion(const std::shared_ptr<login::AccountDeletionCoordinator>& coordinator) {
    // Without a navigation controller the tap does nothing, and start() is not called either.
    if (auto* navigation = navigationController()) navigation->present(coordinator->start(), true);
}

}  // namespace quorvo::settings
