#pragma once
// The entry points of the player and transcript screens for the
// coordinators that open them.
//
//   // the player push of the main tab coordinator:
//   auto player = makeAudioPlayerScreen([nav](auto transcript, auto call) {
//       nav->pushViewController(makeTranscriptScreen(transcript, call), true);
//   });
//   engine->call = call; engine->load(url);   // before presenting
//   nav->present(player, true);
//
// Also: the storyboards "AudioPlayerViewController" and
// "TranscriptionsViewController" (registered by `registerPlayerScreens`),
// and `connectPlayerToRecordings`, which lets the recordings store stop and
// clear the engine when the call it plays is deleted or relabel it.
#include <functional>
#include <memory>

#include "QuorvoPlayerScreens/AudioPlayerViewController.hpp"
#include "QuorvoPlayerScreens/TranscriptionsViewController.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::player {

/// Registers the screens' storyboards and the cells' interface files that
/// are not registered yet.
void registerPlayerScreens();

/// The player screen from its storyboard; `onShowTranscription` receives the
/// transcript and the call it belongs to (the engine's call at that moment).
std::shared_ptr<AudioPlayerViewController> makeAudioPlayerScreen(
    std::function<void(std::shared_ptr<sdk::TranscriptionObject>, sdk::Call)> onShowTranscription = {});

/// The transcript screen from its storyboard with its view model set.
std::shared_ptr<transcriptions::TranscriptionsViewController> makeTranscriptScreen(
    std::shared_ptr<sdk::TranscriptionObject> transcription, sdk::Call call);

/// Whether `navigation`'s stack holds a transcript screen (there is one at
/// a time).
bool hasTranscriptScreen(const platform::ui::NavigationController& navigation);

/// Pushes the transcript screen of `transcription` for the playback engine's
/// call onto `navigation`, animated, unless its stack holds one already
/// (prints "TranscriptionsViewController is already presented") or the
/// engine holds no call (prints "No active call"). Answers whether it pushed;
/// nothing without a navigation controller.
bool pushTranscriptScreenForPlayingCall(platform::ui::NavigationController* navigation,
                                        std::shared_ptr<sdk::TranscriptionObject> transcription);

/// Registers the playback engine with the recordings store (once a process;
/// again after a world reset): a deleted call that the engine plays stops it
/// and clears it, a relabelled one is replaced.
void connectPlayerToRecordings();

}  // namespace quorvo::player
