/*
 * Lists the access numbers, keeps them fresh and takes the user through choosing or editing one.
 * The table reads from accessNumbers, a copy of the shared manager's list that reloadList replaces
 * on the main queue whenever a refresh ends, well or badly. A tapped row goes through select,
 * which may ask about charges or open the edit alert, and an edited number goes through
 * selectEdited; both end in choose, which tells the manager and the presenter. Closures that
 * outlive a call hold the screen weakly, so a pending alert, delay or notification does not keep
 * it alive.
 */
#include "QuorvoRecord/AccessNumbersTableViewController.hpp"

#include <algorithm>
#include <cctype>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AccessNumbersManager.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoRecord/AccessNumberTableViewCell.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "AccessNumbersPalette.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/AlertAction.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::record {

using namespace platform::ui;
using managers::AccessNumbersManager;

namespace {

// A missing text stays missing. The characters go through unsigned char because tolower is
// undefined for negative values.
std::optional<std::string> loweredText(std::optional<std::string> text) {
    if (text) std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool hasLaunchArgument(std::string_view argument) {
    return platform::readDeviceProfile([argument](const platform::DeviceProfile& p) {
        return std::find(p.launchArguments.begin(), p.launchArguments.end(), argument) != p.launchArguments.end();
    });
}


void trackAccessNumbers(managers::AnalyticsEvent event) { managers::AnalyticsManager::shared()->trackEvent(event); }

}  // namespace

// A number is foreign when its country differs from either the device locale's region or the app's
// current region; with both at "US", "us" is not foreign and "gb" is. A number without a country
// code is never foreign. Only the regions are lowered, so the number's own code must already be
// lower case to match.
bool AccessNumbersTableViewController::isForeign(const sdk::AccessNumberObject& number) {
    if (!number.countryCode) return false;
    // With the launch argument the region becomes "WrongCode", which no lower-case country code
    // equals, so any number with such a code counts as foreign and the charge warning can be
    // tested anywhere.
    const auto testRegion = hasLaunchArgument(foreignCountryCodeArgument)
                                ? std::optional<std::string>("WrongCode")
                                : loweredText(platform::Locale::current().regionCode());
    // A locale without a region skips this check and leaves the decision to the app's region
    // below.
    if (testRegion && *testRegion != *number.countryCode) return true;
    return *loweredText(ui::currentRegionCode()) != *number.countryCode;
}

// Creates tableView, which viewDidLoad uses without a check. The starting size hardly matters, as
// the table stretches with the root view.
void AccessNumbersTableViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    tableView = std::make_shared<TableView>(root->bounds(), TableViewStyle::plain);
    tableView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    root->addSubview(tableView);
    setView(root);
}

