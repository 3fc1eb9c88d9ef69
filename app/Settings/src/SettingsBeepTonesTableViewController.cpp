/*
 * Shows the beep tones setting as a table with a switch row, two texts and two links. The SDK's
 * stored settings decide what the switch shows: a fetch or a change ends in updateBeepTonesSwitch,
 * which redraws from them whatever the outcome. While no value is stored, the row shows a spinner
 * and the screen fetches again after a delay. The rows are built in viewDidLoad once their nibs
 * are registered, with the switch row first because beepTonesCell looks for it there.
 */
#include "QuorvoSettings/SettingsBeepTonesTableViewController.hpp"
#include "QuorvoSettings/SettingsViews.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SettingsObject.hpp"
#include "QuorvoSDK/SettingsService.hpp"
#include "QuorvoSettings/SettingsFlow.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "SettingsStyle.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::settings {

using namespace platform::ui;

namespace {

constexpr const char* beepTonesNib = "BeepTonesTableViewCell";

// Builds the switch row in code, in place of a nib file, and connects its views to the cell's
// members. awakeFromNib uses those members without testing them, so they must all be set here.
std::vector<std::shared_ptr<View>> beepTonesCellViews(Responder*) {
    auto cell = std::make_shared<BeepTonesTableViewCell>(TableViewCellStyle::defaultStyle, "beep_tones");
    cell->setFrame({0, 0, 375, 60});
    auto& content = cell->contentView();
    cell->titleLabel = std::make_shared<Label>();
    cell->titleLabel->setFrame({16, 14, 270, 32});
    cell->onOffSwitch = std::make_shared<Switch>();
    cell->onOffSwitch->setFrame({308, 14, 51, 31});
    cell->onOffSwitch->setAccessibilityIdentifier("BeepTonesSwitch");
    cell->syncIndicator = std::make_shared<ui::SyncIndicatorView>(Rect{320, 17, 26, 26});
    cell->syncIndicator->setAccessibilityIdentifier("BeepTonesSpinner");
    // Drawn for a 375-point row: the title takes the width, the switch and
    // its spinner keep to the trailing edge.
    cell->titleLabel->autoresizingMask = AutoresizingMask::flexibleWidth;
    cell->onOffSwitch->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    cell->syncIndicator->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    content.addSubview(cell->titleLabel);
    content.addSubview(cell->onOffSwitch);
    content.addSubview(cell->syncIndicator);
    return {cell};
}

/// A plain text row with the text in `color` (a new one when the table has none).
std::shared_ptr<TableViewCell> textRow(TableView& table, const std::string& text, Color color) {
    auto cell = std::dynamic_pointer_cast<TextTableViewCell>(table.dequeueReusableCell("text"));
    // With no text cell to be had, or one without its label, an empty row takes the position so
    // that the rows after it do not move up.
    if (!cell || !cell->label) return std::make_shared<TableViewCell>();
    cell->label->setText(text);
    cell->label->setTextColor(color);
    return cell;
}

// A timeout gets the common timeout banner and its error text is not shown; other failures show
// their own description.
void showFailure(const platform::Error& error, bool timedOut) {
    if (timedOut) {
        ui::AlertManager::shared().showTimeoutBanner();
    } else {
        ui::AlertManager::shared().showBanner(error.localizedDescription());
    }
}

// Empty both when no settings are loaded and when the loaded ones carry no value;
// updateBeepTonesSwitch treats the two alike.
std::optional<bool> storedBeepTones() {
    const auto& settings = sdk::QuorvoSDK::shared()->settings->settings;
    return settings ? settings->beepTones : std::nullopt;
}

}  // namespace

// The check lets each opening of the screen call this without registering the nib again.
void registerBeepTonesCell() {
    if (!Nib::exists(beepTonesNib)) Nib::registerNib(beepTonesNib, beepTonesCellViews);
}

void BeepTonesTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    const auto& palette = detail::palette();
    setBackgroundColor(palette.backgroundColor);
    titleLabel->setTextColor(palette.cellTitleColor);
    titleLabel->setText(ui::localized("label.beep_tones"));
    titleLabel->setFont(Font::preferredFont(TextStyle::title3));
    syncIndicator->setTintColor(palette.cellTitleColor);
    selectionStyle = TableViewCellSelectionStyle::none;
    onOffSwitch->addTarget(
        [this](Control& control) { toggledSwitch(static_cast<Switch&>(control)); }, ControlEvent::valueChanged);
}

