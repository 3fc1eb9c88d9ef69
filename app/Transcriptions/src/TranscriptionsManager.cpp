/*
 * Serves call transcripts from a map in memory backed by a database, and fills both from a server
 * download or the on-device recogniser. A request that the map cannot answer starts work, and its
 * outcome is announced later by notification. Both sources meet in didReceiveTranscription, which
 * stores, caches and then posts. Deleting the session advances generation_, which lets late
 * on-device results and push fetches be recognised as belonging to the previous user. setup()
 * connects the callbacks and must run after a shared_ptr owns the object.
 */
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"

#include <filesystem>
#include <string_view>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/database/Database.hpp"

namespace quorvo::transcriptions {
namespace {

// Throws rather than returning null, so the Datastore methods can use the queue without a check of
// their own.
std::shared_ptr<platform::db::DatabaseQueue> openQueue() {
    auto queue = db::DatabaseManager::shared().dbQueue();
    if (!queue) throw sdk::ApiError(sdk::ApiError::Kind::databaseError);
    return queue;
}

void report(std::string_view prefix, const platform::Error& error) {
    platform::console::print(std::string(prefix) + error.localizedDescription());
}

// The sender is null, so an observer has to learn which call and transcript are meant from the
// user info.
void post(std::string_view name, platform::Notification::UserInfo info) {
    platform::NotificationCenter::defaultCenter()->post(std::string(name), nullptr, std::move(info));
}

}  // namespace

namespace {
// Dropped by a world reset, with its observers of the world's centre.
platform::SharedInstance<TranscriptionsManager> sharedManager("quorvo.transcriptions.TranscriptionsManager");
}  // namespace

std::shared_ptr<TranscriptionsManager> TranscriptionsManager::shared() {
    // Creation and setup() are two steps because setup() takes weak_from_this(), which stays empty
    // until the new object is held by a shared_ptr.
    return sharedManager.get([] {
        auto root = sdk::QuorvoSDK::shared();
        // The manager stores both lambdas, so they hold the SDK root weakly and do not prolong its
        // life. The root is locked again on each use, and a root that is gone or has no recordings
        // service counts as no file or no call.
        std::weak_ptr<sdk::QuorvoSDK> weakRoot = root;
        auto m = std::make_shared<TranscriptionsManager>(
            root, [weakRoot](const sdk::Call& call) -> std::optional<std::filesystem::path> {
                auto r = weakRoot.lock();
                if (!r || !r->recordings) return std::nullopt;
                auto url = r->recordings->localAudioFileURL(call);
                if (!url) return std::nullopt;
                return std::filesystem::path(url->path());
            });
        m->push.fetchCall = [weakRoot](const std::string& callID,
                                       std::function<void(std::optional<sdk::Call>)> done) {
            auto r = weakRoot.lock();
            if (!r || !r->recordings) return done(std::nullopt);
            r->recordings->fetchCall(callID, [done](sdk::NetworkResult<sdk::Call> result) {
                // A failed fetch has no value and is passed on as nullopt, without its error. A
                // found call is copied, so the receiver does not depend on the lifetime of the
                // result.
                const sdk::Call* call = result.value();
                done(call ? std::optional<sdk::Call>(*call) : std::nullopt);
            });
        };
        return m;
    }, [](TranscriptionsManager& m) { m.setup(); });
}

TranscriptionsManager::TranscriptionsManager(std::weak_ptr<sdk::SDKContext> root,
                                             AppleTranscriptionService::AudioFileLookup audioFile)
    : appleTranscriptionsService(std::make_shared<AppleTranscriptionService>(std::move(audioFile))),
      languages_(makeTranscriptionLanguages()) {
    // The lambda copies the language list but looks up the selection when it is run. A language
    // chosen later therefore applies to the next fetch without rebuilding the service.
    service = std::make_shared<TranscriptionsService>(
        root, [languages = languages_] { return selectedTranscriptionLanguage(languages).langCode; });
}

// The observers hold weak references and would do nothing after this point, but their
// registrations would stay in the centre if they were not removed.
TranscriptionsManager::~TranscriptionsManager() {
    for (auto& token : observers_) platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

// Repeated calls do nothing. Without the flag a second call would register the observers twice,
// and one deleted session would run the cleanup twice.
void TranscriptionsManager::setup() {
    if (hasInitialized) return;
    hasInitialized = true;
    auto center = platform::NotificationCenter::defaultCenter();
    // The manager owns the on-device service, so a strong reference inside that service's callback
    // would form a cycle and the manager would never be destroyed.
    std::weak_ptr<TranscriptionsManager> weak = weak_from_this();
    observers_.push_back(center->addObserver(std::string(sdk::NotificationSessionDeleted), nullptr,
                                             [weak](const platform::Notification&) {
                                                 if (auto self = weak.lock()) self->notificationSessionDeleted();
                                             }));
    observers_.push_back(center->addObserver(std::string(memoryWarningNotification), nullptr,
                                             [weak](const platform::Notification&) {
                                                 if (auto self = weak.lock()) self->notificationMemoryWarning();
                                             }));
    appleTranscriptionsService->onTranscription = [weak](const std::optional<sdk::Call>& call,
                                                         const std::shared_ptr<sdk::TranscriptionObject>& transcript,
                                                         const std::optional<platform::Error>& error) {
        if (auto self = weak.lock()) self->receiveOnDeviceResult(call, transcript, error);
    };
}

TranscriptionLanguage TranscriptionsManager::selectedLanguage() const {
    return selectedTranscriptionLanguage(languages_);
}

void TranscriptionsManager::setSelectedLanguage(const TranscriptionLanguage& language) {
    storeSelectedTranscriptionLanguage(language);
}

bool TranscriptionsManager::isAvailableForCurrentLocale() const {
    return transcriptionAvailableForCurrentLocale(languages_);
}

// Returns a transcript only when it is already in memory; null means that the outcome comes later.
// The download path also looks in the database before going to the network, while the on-device
// path goes straight to the recogniser.
std::shared_ptr<sdk::TranscriptionObject> TranscriptionsManager::requestTranscription(const sdk::Call& call,
                                                                                      bool onDevice) {
    if (auto it = transcriptions.find(call.id); it != transcriptions.end()) return it->second;
    if (onDevice) {
        // Remembers the session in which the request was made. If it is asked at generation 3 and
        // the session is then deleted, generation_ is 4 when the result comes, and
        // receiveOnDeviceResult drops it.
        onDeviceRequests_[call.id] = generation_;
        appleTranscriptionsService->transcribe(call, selectedLanguage());
        return nullptr;
    }
    platform::console::print("DOWNLOADING");
    downloadTranscription(call);
    return nullptr;
}

// More than a query: a transcript found in the database is moved into the map.
// downloadTranscription relies on this when it reads the map straight after a true answer.
bool TranscriptionsManager::hasTranscription(const sdk::Call& call) {
    if (transcriptions.contains(call.id)) return true;
    if (auto stored = datastore.fetch(call)) {
        transcriptions[call.id] = std::move(stored);
        return true;
    }
    return false;
}

// The completion runs when a transcript has been obtained, which is before this method returns if
// one was already held. A failed download is reported by notification and does not run it.
void TranscriptionsManager::downloadTranscription(
    const sdk::Call& call, std::function<void(std::shared_ptr<sdk::TranscriptionObject>)> completion) {
    if (hasTranscription(call)) {
        auto transcript = transcriptions[call.id];
        // A transcript already held takes the same route as a new one, so observers get the
        // downloaded notification in both cases.
        didReceiveTranscription(transcript, call);
        if (completion) completion(transcript);
        return;
    }
    // One downloader per call id: asking again while it runs starts nothing new.
    if (downloaders.contains(call.id)) return;

    auto downloader = std::make_shared<Downloader>(call, service);
    std::weak_ptr<TranscriptionsManager> weak = weak_from_this();
    const std::string id = call.id;
    downloader->onSuccess = [weak, call, id, completion](std::shared_ptr<sdk::TranscriptionObject> transcript) {
        auto self = weak.lock();
        if (!self) return;
        self->didReceiveTranscription(transcript, call);
        self->downloaders.erase(id);
        if (completion) completion(transcript);
    };
    downloader->onCancelled = [weak, id] {
        if (auto self = weak.lock()) self->downloaders.erase(id);
    };
    downloader->onFailure = [weak, call, id](const platform::Error& error, bool) {
        auto self = weak.lock();
        if (!self) return;
        // Keep the downloader alive until its handler has returned.
        auto running = self->downloaders[id];
        // The entry is removed before the failure is posted, so an observer that reacts by asking
        // again gets a new download instead of being stopped by the check for a running one.
        self->downloaders.erase(id);
        platform::console::print("[TranscriptionsManager] Failed to download transcription: " +
                                 error.localizedDescription());
        post(downloadFailedNotification, {{std::string(errorKey), error}, {std::string(recordingKey), call}});
    };
    // Registered before the first attempt, so that a handler that runs at once finds the entry and
    // can erase it. Registering afterwards could leave a finished downloader in the map and block
    // later requests for this call.
    downloaders[id] = downloader;
    if (!downloader->isDownloading) {
        downloader->isDownloading = true;
        downloader->scheduleNextAttempt();
    }
}

// The order matters: the transcript is in the database and the map before the notification goes
// out, so an observer that asks for it gets it from memory. store() also sets the uuid on this
// shared object, so observers see the call's id there.
void TranscriptionsManager::didReceiveTranscription(const std::shared_ptr<sdk::TranscriptionObject>& transcription,
                                                    const sdk::Call& call) {
    if (!transcription) return;
    datastore.store(*transcription, call);
    transcriptions[call.id] = transcription;
    post(downloadedNotification,
         {{std::string(recordingKey), call}, {std::string(transcriptionKey), transcription}});
}

// The edit is kept locally without waiting for the backend. A failed update shows its message
// through showBanner, if that is set, and does not undo the local change.
void TranscriptionsManager::saveEditedTranscription(const std::shared_ptr<sdk::TranscriptionObject>& transcription,
                                                    const sdk::Call& call) {
    if (!transcription) return;
    std::weak_ptr<TranscriptionsManager> weak = weak_from_this();
    service->updateTranscription(
        *transcription, call.id, [] { platform::console::print("Successfully updated transcription on the backend"); },
        [] { platform::console::print("Canceled updating transcriptions"); },
        [weak](const platform::Error& error, bool) {
            auto self = weak.lock();
            if (self && self->showBanner) self->showBanner(error.localizedDescription());
        });
    datastore.store(*transcription, call);
    transcriptions[call.id] = transcription;
}

void TranscriptionsManager::cancelAllDownloads() {
    // The handlers are detached first, so a downloader that reports while it is being released can
    // neither post a failure nor erase from the map in the middle of clear().
    for (auto& [id, downloader] : downloaders) {
        downloader->onSuccess = nullptr;
        downloader->onCancelled = nullptr;
        downloader->onFailure = nullptr;
    }
    downloaders.clear();
}

// Handles a tapped notification in three steps: fetch the call by its id, obtain its transcript,
// then announce the tap. The tap is ignored unless canHandle agrees, a session exists and
// fetchCall is set.
void TranscriptionsManager::handleTranscriptionNotification(const std::string& callID) {
    if (!push.canHandle || !push.canHandle()) return;
    auto root = service->sdk.lock();
    if (!root || !root->currentSession()) return;
    if (!push.fetchCall) return;
    std::weak_ptr<TranscriptionsManager> weak = weak_from_this();
    // The generation is copied now and compared when the answer arrives, so a session deleted in
    // between is noticed even if another user has signed in since.
    push.fetchCall(callID, [weak, generation = generation_](std::optional<sdk::Call> call) {
        auto self = weak.lock();
        // The call of a user who has signed out meanwhile is not fetched on.
        if (!self || !call || self->generation_ != generation) return;
        self->downloadTranscription(*call, [weak, call = *call](std::shared_ptr<sdk::TranscriptionObject> transcript) {
            auto self = weak.lock();
            if (!self) return;
            // Dismissal comes before the notification, so that whatever an observer presents in
            // response is not dismissed along with the old screen.
            if (self->push.dismissPresented) self->push.dismissPresented();
            post(notificationTappedNotification,
                 {{std::string(recordingKey), call}, {std::string(transcriptionKey), transcript}});
        });
    });
}

void TranscriptionsManager::receiveOnDeviceResult(const std::optional<sdk::Call>& call,
                                                  const std::shared_ptr<sdk::TranscriptionObject>& transcript,
                                                  const std::optional<platform::Error>& error) {
    // Each recorded request is used up by its first result. A stale one is dropped whether it
    // brings a transcript or an error, and a result without a recorded request is let through.
    if (call) {
        const auto asked = onDeviceRequests_.find(call->id);
        if (asked != onDeviceRequests_.end()) {
            const bool stale = asked->second != generation_;
            onDeviceRequests_.erase(asked);
            if (stale) return;
        }
    }
    // An error is announced only with its call, since observers need to know which recording
    // failed.
    if (error && call) {
        platform::console::print("Apple Speech error " + error->localizedDescription());
        post(downloadFailedNotification, {{std::string(errorKey), *error}, {std::string(recordingKey), *call}});
        return;
    }
    if (!error && call && transcript) didReceiveTranscription(transcript, *call);
}

// The generation advances first, so anything that finishes during the cleanup already counts as
// old. Downloads are cancelled before the map and database are emptied, so they cannot refill
// them. On-device work is not stopped here; its late result is discarded by the generation check.
void TranscriptionsManager::notificationSessionDeleted() {
    ++generation_;
    cancelAllDownloads();
    transcriptions.clear();
    datastore.deleteAll();
    // The user's shared transcripts leave the device with the session.
    if (auto folder = sharedTranscriptsDirectory()) {
        std::error_code ignored;
        // The error_code overload keeps a missing or locked folder from throwing out of the
        // notification handler.
        std::filesystem::remove_all(*folder, ignored);
    }
}

// Builds the path without checking that the folder exists, and gives nullopt when there is no
// documents directory.
std::optional<std::string> TranscriptionsManager::sharedTranscriptsDirectory() {
    const auto documents = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::documentDirectory);
    if (documents.empty()) return std::nullopt;
    return (std::filesystem::path(documents.front().path()) / sharedTranscriptsFolder).string();
}

// The database keeps its rows, so hasTranscription can load a transcript again when it is next
// needed.
void TranscriptionsManager::notificationMemoryWarning() { transcriptions.clear(); }

// A read error is logged and then looks the same as a transcript that was not stored, so
// downloadTranscription goes on to the server.
std::shared_ptr<sdk::TranscriptionObject> TranscriptionsManager::Datastore::fetch(const sdk::Call& call) const {
    try {
        return openQueue()->read(
            [&](platform::db::Database& db) { return sdk::TranscriptionObject::fetchOne(db, call.id); });
    } catch (const platform::Error& error) {
        report("Error fetching transcription ", error);
        return nullptr;
    }
}

void TranscriptionsManager::Datastore::store(sdk::TranscriptionObject& transcription, const sdk::Call& call) const {
    // fetch() looks rows up by the call's id, so the uuid has to be that id whatever the
    // transcript carried before. This is why the parameter is not const and the caller's object
    // changes.
    transcription.uuid = call.id;
    try {
        openQueue()->write([&](platform::db::Database& db) { sdk::TranscriptionObject::insert(db, transcription); });
    } catch (const platform::Error& error) {
        report("Error storing transcription ", error);
    }
}

void TranscriptionsManager::Datastore::deleteAll() const {
    try {
        openQueue()->write([](platform::db::Database& db) { sdk::TranscriptionObject::deleteAll(db); });
    } catch (const platform::Error& error) {
        report("Error deleting transcription ", error);
    }
}

}  // namespace quorvo::transcriptions
