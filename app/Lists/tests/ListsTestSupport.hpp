/*
 * Gives a list test its inputs and its means of seeing results. A view model calls one of the
 * service overrides, which stores the request with its callbacks and returns without answering;
 * the test later picks the newest request of an operation and runs one of those callbacks. What
 * follows shows up as further requests, as posts in a notification log or as tracked event names.
 * The fixture must be set up before a store is made.
 */
#pragma once
// What the lists tests share: the store's fixture (a signed-in test root,
// the local database, pages served by the in-process transport), the app's
// resources as the main bundle (texts, and the catalogue's own images), a
// list service that keeps each request for the test to answer, and the
// analytics events sent.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "ListTestSupport.hpp"
#include "RecordingsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/services/Leanplum.hpp"

namespace quorvo::lists::test {

using recordings::test::Json;
using recordings::test::callJSON;

/// A list service that keeps every request; the test answers them.
class ScriptedFolderService final : public recordings::FolderServiceProtocol {
public:
    // One shape serves the seven operations, and parts an operation lacks stay empty. Fetch and
    // create fill `lists`, the other five fill `done`. The overrides initialise it by position, so
    // a new or moved field means changing each of them.
    struct Request {
        std::string operation;  // "fetch", "create", "edit", "delete", "add", "set", "remove"
        std::string callID;
        std::string listID;
        std::string name;
        std::vector<std::string> listIDs;
        ListsCallback lists;
        DoneCallback done;
        CancelledCallback cancelled;
        FailureCallback failure;
    };
    // Answered requests stay here, so counts cover the whole test and a request can be answered
    // again.
    std::vector<Request> requests;

    std::size_t count(const std::string& operation) const {
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                       [&](const Request& r) { return r.operation == operation; }));
    }
    /// The last request of `operation` (the test fails without one).
    Request& last(const std::string& operation) {
        // Searching from the back finds the newest match; an older request with the same operation
        // is out of reach of the answer helpers.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->operation == operation) return *it;
        }
        ADD_FAILURE() << "no " << operation << " request";
        // ADD_FAILURE does not stop the test, so there must be something to return. The empty
        // request has no callbacks, and the helpers then do nothing; it is static because the
        // reference outlives this call.
        static Request none;
        return none;
    }
    void answerLists(const std::string& operation, std::vector<recordings::Category> lists) {
        // The callback is copied before it runs because it may send a new request: an empty fetch
        // leads to a create, whose push_back can reallocate `requests` and destroy the stored
        // function in mid-call.
        auto callback = last(operation).lists;
        if (callback) callback(std::move(lists));
    }
    void fail(const std::string& operation, const std::string& message) {
        auto callback = last(operation).failure;
        if (callback) callback(recordings::FolderService::makeError(400, message), false);
    }
    void cancel(const std::string& operation) {
        auto callback = last(operation).cancelled;
        if (callback) callback();
    }
    void succeed(const std::string& operation) {
        auto callback = last(operation).done;
        if (callback) callback();
    }

    void fetchLists(ListsCallback success, CancelledCallback cancelled, FailureCallback failure) override {
        requests.push_back({"fetch", "", "", "", {}, std::move(success), {}, std::move(cancelled), std::move(failure)});
    }
    void createList(const std::string& name, ListsCallback success, CancelledCallback cancelled,
                    FailureCallback failure) override {
        requests.push_back({"create", "", "", name, {}, std::move(success), {}, std::move(cancelled), std::move(failure)});
    }
    void editList(const std::string& listID, const std::string& name, DoneCallback success, CancelledCallback cancelled,
                  FailureCallback failure) override {
        requests.push_back({"edit", "", listID, name, {}, {}, std::move(success), std::move(cancelled), std::move(failure)});
    }
    void deleteList(const std::string& listID, DoneCallback success, CancelledCallback cancelled,
                    FailureCallback failure) override {
        requests.push_back({"delete", "", listID, "", {}, {}, std::move(success), std::move(cancelled), std::move(failure)});
    }
    void addRecordingToList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                            CancelledCallback cancelled, FailureCallback failure) override {
        requests.push_back({"add", call.id, listID, "", {}, {}, std::move(success), std::move(cancelled), std::move(failure)});
    }
    void addRecordingToLists(const sdk::Call& call, const std::vector<std::string>& listIDs, DoneCallback success,
                             CancelledCallback cancelled, FailureCallback failure) override {
        // The set of lists goes into `listIDs` and `listID` stays empty, unlike in the single-list
        // operations.
        requests.push_back({"set", call.id, "", "", listIDs, {}, std::move(success), std::move(cancelled), std::move(failure)});
    }
    void removeRecordingFromList(const sdk::Call& call, const std::string& listID, DoneCallback success,
                                 CancelledCallback cancelled, FailureCallback failure) override {
        requests.push_back({"remove", call.id, listID, "", {}, {}, std::move(success), std::move(cancelled), std::move(failure)});
    }
};