void BeepTonesTableViewCell::traitCollectionDidChange(const TraitCollection& previous) {
    TableViewCell::traitCollectionDidChange(previous);
    // A cell created directly, as buildRows does when dequeuing fails, has no label.
    if (titleLabel) titleLabel->setFont(Font::preferredFont(TextStyle::title3));
}

void BeepTonesTableViewCell::toggledSwitch(Switch& control) {
    if (onToggledSwitch) onToggledSwitch(control.isOn());
}

// Shows the spinner in place of the switch, so the user cannot flip a value that is not known yet.
void BeepTonesTableViewCell::setSyncing(bool syncing) {
    onOffSwitch->setHidden(syncing);
    if (syncing) {
        syncIndicator->setHidden(false);
        syncIndicator->startAnimating();
    } else {
        syncIndicator->stopAnimating();
    }
}

StatusBarStyle SettingsBeepTonesTableViewController::preferredStatusBarStyle() const {
    return detail::palette().altStatusBarStyle;
}

void SettingsBeepTonesTableViewController::loadView() {
    tableView = std::make_shared<TableView>(Rect{0, 0, 375, 812}, TableViewStyle::plain);
    setView(tableView);
}

void SettingsBeepTonesTableViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    detail::applyNavigationBarColors(*this);
    setTitle(ui::localized("label.beep_tones"));
    // The cells are registered before buildRows, which dequeues them, and the data source is set
    // once the rows exist.
    ui::DefaultTableViewCell::registerIn(*tableView);
    registerBeepTonesCell();
    tableView->registerCellNib(beepTonesNib, "beep_tones");
    registerSettingsViewFiles();
    tableView->registerCellNib(TextTableViewCell::nibName, "text");
    tableView->setEstimatedRowHeight(80);
    buildRows();
    tableView->setDataSource(weakAs<SettingsBeepTonesTableViewController>());
    // This spinner in the bar runs while a change is being saved; the one in the row marks a value
    // that is not loaded yet.
    syncIndicator->setFrame({0, 0, 26, 26});
    syncIndicator->setTintColor(palette.navigationBarTintColor);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(syncIndicator));
    detail::styleTable(*tableView);
    view()->setAccessibilityIdentifier("SettingsBeepTonesTableViewController");
    updateBeepTonesSwitch();
}

void SettingsBeepTonesTableViewController::buildRows() {
    using Screen = SettingsBeepTonesTableViewController;
    const auto& palette = detail::palette();
    auto& table = *tableView;
    tableViewCells.clear();
    auto beep = std::dynamic_pointer_cast<BeepTonesTableViewCell>(table.dequeueReusableCell("beep_tones"));
    if (beep) {
        std::weak_ptr<Screen> weak = weakAs<Screen>();
        // The value passed in is ignored, as toggleBeepTones reads the switch itself. The screen
        // owns the row, so the row's callback holds the screen weakly to avoid a cycle.
        beep->onToggledSwitch = [weak](bool) {
            if (auto self = weak.lock()) self->toggleBeepTones();
        };
        tableViewCells.push_back(beep);
    } else {
        // Keeps the first position filled; having no switch, this cell makes beepTonesCell return
        // null.
        tableViewCells.push_back(std::make_shared<BeepTonesTableViewCell>());
    }
    tableViewCells.push_back(
        textRow(table, ui::localize("text.beep_tones_description", ui::appShortName()), palette.textColor));
    tableViewCells.push_back(textRow(table, ui::localized("text.beep_tones_disclaimer"), palette.cellDetailsColor));
    tableViewCells.push_back(detail::makeRow(table, "label.terms_of_service", false,
                                             detail::weakly(*this, &Screen::openTermsOfService),
                                             "SettingsBeepTonesTermsCell"));
    tableViewCells.push_back(detail::makeRow(table, "label.phone_recording_laws", false,
                                             detail::weakly(*this, &Screen::showRecordingLawDisclaimer),
                                             "SettingsBeepTonesLawsCell"));
}

long SettingsBeepTonesTableViewController::numberOfRows(TableView&, long section) {
    return section < long(tableViewCells.size()) ? long(tableViewCells.size()) : 0;
}

std::shared_ptr<TableViewCell> SettingsBeepTonesTableViewController::cellForRow(TableView&, IndexPath indexPath) {
    if (indexPath.row >= 0 && indexPath.row < long(tableViewCells.size())) return tableViewCells[indexPath.row];
    return std::make_shared<TableViewCell>();
}

// Null when there are no rows or the first one has no switch. The pointer does not own the cell
// and is good only while tableViewCells holds it.
BeepTonesTableViewCell* SettingsBeepTonesTableViewController::beepTonesCell() const {
    if (tableViewCells.empty()) return nullptr;
    auto* cell = dynamic_cast<BeepTonesTableViewCell*>(tableViewCells.front().get());
    return cell && cell->onOffSwitch ? cell : nullptr;
}

