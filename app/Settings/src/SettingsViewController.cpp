/*
 * Builds the settings screen in code and serves its table from a prebuilt list of cells. loadView
 * lays out the header, table and social row; viewDidLoad styles them, registers the cell kinds and
 * builds the first model; later appearances and two notifications build it again.
 * reloadTableViewModel ties each row to the method that runs on its tap, and those methods push a
 * screen, present one, show an alert or end the session. The table takes its counts and cells from
 * tableViewModel, so a rebuild on a loaded table has to be followed by reloadData, on the main
 * queue.
 */
#include "QuorvoSettings/SettingsViewController.hpp"

#include <algorithm>
#include <cmath>

#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSettings/PromotionsOptInViewController.hpp"
#include "QuorvoSettings/SettingsFlow.hpp"
#include "QuorvoSettings/SettingsViews.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "SettingsStyle.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ParagraphStyle.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/TabBarController.hpp"

namespace quorvo::settings {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;
using managers::AnalyticsScreen;
using detail::weakly;

namespace {

constexpr const char* settingsStoryboard = "SettingsViewController";

void trackSettings(AnalyticsEvent event) { AnalyticsManager::shared()->trackEvent(event); }
void trackSettings(AnalyticsScreen screen) { AnalyticsManager::shared()->trackScreen(screen); }

/// A text value of the main bundle's information dictionary.

std::shared_ptr<ViewController> sceneOf(const char* storyboard, const char* identifier) {
    // Yields null when the storyboard has no such scene, so instantiateViewController is reached
    // only with an identifier known to exist.
    if (!Storyboard::hasController(storyboard, identifier)) return nullptr;
    return Storyboard(storyboard).instantiateViewController(identifier);
}

}  // namespace

SettingsViewController::SettingsViewController() { statusBarStyle = detail::palette().altStatusBarStyle; }

ui::AnalyticsScreen SettingsViewController::analyticsScreen() const {
    return ui::AnalyticsScreen(std::string(platform::rawValue(AnalyticsScreen::settingsScreen)));
}

void SettingsViewController::loadView() {
    // The 375 by 812 frame is only a starting size. When the root is resized the masks below let
    // the table absorb the change in height, while the header keeps its height and the social row
    // stays at its distance from the bottom.
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    // The header holds the title's line at the text size the screen opens
    // with (8 points above it, 7 below), the social row the buttons' line
    // with 15 points above and below, 10 points above the bottom; the table
    // takes what lies between.
    const Font titleFont = Font::preferredFont(TextStyle::largeTitle);
    // Rounding up keeps a fractional line height from cutting the text. A line of 40.6 points
    // becomes 41 and the header 56; with a 60-point social row starting at 802 - 60 = 742, the
    // table gets 742 - 56 = 686 points.
    const double titleHeight = std::max(41.0, std::ceil(titleFont.lineHeight()));
    const double headerHeight = titleHeight + 15;
    const double socialHeight = SocialButtonsView::heightForTextSize();
    // 802 is the root's height of 812 less the 10 points left free below the row.
    const double socialTop = 802 - socialHeight;
    viewLargeTitle = std::make_shared<View>(Rect{0, 0, 375, headerHeight});
    viewLargeTitle->autoresizingMask = AutoresizingMask::flexibleWidth;
    labelLargeTitle = std::make_shared<Label>();
    labelLargeTitle->setFrame({16, 8, 343, titleHeight});
    labelLargeTitle->autoresizingMask = AutoresizingMask::flexibleWidth;
    labelLargeTitle->setFont(titleFont);
    viewLargeTitle->addSubview(labelLargeTitle);
    root->addSubview(viewLargeTitle);
    tableView = std::make_shared<TableView>(Rect{0, headerHeight, 375, socialTop - headerHeight}, TableViewStyle::plain);
    tableView->setAccessibilityIdentifier("SettingsTableView");
    tableView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    detail::sizeRowsByContent(*tableView);
    root->addSubview(tableView);
    // This has to come before the social row is made: SocialButtonsView loads its nib by name in
    // its constructor, and without that nib it falls back to an empty view with no buttons.
    registerSettingsViewFiles();
    socialButtons = std::make_shared<SocialButtonsView>(Rect{0, socialTop, 375, socialHeight});
    socialButtons->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin;
    root->addSubview(socialButtons);
    setView(root);
    // The title stays empty here; viewDidLoad either sets the localized one or removes the item.
    closeButtonItem = BarButtonItem::withTitle("", BarButtonItemStyle::plain, weakly(*this, &SettingsViewController::pressedClose));
    navigationItem().setRightBarButtonItem(closeButtonItem);
}

void SettingsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    setupNavigationBar();
    const auto bounds = viewLargeTitle->bounds();
    // A half-point line along the header's lower edge: in a 56-point header it starts at 55.5. Its
    // mask stretches the width only, which is enough because the header's height doesn't change on
    // resize.
    auto divider = std::make_shared<View>(Rect{bounds.origin.x, bounds.size.height - 0.5, bounds.size.width, 0.5});
    divider->autoresizingMask = AutoresizingMask::flexibleWidth;
    divider->setBackgroundColor(palette.navigationBarDividerColor);
    viewLargeTitle->addSubview(divider);
    // As part of a tab bar the screen has nothing to dismiss, so the close button goes. Otherwise
    // the item made in loadView gets its title, colour and identifier.
    if (tabBarController()) {
        navigationItem().setRightBarButtonItem(nullptr);
    } else if (auto item = navigationItem().rightBarButtonItem()) {
        item->setTitle(ui::localized("label.close"));
        item->setTintColor(palette.navigationBarTextColor);
        item->setAccessibilityIdentifier("CloseSettingsButton");
    }
    ui::DefaultTableViewCell::registerIn(*tableView);
    registerSettingsViewFiles();
    // The cell kinds must be registered before reloadTableViewModel runs, because it dequeues the
    // tutorial cell by this reuse identifier.
    tableView->registerCellNib(TutorialTableViewCell::nibName, TutorialTableViewCell::reuseIdentifier);
    // The model is filled before the data source is set, so the table's first questions already
    // find the rows.
    reloadTableViewModel();
    tableView->setDataSource(weakAs<SettingsViewController>());
    detail::styleTable(*tableView);
    observeNotifications();
    view()->setAccessibilityIdentifier("SettingsViewController");
}

void SettingsViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Screens opened from here can change what the rows show, such as the transcription language
    // or the recording row's tag, and no notification is observed for those. Rebuilding on each
    // appearance picks them up.
    reloadTableViewModel();
    tableView->reloadData();
}

void SettingsViewController::setupNavigationBar() {
    const auto& palette = detail::palette();
    detail::applyNavigationBarColors(*this);
    labelLargeTitle->setText(ui::localized("label.settings"));
    labelLargeTitle->setTextColor(palette.navigationBarTextColor);
    viewLargeTitle->setBackgroundColor(palette.navigationBarColor);
}

void SettingsViewController::observeNotifications() {
    auto center = platform::NotificationCenter::defaultCenter();
    // The notification center keeps this closure, so it holds the controller weakly and does
    // nothing once the controller is gone.
    auto refresh = [weak = weakAs<SettingsViewController>()](const platform::Notification&) {
        if (auto self = weak.lock()) self->refreshOnMainQueue();
    };
    center->addObserver(shared_from_this(), std::string(accessNumberSelectedNotification), nullptr, refresh);
    center->addObserver(shared_from_this(), std::string(app::LockdownManager::NotificationLockdownStateChanged), nullptr,
                        refresh);
}

void SettingsViewController::refreshOnMainQueue() {
    // A notification can arrive on whatever thread posted it, while the model and the table belong
    // to the main queue. The controller is captured weakly again because it may go away before the
    // queued block runs.
    platform::DispatchQueue::main().async([weak = weakAs<SettingsViewController>()] {
        auto self = weak.lock();
        if (!self) return;
        self->reloadTableViewModel();
        self->tableView->reloadData();
    });
}

long SettingsViewController::numberOfSections(TableView&) { return long(tableViewModel.size()); }

