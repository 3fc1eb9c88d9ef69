// The store's audio: one download per call into the app's audio cache,
// the records screens draw progress from, and the cache itself.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/net/URLError.hpp"
#include "platform/net/URLSession.hpp"

namespace quorvo::recordings {
namespace {

using sdk::Call;

/// The ending of a file being placed in the cache; replaced by the whole
/// file in one rename.
constexpr std::string_view partialSuffix = ".partial";

void cancelSession(const AudioFileDownload& download) {
    if (download.downloader) download.downloader->cancel();
}

/// When a signed address expires: its "expires" item (seconds since 1970);
/// none for an address without one.
std::optional<double> expiryOf(const platform::URL& url) {
    const auto components = platform::URLComponents::make(url);
    const auto items = components ? components->queryItems() : std::nullopt;
    if (!items) return std::nullopt;
    for (const auto& item : *items) {
        if (item.name != "expires" || !item.value) continue;
        double until = 0;
        const auto& text = *item.value;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), until);
        if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
        return until;
    }
    return std::nullopt;
}

std::optional<double> expiryOf(const Call& call) {
    const auto recording = call.audioRecording();
    const auto url = recording ? platform::URL::make(recording->uri) : std::nullopt;
    return url ? expiryOf(*url) : std::nullopt;
}

/// Whether a signed address has expired by the device's clock. One without
/// an expiry is taken as good (the storage says otherwise with a 403).
bool hasExpired(const platform::URL& url) {
    const auto until = expiryOf(url);
    return until && platform::Date::now().timeIntervalSince1970() >= *until;
}

/// The storage refused the address (its signature, or its expiry).
bool isRefusedAddress(const platform::Error& error) {
    return error.domain() == AudioFileDownloader::errorDomain && error.code() == 403;
}

std::string describe(const std::exception& error) {
    if (const auto* platformError = dynamic_cast<const platform::Error*>(&error)) {
        return platformError->localizedDescription();
    }
    return error.what();
}

/// The completion of one download, run at most once.
class OnceCompletion {
public:
    explicit OnceCompletion(std::function<void()> completion)
        : completion_(std::make_shared<std::function<void()>>(std::move(completion))) {}
    void operator()() const {
        auto completion = std::move(*completion_);
        *completion_ = nullptr;
        if (completion) completion();
    }

private:
    std::shared_ptr<std::function<void()>> completion_;
};

}  // namespace

const AudioFileDownload* RecordingsManager::audioDownload(const std::string& callID) const {
    auto it = audioFileDownloads.find(callID);
    return it == audioFileDownloads.end() ? nullptr : &it->second;
}

std::optional<platform::Error> RecordingsManager::audioDownloadFailure(const std::string& callID) const {
    auto it = downloadFailures_.find(callID);
    if (it == downloadFailures_.end()) return std::nullopt;
    return it->second;
}

std::optional<platform::URL> RecordingsManager::localAudioFileURL(const Call& call) const {
    return service_->localAudioFileURL(call);
}

std::shared_ptr<DownloadTracker> RecordingsManager::downloadAudio(const Call& call, std::function<void()> completion) {
    if (localAudioFileURL(call)) return nullptr;
    // One download per call, whatever has changed in the call since.
    if (!audioFileDownloads.contains(call.id)) {
        audioFileDownloads[call.id] = AudioFileDownload{};
        downloadFailures_.erase(call.id);
        startDownload(call, std::move(completion));
    }
    return DownloadTracker::make(call, weak_from_this());
}

Call RecordingsManager::heldCopy(const Call& call) const {
    const auto given = expiryOf(call);
    for (const auto* held : {&calls_, &_categoryCalls}) {
        auto it = std::find_if(held->begin(), held->end(), [&](const Call& c) { return c.id == call.id; });
        if (it == held->end()) continue;
        const auto kept = expiryOf(*it);
        return kept && (!given || *kept > *given) ? *it : call;
    }
    return call;
}

void RecordingsManager::adoptRecordings(const Call& fresh) {
    for (auto* held : {&calls_, &_categoryCalls}) {
        for (auto& call : *held) {
            if (call.id == fresh.id) call.recordings = fresh.recordings;
        }
    }
    // The sorted view holds copies: made again on its next read.
    sortedStale_ = true;
}