void AccessNumbersTableViewController::viewDidLoad() {
    ui::BaseViewController::viewDidLoad();
    managers::AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::accessNumbersScreen);
    const auto& colors = detail::accessNumbersPalette();
    view()->setBackgroundColor(colors.backgroundColor);
    tableView->setBackgroundColor(colors.backgroundColor);
    if (auto* navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        bar.barTintColor = colors.navigationBarColor;
        bar.setTintColor(colors.navigationBarTextColor);
        TextAttributes title;
        title.foregroundColor = colors.navigationBarTextColor;
        bar.titleTextAttributes = title;
    }
    tableView->separatorColor = colors.cellDividerColor;
    statusBarStyle = colors.altStatusBarStyle;
    // The title depends on onSelected, so a presenter that wants the choosing title must set the
    // handler before the view loads.
    setTitle(ui::localized(onSelected ? "label.select_access_number" : "label.access_numbers"));

    tableView->registerCellNib(AccessNumberTableViewCell::nibName, AccessNumberTableViewCell::reuseIdentifier);
    // Rows size themselves, since long or large texts wrap; 80 is only the estimate, equal to the
    // cell's least height.
    tableView->setRowHeight(automaticDimension);
    tableView->setEstimatedRowHeight(80);
    // An empty footer keeps the table from drawing separators below the last row.
    tableView->setTableFooterView(std::make_shared<View>());
    // The table gets weak references here, because the screen owns the table and strong ones would
    // form a cycle.
    tableView->setDelegate(weakAs<AccessNumbersTableViewController>());
    tableView->setDataSource(weakAs<AccessNumbersTableViewController>());

    syncIndicator->setFrame({0, 0, 26, 26});
    syncIndicator->setTintColor(colors.navigationBarTintColor);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(syncIndicator));

    // Fills the list at once, so the table has rows to show before the queued reload at the end of
    // this method has run.
    accessNumbers = AccessNumbersManager::shared()->accessNumbers();
    std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
    auto center = platform::NotificationCenter::defaultCenter();
    // Ties a notification to a method of this screen. The block holds the screen weakly and does
    // nothing once it is gone.
    auto observe = [&](std::string_view name, void (AccessNumbersTableViewController::*handler)()) {
        center->addObserver(shared_from_this(), std::string(name), nullptr, [weak, handler](const platform::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        });
    };
    observe(AccessNumbersManager::notificationDidRefresh, &AccessNumbersTableViewController::notificationDidRefresh);
    observe(AccessNumbersManager::notificationWillRefresh, &AccessNumbersTableViewController::notificationWillRefresh);
    observe(AccessNumbersManager::notificationRefreshFailed, &AccessNumbersTableViewController::notificationRefreshFailed);
    view()->layoutIfNeeded();
    reloadList();
    tableView->setAccessibilityIdentifier("AccessNumbersTableView");
}

// Asks the manager instead of assuming, because a call to refresh need not leave a refresh
// running.
void AccessNumbersTableViewController::startIndicatorIfRefreshing() {
    if (AccessNumbersManager::shared()->isRefreshing) syncIndicator->startAnimating();
}

// Refreshes each time the screen comes up, not just on load. A refresh that is already running
// gets its indicator too, since its start may have been announced before this screen was
// observing.
void AccessNumbersTableViewController::viewWillAppear(bool animated) {
    ui::BaseViewController::viewWillAppear(animated);
    std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
    if (AccessNumbersManager::shared()->isRefreshing) {
        platform::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) self->syncIndicator->startAnimating();
        });
    }
    // The refresh is put off to a later turn of the main queue, so it does not run inside the
    // appearance callback. It goes ahead even if the screen has gone by then; only the indicator
    // needs the screen.
    platform::DispatchQueue::main().async([weak] {
        AccessNumbersManager::shared()->refresh();
        if (auto self = weak.lock()) self->startIndicatorIfRefreshing();
    });
}

void AccessNumbersTableViewController::viewWillDisappear(bool animated) {
    ui::BaseViewController::viewWillDisappear(animated);
    // Counts only leaving the navigation stack; being covered by another screen is not a step
    // back.
    if (isMovingFromParent()) trackAccessNumbers(managers::AnalyticsEvent::settingsAccessNumberBack);
}

long AccessNumbersTableViewController::numberOfRows(TableView&, long) {
    return static_cast<long>(accessNumbers.size());
}

std::shared_ptr<TableViewCell> AccessNumbersTableViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = table.dequeueReusableCell<AccessNumberTableViewCell>(AccessNumberTableViewCell::reuseIdentifier, indexPath);
    // A failed dequeue still has to return a cell, so the table gets a blank one.
    if (!cell) return std::make_shared<TableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // An index outside the list gives an empty row instead of reading past the end.
    cell->configure(indexPath.row >= 0 && row < accessNumbers.size() ? accessNumbers[row] : nullptr);
    std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
    // The cell owns this closure, so holding the cell strongly in it would keep the cell alive for
    // good.
    std::weak_ptr<AccessNumberTableViewCell> weakCell = cell;
    cell->onSelected = [weak, weakCell] {
        trackAccessNumbers(managers::AnalyticsEvent::settingsSelectAccessNumber);
        // The short wait leaves the selected colours visible before an alert or a pop covers them.
        // The screen, the cell and its number are checked again afterwards, as each may be gone by
        // then.
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + selectionDelay, [weak, weakCell] {
            auto cell = weakCell.lock();
            auto self = weak.lock();
            if (!cell || !self || !cell->accessNumber) return;
            self->select(cell->accessNumber, false);
        });
    };
    return cell;
}

