// Label changes, deletion (voice memos on the device, everything else on
// the backend), the loaded list kept in step, the list of recordings being
// transcribed, and sharing.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"

namespace quorvo::recordings {
namespace {

using sdk::Call;

constexpr std::string_view sharePublicURLKey = "text.share_public_url";
constexpr std::string_view shareAudioFileKey = "text.share_audio_file";
constexpr std::string_view cancelKey = "label.cancel";
constexpr std::string_view shareMenuIdentifier = "shareRecordingAlert";
constexpr std::string_view typeParameter = "type";

/// The call lives on the device: its audio recording is a voice memo.
bool isVoiceMemo(const Call& call) {
    // A call without an audio recording is not a memo, so its label change and its deletion go to
    // the backend.
    const auto audio = call.audioRecording();
    return audio && audio->recordingType == sdk::RecordingType::voiceRecording;
}

// The cast picks out errors that carry a localized description. For other exceptions the plain
// what() text is used.
std::string describeEditError(const std::exception& error) {
    if (const auto* platformError = dynamic_cast<const platform::Error*>(&error)) {
        return platformError->localizedDescription();
    }
    return error.what();
}

/// The banner of a failed backend edit.
void showFailure(const platform::Error& error, bool timedOut) {
    // A time-out has a banner of its own, and the text of the error is not shown then.
    if (timedOut) {
        ui::AlertManager::shared().showTimeoutBanner();
    } else {
        ui::AlertManager::shared().showBanner(error.localizedDescription());
    }
}

// Without a type the event is still sent, with an empty parameter map. shareAudioFile does this,
// while shareRecording names the kind of recording it shares.
void trackShare(std::optional<std::string> type) {
    managers::AnalyticsManager::Parameters parameters;
    if (type) parameters.emplace(std::string(typeParameter), platform::PropertyList(*type));
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::shareAudioCta, std::move(parameters));
}

}  // namespace

// showFailure is local to this file. This member lends the same banner to the rest of the class.
void RecordingsManager::showRequestFailure(const platform::Error& error, bool timedOut) { showFailure(error, timedOut); }

// ---------------------------------------------------------------------------
// Label and deletion

void RecordingsManager::updateRecording(const Call& call, const std::string& label) {
    // The callbacks below can run after the manager is gone, so they hold it weakly and lock it
    // before use. A strong pointer would keep it alive until the last reply.
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    if (isVoiceMemo(call)) {
        try {
            // The local write reports failure by throwing. The early return in the handler then
            // skips the delayed post, so observers are not told of a label that was not saved.
            service_->updateLocalLabel(label, call);
        } catch (const std::exception& error) {
            platform::console::print(std::string(updateVoiceFailedLine) + describeEditError(error));
            return;
        }
        // The ticket is taken now and compared when the delay is over. If it is no longer current
        // by then, nothing is posted.
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + localEditDelay,
                                                   [weak, owner = ticket()] {
                                                       auto self = weak.lock();
                                                       if (!self || !self->isCurrent(owner)) return;
                                                       platform::NotificationCenter::defaultCenter()->post(
                                                           std::string(notification::recordingLabelChanged));
                                                   });
        return;
    }
    // Taken before the request starts, so that each of the three callbacks is measured against the
    // state in which the edit was made.
    const Ticket owner = ticket();
    // The list shows a new label before the backend has it: when it does
    // not take it (offline, an error, a time-out), the lists are drawn again
    // from the labels kept, so no unsaved name stands.
    auto showKeptLabels = [] {
        platform::NotificationCenter::defaultCenter()->post(std::string(notification::didRefresh));
    };
    service_->updateLabel(
        call, label,
        [weak, owner](Call updated) {
            auto self = weak.lock();
            if (!self || !self->isCurrent(owner)) return;
            // The player keeps its own copy of the loaded call. Without this step it would go on
            // with the old label after the list has the new one.
            if (auto player = self->player_.lock()) {
                const auto loaded = player->loadedCall();
                if (loaded && loaded->id == updated.id) player->setLoadedCall(updated);
            }
            // Entries are matched by id and overwritten whole. A call that has left the list in
            // the meantime is not added back here.
            for (Call& loaded : self->calls_) {
                if (loaded.id == updated.id) loaded = updated;
            }
            // Marked before the post, so an observer that reacts by reading the sorted list does
            // not get the order and labels from before the edit.
            self->sortedStale_ = true;
            // This post carries the updated call, whereas the one for a voice memo has the same
            // name and no user info. An observer must cope with the key being absent.
            platform::NotificationCenter::defaultCenter()->post(std::string(notification::recordingLabelChanged),
                                                                nullptr,
                                                                {{std::string(notification::updatedCallKey), updated}});
        },
        [weak, owner, showKeptLabels] {
            auto self = weak.lock();
            // A cancelled request draws the kept labels again but shows no banner; the failure
            // callback below does both.
            if (self && self->isCurrent(owner)) showKeptLabels();
        },
        [weak, owner, showKeptLabels](const platform::Error& error, bool timedOut) {
            auto self = weak.lock();
            if (!self || !self->isCurrent(owner)) return;
            showKeptLabels();
            showFailure(error, timedOut);
        });
}

