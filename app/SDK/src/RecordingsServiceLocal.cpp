// The local side of the recordings service: audio files on the device and
// the voice recordings of the local database. Nothing here sends a request.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/av/AudioRecorder.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseError.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace quorvo::sdk {
namespace {

/// The delay before the download URL is answered, on either path.
constexpr double downloadURLDelay = 0.25;

/// An id names a file directly inside Documents or Caches: no separator, no
/// parent reference, no NUL, not empty.
bool isSafeFileName(std::string_view id) {
    return !id.empty() && id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos &&
           id.find("..") == std::string_view::npos;
}

std::optional<std::string> firstPath(platform::SearchPathDirectory directory) {
    auto urls = platform::FileManager::defaultManager()->urls(directory);
    if (urls.empty()) return std::nullopt;
    return urls.front().path();
}

std::shared_ptr<platform::db::DatabaseQueue> openQueue() {
    auto queue = db::DatabaseManager::shared().dbQueue();
    if (!queue) throw ApiError(ApiError::Kind::databaseError);
    return queue;
}

Recording audioRecordingOf(const Call& call) {
    auto recording = call.audioRecording();
    if (!recording) throw ApiError::failure(std::string(RecordingsService::emptyRecordingMessage));
    return *recording;
}

}  // namespace

std::optional<std::string> RecordingsService::audioCacheDirectory() {
    auto caches = firstPath(platform::SearchPathDirectory::cachesDirectory);
    if (!caches) return std::nullopt;
    return *caches + "/" + std::string(audioCacheFolderName);
}

std::optional<std::string> RecordingsService::audioCacheFile(const std::string& callID) {
    auto caches = audioCacheDirectory();
    if (!caches || !isSafeFileName(callID)) return std::nullopt;
    return *caches + "/" + callID + ".mp3";
}

std::optional<platform::URL> RecordingsService::localAudioFileURL(const Call& call) const {
    auto documents = firstPath(platform::SearchPathDirectory::documentDirectory);
    auto downloaded = audioCacheFile(call.id);
    if (!documents || !downloaded) return std::nullopt;
    const auto files = platform::FileManager::defaultManager();
    const std::string recorded = *documents + "/" + call.id + ".m4a";
    if (files->fileExists(recorded)) return platform::URL::fileURL(recorded);
    if (files->fileExists(*downloaded)) return platform::URL::fileURL(*downloaded);
    return std::nullopt;
}

void RecordingsService::deleteLocalAudio(const Call& call) const {
    const Recording recording = audioRecordingOf(call);
    if (auto url = localAudioFileURL(call)) {
        try {
            platform::FileManager::defaultManager()->removeItem(*url);
        } catch (const platform::Error&) {
            // A file that cannot be removed does not keep the row.
        }
    }
    openQueue()->write([&](platform::db::Database& db) { Recording::deleteByID(db, recording.id); });
}

namespace {

// The side file that names whose memo is being recorded.
std::filesystem::path ownerFileOf(const std::filesystem::path& recording) {
    auto file = recording;
    file += ".owner";
    return file;
}

}  // namespace

void RecordingsService::noteRecordingOwner(const std::string& recordingPath, const std::optional<std::string>& owner) {
    const auto file = ownerFileOf(recordingPath);
    std::error_code ec;
    if (!owner) {
        std::filesystem::remove(file, ec);
        return;
    }
    // Not kept is not fatal: the memo is then kept for the account signed in
    // at the next launch, or waits for one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << *owner;
}