long SettingsViewController::numberOfRows(TableView&, long section) {
    // A section outside the model counts as empty instead of indexing past the vector. With the
    // single section built below, section 0 gives its row count and section 1 gives 0.
    return section >= 0 && section < long(tableViewModel.size()) ? long(tableViewModel[section].size()) : 0;
}

std::shared_ptr<TableViewCell> SettingsViewController::cellForRow(TableView&, IndexPath indexPath) {
    return detail::cellAt(tableViewModel, indexPath);
}

bool SettingsViewController::showsAutomaticCallRecording() {
    // A remote value that is present decides alone, even when it is false; the local setting is
    // asked only when there is none.
    if (auto remote = managers::remoteBool(managers::CorvaneManager::shared()->configs, "automatic_call_recording_enabled")) {
        return *remote;
    }
    return managers::SettingsManager::shared()->isAutomaticCallRecordingAvailable();
}

std::string SettingsViewController::accessNumberDetails() {
    // The source is an optional connection. Without it the details stay empty and the result is an
    // empty string, which the caller turns into no text at all.
    const auto& source = settingsConnections().accessNumbers;
    const auto details = source ? source() : AccessNumberDetails{};
    std::optional<std::string> number = details.dialNumber;
    // The number to dial comes first; the selected access number's own phone number is used only
    // when there is none.
    if (!number && details.selected) number = details.selected->phoneNumber;
    if (!number) return {};
    const auto formatter = managers::PhoneFormat::shared();
    const auto region = managers::PhoneFormat::defaultRegionCode();
    std::string shown = *number;
    // The national form is preferred, then the international one. If neither can be made, the
    // number is shown as it was stored.
    if (auto national = formatter->format(*number, region, managers::PhoneNumberFormat::national)) {
        shown = *national;
    } else if (auto international = formatter->format(*number, region, managers::PhoneNumberFormat::international)) {
        shown = *international;
    }
    // The country goes on a second line and comes from the selection, even if the number above it
    // was the dial number. A national form of (212) 555-0100 with the country United States gives
    // "(212) 555-0100\nUnited States".
    if (details.selected) {
        if (auto country = details.selected->countryName()) return shown + "\n" + *country;
    }
    return shown;
}

std::string SettingsViewController::languageDetails(const std::string& name) {
    std::string out;
    // Breaks the line before each opening parenthesis: "English (US)" becomes "English \n(US)",
    // with the space left at the end of the first line. Going byte by byte is fine for UTF-8,
    // where the byte of '(' never occurs inside a longer character.
    for (char c : name) {
        if (c == '(') out += '\n';
        out += c;
    }
    return out;
}