void RecordingsManager::deleteRecording(const Call& requested) {
    // A copy: the caller's call may be the loaded one that is taken out.
    const Call call = requested;
    // The two kinds of call are deleted in opposite order. A memo is first erased on the device
    // and then leaves the list, so a failed erase changes nothing in it. A backend call leaves the
    // list first and is put back if the request fails or is cancelled.
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    const Ticket owner = ticket();
    // The last step of both ways. It holds the id by value and does not check the ticket itself,
    // so each caller does that before running it. The player lets go of the call before the cached
    // files are removed.
    auto postDeleted = [weak, id = call.id] {
        if (auto self = weak.lock()) self->unloadPlayerIfHolding(id);
        removeCachedAudio(id);
        platform::NotificationCenter::defaultCenter()->post(std::string(notification::recordingDeleted), nullptr,
                                                            {{std::string(notification::idKey), id}});
    };
    if (isVoiceMemo(call)) {
        try {
            // When this throws, the handler returns before the list, the player or any observer
            // has been touched.
            service_->deleteLocalAudio(call);
        } catch (const std::exception& error) {
            platform::console::print(std::string(deleteVoiceFailedLine) + describeEditError(error));
            return;
        }
        removeCall(call);
        unloadPlayerIfHolding(call.id);  // its file is gone
        // The list's own refresh was already posted by removeCall. The notice that names the
        // deleted id follows after the delay, if the ticket is still current.
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + localEditDelay,
                                                   [weak, owner, postDeleted] {
                                                       auto self = weak.lock();
                                                       if (self && self->isCurrent(owner)) postDeleted();
                                                   });
        return;
    }
    // Gone from the list at once; back when the backend keeps it. Its
    // downloaded audio goes with it: at once unless the player holds it (a
    // deletion cut off still takes it), else with the backend's answer.
    removeCall(call);
    // If the player holds the call, its file stays until postDeleted runs, so playback keeps its
    // audio while the request is under way and after a refusal.
    if (!isLoadedInPlayer(call.id)) removeCachedAudio(call.id);
    // The result says whether the call was handled for the current ticket. The failure callback
    // shows its banner only on true, so an outdated reply neither changes the list nor interrupts
    // the user.
    auto putBack = [weak, owner, call] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(owner)) return false;
        // With false, an equal call that has come back into the list by other means stays as it
        // is, and no second refresh is posted.
        self->insertOrReplaceCall(call, false);
        return true;
    };
    service_->deleteCall(
        call,
        [weak, owner, postDeleted] {
            auto self = weak.lock();
            if (self && self->isCurrent(owner)) postDeleted();
        },
        [putBack] { putBack(); },
        [putBack](const platform::Error& error, bool timedOut) {
            if (putBack()) showFailure(error, timedOut);
        });
}

