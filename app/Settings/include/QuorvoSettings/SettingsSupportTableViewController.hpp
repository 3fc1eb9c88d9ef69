#pragma once
// The support page: chat (the support chat, or the help-bot page in builds
// that use it), frequently asked questions (the app's FAQ list, or the help
// centre in builds that use it), terms of service and privacy policy. The
// build flags are read at the tap. The chat goes with the support details
// (app, device, locale, time zone) as its tags and the account's e-mail and
// phone as the visitor, and asks for phone, name and e-mail before it
// starts.
//
// Identifiers: "SettingsSupportTableViewController",
// "SettingsSupportChatCell", "SettingsSupportFAQCell",
// "SettingsSupportTermsCell", "SettingsSupportPrivacyCell".
//
// The scene "support" of the storyboard "SettingsViewController". Main
// thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

class SettingsSupportTableViewController : public platform::ui::ViewController,
                                           public platform::ui::TableViewDataSource {
public:
    SettingsSupportTableViewController() = default;

    std::shared_ptr<platform::ui::TableView> tableView;
    std::vector<std::shared_ptr<platform::ui::TableViewCell>> tableViewModel;

    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    long numberOfSections(platform::ui::TableView&) override { return 1; }
    long numberOfRows(platform::ui::TableView&, long) override { return long(tableViewModel.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;

    void reloadTableViewModel();
    void openChat();
    void openFAQ();
    void openTerms();
    void openPrivacyPolicy();
    void startSupportChat();
    void openHelpCenter();

    /// The chat's tags: "key: value" items about the app and the device, an
    /// item left out when its value is missing.
    static std::vector<std::string> supportDetails();
    /// The simulated model on a simulator, else the machine name.
    static std::string deviceModelIdentifier();

private:
    static void styleSupportChat();
};

}  // namespace quorvo::settings
