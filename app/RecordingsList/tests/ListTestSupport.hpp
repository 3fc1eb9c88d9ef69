#pragma once
// What the list's tests share: the store's fixture (a signed-in test root
// over the in-process transport, the local database) with the shared store
// made over it, the app's texts as the main bundle, calls made in code, and
// a list service whose answers the test chooses.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "RecordingsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/rx/Observable.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::recordings::test {

/// 2026-01-01T00:00:00Z plus `seconds`.
inline platform::Date januaryDate(double seconds) { return platform::Date::withTimeIntervalSince1970(1767225600 + seconds); }

/// A call made in code: one mp3 recording of `duration` seconds at `uri`
/// (none when `duration` is negative), of `type` when given.
inline sdk::Call makeCall(std::string id, std::optional<std::string> label = std::nullopt, double duration = 12,
                          std::optional<sdk::RecordingType> type = std::nullopt, std::string uri = "") {
    sdk::Call call;
    call.id = id;
    call.created = januaryDate(3600);
    call.serviceID = "svc";
    call.label = std::move(label);
    if (duration >= 0) {
        sdk::Recording recording;
        recording.id = "rec-" + id;
        recording.uri = std::move(uri);
        recording.duration = duration;
        recording.filetype = sdk::FileType::mp3;
        recording.recordingType = type;
        call.recordings = std::vector<sdk::Recording>{recording};
    }
    return call;
}

/// A list service that keeps each request's callbacks for the test to answer.
class FakeFolderService final : public FolderServiceProtocol {
public:
    struct Pending {
        std::string callID;
        std::string listID;
        DoneCallback success;
        CancelledCallback cancelled;
        FailureCallback failure;
    };
    std::vector<Pending> removals;
    std::vector<ListsCallback> listReads;

    void fetchLists(ListsCallback success, CancelledCallback, FailureCallback) override { listReads.push_back(success); }
    void createList(const std::string&, ListsCallback, CancelledCallback, FailureCallback) override {}
    void editList(const std::string&, const std::string&, DoneCallback, CancelledCallback, FailureCallback) override {}
    void deleteList(const std::string&, DoneCallback, CancelledCallback, FailureCallback) override {}
    void addRecordingToList(const sdk::Call&, const std::string&, DoneCallback, CancelledCallback,
                            FailureCallback) override {}
    void addRecordingToLists(const sdk::Call&, const std::vector<std::string>&, DoneCallback, CancelledCallback,
                             FailureCallback) override {}
    void removeRecordingFromList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                                 CancelledCallback cancelled, FailureCallback failure) override {
        removals.push_back({call.id, listID, std::move(success), std::move(cancelled), std::move(failure)});
    }
};

/// Every value a stream sends while the log lives.
template <class T>
class StreamLog {
public:
    explicit StreamLog(const platform::rx::Observable<T>& stream)
        : subscription_(stream.subscribe([this](const T& value) { values.push_back(value); })) {}
    ~StreamLog() { subscription_.dispose(); }
    std::vector<T> values;

private:
    platform::rx::Disposable subscription_;
};

class ListTest : public RecordingsTest {
protected:
    static constexpr const char* supportEmail = "help@quorvo.test";

    void SetUp() override {
        RecordingsTest::SetUp();
        useBundle(std::string(R"({"CFBundleName":"Quorvo","Support Email":")") + supportEmail + "\"}");
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding({}));
        // The image assets the app ships (the empty states' pictures are the
        // bundle's own drawings, whose clear margins the layout relies on).
        for (const char* name : {"iconCall", "iconMemo", "Icon.Calendar2Selected", "inFavoritesIcon", "addToFavoritesIcon",
                                 "iconSearch", "iconSettings", "favoritesListIcon", "analyticsIcon", "iconSwipeDelete",
                                 "iconSwipeEdit"})
            platform::ui::Image::registerNamed(name, platform::ui::Image(name, {24, 24}));
    }
    /// The app's resources with `info` as the bundle's Info.json.
    void useBundle(const std::string& info) {
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES, bundle,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::ofstream(bundle / "Info.json", std::ios::trunc) << info;
        platform::Bundle::setMainBundlePath(bundle);
    }
    /// The shared store over the test root, with `calls` as its first page.
    RecordingsManager& makeStore(const std::vector<Json>& calls, std::optional<std::string> next = {}) {
        servePage("/v3/recording", calls, next);
        servePage("/v3/recording/call", calls, next);
        servePage("/v3/recording/meeting", calls, next);
        makeManager();
        RecordingsManager::setShared(manager);
        world.runUntilIdle();
        return *manager;
    }
    /// A file standing for the call's downloaded audio.
    void cacheAudio(const std::string& callID) { writeFile(audioCache() / (callID + ".mp3"), "audio"); }
};

}  // namespace quorvo::recordings::test
