#pragma once
// The process-wide store of the signed-in user's recordings ("calls" in the
// app API). It loads them page by page with a cursor, for the whole library
// filtered by kind and for one user list at a time, merges the voice memos
// kept on the device into the first page, downloads audio into the app's
// audio cache, changes labels, deletes and shares recordings, and tells the
// screens about every change by notifications of the default centre (names
// below; no object). Screens set `recordingType`, call the refresh and
// next-page operations and redraw on the notifications.
//
//   auto manager = RecordingsManager::shared();   // starts: first refresh
//   manager->recordingType = sdk::RecordingType::event;
//   manager->refresh(false);
//   ... on "RecordingsManager.NotificationDidRefresh": draw(manager->calls());
//
// Voice memos are the signed-in account's only (the recordings service's
// local owner); when that account becomes known or changes the store
// refreshes, so its memos join the list.
//
// Session: a created session refreshes; a deleted one resets the store to
// the signed-out state: every per-user field (calls, lists, cursors, page,
// errors, flags, downloads, the audio cache and the stored list of calls
// being transcribed) is cleared, the player lets go of its call, and a reply or a
// delayed step that belongs to the ended session is dropped unseen, so
// nothing of one user reaches the next.
//
// A refresh of the overall list keeps the pages already loaded: the fresh
// first page replaces what it covers (its calls, and the loaded calls as new
// as its oldest that it no longer holds), the older loaded calls stay, and
// paging goes on from the deepest page. A refresh with another filter than
// the loaded pages', or a first page that is the whole list, replaces them.
//
// A failed next page starts a failure streak: until a back-off has passed
// (1 s, doubling to 60 s) a next page asked for is deferred to its end, and
// a drag (`allowNextPageRetry`) sends the deferred one, or the next, at
// once. Screens show one banner per streak (`isFirstNextPageFailure`). A
// page that comes ends the streak.
//
// "callCategoriesChanged" (ListNotifications.hpp) is applied to the held
// calls on the main queue's next turn (after the screens observing it have
// compared it with what they showed): "updatedCall" replaces the call of
// that id, "memoCall" the memo's recording, so later pages and refreshes
// keep the new lists.
//
// Main thread only: the service answers on the main queue and the delayed
// steps run there. Completions hold the manager weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QuorvoRecordings/AudioFileDownloader.hpp"
#include "QuorvoRecordings/Category.hpp"
#include "QuorvoRecordings/DownloadTracker.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/CallList.hpp"
#include "QuorvoSDK/NetworkResult.hpp"
#include "QuorvoSDK/RecordingType.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {
struct Notification;
}
namespace platform::ui {
class ViewController;
}

namespace quorvo::sdk {
class InMemoryRecordingsCursorStore;
class RecordingsService;
class SDKContext;
class SessionObject;
}  // namespace quorvo::sdk

