/*
 * Follows one call's audio download by polling the manager until it ends, then reports a file, a
 * failure or a cancellation. Each check either finishes the tracker or sets a one-shot timer for
 * the next check. strongSelf keeps the tracker alive meanwhile, and once empty it also marks the
 * tracker as ended, so late timers and notifications do nothing. A failure notification can bring
 * the last check forward.
 */
#include "QuorvoRecordings/DownloadTracker.hpp"

#include "QuorvoRecordings/RecordingsManager.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace quorvo::recordings {

std::shared_ptr<DownloadTracker> DownloadTracker::make(std::optional<sdk::Call> call,
                                                       std::weak_ptr<RecordingsManager> manager) {
    auto tracker = std::make_shared<DownloadTracker>(Private{}, std::move(call), std::move(manager));
    tracker->strongSelf = tracker;
    tracker->check();
    std::weak_ptr<DownloadTracker> weak = tracker;
    // The block holds the tracker weakly, so the block itself does not prolong the tracker's life
    // after end().
    platform::NotificationCenter::defaultCenter()->addObserver(
        tracker, std::string(notification::audioDownloadFailed), nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->notificationAudioDownloadFailed();
        });
    return tracker;
}

DownloadTracker::DownloadTracker(Private, std::optional<sdk::Call> call, std::weak_ptr<RecordingsManager> manager)
    : call(std::move(call)), manager_(std::move(manager)) {}

DownloadTracker::~DownloadTracker() {
    if (timerDownloadProgress) timerDownloadProgress->invalidate();
}

void DownloadTracker::end() {
    if (timerDownloadProgress) timerDownloadProgress->invalidate();
    timerDownloadProgress.reset();
    strongSelf.reset();
}

void DownloadTracker::check() {
    // end() clears strongSelf, possibly the last reference, yet the callbacks below are still read
    // from this object.
    auto keep = shared_from_this();
    if (!strongSelf) return;
    // With no call to follow, tracking ends without any callback.
    if (!call) return end();
    auto manager = manager_.lock();
    if (manager) {
        if (auto file = manager->localAudioFileURL(*call)) {
            // Ending comes before the callbacks, so one that leads back into check() finds the
            // tracker already finished.
            end();
            if (onProgress) onProgress(1.0);
            if (onDownloaded) onDownloaded(*file);
            return;
        }
        if (const auto* download = manager->audioDownload(call->id)) {
            if (onProgress) onProgress(download->progress);
            std::weak_ptr<DownloadTracker> weak = keep;
            // The timer does not repeat: each check that still finds a download sets the next one.
            timerDownloadProgress = platform::Timer::scheduledTimer(pollInterval, false, [weak](platform::Timer&) {
                if (auto self = weak.lock()) self->check();
            });
            return;
        }
    }
    // The download ended without a file: failed, cancelled or signed out.
    end();
    // With the manager gone there is no failure to read, so the outcome is told as a cancellation.
    auto failure = manager ? manager->audioDownloadFailure(call->id) : std::nullopt;
    if (failure) {
        if (onFailure) onFailure(*failure);
    } else if (onCancelled) {
        onCancelled();
    }
}

// The handler takes nothing from the notification about whose download failed, so it asks the
// manager whether this call's own is still listed.
void DownloadTracker::notificationAudioDownloadFailed() {
    auto keep = shared_from_this();
    if (!strongSelf) return;
    auto manager = manager_.lock();
    // Another call's failure: this download still runs.
    if (call && manager && manager->audioDownload(call->id)) return;
    // This call's download is no longer listed, so the outcome is told now instead of at the next
    // poll.
    check();
}

}  // namespace quorvo::recordings