// A player that is gone and a player with nothing loaded both give false.
bool RecordingsManager::isLoadedInPlayer(const std::string& callID) const {
    auto player = player_.lock();
    const auto loaded = player ? player->loadedCall() : std::nullopt;
    return loaded && loaded->id == callID;
}

void RecordingsManager::removeCachedAudio(const std::string& callID) {
    const auto file = sdk::RecordingsService::audioCacheFile(callID);
    // Without a cache path there is nothing to remove, and no waveform path can be derived either.
    if (!file) return;
    // The overload with an error code does not throw for file system errors. A file that was never
    // downloaded is no error at all, so removal is best effort and the second file is tried
    // whatever became of the first.
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
    std::filesystem::remove(sdk::RecordingsService::keptWaveformFile(*file), ignored);
}

void RecordingsManager::unloadPlayerIfHolding(const std::string& callID) {
    auto player = player_.lock();
    if (!player) return;
    // The id is compared so that deleting one call does not stop another that is loaded.
    const auto loaded = player->loadedCall();
    if (loaded && loaded->id == callID) player->unloadCall();
}

void RecordingsManager::removeCall(const Call& call) {
    // The list is searched with Call's own equality, not by id as the player is. If nothing
    // matches, the method returns without marking the sorted list or posting a refresh.
    auto it = std::find(calls_.begin(), calls_.end(), call);
    if (it == calls_.end()) return;
    calls_.erase(it);
    sortedStale_ = true;
    platform::NotificationCenter::defaultCenter()->post(std::string(notification::didRefresh));
}

void RecordingsManager::insertOrReplaceCall(const Call& call, bool replace) {
    // There are three outcomes: an equal call is left alone when replace is false, overwritten in
    // place when it is true, and a call not found is appended. Appending at the end is enough
    // because the sorted list is marked stale below. The first outcome posts nothing.
    auto it = std::find(calls_.begin(), calls_.end(), call);
    if (it != calls_.end()) {
        if (!replace) return;
        *it = call;
    } else {
        calls_.push_back(call);
    }
    sortedStale_ = true;
    platform::NotificationCenter::defaultCenter()->post(std::string(notification::didRefresh));
}

void RecordingsManager::addCurrentlyTranscribingID(const std::string& callID) {
    auto defaults = platform::UserDefaults::standard();
    // A missing entry counts as an empty list. The whole array is read, extended and written back,
    // and an id that is already in it is added again.
    auto ids = defaults->stringArray(currentlyTranscribingIDsKey).value_or(std::vector<std::string>{});
    ids.push_back(callID);
    defaults->set(platform::PropertyList(std::move(ids)), currentlyTranscribingIDsKey);
}

// ---------------------------------------------------------------------------
// Sharing

