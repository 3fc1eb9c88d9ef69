#pragma once
// The settings hub: under a large "Settings" header, one table of rows —
// account, access number (its number on a second line), automatic call
// recording (while the remote flag or the account allows it, tagged "NEW"
// until the user turned it on), transcription language (when transcription
// serves the device's language), support, the phone-recording laws (a
// disclaimer, then the laws page in the browser sheet), tell a friend (the
// share sheet), logout (no question asked), promotions and the recording
// tutorial — and a close button (none inside a tab bar controller).
//
// Rows are configured cells built anew each time the screen will appear and
// when the selected access number or the lockdown state changes; taps reach
// their handlers through the cells, which hold the screen weakly.
//
// Identifiers: "SettingsViewController", "CloseSettingsButton",
// "SettingsAccountTableViewCell", "SettingsSupportTableViewCell",
// "SettingsLawsTableViewCell", "SettingsTellAFriendTableViewCell",
// "SettingsLogoutTableViewCell", "SettingsTutorialTableViewCell",
// "PhoneRecordingLawsDisclaimerAlert", "PhoneRecordingLawsWebView",
// "ShareActivityController".
//
// Made by the storyboard "SettingsViewController" (SettingsFlow.hpp). Main
// thread only.
#include <memory>
#include <vector>

#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"

namespace quorvo::settings {

class SocialButtonsView;

class SettingsViewController : public ui::BaseViewController, public platform::ui::TableViewDataSource {
public:
    static constexpr const char* accessNumberSelectedNotification = "AccessNumbersManager.NotificationAccessNumberSelected";

    SettingsViewController();

    std::shared_ptr<platform::ui::View> viewLargeTitle;
    std::shared_ptr<platform::ui::Label> labelLargeTitle;
    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<platform::ui::BarButtonItem> closeButtonItem;
    /// Like, follow and rate, below the rows.
    std::shared_ptr<SocialButtonsView> socialButtons;
    std::vector<std::vector<std::shared_ptr<platform::ui::TableViewCell>>> tableViewModel;

    ui::AnalyticsScreen analyticsScreen() const override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long numberOfSections(platform::ui::TableView&) override;
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;

    void pressedClose();
    void close();
    void refreshOnMainQueue();
    void reloadTableViewModel();
    void deselectSelectedRow();
    void setupNavigationBar();

    // Row handlers.
    void openAccount();
    void openAccessNumbers();
    void openAutomaticRecording();
    void openTranscriptionLanguages();
    void openSupport();
    void showPhoneRecordingLaws();
    void phoneRecordingLawsCancelled();
    void phoneRecordingLawsAgreed();
    void shareApp();
    static void logout();
    void openPromotions();
    void showTutorial();

    /// "+1 555-0100" style text of the access-number row, with the country
    /// on a second line; empty without a number.
    static std::string accessNumberDetails();
    /// The language's name with each "(" moved to a new line.
    static std::string languageDetails(const std::string& name);
    /// Whether the automatic-call-recording row is shown.
    static bool showsAutomaticCallRecording();

private:
    void observeNotifications();
};

}  // namespace quorvo::settings
