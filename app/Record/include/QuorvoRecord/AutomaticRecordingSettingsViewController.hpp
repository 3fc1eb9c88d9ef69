#pragma once
// The automatic-recording settings: a switch that turns automatic call
// recording on or off (stored under "SettingsManager.IsAutomaticCallRecordingOn",
// with "SettingsManager.UserActivatedAutomaticCallRecording" set once the user
// moved it), a picture of each way of recording a call whose look follows
// the switch, an info button above each picture that opens its step-by-step
// explanation over the screen (four rows of 78 points in a 498-point panel,
// or six rows of 70 in a 585-point panel), and a green strip that opens the
// interactive tutorial on its automatic-recording scenes. Pushed onto the
// record sheet from the automatic-recording introduction. Main thread only.
#include <memory>
#include <string_view>
#include <vector>

#include "QuorvoRecord/AutomaticRecordingInfoTableViewCell.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::record {

/// What the settings screen needs of the tutorial screen (the "tutorial"
/// controller of the storyboard "Tutorial"): when `shownFromACRSettings` is
/// true it plays the automatic-recording scenes and closes after the last.
class AutomaticRecordingTutorial {
public:
    virtual ~AutomaticRecordingTutorial() = default;
    bool shownFromACRSettings = false;
};

class AutomaticRecordingSettingsViewController : public platform::ui::ViewController,
                                                  public platform::ui::TableViewDataSource,
                                                  public platform::ui::TableViewDelegate {
public:
    static constexpr double automaticRowHeight = 78;
    static constexpr double mergeRowHeight = 70;
    static constexpr std::string_view tutorialMissingLine = "Failed to display the TutorialViewController because it's nil";
    static constexpr std::string_view switchIdentifier = "AutomaticRecordingSwitch";
    static constexpr std::string_view automaticInfoIdentifier = "AutomaticRecordingInfoButton";
    static constexpr std::string_view mergeInfoIdentifier = "MergeRecordingInfoButton";
    static constexpr std::string_view overlayIdentifier = "AutomaticRecordingInfoOverlay";
    static constexpr std::string_view confirmIdentifier = "AutomaticRecordingInfoConfirmButton";
    static constexpr std::string_view tutorialIdentifier = "AutomaticRecordingTutorialStrip";
    static constexpr std::string_view infoTableIdentifier = "AutomaticRecordingInfoTable";

    AutomaticRecordingSettingsViewController();

    std::vector<RecordingInfo> automaticInfo;
    std::vector<RecordingInfo> mergeInfo;
    SelectedInfoType selectedInfoType = SelectedInfoType::automatic;
    double automaticInfoHeight = 498.0;
    double mergeInfoHeight = 585.0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    virtual void switchValueChanged(platform::ui::Switch& sender);
    virtual void automaticInfoTapped();
    virtual void mergeInfoTapped();
    virtual void infoConfirmationTapped();
    virtual void tutorialTapped();
    virtual void setupLayout();

    // Made on first use and added to their parent then.
    std::shared_ptr<platform::ui::ScrollView> scrollView();
    std::shared_ptr<platform::ui::View> contentView();
    std::shared_ptr<platform::ui::Switch> switchView();
    std::shared_ptr<platform::ui::Label> optionLabel();
    std::shared_ptr<platform::ui::View> separatorView();
    std::shared_ptr<platform::ui::Label> descriptionLabel();
    std::shared_ptr<platform::ui::Label> automaticRecordingLabel();
    std::shared_ptr<platform::ui::Label> mergeRecordingLabel();
    std::shared_ptr<platform::ui::ImageView> acrImageView();
    std::shared_ptr<platform::ui::ImageView> noAcrImageView();
    std::shared_ptr<platform::ui::Button> automaticInfoButton();
    std::shared_ptr<platform::ui::Button> mergeInfoButton();
    std::shared_ptr<platform::ui::View> overlayView();
    std::shared_ptr<platform::ui::View> infoView();
    std::shared_ptr<platform::ui::LayoutConstraint> infoViewHeightConstraint();
    std::shared_ptr<platform::ui::Label> infoTitleLabel();
    std::shared_ptr<platform::ui::Label> infoSubtitleLabel();
    std::shared_ptr<platform::ui::TableView> infoTableView();
    std::shared_ptr<platform::ui::Button> infoConfirmButton();
    std::shared_ptr<platform::ui::View> tutorialView();
    std::shared_ptr<platform::ui::Label> tutorialLeanMoreLabel();
    std::shared_ptr<platform::ui::Label> tutorialInteractiveLabel();
    std::shared_ptr<platform::ui::ImageView> tutorialPlayIcon();

    // The explanation table.
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;

private:
    void applyPictures(bool on);
    const std::vector<RecordingInfo>& selectedInfo() const;
    std::shared_ptr<platform::ui::Button> infoButton(void (AutomaticRecordingSettingsViewController::*action)(),
                                                     std::string_view identifier);
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::View> contentView_;
    std::shared_ptr<platform::ui::Switch> switchView_;
    std::shared_ptr<platform::ui::Label> optionLabel_;
    std::shared_ptr<platform::ui::View> separatorView_;
    std::shared_ptr<platform::ui::Label> descriptionLabel_;
    std::shared_ptr<platform::ui::Label> automaticRecordingLabel_;
    std::shared_ptr<platform::ui::Label> mergeRecordingLabel_;
    std::shared_ptr<platform::ui::ImageView> acrImageView_;
    std::shared_ptr<platform::ui::ImageView> noAcrImageView_;
    std::shared_ptr<platform::ui::Button> automaticInfoButton_;
    std::shared_ptr<platform::ui::Button> mergeInfoButton_;
    std::shared_ptr<platform::ui::View> overlayView_;
    std::shared_ptr<platform::ui::View> infoView_;
    std::shared_ptr<platform::ui::LayoutConstraint> infoViewHeightConstraint_;
    std::shared_ptr<platform::ui::Label> infoTitleLabel_;
    std::shared_ptr<platform::ui::Label> infoSubtitleLabel_;
    std::shared_ptr<platform::ui::TableView> infoTableView_;
    std::shared_ptr<platform::ui::Button> infoConfirmButton_;
    std::shared_ptr<platform::ui::View> tutorialView_;
    std::shared_ptr<platform::ui::Label> tutorialLeanMoreLabel_;
    std::shared_ptr<platform::ui::Label> tutorialInteractiveLabel_;
    std::shared_ptr<platform::ui::ImageView> tutorialPlayIcon_;
    std::shared_ptr<platform::ui::View> barDivider_;
    std::shared_ptr<platform::ui::LayoutConstraint> contentHeight_;
    bool fittingContent_ = false;
};

}  // namespace quorvo::record
