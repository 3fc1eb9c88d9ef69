#pragma once
// The owner of call transcripts. Screens ask it for a call's transcript; it
// answers from its memory cache or the local database, or starts one server
// poll per call (Downloader) and stores, caches and announces what arrives.
// It also keeps the transcription languages and the user's selected one,
// saves edited transcripts, and drops its state when the session ends.
//
// Notifications (default centre, no object):
//   "TranscriptionsManager.NotificationTranscriptionDownloaded"      "recording", "transcription"
//   "TranscriptionsManager.NotificationTranscriptionDownloadFailed"  "error", "recording"
//   "TranscriptionsManager.TranscriptionNotificationTapped"          "recording", "transcription"
//
// Used on the main queue.
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoTranscriptions/AppleTranscriptionService.hpp"
#include "QuorvoTranscriptions/TranscriptionLanguage.hpp"
#include "QuorvoTranscriptions/TranscriptionsService.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace quorvo::sdk {
class SDKContext;
}

namespace quorvo::transcriptions {

class TranscriptionsManager : public std::enable_shared_from_this<TranscriptionsManager> {
public:
    static constexpr std::string_view downloadedNotification = "TranscriptionsManager.NotificationTranscriptionDownloaded";
    static constexpr std::string_view downloadFailedNotification =
        "TranscriptionsManager.NotificationTranscriptionDownloadFailed";
    static constexpr std::string_view notificationTappedNotification =
        "TranscriptionsManager.TranscriptionNotificationTapped";
    static constexpr std::string_view memoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
    static constexpr std::string_view recordingKey = "recording";
    static constexpr std::string_view transcriptionKey = "transcription";
    static constexpr std::string_view errorKey = "error";

    /// Transcript records in the table "transcriptionObject", keyed by the
    /// call's id, through the shared database queue. Failures never reach
    /// the caller: each prints "Error fetching transcription ", "Error
    /// storing transcription " or "Error deleting transcription " followed by
    /// the error, and a failed fetch answers nothing. Without an open
    /// database every operation fails with ApiError `databaseError`.
    class Datastore {
    public:
        /// The stored record of the call, or nullptr.
        std::shared_ptr<sdk::TranscriptionObject> fetch(const sdk::Call& call) const;
        /// Sets the record's `uuid` to the call's id (the caller's object
        /// changes), then inserts it, replacing a stored one.
        void store(sdk::TranscriptionObject& transcription, const sdk::Call& call) const;
        /// Deletes every transcript row; recordings stay.
        void deleteAll() const;
    };

    /// Polls the fetch endpoint for one call until the answer is not
    /// pending: at once, then 5 s after each of the next eight pending
    /// answers, 15 s after the next ten, then every 60 s. A transcript still
    /// pending `pollingTimeout` after the start ends in `onFailure` (flag
    /// true) rather than being polled forever. Releasing the downloader
    /// ends the polling: scheduled attempts and replies hold it weakly.
    class Downloader : public std::enable_shared_from_this<Downloader> {
    public:
        static constexpr double pollingTimeout = 6 * 3600.0;
        static constexpr std::string_view timedOutMessage = "The transcription did not finish in time";

        Downloader(std::optional<sdk::Call> call, std::weak_ptr<TranscriptionsService> service);

        std::optional<sdk::Call> call;
        std::function<void(std::shared_ptr<sdk::TranscriptionObject>)> onSuccess;
        std::function<void()> onCancelled;
        std::function<void(const platform::Error&, bool)> onFailure;
        bool isDownloading = false;
        int retryAttempt = 0;

        /// Seconds to wait before attempt `n` (counted from 1).
        static double delayBeforeAttempt(int n) noexcept;
        /// Schedules the next fetch on the main queue.
        void scheduleNextAttempt();
        /// The fetch itself; run by the scheduled item.
        void download();

    private:
        std::weak_ptr<TranscriptionsService> service_;
        std::optional<double> startedAt_;
    };