namespace quorvo::recordings {

/// The notifications of the store.
namespace notification {
inline constexpr std::string_view willRefresh = "RecordingsManager.NotificationWillRefresh";
inline constexpr std::string_view didRefresh = "RecordingsManager.NotificationDidRefresh";
inline constexpr std::string_view refreshFailed = "RecordingsManager.NotificationRefreshFailed";
inline constexpr std::string_view willDownloadNextPage = "RecordingsManager.NotificationWillDownloadNextPage";
/// Spelled with a doubled "e", as screens observe it.
inline constexpr std::string_view didDownloadNextPage = "RecordingsManager.NotificationDidDownloadNextPagee";
inline constexpr std::string_view nextPageFailed = "RecordingsManager.NotificationNextPageFailed";
inline constexpr std::string_view willRefreshByCategory = "RecordingsManager.NotificationWillRefreshByCategory";
inline constexpr std::string_view didRefreshByCategory = "RecordingsManager.NotificationDidRefreshByCategory";
inline constexpr std::string_view categoryRefreshFailed = "RecordingsManager.NotificationCategoryRefreshFailed";
inline constexpr std::string_view willDownloadNextPageByCategory =
    "RecordingsManager.NotificationWillDownloadNextPageByCategory";
inline constexpr std::string_view didDownloadNextPageByCategory =
    "RecordingsManager.NotificationDidDownloadNextPageByCategory";
inline constexpr std::string_view categoryNextPageFailed = "RecordingsManager.NotificationCategoryNextPageFailed";
/// userInfo "updatedCall" (a Call) for a backend recording.
inline constexpr std::string_view recordingLabelChanged = "RecordingsManager.NotificationRecordingLabelChanged";
/// userInfo "id" (a std::string).
inline constexpr std::string_view recordingDeleted = "RecordingsManager.NotificationRecordingDeleted";
inline constexpr std::string_view audioDownloadFailed = "RecordingsManager.NotificationAudioDownloadFailed";

inline constexpr std::string_view updatedCallKey = "updatedCall";
inline constexpr std::string_view idKey = "id";
}  // namespace notification

/// One running audio download.
struct AudioFileDownload {
    /// None while the download URL is being resolved.
    std::shared_ptr<AudioFileDownloader> downloader;
    /// The fraction done, 0 to 1; none while the reply names no length.
    std::optional<double> progress = 0.0;
};

/// The player's hold on the call it has loaded; the playback manager
/// registers itself so that a relabelled call reaches it and a deleted one
/// stops playing.
class LoadedCallHolder {
public:
    virtual ~LoadedCallHolder() = default;
    virtual std::optional<sdk::Call> loadedCall() const = 0;
    virtual void setLoadedCall(sdk::Call call) = 0;
    /// The loaded call was deleted: stop and let go of it.
    virtual void unloadCall() {}
};

class RecordingsManager : public std::enable_shared_from_this<RecordingsManager> {
    struct Private {};

public:
    using Downloader = AudioFileDownloader;

    static constexpr std::string_view audioFilePathsKey = "RecordingsManager.AudioFilePathsKey";
    static constexpr std::string_view currentlyTranscribingIDsKey = "RecordingsManager.CurrentlyTranscribingIDsKey";
    /// The page size of the backend; a page of more than 49 calls is full.
    static constexpr int callsPerPage = 50;
    /// The delay of the voice-memo reload, seconds.
    static constexpr double voiceMemoRefreshDelay = 0.6;
    /// The delay of the notifications after a local edit, seconds.
    static constexpr double localEditDelay = 0.2;

    static constexpr std::string_view refreshFailedLine = "[RecordingsManager] Failed to refresh the calls: ";
    static constexpr std::string_view nextPageFailedLine =
        "[RecordingsManager] Failed to download the next page of recordings: ";
    static constexpr std::string_view privateURLFailedLine = "[RecordingsManager] Failed to download private url: ";
    static constexpr std::string_view renewingLine = "[RecordingsManager] The audio address has expired; asking for a new one: ";
    /// A download whose call the app API no longer has for this user (deleted,
    /// or another user's).
    static constexpr std::string_view recordingGoneMessage = "This recording is no longer available.";
    static constexpr std::string_view audioFailedLine = "[RecordingsManager] Failed to download audio file: ";
    static constexpr std::string_view moveFailedLine = "[RecordingsManager] Failed to move file to cache: ";
    static constexpr std::string_view emptyCacheFailedLine = "[RecordingsManager] Failed to empty cache: ";
    static constexpr std::string_view updateVoiceFailedLine = "Error updating voice recording: ";
    static constexpr std::string_view deleteVoiceFailedLine = "Error deleting voice recording: ";

    /// The one instance, over the app API root; made (and started) on first
    /// use. A world reset drops it.
    static std::shared_ptr<RecordingsManager> shared();
    /// The banner of a failed backend request: the time-out banner when it
    /// timed out, else the error's localised description.
    static void showRequestFailure(const platform::Error& error, bool timedOut);
    /// Makes `manager` the shared instance (tests: a store over a test root).
    static void setShared(std::shared_ptr<RecordingsManager> manager);
    /// A started manager over `root` and its recordings service, observing
    /// the session notifications (tests; `shared` uses it).
    static std::shared_ptr<RecordingsManager> make(std::shared_ptr<sdk::SDKContext> root,
                                                   std::shared_ptr<sdk::RecordingsService> service);
    RecordingsManager(Private, std::shared_ptr<sdk::SDKContext> root, std::shared_ptr<sdk::RecordingsService> service);
    ~RecordingsManager();
    RecordingsManager(const RecordingsManager&) = delete;
    RecordingsManager& operator=(const RecordingsManager&) = delete;