std::vector<std::shared_ptr<TableViewRowAction>> AccessNumbersTableViewController::editActions(TableView&,
                                                                                             IndexPath indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= accessNumbers.size()) return {};
    std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
    // The action keeps the number itself, not its row, so a reload while the action is open cannot
    // switch it to another number.
    Number number = accessNumbers[static_cast<std::size_t>(indexPath.row)];
    return {TableViewRowAction::make(TableViewRowActionStyle::normal, ui::localized("label.edit"),
                                     [weak, number](TableViewRowAction&, IndexPath) {
                                         if (auto self = weak.lock()) self->showEditAlert(number);
                                     })};
}

// Runs at every scroll step. It refreshes once the content is pulled above pullToRefreshOffset,
// unless a refresh is already running.
void AccessNumbersTableViewController::scrollViewDidScroll(ScrollView& scrollView) {
    auto manager = AccessNumbersManager::shared();
    if (manager->isRefreshing || didPullToRefresh || scrollView.contentOffset().y >= pullToRefreshOffset) return;
    // Set before the refresh starts, so the further steps of the same pull do not start another
    // one.
    didPullToRefresh = true;
    impact.impactOccurred();
    manager->refresh();
    startIndicatorIfRefreshing();
}

// The last step of every choice. The manager is told first, so onSelected runs with the selection
// already handed over, and the pop comes last. A missing dial string means that the user edited
// nothing.
void AccessNumbersTableViewController::choose(const Number& number, const std::optional<std::string>& dialString) {
    AccessNumbersManager::shared()->selectAccessNumber(number, dialString);
    if (onSelected) onSelected(number);
    if (dismissOnSelected) {
        if (auto* navigation = navigationController()) navigation->popViewController(true);
    }
}

// A number without a country name leaves the name in the title empty. The choice goes on only
// through onConfirm, so nothing is selected until the user continues.
void AccessNumbersTableViewController::showChargeWarning(const Number& number, std::function<void()> onConfirm) {
    ui::AlertManager::shared().showConfirmation(
        ui::localize("label.country_access_number", number->countryName().value_or("")),
        ui::localize("text.access_number_warning", ui::appShortName()), ui::localized("label.continue"),
        "AccessNumberChargeAlert", nullptr, std::move(onConfirm));
}

// Decides what a number needs before it can be chosen: first the charge warning, then the edit,
// else it is chosen as it is. Confirming the warning calls this again with skipWarning set, which
// gets past the first check instead of asking for ever.
void AccessNumbersTableViewController::select(Number number, bool skipWarning) {
    if (!number) return;
    std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
    if (!skipWarning && isForeign(*number)) {
        showChargeWarning(number, [weak, number] {
            if (auto self = weak.lock()) self->select(number, true);
        });
        return;
    }
    // An unset requiresEdit counts as no.
    if (number->requiresEdit.value_or(false)) {
        showEditAlert(number);
        return;
    }
    choose(number, std::nullopt);
}

