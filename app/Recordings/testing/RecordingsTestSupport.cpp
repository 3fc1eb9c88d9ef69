/*
 * Gives tests a view of the requests the fixture's transport has recorded, and puts voice memos
 * straight into the database. The two request helpers share one path matcher, so both accept an
 * exact path or a prefix ending in "*".
 */
#include "RecordingsTestSupport.hpp"

#include "QuorvoSDK/Recording.hpp"
#include "platform/foundation/URLComponents.hpp"

namespace quorvo::recordings::test {

namespace {
constexpr double january2026 = 1767225600;  // 2026-01-01T00:00:00Z
}

namespace {
/// The request's URL path is `path`, or begins with it when it ends in "*".
bool matches(const platform::URLRequest& request, const std::string& path) {
    if (!request.url()) return false;
    const auto actual = request.url()->path();
    // For "/v3/call*" the star is cut off, and a path such as "/v3/call/7" matches by its start.
    return path.ends_with("*") ? actual.starts_with(path.substr(0, path.size() - 1)) : actual == path;
}
}  // namespace

std::optional<std::string> RecordingsTest::lastQuery(const std::string& path, const std::string& item) const {
    const auto requests = transport->requests();
    // Searched from the newest request back. The first match decides, even if it lacks the item.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (!matches(*it, path)) continue;
        auto components = platform::URLComponents::make(*it->url(), true);
        if (!components) return std::nullopt;
        for (const auto& query : components->queryItems().value_or(std::vector<platform::URLQueryItem>{})) {
            // An item without a value gives an empty string, which differs from an absent item's
            // nullopt.
            if (query.name == item) return query.value.value_or("");
        }
        return std::nullopt;
    }
    return std::nullopt;
}

int RecordingsTest::requestsTo(const std::string& path) const {
    int count = 0;
    for (const auto& request : transport->requests()) count += matches(request, path);
    return count;
}

void RecordingsTest::storeMemo(const std::string& id, int seconds, std::vector<std::string> lists) {
    db::DatabaseManager::shared().dbQueue()->write([&](platform::db::Database& db) {
        // The offset sets the memo's date: 60 puts it one minute after the base.
        sdk::Recording::insertLocal(db, id, platform::Date::withTimeIntervalSince1970(january2026 + seconds), "memo " + id,
                                    3, sdk::FileType::m4a, sdk::RecordingType::voiceRecording, service->localOwner());
        for (const auto& list : lists) sdk::Recording::addMemoCategory(db, id, list, [](const sdk::Recording&) {});
    });
}

}  // namespace quorvo::recordings::test