    // ---- State (read by screens)

    /// The last page applied: 0 after a refresh, n after the n-th next page.
    std::optional<int> currentPage;
    std::optional<platform::Error> errorAudioDownload;
    std::optional<platform::Error> errorRefresh;
    std::optional<platform::Error> errorNextPage;
    bool hasNextPage = false;
    bool isRefreshing = false;
    bool isRefreshingByCategories = false;
    bool isDownloadingNextPage = false;
    /// Next pages failed in a row since the last page that came.
    int nextPageFailureStreak = 0;
    /// The filter of the overall list; screens set it before they refresh.
    sdk::RecordingType recordingType = sdk::RecordingType::all;
    /// The user's lists as a lists screen last read them (the screens store
    /// every read here; the store only clears them when the user leaves).
    std::vector<Category> categories;
    /// The calls of the list being shown, in page order (not sorted).
    std::vector<sdk::Call> _categoryCalls;
    /// Running audio downloads by call id.
    std::unordered_map<std::string, AudioFileDownload> audioFileDownloads;
    bool hasInitialized = false;
    /// Whether the onboarding is on screen (the onboarding manager sets it).
    std::function<bool()> isOnboardingPresented;

    /// The cursors the service writes for each decoded page ("" = no more).
    std::string nextCursorID() const;
    std::string nextCursorIDByCategory() const;
    /// The loaded calls of the overall list, in page order.
    const std::vector<sdk::Call>& loadedCalls() const { return calls_; }

    // ---- Paging

    /// With the voice-memo filter the memos on the device; otherwise the
    /// loaded calls newest first, calls of equal dates in page order. The
    /// sorted view is kept as pages come: a next page in the backend's order
    /// is appended to it, sharing the calls already there with every copy a
    /// screen holds (a copy costs nothing, and a screen tells what a page
    /// added by `sharedPrefix`); voice memos older than every other call are
    /// kept apart at its end, where the next pages go before them. The
    /// reference holds until the store next changes.
    const sdk::CallList& calls();
    void start();
    void refresh(bool resetFilter);
    void downloadNextPage();
    void refreshByCategory(const std::string& listID);
    void downloadNextPageByCategory(const std::string& listID);
    void applyPage(std::vector<sdk::Call> page, int index);
    void applyCategoryPage(std::vector<sdk::Call> page, int index, const std::string& listID);
    /// The local voice memos held by the list, each once, in store order.
    std::vector<sdk::Call> localCallsInCategory(const std::string& listID) const;
    /// The wait after the n-th failed next page in a row: 1 s doubling, at
    /// most 60 s (none before a failure).
    static double nextPageBackoff(int failures);
    /// The user dragged: a next page deferred by the back-off is asked for
    /// now, and the next one asked for is sent at once.
    void allowNextPageRetry();
    /// The failure just posted began a streak: the one to show a banner for.
    bool isFirstNextPageFailure() const { return nextPageFailureStreak == 1; }
    /// Applies a "callCategoriesChanged" to the held calls.
    void applyListsChange(const platform::Notification& notification);
    /// A list the backend has deleted leaves every voice memo on the device
    /// that it held (memos keep their lists themselves): the stored rows and
    /// the held copies lose it at once, then "callCategoriesChanged" without
    /// a call tells the screens to read their rows again. A failed write
    /// writes its line and changes nothing.
    void removeListFromMemos(const std::string& listID);
    /// Keeps the user's lists as a screen has read them from the backend
    /// (`categories`); a memo's list that the read does not hold was
    /// deleted, and leaves the memo as above.
    void listsRead(std::vector<Category> lists);