void SettingsViewController::reloadTableViewModel() {
    // Rows appear in the order they are pushed. The recording and language rows are conditional,
    // so there are 8 to 10 rows and later ones shift: support is at index 2 without both and at 4
    // with both. Don't identify a row by a fixed index.
    tableViewModel.clear();
    auto& table = *tableView;
    std::vector<std::shared_ptr<TableViewCell>> rows;
    rows.push_back(detail::makeRow(table, "label.account", false, weakly(*this, &SettingsViewController::openAccount),
                                   "SettingsAccountTableViewCell"));
    auto accessNumber = detail::makeRow(table, "label.access_number", true,
                                        weakly(*this, &SettingsViewController::openAccessNumbers));
    // The details text is known only after the row is made, so the row's texts are fitted again
    // once it is set.
    if (accessNumber->details) {
        const auto details = accessNumberDetails();
        accessNumber->details->setText(details.empty() ? std::nullopt : std::optional<std::string>(details));
        detail::fitRowTexts(*accessNumber);
    }
    rows.push_back(accessNumber);
    if (showsAutomaticCallRecording()) {
        auto acr = detail::makeRow(table, "label.acr_title", false,
                                   weakly(*this, &SettingsViewController::openAutomaticRecording));
        if (acr->tagLabel) {
            // The tag marks the feature as new until the user has activated it. Both branches set
            // the hidden state and the text, so the result doesn't depend on what the row held
            // before.
            const bool activated = platform::UserDefaults::standard()->boolValue(
                managers::SettingsManager::keyUserActivatedAutomaticCallRecording);
            if (activated) {
                acr->tagLabel->setHidden(true);
                acr->tagLabel->setText(std::nullopt);
            } else {
                acr->tagLabel->setHidden(false);
                const auto text = platform::uppercased(ui::localized("label.new"));
                acr->tagLabel->setText(text);
                // Plain text can't carry an indent, so the same text is set again with a paragraph
                // style that moves its first line in by 10 points.
                ParagraphStyle paragraph;
                paragraph.firstLineHeadIndent = 10;
                TextAttributes attributes;
                attributes.paragraphStyle = paragraph;
                acr->tagLabel->setAttributedText(AttributedString(text, attributes));
            }
        }
        rows.push_back(acr);
    }
    auto languages = transcriptions::TranscriptionsManager::shared();
    // Where transcription isn't available for the current locale the row is left out altogether,
    // not shown disabled.
    if (languages->isAvailableForCurrentLocale()) {
        auto language = detail::makeRow(table, "text.transcription_language", true,
                                        weakly(*this, &SettingsViewController::openTranscriptionLanguages));
        if (language->details) {
            language->details->setText(languageDetails(languages->selectedLanguage().name));
            detail::fitRowTexts(*language);
        }
        rows.push_back(language);
    }
    rows.push_back(detail::makeRow(table, "label.support", false, weakly(*this, &SettingsViewController::openSupport),
                                   "SettingsSupportTableViewCell"));
    rows.push_back(detail::makeRow(table, "label.phone_recording_laws", false,
                                   weakly(*this, &SettingsViewController::showPhoneRecordingLaws),
                                   "SettingsLawsTableViewCell"));
    rows.push_back(detail::makeRow(table, "label.tell_a_friend", false, weakly(*this, &SettingsViewController::shareApp),
                                   "SettingsTellAFriendTableViewCell"));
    // Logging out uses nothing of this controller, so the function is passed directly, without the
    // weak binding the other rows use.
    rows.push_back(detail::makeRow(table, "label.logout", false, &SettingsViewController::logout,
                                   "SettingsLogoutTableViewCell"));
    rows.push_back(detail::makeRow(table, "text.promotions_settings_title", false,
                                   weakly(*this, &SettingsViewController::openPromotions)));
    // The recording tutorial's row fills and styles itself.
    auto tutorial = std::dynamic_pointer_cast<TutorialTableViewCell>(
        table.dequeueReusableCell(TutorialTableViewCell::reuseIdentifier));
    // If dequeuing gives no cell of this type, a bare one takes its place so that the row still
    // exists. It has not been through the nib, so its labels are null, which the cell's
    // setSelected allows for.
    if (!tutorial) tutorial = std::make_shared<TutorialTableViewCell>();
    // The cell calls onSelected itself from setSelected, so this is what makes the row respond to
    // a tap.
    tutorial->onSelected = weakly(*this, &SettingsViewController::showTutorial);
    tutorial->setAccessibilityIdentifier("SettingsTutorialTableViewCell");
    rows.push_back(tutorial);
    tableViewModel.push_back(std::move(rows));
}

void SettingsViewController::deselectSelectedRow() {
    if (auto selected = tableView->indexPathForSelectedRow()) tableView->deselectRow(*selected, true);
}

void SettingsViewController::pressedClose() { close(); }

void SettingsViewController::close() {
    trackSettings(AnalyticsEvent::settingsClose);
    dismiss(true);
}

void SettingsViewController::openAccount() {
    trackSettings(AnalyticsScreen::settingsAccount);
    detail::push(*this, sceneOf(settingsStoryboard, "account"));
}

void SettingsViewController::openAccessNumbers() {
    trackSettings(AnalyticsEvent::settingsAccessNumber);
    detail::push(*this, sceneOf(settingsStoryboard, "access_numbers"));
}

void SettingsViewController::openAutomaticRecording() {
    // The screen comes from an optional factory in the settings connections; while none is set,
    // the tap does nothing.
    const auto& make = settingsConnections().automaticRecordingScreen;
    if (make) detail::push(*this, make());
}