using recordings::test::StreamLog;

/// The notifications of one name, with their user info.
class NotificationLog {
public:
    // The observers capture this log's address, so it must stay where it was built. The names
    // share one vector, which keeps the order of arrival across them.
    explicit NotificationLog(std::vector<std::string> names) {
        for (auto& name : names) {
            tokens_.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
                name, nullptr, [this](const platform::Notification& n) { posts.push_back(n); }));
        }
    }
    ~NotificationLog() {
        for (auto& token : tokens_) platform::NotificationCenter::defaultCenter()->removeObserver(token);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& n : posts) all.push_back(n.name);
        return all;
    }
    std::vector<platform::Notification> posts;

private:
    std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

inline recordings::Category list(std::string id, std::string name) { return {std::move(id), std::move(name)}; }

class ListsTest : public recordings::test::RecordingsTest {
protected:
    void SetUp() override {
        RecordingsTest::SetUp();
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES, bundle,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // Written after the copy so that it replaces an Info.json among the resources. The
        // temporary stream closes at the end of the statement, before the bundle path is set.
        std::ofstream(bundle / "Info.json", std::ios::trunc) << R"({"CFBundleName":"Quorvo"})";
        platform::Bundle::setMainBundlePath(bundle);
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding({}));
    }
    void TearDown() override {
        signOut();
        advanceSeconds(1);
    }
    /// The shared store over the test root with `calls` as its first page.
    recordings::RecordingsManager& makeStore(const std::vector<Json>& calls, std::optional<std::string> next = {}) {
        // The same first page is served under the three paths, and before the manager is built, so
        // its first reads find an answer. Running until idle lets pending work finish before the
        // store is returned. A later call replaces `manager`, so use the newest reference.
        servePage("/v3/recording", calls, next);
        servePage("/v3/recording/call", calls, next);
        servePage("/v3/recording/meeting", calls, next);
        makeManager();
        recordings::RecordingsManager::setShared(manager);
        world.runUntilIdle();
        return *manager;
    }
    std::string banner() const { return quorvo::ui::AlertManager::shared().currentBannerText(); }
    static void post(std::string_view name, platform::Notification::UserInfo info = {}) {
        platform::NotificationCenter::defaultCenter()->post(std::string(name), nullptr, std::move(info));
    }
    /// The analytics event names sent since the last mark.
    std::vector<std::string> events() const {
        auto all = platform::services::Leanplum::trackedEvents();
        std::vector<std::string> names;
        // The mark is an index into the tracked events: with a mark of 5 and 7 events, entries 5
        // and 6 are returned. The minimum keeps the result empty if the log is now shorter than
        // the mark.
        for (auto i = std::min(eventMark, all.size()); i < all.size(); ++i) names.push_back(all[i].name);
        return names;
    }
    void markEvents() { eventMark = platform::services::Leanplum::trackedEvents().size(); }

    std::size_t eventMark = 0;
    std::shared_ptr<ScriptedFolderService> folders = std::make_shared<ScriptedFolderService>();
};

}  // namespace quorvo::lists::test