    // ---- Session

    void notificationSessionCreated();
    void notificationSessionDeleted();
    /// The signed-out state (see the opening comment).
    void reset();
    /// Sets the filter and shows the "Recordings" storyboard's screen over
    /// the key window's root; false when signed out, during the onboarding,
    /// or without a window, a root or that screen.
    bool presentRecordingsScreen(sdk::RecordingType type);

    // ---- Audio

    /// Starts the call's download unless its file is local (then none) or
    /// it already runs (then only a tracker). `completion` runs once when
    /// the download ends, whatever the end.
    ///
    /// Audio addresses are signed and expire (a quarter of an hour after
    /// the page that gave them; a pull or a refresh's first page brings new
    /// ones). When the call's address has expired by the device's clock, or
    /// the storage answers it 403, the call's current address is asked for
    /// once (its page, `RecordingsService::fetchCall`), kept in the store's
    /// copies of the call, and the download made from it, whatever that one
    /// meets. Of the caller's copy of the call and the store's, the address
    /// that expires later is used. A call the app API no longer gives the user fails with
    /// `recordingGoneMessage`.
    std::shared_ptr<DownloadTracker> downloadAudio(const sdk::Call& call, std::function<void()> completion = {});
    void cancelAudioDownload(const sdk::Call& call);
    /// Removes every item of the audio cache folder (nothing else).
    void emptyCache();
    /// Places a finished download at "<id>.mp3" in the audio cache (an
    /// existing file is replaced whole) and records the call's audio
    /// recording as a phone recording in the local table. A file that cannot
    /// be placed (a full disk) leaves no part of it in the cache, writes its
    /// line and answers the file error.
    std::optional<platform::Error> moveToCache(const sdk::Call& call, const platform::URL& temporaryFile);
    /// Told the file of each download placed in the cache (the player
    /// prepares its waveform there); main thread.
    std::function<void(const platform::URL& file)> onAudioFileStored;
    /// The running download of the call, or null.
    const AudioFileDownload* audioDownload(const std::string& callID) const;
    /// The error of the call's last failed download, when it failed since
    /// the download was last asked for.
    std::optional<platform::Error> audioDownloadFailure(const std::string& callID) const;
    std::optional<platform::URL> localAudioFileURL(const sdk::Call& call) const;

    // ---- Edits

    void updateRecording(const sdk::Call& call, const std::string& label);
    void deleteRecording(const sdk::Call& call);
    void removeCall(const sdk::Call& call);
    void insertOrReplaceCall(const sdk::Call& call, bool replace);
    void addCurrentlyTranscribingID(const std::string& callID);
    void setPlayer(std::weak_ptr<LoadedCallHolder> player) { player_ = std::move(player); }
    /// Stops the registered player when it holds the call `callID`.
    void unloadPlayerIfHolding(const std::string& callID);
    /// Whether the registered player holds the call `callID`.
    bool isLoadedInPlayer(const std::string& callID) const;
    /// Removes the call's downloaded audio from the audio cache, if any.
    static void removeCachedAudio(const std::string& callID);

    // ---- Sharing

    void shareRecording(const sdk::Call& call, const std::shared_ptr<platform::ui::ViewController>& presenter,
                        std::function<void()> onStart = {}, std::function<void()> onEnd = {});

    const std::shared_ptr<sdk::RecordingsService>& service() const { return service_; }

private:
    /// Puts the stored memo in place of its copies in the held calls.
    void applyMemoChange(const sdk::Recording& memo);
    void removeListsFromMemos(const std::function<bool(const std::string&)>& isGone);
    /// Whom a reply or delayed step belongs to: the session current when it
    /// began and the store's generation (raised by every reset).
    struct Ticket {
        std::uint64_t generation = 0;
        std::shared_ptr<const sdk::SessionObject> session;
    };
    Ticket ticket() const;
    bool isCurrent(const Ticket& ticket) const;

