// The usage statistics of the app API: "/v3/stat/call/" answers the signed-in
// user's whole call history as {"stats":[...]}, newest first, computed from
// the calls the user has stored (those the recordings endpoints serve, so a
// rename, a deletion or a newly recorded call shows at once). No period is
// taken: the app filters on the device. Each call carries
//  - "id" and "created" of the stored call (written as the service writes
//    it, "2026-12-01T10:00:00Z");
//  - "duration": the seconds of all its recordings (0 without any);
//  - "meeting_id" and "user_label" when set;
//  - "transcription_id" once its transcript is completed: the made
//    transcript's id, else one named after the call.
// Checks: the session token ("token"); each user sees only their own calls.
#include "platform/foundation/NlohmannJSON.hpp"

#include <string>

#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

/// Rows of older data directories hold a length in MPEG frames.
constexpr double secondsPerFrameAppApiStatistics = 1152.0 / 44100.0;

double number(const Database::Value& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (Database::isNull(value)) return 0;
    return static_cast<double>(Database::integer(value));
}

Response callStatistics(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto stats = nlohmann::json::array();
        for (const auto& row : sandbox.database().query(
                 "SELECT c.id, c.created, c.meeting_id, c.label, c.transcription_status, t.id, t.status,"
                 " (SELECT COALESCE(SUM(COALESCE(r.duration, r.frames * ?)), 0) FROM app_call_recordings r"
                 "  WHERE r.call_id = c.id)"
                 " FROM app_calls c LEFT JOIN app_transcriptions t ON t.call_id = c.id"
                 " WHERE c.user_id = ? ORDER BY c.created DESC, c.id DESC",
                 {secondsPerFrameAppApiStatistics, caller.userId})) {
            const auto id = Database::text(row[0]);
            nlohmann::json call{{"id", id}, {"created", Database::text(row[1])}, {"duration", number(row[7])}};
            if (!Database::isNull(row[2])) call["meeting_id"] = Database::text(row[2]);
            if (!Database::isNull(row[3])) call["user_label"] = Database::text(row[3]);
            const bool made = !Database::isNull(row[5]) && Database::text(row[6]) == "completed";
            if (made) {
                call["transcription_id"] = Database::text(row[5]);
            } else if (!Database::isNull(row[4]) && Database::text(row[4]) == "completed") {
                call["transcription_id"] = "transcription-" + id;
            }
            stats.push_back(std::move(call));
        }
        return Response::json(200, nlohmann::json{{"stats", std::move(stats)}}.dump());
    });
}

void migrateAppApiStatistics(Sandbox& sandbox) {
    // Statistics were once a table of their own; they now come from the calls.
    sandbox.database().execute("DROP TABLE IF EXISTS app_stat_calls");
}

void installAppApiStatistics(Router& router) { router.add("GET", "/v3/stat/call/", callStatistics); }

QUORVO_SANDBOX_ROUTES("appapi.statistics", migrateAppApiStatistics, installAppApiStatistics);

}  // namespace
}  // namespace quorvo::sandbox::appapi