void RecordingsManager::startDownload(const Call& requested, std::function<void()> completion) {
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    const OnceCompletion done(std::move(completion));
    platform::DispatchQueue::main().async([weak, owner = ticket(), requested, done] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(owner) || !self->audioDownload(requested.id)) return;
        // A row's copy of the call may hold an older address than the store
        // (a pull, or a renewal, brought a new one since the row was filled).
        const Call call = self->heldCopy(requested);
        self->service_->fetchAudioDownloadURL(
            call,
            [weak, owner, call, done](platform::URL url) {
                auto self = weak.lock();
                if (!self || !self->isCurrent(owner)) return;
                if (!hasExpired(url)) return self->attachDownloader(call, url, done, false);
                platform::console::print(std::string(renewingLine) + call.id);
                self->renewAudioAddress(call, done);
            },
            [weak, owner, call, done](const platform::Error& error, bool) {
                auto self = weak.lock();
                if (!self || !self->isCurrent(owner) || !self->audioDownload(call.id)) return;
                platform::console::print(std::string(privateURLFailedLine) + error.localizedDescription());
                self->cancelAudioDownload(call);
                // No notification (nothing was downloaded), but the caller and
                // the trackers learn that this download has ended.
                self->errorAudioDownload = error;
                self->downloadFailures_.insert_or_assign(call.id, error);
                done();
            });
    });
}

void RecordingsManager::renewAudioAddress(const Call& call, std::function<void()> completion) {
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    const OnceCompletion done(std::move(completion));
    service_->fetchCall(call.id, [weak, owner = ticket(), call, done](sdk::NetworkResult<Call> result) {
        auto self = weak.lock();
        if (!self || !self->isCurrent(owner)) return;
        const auto* record = self->audioDownload(call.id);
        if (!record || record->downloader) return;  // cancelled meanwhile
        if (result.isCancelled()) {
            self->cancelAudioDownload(call);
            return done();
        }
        const auto gone = [&] {
            platform::Error::UserInfo info;
            info.emplace(std::string(platform::NSLocalizedDescriptionKey),
                         platform::JSONNode(std::string(recordingGoneMessage)));
            return platform::Error(std::string(AudioFileDownloader::errorDomain), 404, std::move(info));
        };
        if (const auto* error = result.error()) {
            platform::console::print(std::string(privateURLFailedLine) + error->localizedDescription());
            // The network failed: the user is told so. The API answered, but
            // not with the call: it is not this user's (any more).
            const bool network = error->domain() == platform::net::NSURLErrorDomain;
            return self->endDownloadWithFailure(call.id, network ? *error : gone(), done);
        }
        const Call& fresh = *result.value();
        const auto recording = fresh.id == call.id ? fresh.audioRecording() : std::nullopt;
        const auto url = recording ? platform::URL::make(recording->uri) : std::nullopt;
        if (!url) return self->endDownloadWithFailure(call.id, gone(), done);
        self->adoptRecordings(fresh);
        self->attachDownloader(fresh, *url, done, true);
    });
}

void RecordingsManager::attachDownloader(const Call& call, const platform::URL& url, std::function<void()> completion,
                                         bool renewed) {
    auto record = audioFileDownloads.find(call.id);
    if (record == audioFileDownloads.end() || record->second.downloader) return;  // cancelled meanwhile
    auto downloader = Downloader::make(url);
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    const AudioFileDownloader* raw = downloader.get();
    const OnceCompletion done(std::move(completion));
    const std::string id = call.id;
    // The record still belongs to this downloader: not ended, not reset.
    auto owning = [weak, raw, id]() -> std::shared_ptr<RecordingsManager> {
        auto self = weak.lock();
        if (!self) return nullptr;
        const auto* download = self->audioDownload(id);
        return download && download->downloader.get() == raw ? self : nullptr;
    };

    downloader->handlerOnProgress = [owning, id](std::optional<double> fraction) {
        // Late reports of a download that has ended are dropped.
        if (auto self = owning()) self->audioFileDownloads[id].progress = fraction;
    };
    downloader->handlerOnSuccess = [owning, call, done](const platform::URL& file) {
        auto self = owning();
        if (!self) return;
        // A download that cannot be kept (a full disk) fails as one that
        // did not arrive: the user is told why.
        if (auto error = self->moveToCache(call, file)) return self->endDownloadWithFailure(call.id, *error, done);
        self->audioFileDownloads[call.id].progress = 1.0;
        self->cancelAudioDownload(call);
        done();
    };
    downloader->handlerOnFailure = [owning, call, done, renewed](const platform::Error& error, bool) {
        auto self = owning();
        if (!self) return;
        platform::console::print(std::string(audioFailedLine) + error.localizedDescription());
        if (!renewed && isRefusedAddress(error)) {
            // Expired by the storage's clock (the device's may be behind),
            // or signed with a key gone since: once more, from a new address.
            platform::console::print(std::string(renewingLine) + call.id);
            self->audioFileDownloads[call.id] = AudioFileDownload{};
            return self->renewAudioAddress(call, done);
        }
        self->endDownloadWithFailure(call.id, error, done);
    };
    downloader->handlerOnCancelled = [owning, id, done] {
        auto self = owning();
        if (!self) return;
        auto it = self->audioFileDownloads.find(id);
        cancelSession(it->second);
        self->audioFileDownloads.erase(it);
        done();
    };
    record->second = AudioFileDownload{downloader, 0.0};
    downloader->start("GET");
}

