#pragma once
// The beep tones (the account's warning tone on the app API): a switch row,
// a description naming the app, a disclaimer, and links to the terms of
// service and, behind a disclaimer, the phone-recording laws. The switch
// always shows the settings service's value; while the service has none
// the row shows a spinner and the settings are asked for again 2 s after
// each reply (one failure banner per visit). Flipping the switch sends the
// change at once (spinner in the navigation bar); when the request ends the
// switch shows the service's value again, so a refused change springs back
// (with a banner every time).
//
// Identifiers: "SettingsBeepTonesTableViewController", "BeepTonesSwitch",
// "BeepTonesSpinner", "SettingsBeepTonesTermsCell", "SettingsBeepTonesLawsCell".
// The account page opens it. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

/// The switch row (interface file "BeepTonesTableViewCell").
class BeepTonesTableViewCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;

    std::shared_ptr<platform::ui::Switch> onOffSwitch;
    std::shared_ptr<ui::SyncIndicatorView> syncIndicator;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::function<void(bool)> onToggledSwitch;

    void awakeFromNib() override;
    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;
    void toggledSwitch(platform::ui::Switch& control);
    /// The spinner in the switch's place (true), or the switch (false).
    void setSyncing(bool syncing);
};

class SettingsBeepTonesTableViewController : public platform::ui::ViewController,
                                             public platform::ui::TableViewDataSource {
public:
    static constexpr double refreshDelay = 2.0;

    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<ui::SyncIndicatorView> syncIndicator = std::make_shared<ui::SyncIndicatorView>();
    bool hasDisplayedRefreshError = false;
    std::vector<std::shared_ptr<platform::ui::TableViewCell>> tableViewCells;

    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void loadView() override;
    void viewDidLoad() override;

    long numberOfSections(platform::ui::TableView&) override { return 1; }
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;

    void updateBeepTonesSwitch();
    void refreshSettings();
    void toggleBeepTones();
    void showRecordingLawDisclaimer();
    void openRecordingLaws();
    void openTermsOfService();

private:
    BeepTonesTableViewCell* beepTonesCell() const;
    void buildRows();
};

/// Registers the interface file "BeepTonesTableViewCell".
void registerBeepTonesCell();

}  // namespace quorvo::settings