// Draws the row from the stored value. With a value, true or false, the switch takes it and
// accepts input again; after a failed change this also moves the switch back if the store still
// holds the old value. Without a value the spinner shows and a fetch is scheduled after
// refreshDelay. The fetch ends here again, so attempts repeat until a value is stored or the
// screen is gone.
void SettingsBeepTonesTableViewController::updateBeepTonesSwitch() {
    auto* cell = beepTonesCell();
    const auto value = storedBeepTones();
    if (value) {
        if (!cell) return;
        cell->onOffSwitch->setOn(*value);
        cell->onOffSwitch->setHidden(false);
        cell->onOffSwitch->setUserInteractionEnabled(true);
        cell->setSyncing(false);
        return;
    }
    if (cell) cell->setSyncing(true);
    // The pending reload holds the screen until it has run.
    auto self = std::static_pointer_cast<SettingsBeepTonesTableViewController>(shared_from_this());
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + refreshDelay,
                                               [self] { self->refreshSettings(); });
}

// Fetches the settings and redraws however that ends. These callbacks hold the screen weakly,
// unlike the delayed call that leads here, so a slow request does not keep a closed screen alive
// and the repetition stops with it.
void SettingsBeepTonesTableViewController::refreshSettings() {
    if (auto* cell = beepTonesCell()) cell->setSyncing(true);
    std::weak_ptr<SettingsBeepTonesTableViewController> weak = weakAs<SettingsBeepTonesTableViewController>();
    auto update = [weak] {
        if (auto self = weak.lock()) self->updateBeepTonesSwitch();
    };
    sdk::QuorvoSDK::shared()->settings->fetchSettings(
        [update](std::shared_ptr<const sdk::SettingsObject>) { update(); }, update,
        [weak](const platform::Error& error, bool timedOut) {
            auto self = weak.lock();
            if (!self) return;
            // The redraw comes before the early return because it schedules the next attempt while
            // no value is stored. The flag limits the banner to the first failure, or each
            // repeated attempt could raise it again.
            self->updateBeepTonesSwitch();
            if (self->hasDisplayedRefreshError) return;
            showFailure(error, timedOut);
            self->hasDisplayedRefreshError = true;
        });
}

// Saves the position the user has just given the switch. Input is blocked until the request ends,
// so a second flip cannot overlap the first; updateBeepTonesSwitch unblocks it.
void SettingsBeepTonesTableViewController::toggleBeepTones() {
    auto* cell = beepTonesCell();
    if (!cell) return;
    cell->onOffSwitch->setUserInteractionEnabled(false);
    syncIndicator->startAnimating();
    std::weak_ptr<SettingsBeepTonesTableViewController> weak = weakAs<SettingsBeepTonesTableViewController>();
    // Shared by all three outcomes. The result tells whether the screen still exists, so a failure
    // that arrives after it has gone raises no banner.
    auto ended = [weak] {
        auto self = weak.lock();
        if (!self) return false;
        self->syncIndicator->stopAnimating();
        self->updateBeepTonesSwitch();
        return true;
    };
    sdk::QuorvoSDK::shared()->settings->setBeepTones(
        cell->onOffSwitch->isOn(), [ended] { ended(); }, [ended] { ended(); },
        [ended](const platform::Error& error, bool timedOut) {
            if (ended()) showFailure(error, timedOut);
        });
}

void SettingsBeepTonesTableViewController::openTermsOfService() {
    // Opens nothing when no maker for document screens is connected.
    if (const auto& make = settingsConnections().documentScreen) detail::push(*this, make(LegalDocument::termsOfService));
}

// Shows the disclaimer first; the page with the laws opens from the confirmation's callback, if
// the screen still exists by then.
void SettingsBeepTonesTableViewController::showRecordingLawDisclaimer() {
    std::weak_ptr<SettingsBeepTonesTableViewController> weak = weakAs<SettingsBeepTonesTableViewController>();
    ui::AlertManager::shared().showConfirmation(ui::localized("label.disclaimer"),
                                                ui::localized("text.recording_law_disclaimer"),
                                                ui::localized("label.i_agree"), std::nullopt, nullptr, [weak] {
                                                    if (auto self = weak.lock()) self->openRecordingLaws();
                                                });
}

void SettingsBeepTonesTableViewController::openRecordingLaws() {
    if (auto browser = detail::recordingLawsBrowser()) present(browser, true);
}

}  // namespace quorvo::settings
