#pragma once
// The record sheet's bottom card: a black, top-rounded panel titled
// "label.start_recording" on which the user picks what to record. By default
// it offers a phone call or a voice memo (a 256-point card); when automatic
// call recording is on and allowed it offers an outgoing call (the
// automatic-recording dialer), an incoming call (the merge method) and, below
// the title, the voice memo (a 375-point card). The choice goes to the view
// model, whose outputs the record coordinator turns into screens; the
// dismiss button closes the whole sheet. The layout is chosen once, when the
// view loads. Main thread only.
#include <memory>
#include <string_view>

#include "QuorvoRecord/RecordViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"

namespace quorvo::record {

/// Whether the card offers the automatic-recording choices: the user's
/// switch is on, and the remote "automatic_call_recording_enabled" is true
/// (or, when absent or not a Boolean, the account's country allows it).
bool automaticRecordingChoicesApply();

class RecordChoiceViewController : public ui::BaseViewController {
public:
    static constexpr double defaultCardHeight = 256;
    static constexpr double automaticCardHeight = 375;
    static constexpr std::string_view cardIdentifier = "RecordChoiceCard";
    static constexpr std::string_view titleIdentifier = "RecordChoiceTitle";
    static constexpr std::string_view dismissIdentifier = "RecordChoiceDismissButton";
    static constexpr std::string_view callIdentifier = "RecordChoiceCallButton";
    static constexpr std::string_view voiceIdentifier = "RecordChoiceVoiceButton";
    static constexpr std::string_view outgoingIdentifier = "RecordChoiceOutgoingCallButton";
    static constexpr std::string_view incomingIdentifier = "RecordChoiceIncomingCallButton";

    /// Set by the record coordinator before the screen shows; every tap needs it.
    std::shared_ptr<RecordViewModel> viewModel;

    std::shared_ptr<platform::ui::View> backgroundRecordingView;
    std::shared_ptr<platform::ui::Button> dismissButton;
    std::shared_ptr<platform::ui::Button> callButton;
    std::shared_ptr<platform::ui::Button> voiceButton;
    std::shared_ptr<platform::ui::Button> outgoingCallButton;
    std::shared_ptr<platform::ui::Button> incomingCallButton;
    std::shared_ptr<platform::ui::StackView> mainStackView;
    std::shared_ptr<platform::ui::StackView> voiceStackView;
    std::shared_ptr<platform::ui::Label> titleLabel;
    /// The card's height constraint (256 or 375 points).
    std::shared_ptr<platform::ui::LayoutConstraint> cardHeight;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void dismissTapped();
    void callTapped();
    void voiceTapped();
    void automaticCallRecordingTapped();

private:
    void buildViews(bool automatic);
    void setupDefaultLayout();
    void setupAutomaticRecordingLayout();
    std::shared_ptr<platform::ui::Button> choiceButton(std::string_view image, std::string_view identifier,
                                                       void (RecordChoiceViewController::*action)());
    std::shared_ptr<platform::ui::StackView> choiceStack(const std::shared_ptr<platform::ui::Button>& button,
                                                         std::string_view textKey);
};

}  // namespace quorvo::record
