#pragma once
// The voice-memo recorder's screen: a black, top-rounded panel laid over
// whatever is on screen, with the live level meter and the elapsed time, a
// stop button and a close button. The recording belongs to the view model:
// the screen starts it when it loads, pauses it while the save prompt is
// open (resuming on cancel), hands over the memo's name on save, and on a
// confirmed close abandons it (the memo is neither published nor kept). A
// refused microphone or a failed save reaches the screen as `error` and
// raises the microphone alert (once the screen is fully in). States are applied after a 100 ms debounce
// (the last of a burst wins). Main thread only.
//
//   auto screen = std::make_shared<VoiceMemoViewController>();
//   screen->viewModel = VoiceMemoViewModel::make();
//   screen->modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
//   presenter->present(screen, true);
#include <memory>
#include <string>
#include <string_view>

#include "QuorvoPlayer/LiveMeterView.hpp"
#include "QuorvoRecord/VoiceMemoViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"

namespace quorvo::record {

class VoiceMemoViewController : public ui::BaseViewController {
public:
    static constexpr std::string_view panelIdentifier = "VoiceMemoPanel";
    static constexpr std::string_view stopIdentifier = "VoiceMemoStopButton";
    static constexpr std::string_view dismissIdentifier = "VoiceMemoDismissButton";
    static constexpr std::string_view meterIdentifier = "VoiceMemoLiveMeter";
    static constexpr double panelHeight = 357;
    /// The debounce of the recording states.
    static constexpr double stateDebounce = 0.1;

    /// The time counted while the recorder records, in seconds.
    double timeElapsed = 0;
    /// Set by the presenter before the view loads.
    std::shared_ptr<VoiceMemoViewModel> viewModel;

    ui::AnalyticsScreen analyticsScreen() const override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Made on first use and added to their parent then.
    std::shared_ptr<platform::ui::View> backgroundRecordingView();
    std::shared_ptr<platform::ui::Button> stopButton();
    std::shared_ptr<player::LiveMeterView> liveMeterView();
    std::shared_ptr<platform::ui::Button> dismissButton();

    /// Pauses the recorder and asks for the memo's name.
    virtual void stopButtonTapped();
    /// Asks whether to throw the memo away.
    virtual void dismissTapped();
    /// One level from the view model: the meter's bars, and the time while recording.
    void appendLevel(double level);
    void applyRecordingState(VoiceRecordingState state);
    /// Abandons the memo and closes the screen.
    virtual void discardRecording();
    virtual void showMicrophoneAlert();

    /// The time under the meter: minutes and seconds, hours too from an hour on.
    static std::string timeText(double seconds);

private:
    void setupLayout();
    std::shared_ptr<platform::ui::View> backgroundRecordingView_;
    std::shared_ptr<platform::ui::Button> stopButton_;
    std::shared_ptr<player::LiveMeterView> liveMeterView_;
    std::shared_ptr<platform::ui::Button> dismissButton_;
    bool microphoneAlertDue_ = false;
};

}  // namespace quorvo::record