RecordingsService::UnreferencedVoiceFiles RecordingsService::recoverUnreferencedVoiceFiles(
    const std::optional<std::string>& signedIn) {
    UnreferencedVoiceFiles outcome;
    const auto documents = firstPath(platform::SearchPathDirectory::documentDirectory);
    if (!documents) return outcome;
    auto queue = openQueue();
    const auto ids = queue->read([](platform::db::Database& db) {
        std::set<std::string> out;
        db.forEachRow("SELECT \"id\" FROM \"recording\"", {},
                      [&](const platform::db::Row& row) { out.insert(row.text("id")); });
        return out;
    });
    std::error_code ec;
    std::vector<std::filesystem::path> unreferenced;
    std::vector<std::filesystem::path> unfinished;
    for (auto it = std::filesystem::directory_iterator(*documents, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const auto& path = it->path();
        if (!it->is_regular_file(ec)) continue;
        if (path.extension() == ".m4a" && !ids.contains(path.stem().string())) unreferenced.push_back(path);
        // A stop cut off while it made the memo an ordinary file: the memo
        // itself is still whole under its own name.
        if (path.extension() == ".whole" && path.stem().extension() == ".m4a") unfinished.push_back(path);
    }
    for (const auto& path : unfinished) std::filesystem::remove(path, ec);
    const auto files = platform::FileManager::defaultManager();
    for (const auto& path : unreferenced) {
        std::optional<double> seconds;
        try {
            seconds = platform::av::AudioRecorder::recoverCutRecording(path);
        } catch (const platform::Error& error) {
            // Nothing can be told of it here: it stays for a later launch.
            platform::console::print("[RecordingsService] A voice file was left as it is: " + error.localizedDescription());
            continue;
        }
        if (!seconds) {
            // Cut before its first fragment was whole, or no recording: there
            // is nothing to hear in it.
            if (std::filesystem::remove(path, ec)) ++outcome.removed;
            std::filesystem::remove(ownerFileOf(path), ec);
            platform::console::print("[RecordingsService] A voice file without readable audio was removed: " +
                                     path.filename().string());
            continue;
        }
        // The account that recorded it (named beside it), else the one
        // signed in now; with neither known, it waits for a launch that
        // knows, rather than going to whoever signs in next.
        std::optional<std::string> owner = signedIn;
        if (std::ifstream in(ownerFileOf(path), std::ios::binary); in) {
            std::string recorder((std::istreambuf_iterator<char>(in)), {});
            if (!recorder.empty()) owner = std::move(recorder);
        }
        if (!owner) {
            platform::console::print("[RecordingsService] A memo cut off while it was recorded waits for its account");
            continue;
        }
        // The memo as the stop button keeps one saved without a name; its
        // date is when its last second was written.
        platform::Date written = platform::Date::now();
        try {
            written = std::min(written, files->attributesOfItem(path.string()).modificationDate);
        } catch (const platform::Error&) {
        }
        const auto id = path.stem().string();
        const auto label = ui::localized("label.untitled");
        queue->write([&](platform::db::Database& db) {
            Recording::insertLocal(db, id, written, label, *seconds, FileType::m4a, RecordingType::voiceRecording,
                                   owner);
        });
        std::filesystem::remove(ownerFileOf(path), ec);
        platform::console::print(fmt::format("[RecordingsService] A memo cut off while it was recorded was kept ({:.1f} s)",
                                             *seconds));
        ++outcome.kept;
    }
    // The bars the player keeps beside a voice file ("<id>.m4a.waveform") go
    // with it: one whose file is gone (deleted, or removed above) is left over.
    std::vector<std::filesystem::path> leftOver;
    const auto barsOfVoice = keptWaveformFile(".m4a");
    for (auto it = std::filesystem::directory_iterator(*documents, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const auto& path = it->path();
        const auto name = path.filename().string();
        if (name.size() > barsOfVoice.size() && name.ends_with(barsOfVoice) && it->is_regular_file(ec) &&
            !std::filesystem::exists(path.parent_path() / path.stem(), ec)) {
            leftOver.push_back(path);
        }
    }
    for (const auto& path : leftOver) std::filesystem::remove(path, ec);
    return outcome;
}

void RecordingsService::setLocalOwner(std::optional<std::string> owner) {
    if (owner == localOwner_) return;
    localOwner_ = std::move(owner);
    adoptedIn_.reset();
    platform::NotificationCenter::defaultCenter()->post(std::string(NotificationLocalOwnerChanged));
}

void RecordingsService::adoptUnownedRows(const std::shared_ptr<platform::db::DatabaseQueue>& queue,
                                         const std::string& owner) const {
    if (adoptedIn_.lock() == queue) return;
    queue->write([&](platform::db::Database& db) { Recording::adoptUnowned(db, owner); });
    adoptedIn_ = queue;
}

std::vector<Call> RecordingsService::localCalls() const {
    auto queue = db::DatabaseManager::shared().dbQueue();
    if (!queue || !localOwner_) return {};
    const std::string owner = *localOwner_;
    std::vector<Recording> recordings;
    try {
        adoptUnownedRows(queue, owner);
        recordings = queue->read([&](platform::db::Database& db) {
            return Recording::fetchByType(db, RecordingType::voiceRecording, owner);
        });
    } catch (const platform::Error&) {
        return {};
    }
    std::vector<Call> calls;
    calls.reserve(recordings.size());
    for (Recording& recording : recordings) {
        Call call;
        call.id = recording.id;
        call.created = recording.dateCreated.value_or(platform::Date::now());
        call.serviceID = "";
        call.label = recording.label;
        call.recordings = std::vector<Recording>{std::move(recording)};
        calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<Recording> RecordingsService::removeListsFromLocalRecordings(
    const std::function<bool(const std::string& listID)>& isGone) const {
    if (!localOwner_) return {};
    const std::string owner = *localOwner_;
    const auto holdsAGoneList = [&](const Recording& recording) {
        return recording.memoCategories && std::ranges::any_of(*recording.memoCategories, isGone);
    };
    // Most reads of the lists find nothing to change: they take no write.
    const bool anyToChange = openQueue()->read([&](platform::db::Database& db) {
        return std::ranges::any_of(Recording::fetchByType(db, RecordingType::voiceRecording, owner), holdsAGoneList);
    });
    if (!anyToChange) return {};
    std::vector<Recording> changed;
    openQueue()->write([&](platform::db::Database& db) {
        changed.clear();  // a write that is run again starts over
        for (Recording recording : Recording::fetchByType(db, RecordingType::voiceRecording, owner)) {
            if (!recording.memoCategories) continue;
            auto& lists = *recording.memoCategories;
            if (std::erase_if(lists, isGone) == 0) continue;
            Recording::save(db, recording);
            changed.push_back(std::move(recording));
        }
    });
    return changed;
}

void RecordingsService::updateLocalLabel(const std::string& label, const Call& call) const {
    const Recording recording = audioRecordingOf(call);
    openQueue()->write([&](platform::db::Database& db) { Recording::updateLabel(db, recording.id, label); });
}

void RecordingsService::fetchAudioDownloadURL(const Call& call, std::function<void(platform::URL)> onSuccess,
                                              Request::FailureCallback onFailure) const {
    std::optional<platform::URL> url;
    if (auto recording = call.audioRecording()) url = platform::URL::make(recording->uri);
    platform::DispatchQueue::main().asyncAfter(
        platform::DispatchTime::now() + downloadURLDelay,
        [url = std::move(url), onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
            if (url) {
                if (onSuccess) onSuccess(*url);
            } else if (onFailure) {
                onFailure(makeError(0, std::string(noDownloadURLMessage)), false);
            }
        });
}

}  // namespace quorvo::sdk