void RecordingsManager::shareRecording(const Call& call, const std::shared_ptr<platform::ui::ViewController>& presenter,
                                       std::function<void()> onStart, std::function<void()> onEnd) {
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    std::weak_ptr<platform::ui::ViewController> weakPresenter = presenter;
    const Ticket owner = ticket();
    // The link is asked for ahead; the menu's link action reuses it.
    auto link = std::make_shared<std::optional<platform::URL>>();
    // The shared optional stays empty until the reply arrives, and for good if the request fails
    // or is cancelled. No banner is shown for that, since the menu's link action can ask again.
    service_->fetchShareURL(
        call,
        [weak, owner, link](platform::URL url) {
            auto self = weak.lock();
            if (self && self->isCurrent(owner)) *link = std::move(url);
        },
        [] {}, [](const platform::Error&, bool) {});

    // A memo whose file is on the device goes straight to the share sheet. A memo without a local
    // file falls through to the menu like other calls.
    if (isVoiceMemo(call)) {
        if (auto file = localAudioFileURL(call)) {
            trackShare("voice_recording");
            shareItem(file->absoluteString(), presenter);
            return;
        }
    }

    // Takes a link from either source, the early request or the one made on the tap. The presenter
    // is held weakly, and shareItem does nothing if it has gone.
    auto shareLink = [weak, weakPresenter, owner](const platform::URL& url) {
        auto self = weak.lock();
        if (!self || !self->isCurrent(owner)) return;
        trackShare("phone_recording");
        self->shareItem(url.absoluteString(), weakPresenter.lock());
    };
    using platform::ui::AlertAction;
    using platform::ui::AlertActionStyle;
    auto menu = platform::ui::AlertController::make(std::nullopt, std::nullopt,
                                                    platform::ui::AlertControllerStyle::actionSheet);
    menu->addAction(AlertAction::make(
        ui::localize(sharePublicURLKey), AlertActionStyle::defaultStyle, [weak, link, call, shareLink](AlertAction&) {
            // The link is looked at when the action is tapped, not when the menu is built, so a
            // reply that came in while the menu was open is used.
            if (*link) return shareLink(**link);
            auto self = weak.lock();
            if (!self) return;
            self->service_->fetchShareURL(call, shareLink, [] {}, [](const platform::Error&, bool) {});
        }));
    menu->addAction(AlertAction::make(ui::localize(shareAudioFileKey), AlertActionStyle::defaultStyle,
                                      [weak, weakPresenter, call, onStart, onEnd](AlertAction&) {
                                          if (auto self = weak.lock())
                                              self->shareAudioFile(call, weakPresenter.lock(), onStart, onEnd);
                                      }));
    menu->addAction(AlertAction::make(ui::localize(cancelKey), AlertActionStyle::cancel));
    menu->view()->setAccessibilityIdentifier(std::string(shareMenuIdentifier));
    if (presenter) presenter->present(menu, true);
}

void RecordingsManager::shareAudioFile(const Call& call, const std::shared_ptr<platform::ui::ViewController>& presenter,
                                       std::function<void()> onStart, std::function<void()> onEnd) {
    // With the file already on the device there is nothing to wait for, so neither onStart nor
    // onEnd is called.
    if (auto file = localAudioFileURL(call)) {
        trackShare(std::nullopt);
        return shareItem(file->absoluteString(), presenter);
    }
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    std::weak_ptr<platform::ui::ViewController> weakPresenter = presenter;
    // Calling an empty std::function throws, and a caller may pass none, so the check is made here
    // once for each way a download can end.
    auto end = [onEnd] {
        if (onEnd) onEnd();
    };
    // The end is reported first, so the caller's waiting state is over before the sheet appears.
    // Whether there is something to share is then decided by looking for the file, because
    // completion alone does not prove that the download succeeded.
    auto finished = [weak, weakPresenter, call, end] {
        end();
        auto self = weak.lock();
        if (!self) return;
        if (auto file = self->localAudioFileURL(call)) {
            trackShare(std::nullopt);
            self->shareItem(file->absoluteString(), weakPresenter.lock());
        }
    };
    // Called before the download is asked for, so that onEnd cannot come ahead of it.
    if (onStart) onStart();
    if (!audioDownload(call.id)) {
        downloadAudio(call, finished);
        return;
    }
    // A download of the call already runs (a cell started it): follow it.
    if (auto tracker = downloadAudio(call)) {
        // Success goes through finished, which also opens the sheet. Failure and cancellation just
        // report the end.
        tracker->onDownloaded = [finished](const platform::URL&) { finished(); };
        tracker->onFailure = [end](const platform::Error&) { end(); };
        tracker->onCancelled = end;
    }
}

void RecordingsManager::shareItem(const std::string& item,
                                  const std::shared_ptr<platform::ui::ViewController>& presenter) {
    // Callers pass a locked weak pointer, which is null when the screen was closed during a
    // download or a link request.
    if (!presenter) return;
    auto sheet = std::make_shared<platform::ui::ActivityViewController>(std::vector<std::string>{item});
    sheet->completionWithItemsHandler = [](std::optional<std::string>, bool) {};
    platform::RunLoop::current().wakeUp();
    presenter->present(sheet, true);
}

}  // namespace quorvo::recordings
