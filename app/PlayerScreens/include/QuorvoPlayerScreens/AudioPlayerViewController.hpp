#pragma once
// The full-screen player of the recording the playback engine holds (the
// "current call"; the screen keeps no copy): the large player panel on a
// rounded, scrollable sheet with a pull-down, close and share buttons, and
// under it the transcribe control, which follows the call's transcription:
// offer to transcribe (pending, or again after an error), progress with
// rotating icon and dots every 0.55 s (processing), or offer to open the
// transcript (view). The panel's title renames the recording and its
// delete button deletes it, both through the recordings store.
//
//   auto screen = makeAudioPlayerScreen();            // PlayerRoutes.hpp
//   screen->onShowTranscription = [..](auto transcript) { push the transcript screen };
//   presenter->present(screen, true);
//
// Opening a transcript dismisses the screen first and hands the transcript
// to `onShowTranscription` when the dismissal is done. With
// `fromAnalyticsScreen` leaving the screen ends playback. A pan down the
// sheet drives the presenter's `interactor`: past a fifth of the height it
// finishes. Identifiers: "AudioPlayerViewController" (root),
// "AudioPlayerDismissButton", "AudioPlayerCloseButton",
// "AudioPlayerShareButton", "AudioPlayerTranscribeButton",
// "AudioPlayerViewTranscriptionButton", "AudioPlayerTranscribeIcon",
// "AudioPlayerTranscribeLabel", "AudioPlayerDots", "AudioPlayerSheet",
// "AudioPlayerScroll"; the panel's own ("LargeAudioPlayer..."). Main thread
// only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "QuorvoPlayer/LargeAudioPlayer.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoUI/ActionButton.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "QuorvoUI/Interactor.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"

namespace quorvo::player {

class AudioPlayerViewController : public ui::BaseViewController, public platform::ui::ScrollViewDelegate {
public:
    enum class TranscribeStatus { pending, processing, view, error };

    /// Pan progress above which a swipe down finishes the dismissal.
    static constexpr double dismissThreshold = 0.2;
    static constexpr double dotsInterval = 0.55;

    ~AudioPlayerViewController() override;

    std::function<void()> onShare;
    std::function<void(std::shared_ptr<sdk::TranscriptionObject>)> onShowTranscription;
    std::shared_ptr<platform::ui::Button> viewTranscriptionButton;
    std::shared_ptr<platform::ui::ScrollView> scrollView;
    std::shared_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::View> frameView;
    std::shared_ptr<platform::ui::Button> dismissButton;
    std::shared_ptr<LargeAudioPlayer> audioPlayer;
    std::shared_ptr<ui::ActionButton> transcribeButton;
    std::shared_ptr<platform::ui::ImageView> transcribeIcon;
    std::shared_ptr<platform::ui::Label> transcribeLabel;
    std::shared_ptr<platform::ui::Label> animatedDotsLabel;
    std::shared_ptr<platform::ui::Button> closeButton;
    std::shared_ptr<platform::ui::Button> shareButton;
    bool fromAnalyticsScreen = false;
    std::shared_ptr<ui::Interactor> interactor;
    std::shared_ptr<platform::Timer> timer;
    bool isAlreadyRotatingIcon = false;
    bool useAppleTranscriptionService = false;

    std::optional<TranscribeStatus> status() const { return status_; }
    /// Renders the group when the status changes.
    void setStatus(TranscribeStatus status);

    ui::AnalyticsScreen analyticsScreen() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Actions and callbacks.
    void shareButtonTapped();
    void closeButtonTapped();
    void dismissButtonTapped();
    void viewTranscriptionButtonTapped();
    void handleGesture(platform::ui::GestureRecognizer& recognizer);
    void handleScrollView();
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void changeStatusToView(const platform::Notification& notification);
    void downloadFailed(const platform::Notification& notification);
    void resetAnimation();
    void processTranscriptions();

    // Steps, public for the presenters' tests.
    void transcribePressed();
    void checkTranscription();
    void labelRecording();
    void confirmDeleteRecording();
    void deleteRecording();
    void advanceDots();

private:
    void setupViews();
    void setupActions();
    void hideTranscribeViews(bool animated);
    void updateTranscribeViews();
    void showSpeechPermissionAlert();
    void addRotationAnimation(platform::ui::View& view, double duration);
    /// Stops playback and clears the engine's player and call.
    static void endPlayback();

    std::optional<TranscribeStatus> status_;
    int dots_ = 0;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace quorvo::player