void AccessNumbersTableViewController::showEditAlert(Number number) {
    if (!number) return;
    // Without a phone number there is nothing to edit, so the alert is skipped and the number goes
    // on without a dial string.
    if (!number->phoneNumber) {
        selectEdited(number, std::nullopt, false);
        return;
    }
    const auto& phone = *number->phoneNumber;
    const auto dialable = managers::PhoneFormat::shared()->formatForMobileDialing(phone);
    // The field starts with the number in its mobile dialling form, reduced by the manager's
    // filter; if it has no such form, the field starts empty. The alert's title still shows the
    // formatted number.
    const std::string start = AccessNumbersManager::filterDialString(dialable ? *dialable : std::string());
    auto alert = AlertController::make(AccessNumberTableViewCell::formattedNumber(phone),
                                       ui::localized("text.access_number_edit"), AlertControllerStyle::alert);
    const auto appearance = detail::accessNumbersPalette().keyboardAppearance;
    alert->addTextField([start, appearance](TextField& field) {
        field.traits.keyboardType = KeyboardType::phonePad;
        field.traits.keyboardAppearance = appearance;
        field.setText(start);
        field.setAccessibilityIdentifier("AccessNumbersAlertTextField");
    });
    std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
    // The alert owns its actions, so the save action holds it weakly to avoid a cycle. If the
    // alert is gone when the action runs, the text is missing and the number is chosen without a
    // dial string.
    std::weak_ptr<AlertController> weakAlert = alert;
    alert->addAction(AlertAction::make(ui::localized("label.save"), AlertActionStyle::defaultStyle,
                                       [weak, weakAlert, number](AlertAction&) {
                                           std::optional<std::string> text;
                                           if (auto shown = weakAlert.lock(); shown && !shown->textFields().empty()) {
                                               text = shown->textFields().front()->text();
                                           }
                                           // Passes false because this alert also opens from the
                                           // row's edit action, where no charge warning has been
                                           // shown.
                                           if (auto self = weak.lock()) self->selectEdited(number, text, false);
                                       }));
    alert->view()->setAccessibilityIdentifier("AccessNumbersAlert");
    present(alert, true);
}

// The edited counterpart of select. Confirming the warning goes straight to choose, and the
// closure carries its own copy of the typed text, so the edit survives the second alert.
void AccessNumbersTableViewController::selectEdited(Number number, std::optional<std::string> dialString,
                                                    bool skipWarning) {
    if (!number) return;
    if (!skipWarning && isForeign(*number)) {
        std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
        showChargeWarning(number, [weak, number, dialString] {
            if (auto self = weak.lock()) self->choose(number, dialString);
        });
        return;
    }
    choose(number, dialString);
}

// Passes through a background queue and back, so the reload happens after the caller has returned.
// The list, the table and the indicator are touched only on the main queue.
void AccessNumbersTableViewController::reloadList() {
    std::weak_ptr<AccessNumbersTableViewController> weak = weakAs<AccessNumbersTableViewController>();
    platform::DispatchQueue::global(platform::DispatchQoS::userInitiated).async([weak] {
        platform::DispatchQueue::main().async([weak] {
            auto self = weak.lock();
            if (!self) return;
            // The list is replaced and the table reloaded in the same turn, so the row count and
            // the rows come from the same list.
            self->accessNumbers = AccessNumbersManager::shared()->accessNumbers();
            self->tableView->reloadData();
            // Stops the indicator for finished and failed refreshes alike, as both handlers end up
            // here.
            self->syncIndicator->stopAnimating();
        });
    });
}

void AccessNumbersTableViewController::notificationDidRefresh() { reloadList(); }

void AccessNumbersTableViewController::notificationWillRefresh() { syncIndicator->startAnimating(); }

// Shows a banner only when the manager holds an error, but reloads either way, because the reload
// is what stops the indicator.
void AccessNumbersTableViewController::notificationRefreshFailed() {
    if (const auto& error = AccessNumbersManager::shared()->errorRefresh) {
        ui::AlertManager::shared().showBanner(error->localizedDescription());
    }
    reloadList();
}

// The registration must come first, since the storyboard finds the screen, and the table its row,
// by what is registered there. Calling this repeatedly is fine: the row's file is registered once
// and the storyboard entry replaces itself.
std::shared_ptr<AccessNumbersTableViewController> makeAccessNumbersTableViewController() {
    registerAccessNumbersInterfaceFiles();
    return Storyboard(AccessNumbersTableViewController::storyboardName)
        .instantiateViewController<AccessNumbersTableViewController>(AccessNumbersTableViewController::storyboardIdentifier);
}

}  // namespace quorvo::record
