/*
 * Builds the player and transcript screens and links the playback engine to the recordings store.
 * Both screen makers register the storyboards before they instantiate from them, and the player's
 * maker also connects the store. The transcript screen gets its call as an argument, except when
 * it is pushed for the playing call, which is read from the shared AudioPlayerManager.
 */
#include "QuorvoPlayerScreens/PlayerRoutes.hpp"

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayer/WaveformSamples.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "ScreensSupport.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::transcriptions {

void registerScreenInterfaceFiles() {
    registerCellInterfaceFiles();
    using platform::ui::Storyboard;
    const auto player = ui::className<player::AudioPlayerViewController>();
    // Each storyboard is registered only if its name is still free, so this can run again whenever
    // a screen is made or the transcript screen loads its view.
    if (!Storyboard::exists(player)) {
        Storyboard::registerStoryboard(player, [] { return std::make_shared<player::AudioPlayerViewController>(); });
    }
    const auto transcript = ui::className<TranscriptionsViewController>();
    if (!Storyboard::exists(transcript)) {
        Storyboard::registerStoryboard(transcript, [] { return std::make_shared<TranscriptionsViewController>(); });
    }
}

}  // namespace quorvo::transcriptions

namespace quorvo::player {

namespace {

/// The engine as the recordings store sees it.
class EngineCallHolder final : public recordings::LoadedCallHolder {
public:
    // Nothing is stored here: reading, setting and unloading go straight to the shared engine, so
    // the store sees the same loaded call as the player.
    std::optional<sdk::Call> loadedCall() const override { return AudioPlayerManager::shared()->call; }
    void setLoadedCall(sdk::Call call) override { AudioPlayerManager::shared()->call = std::move(call); }
    void unloadCall() override {
        AudioPlayerManager::shared()->unload();
    }
};

platform::SharedInstance<EngineCallHolder> holder("quorvo.player.EngineCallHolder");

}  // namespace

void registerPlayerScreens() { transcriptions::registerScreenInterfaceFiles(); }

// Runs for each player screen made. The file handler is assigned, not added to a list, so
// connecting again does not prepare a waveform twice.
void connectPlayerToRecordings() {
    auto store = recordings::RecordingsManager::shared();
    store->setPlayer(holder.get([] { return std::make_shared<EngineCallHolder>(); }));
    // A downloaded recording's bars are made while it waits to be played.
    store->onAudioFileStored = [](const platform::URL& file) { player::prepareWaveform(file); };
}

std::shared_ptr<AudioPlayerViewController> makeAudioPlayerScreen(
    std::function<void(std::shared_ptr<sdk::TranscriptionObject>, sdk::Call)> onShowTranscription) {
    registerPlayerScreens();
    connectPlayerToRecordings();
    auto screen = ui::instantiateFromStoryboard<AudioPlayerViewController>();
    if (onShowTranscription) {
        // The engine's call is copied now, so the handler still has one if the engine holds none
        // later. If there was none at either time, it passes an empty call.
        screen->onShowTranscription = [show = std::move(onShowTranscription),
                                       call = AudioPlayerManager::shared()->call](
                                          std::shared_ptr<sdk::TranscriptionObject> transcript) {
            // The call the engine holds when the transcript opens, else the one it held at opening.
            auto current = AudioPlayerManager::shared()->call;
            show(std::move(transcript), current ? *current : call.value_or(sdk::Call::empty()));
        };
    }
    return screen;
}

std::shared_ptr<transcriptions::TranscriptionsViewController> makeTranscriptScreen(
    std::shared_ptr<sdk::TranscriptionObject> transcription, sdk::Call call) {
    registerPlayerScreens();
    auto screen = ui::instantiateFromStoryboard<transcriptions::TranscriptionsViewController>();
    // The view model must be in place before the view loads, as viewDidLoad reads it and a missing
    // one is fatal.
    screen->viewModel = std::make_shared<transcriptions::TranscriptionsViewModel>(std::move(transcription), std::move(call));
    return screen;
}

bool hasTranscriptScreen(const platform::ui::NavigationController& navigation) {
    // Looks through the whole stack, not just the top, so a transcript covered by another screen
    // counts too.
    for (const auto& screen : navigation.viewControllers()) {
        if (dynamic_cast<const transcriptions::TranscriptionsViewController*>(screen.get())) return true;
    }
    return false;
}

bool pushTranscriptScreenForPlayingCall(platform::ui::NavigationController* navigation,
                                        std::shared_ptr<sdk::TranscriptionObject> transcription) {
    if (navigation && hasTranscriptScreen(*navigation)) {
        platform::console::print("TranscriptionsViewController is already presented");
        return false;
    }
    const auto call = AudioPlayerManager::shared()->call;
    if (!call) {
        platform::console::print("No active call");
        return false;
    }
    // A null navigation skips the check for an open transcript and ends here, after the call
    // check. The transcription is moved from only once nothing can refuse the push.
    if (!navigation) return false;
    navigation->pushViewController(makeTranscriptScreen(std::move(transcription), *call), true);
    return true;
}

}  // namespace quorvo::player