void SettingsViewController::openTranscriptionLanguages() {
    trackSettings(AnalyticsEvent::settingsSelectLanguage);
    const char* storyboard = "TranscribeLanguagesTableViewController";
    // The event above is tracked even if the storyboard is absent; only the push depends on it.
    if (Storyboard::exists(storyboard)) detail::push(*this, Storyboard(storyboard).instantiateInitialViewController());
}

void SettingsViewController::openSupport() {
    trackSettings(AnalyticsScreen::settingsSupport);
    detail::push(*this, sceneOf(settingsStoryboard, "support"));
}

void SettingsViewController::showPhoneRecordingLaws() {
    trackSettings(AnalyticsEvent::settingsPhoneLaw);
    trackSettings(AnalyticsScreen::screenPhoneRecordingDisclaimer);
    std::weak_ptr<SettingsViewController> weak = weakAs<SettingsViewController>();
    // The cancel handler comes before the agree handler. Both track their event first, outside the
    // weak check, so the answer is recorded even if the controller is gone by then. The row stays
    // selected behind the alert until one of them deselects it.
    ui::AlertManager::shared().showConfirmation(
        ui::localized("label.disclaimer"), ui::localized("text.recording_law_disclaimer"), ui::localized("label.i_agree"),
        std::string("PhoneRecordingLawsDisclaimerAlert"),
        [weak] {
            trackSettings(AnalyticsEvent::recordingDisclaimerCancel);
            if (auto self = weak.lock()) self->phoneRecordingLawsCancelled();
        },
        [weak] {
            trackSettings(AnalyticsEvent::recordingDisclaimerAgree);
            if (auto self = weak.lock()) self->phoneRecordingLawsAgreed();
        });
}

void SettingsViewController::phoneRecordingLawsCancelled() { deselectSelectedRow(); }

void SettingsViewController::phoneRecordingLawsAgreed() {
    deselectSelectedRow();
    auto browser = detail::recordingLawsBrowser();
    // Without a browser the row has already been deselected and nothing is presented.
    if (!browser) return;
    browser->view()->setAccessibilityIdentifier("PhoneRecordingLawsWebView");
    present(browser, true);
}

void SettingsViewController::shareApp() {
    const auto address = detail::infoText("Share URL");
    // A referral is tracked only when there is an address to share.
    if (!address) return;
    trackSettings(AnalyticsEvent::settingsAppReferral);
    auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string>{ui::localize("text.share_app", *address)});
    sheet->view()->setAccessibilityIdentifier("ShareActivityController");
    std::weak_ptr<SettingsViewController> weak = weakAs<SettingsViewController>();
    // The row is deselected in the completion handler, once the sheet is up, and not when it is
    // dismissed.
    present(sheet, true, [weak] {
        if (auto self = weak.lock()) self->deselectSelectedRow();
    });
}

void SettingsViewController::logout() {
    // The event is tracked first, while the session still exists.
    trackSettings(AnalyticsEvent::settingsLogout);
    platform::RunLoop::current().wakeUp();
    sdk::QuorvoSDK::shared()->sessionService().deleteSession();
}

void SettingsViewController::openPromotions() { detail::push(*this, std::make_shared<PromotionsOptInViewController>()); }

void SettingsViewController::showTutorial() {
    // This runs inside the tutorial cell's setSelected. Deselecting here can't start the tutorial
    // twice, because the cell calls onSelected only when it becomes selected.
    if (auto selected = tableView->indexPathForSelectedRow()) tableView->deselectRow(*selected, false);
    trackSettings(AnalyticsEvent::settingsCallTutorial);
    platform::RunLoop::current().wakeUp();
    if (!Storyboard::hasController("Tutorial", "tutorial")) return;
    auto tutorial = Storyboard("Tutorial").instantiateViewController("tutorial");
    // With overFullScreen this screen's view stays in place beneath the tutorial, so the row is
    // deselected above instead of relying on a later reappearance to clear it.
    tutorial->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    present(tutorial, true);
}

}  // namespace quorvo::settings