void RecordingsManager::endDownloadWithFailure(const std::string& callID, const platform::Error& error,
                                               const std::function<void()>& done) {
    failDownload(callID, error);
    done();
    platform::NotificationCenter::defaultCenter()->post(std::string(notification::audioDownloadFailed));
}

void RecordingsManager::failDownload(const std::string& callID, const platform::Error& error) {
    if (auto it = audioFileDownloads.find(callID); it != audioFileDownloads.end()) {
        cancelSession(it->second);
        audioFileDownloads.erase(it);
    }
    errorAudioDownload = error;
    downloadFailures_.insert_or_assign(callID, error);
}

void RecordingsManager::cancelAudioDownload(const Call& call) {
    auto it = audioFileDownloads.find(call.id);
    if (it == audioFileDownloads.end()) return;
    cancelSession(it->second);
    audioFileDownloads.erase(it);
}

std::optional<platform::Error> RecordingsManager::moveToCache(const Call& call, const platform::URL& temporaryFile) {
    const auto directory = sdk::RecordingsService::audioCacheDirectory();
    const auto destination = sdk::RecordingsService::audioCacheFile(call.id);
    if (!directory || !destination) return std::nullopt;
    const auto files = platform::FileManager::defaultManager();
    const std::string partial = *destination + std::string(partialSuffix);
    try {
        files->createDirectory(*directory, true);
        if (files->fileExists(partial)) files->removeItem(partial);
        files->copyItem(temporaryFile.path(), partial);
        // One rename: the cache holds the old file or the whole new one.
        std::filesystem::rename(partial, *destination);
    } catch (const std::exception& error) {
        platform::console::print(std::string(moveFailedLine) + describe(error));
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        // The cache's files are the app's own: what the user reads names none.
        if (const auto* platformError = dynamic_cast<const platform::Error*>(&error)) {
            return platform::ownFileError(*platformError);
        }
        const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
        return platform::ownFileWriteError(*destination, fileError ? fileError->code().value() : EIO);
    }
    if (onAudioFileStored) onAudioFileStored(platform::URL::fileURL(*destination));
    auto recording = call.audioRecording();
    auto queue = db::DatabaseManager::shared().dbQueue();
    if (!recording || !queue) return std::nullopt;
    recording->recordingType = sdk::RecordingType::phoneRecording;
    recording->owner = service_ ? service_->localOwner() : std::nullopt;
    try {
        queue->write([&](platform::db::Database& db) { sdk::Recording::insert(db, *recording); });
    } catch (const std::exception&) {
        // The file is in place; the row only describes it.
    }
    return std::nullopt;
}

void RecordingsManager::emptyCache() {
    const auto directory = sdk::RecordingsService::audioCacheDirectory();
    if (!directory) return;
    const auto files = platform::FileManager::defaultManager();
    if (!files->fileExists(*directory)) return;
    std::vector<platform::URL> items;
    try {
        items = files->contentsOfDirectory(platform::URL::fileURL(*directory, true), true);
    } catch (const std::exception& error) {
        platform::console::print(std::string(emptyCacheFailedLine) + describe(error));
        return;
    }
    for (const auto& item : items) {
        try {
            files->removeItem(item);
        } catch (const std::exception&) {
            // One file that stays does not keep the others.
        }
    }
}

}  // namespace quorvo::recordings
