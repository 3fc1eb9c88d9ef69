#pragma once
// What the store's tests share: a signed-in test root over the in-process
// transport, the local database, a log of the store's notifications, call
// and page JSON as the app API sends it, and voice memos on the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NlohmannJSON.hpp"

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::recordings::test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::net::StubResponse;

/// The store's notifications (names beginning "RecordingsManager."), in order.
class PostLog {
public:
    PostLog() {
        token_ = platform::NotificationCenter::defaultCenter()->addObserver(
            std::nullopt, nullptr, [this](const platform::Notification& n) {
                if (n.name.starts_with("RecordingsManager.")) {
                    names.push_back(n.name.substr(std::string_view("RecordingsManager.Notification").size()));
                    last = n;
                }
            });
    }
    ~PostLog() { platform::NotificationCenter::defaultCenter()->removeObserver(token_); }
    PostLog(const PostLog&) = delete;
    PostLog& operator=(const PostLog&) = delete;

    /// The names without "RecordingsManager.Notification".
    std::vector<std::string> names;
    std::optional<platform::Notification> last;
    void clear() { names.clear(); }

private:
    platform::NotificationCenter::ObserverToken token_;
};

/// A call of the app API: created `seconds` after 2026-01-01 (UTC), with one
/// mp3 recording at `uri` unless it is empty.
inline Json callJSON(const std::string& id, int seconds, std::string uri = "", std::optional<std::string> label = {}) {
    const int minutes = seconds / 60;
    char created[40];
    std::snprintf(created, sizeof created, "2026-01-01T%02d:%02d:%02dZ", minutes / 60, minutes % 60, seconds % 60);
    Json call = {{"id", id}, {"created", created}, {"service_id", "svc"}, {"categories", Json::array()}};
    if (label) call["user_label"] = *label;
    if (!uri.empty()) {
        call["recordings"] = Json::array({{{"id", "rec-" + id},
                                           {"created", created},
                                           {"service_id", "svc"},
                                           {"uri", uri},
                                           {"duration", 12.5},
                                           {"filetype", "mp3"}}});
    }
    return call;
}

/// A page: the calls and the cursor of the next (none on the last).
inline std::string pageJSON(const std::vector<Json>& calls, std::optional<std::string> next = {}) {
    Json page = {{"calls", calls}};
    if (next) page["next_cursor"] = *next;
    return page.dump();
}

/// `count` calls "<prefix>0"... one second apart, newest first.
inline std::vector<Json> manyCalls(int count, const std::string& prefix = "c") {
    std::vector<Json> calls;
    for (int i = 0; i < count; ++i) calls.push_back(callJSON(prefix + std::to_string(i), 40000 - i));
    return calls;
}

/// The ids of a vector or list of calls, in order.
template <class Calls>
std::vector<std::string> idsOf(const Calls& calls) {
    std::vector<std::string> ids;
    for (const auto& call : calls) ids.push_back(call.id);
    return ids;
}

class RecordingsTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        platform::net::setTransport(transport);
        db::DatabaseManager::setupDatabase();
        root->signIn("token-1");
        service->setLocalOwner(std::string(memoOwner));
    }

    /// The signed-in account whose memos `storeMemo` stores (the account
    /// store's part in the app).
    static constexpr std::string_view memoOwner = "account-1";

    /// The manager, made now (its start refreshes when signed in).
    RecordingsManager& makeManager() {
        manager = RecordingsManager::make(root, service);
        return *manager;
    }
    void serve(const std::string& method, const std::string& path, StubResponse response) {
        transport->route(method, path, std::move(response));
    }
    void servePage(const std::string& path, const std::vector<Json>& calls, std::optional<std::string> next = {}) {
        serve("GET", path, StubResponse{200, {}, pageJSON(calls, std::move(next))});
    }
    /// The query item of the last request to `path` (a prefix when it ends in "*").
    std::optional<std::string> lastQuery(const std::string& path, const std::string& item) const;
    int requestsTo(const std::string& path) const;

    /// A voice memo on the device of the local owner, created `seconds` after 2026-01-01.
    void storeMemo(const std::string& id, int seconds, std::vector<std::string> lists = {});
    fs::path audioCache() const { return world.containerRoot() / "Library" / "Caches" / "Audio"; }
    fs::path documents() const { return world.containerRoot() / "Documents"; }
    static void writeFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    static std::string readFile(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// Signs the user out as the app does: forgets the session and posts;
    /// whose memos are seen is nobody's then (the account store's part).
    void signOut() {
        root->deleteSession();
        service->setLocalOwner(std::nullopt);
    }
    void advanceSeconds(double seconds) {
        world.advance(std::chrono::duration_cast<platform::Clock::duration>(std::chrono::duration<double>(seconds)));
    }

    std::shared_ptr<platform::net::InProcessTransport> transport =
        std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<sdk::test::TestRoot> root = sdk::test::TestRoot::make("https://api.test");
    std::shared_ptr<sdk::RecordingsService> service = std::make_shared<sdk::RecordingsService>(root);
    std::shared_ptr<RecordingsManager> manager;
};

}  // namespace quorvo::recordings::test