    /// Decides whether a tapped "new_transcription" push is handled (the
    /// app delegate is the application's, a session exists, onboarding is
    /// not on screen) and fetches the pushed call by id.
    struct PushHooks {
        std::function<bool()> canHandle;
        std::function<void(const std::string& callID, std::function<void(std::optional<sdk::Call>)>)> fetchCall;
        std::function<void()> dismissPresented;
    };

    /// The manager of the process, on the shared app API root; set up on
    /// first use, dropped by a world reset.
    static std::shared_ptr<TranscriptionsManager> shared();
    /// A manager on `root` (tests and `shared`) whose on-device service
    /// finds a call's audio with `audioFile`; run `setup` after.
    explicit TranscriptionsManager(std::weak_ptr<sdk::SDKContext> root = {},
                                   AppleTranscriptionService::AudioFileLookup audioFile = {});
    ~TranscriptionsManager();
    TranscriptionsManager(const TranscriptionsManager&) = delete;
    TranscriptionsManager& operator=(const TranscriptionsManager&) = delete;

    /// Observes session deletion and memory warnings and takes the
    /// on-device outcomes; once.
    void setup();

    /// The folder the transcript screen writes shared transcripts into: one
    /// of their own in the documents directory, created on demand (nothing
    /// without a documents directory). It goes when the session ends, so
    /// the next user of the device finds none of the files.
    static std::optional<std::string> sharedTranscriptsDirectory();
    static constexpr std::string_view sharedTranscriptsFolder = "Shared transcripts";

    // Languages.
    const std::vector<TranscriptionLanguage>& transcriptionLanguages() const noexcept { return languages_; }
    TranscriptionLanguage selectedLanguage() const;
    void setSelectedLanguage(const TranscriptionLanguage& language);
    bool isAvailableForCurrentLocale() const;

    /// The cached transcript, or nothing after starting on-device
    /// recognition or a server poll.
    std::shared_ptr<sdk::TranscriptionObject> requestTranscription(const sdk::Call& call, bool onDevice);
    void downloadTranscription(const sdk::Call& call,
                               std::function<void(std::shared_ptr<sdk::TranscriptionObject>)> completion = {});
    bool hasTranscription(const sdk::Call& call);
    void saveEditedTranscription(const std::shared_ptr<sdk::TranscriptionObject>& transcription,
                                 const sdk::Call& call);
    void didReceiveTranscription(const std::shared_ptr<sdk::TranscriptionObject>& transcription,
                                 const sdk::Call& call);
    void cancelAllDownloads();
    void handleTranscriptionNotification(const std::string& callID);

    /// One outcome of on-device recognition: an error with the call posts
    /// the failure; a transcript with the call is received; anything else
    /// is dropped, and so is the outcome of a recognition asked for before
    /// the session ended (it belongs to the user who left).
    void receiveOnDeviceResult(const std::optional<sdk::Call>& call,
                               const std::shared_ptr<sdk::TranscriptionObject>& transcript,
                               const std::optional<platform::Error>& error);

    void notificationSessionDeleted();
    void notificationMemoryWarning();

    /// Shows a failed save's message; the application installs its banner.
    std::function<void(const std::string&)> showBanner;
    PushHooks push;

    Datastore datastore;
    std::shared_ptr<TranscriptionsService> service;
    /// On-device recognition; `setup` routes its outcomes to
    /// `receiveOnDeviceResult`.
    std::shared_ptr<AppleTranscriptionService> appleTranscriptionsService;
    std::map<std::string, std::shared_ptr<Downloader>> downloaders;
    std::map<std::string, std::shared_ptr<sdk::TranscriptionObject>> transcriptions;
    bool hasInitialized = false;

private:
    /// Raised when the session ends: what was begun before is dropped.
    std::uint64_t generation_ = 0;
    /// On-device recognitions asked for, by call id, with their generation.
    std::map<std::string, std::uint64_t> onDeviceRequests_;
    std::vector<TranscriptionLanguage> languages_;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace quorvo::transcriptions