    /// One kind of paging: its in-flight flag, its error field, its
    /// notifications and log line, and how a fetched page is applied.
    struct PagingRun {
        bool RecordingsManager::*busy;
        std::optional<platform::Error> RecordingsManager::*error;
        std::string_view did;
        std::string_view failed;
        std::string_view failureLine;
        std::function<void(RecordingsManager&, std::vector<sdk::Call>)> apply;
        /// What a failed request still changes (none: nothing).
        std::function<void(RecordingsManager&)> onFailure = nullptr;
    };
    /// The device's voice memos placed again among the loaded calls (filter
    /// `all`), which stay as they were: a memo recorded while the backend
    /// cannot be reached is listed all the same.
    void placeLocalMemos();
    using PageCompletion = std::function<void(sdk::NetworkResult<sdk::CallResponse>)>;
    using PageRequest = std::function<void(PageCompletion)>;
    /// The start of a next page (overall or of a list): the in-flight guard,
    /// the will-notification and the end at an empty cursor; the index of
    /// the page to ask for, or none.
    std::optional<int> beginNextPage(std::string_view willNotification, const std::string& cursor);
    /// Sends the page request; its answer clears the flag, applies the page
    /// or keeps the error, and posts (nothing for an ended session).
    void runPaging(PagingRun run, const PageRequest& request);
    bool isSignedIn() const;
    void observeSession();
    /// Within a failure streak's back-off: defers `retry` to its end (once)
    /// and answers true.
    bool deferNextPage(std::function<void()> retry);
    void recordNextPageOutcome(bool failed);
    /// The fresh first page of the overall list merged into the loaded pages.
    void mergeFirstPage(std::vector<sdk::Call> page, std::vector<sdk::Call> memos);

    void startDownload(const sdk::Call& call, std::function<void()> completion);
    /// `renewed`: the address came from the app API just now, and is not
    /// renewed again whatever its download meets.
    void attachDownloader(const sdk::Call& call, const platform::URL& url, std::function<void()> completion,
                          bool renewed);
    /// Asks the app API for the call's current audio address (its page) and
    /// downloads from it; a call the API no longer gives this user fails the
    /// download with `recordingGoneMessage`.
    void renewAudioAddress(const sdk::Call& call, std::function<void()> completion);
    /// The store's copy of the call when its address expires later than that
    /// of `call` (a row's copy, filled before a pull), else `call`.
    sdk::Call heldCopy(const sdk::Call& call) const;
    /// Puts the audio recordings of `fresh` into the held copies of that call.
    void adoptRecordings(const sdk::Call& fresh);
    void failDownload(const std::string& callID, const platform::Error& error);
    /// failDownload, then the caller's completion and "audioDownloadFailed".
    void endDownloadWithFailure(const std::string& callID, const platform::Error& error,
                                const std::function<void()>& done);
    void shareItem(const std::string& item, const std::shared_ptr<platform::ui::ViewController>& presenter);
    void shareAudioFile(const sdk::Call& call, const std::shared_ptr<platform::ui::ViewController>& presenter,
                        std::function<void()> onStart, std::function<void()> onEnd);

    std::shared_ptr<sdk::SDKContext> root_;
    std::shared_ptr<sdk::RecordingsService> service_;
    std::shared_ptr<sdk::InMemoryRecordingsCursorStore> cursors_;
    std::vector<sdk::Call> calls_;
    /// `calls_` newest first (stable); rebuilt whole when stale.
    sdk::CallList sorted_;
    bool sortedStale_ = false;
    /// The memos `calls()` last read with the voice-memo filter.
    sdk::CallList memoView_;
    std::unordered_map<std::string, platform::Error> downloadFailures_;
    std::weak_ptr<LoadedCallHolder> player_;
    std::uint64_t generation_ = 0;
    /// The filter the loaded pages of `calls_` were fetched with.
    std::optional<sdk::RecordingType> pagesType_;
    /// When a next page may be asked for again within a failure streak.
    platform::DispatchTime nextPageRetryAt_;
    std::uint64_t nextPageRetryToken_ = 0;
    /// The next page deferred to the back-off's end.
    std::function<void()> pendingNextPageRetry_;
};

}  // namespace quorvo::recordings
