#pragma once
// Follows one call's audio download for a caller (a cell, the share flow):
// the progress while it runs, then exactly one end: `onDownloaded` with the
// local file, `onFailure` with the download's error, or `onCancelled` when
// the download went away without a file and without an error (cancelled,
// or the user signed out). The tracker holds itself (`strongSelf`) while it
// follows, so a caller may drop it; it checks every 0.1 s on the main run
// loop and also wakes on "RecordingsManager.NotificationAudioDownloadFailed".
//
//   auto tracker = manager->downloadAudio(call);
//   if (tracker) tracker->onProgress = [](std::optional<double> p) { draw(p); };
//
// The closures are set by the caller after creation, before the next turn
// of the main queue; the check made at creation only finds a file that is
// already local. Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "QuorvoSDK/Call.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {
class Timer;
}

namespace quorvo::recordings {

class RecordingsManager;

class DownloadTracker : public std::enable_shared_from_this<DownloadTracker> {
    struct Private {};

public:
    /// The poll interval, seconds.
    static constexpr double pollInterval = 0.1;

    /// A tracker of `call` for `manager`: it holds itself, checks once and
    /// observes the failure notification.
    static std::shared_ptr<DownloadTracker> make(std::optional<sdk::Call> call,
                                                 std::weak_ptr<RecordingsManager> manager);
    DownloadTracker(Private, std::optional<sdk::Call> call, std::weak_ptr<RecordingsManager> manager);
    ~DownloadTracker();

    std::optional<sdk::Call> call;
    std::function<void(const platform::URL& file)> onDownloaded;
    std::function<void()> onCancelled;
    std::function<void(const platform::Error& error)> onFailure;
    /// The fraction done (none while the length is unknown); 1 at the end.
    std::function<void(std::optional<double> progress)> onProgress;
    std::shared_ptr<DownloadTracker> strongSelf;
    std::shared_ptr<platform::Timer> timerDownloadProgress;

    /// Whether the tracker still follows (it has not reported its end).
    bool isFollowing() const { return strongSelf != nullptr; }

    /// One look at the download: the end when the file is local or the
    /// download is gone, else the progress and the next poll.
    void check();
    /// The failure notification: another call's failure changes nothing.
    void notificationAudioDownloadFailed();

private:
    void end();

    std::weak_ptr<RecordingsManager> manager_;
};

}  // namespace quorvo::recordings
