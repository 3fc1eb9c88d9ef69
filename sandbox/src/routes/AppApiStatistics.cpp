// The usage statistics of the app API: "/v3/stat/call/" answers the signed-in
// user's whole call history as {"stats":[...]}, newest first, each call with
// "id", "created", "duration" and, when set, "meeting_id", "user_label" and
// "transcription_id". No period is taken: the app filters on the device.
//
// "created" is kept as the service writes it: with milliseconds and a zone
// ("2026-11-30T09:15:00.250+01:00", "...000Z") or, for older calls, whole
// seconds in UTC ("2025-06-01T12:00:00Z").
#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

/// The newest seeded call: 2026-12-01 09:30:00 UTC.
constexpr std::time_t seedNewest = 1796117400;
constexpr int seedCount = 40;

/// Offsets (minutes east of UTC) the seeded texts are written in.
constexpr int seedOffsets[] = {0, 60, -300, 330, -480};

/// The instant written in one of the service's forms.
std::string statisticsTime(std::time_t time, int index) {
    if (index % 4 == 3) {  // whole seconds, UTC
        std::tm parts{};
        gmtime_r(&time, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return text;
    }
    const int offset = seedOffsets[index % std::size(seedOffsets)];
    const std::time_t local = time + static_cast<std::time_t>(offset) * 60;
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    char zone[16];
    if (offset == 0) {
        std::snprintf(zone, sizeof zone, "Z");
    } else {
        const int magnitude = offset < 0 ? -offset : offset;
        std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    }
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", (index * 250) % 1000);
    return std::string(text) + millis + zone;
}

// 40 calls of the demo user, one every 19 hours and 7 minutes back from the
// newest (so they cover weekdays, days of the month and a few months), with
// meetings, labels and transcriptions spread over them.
void seedDemoStatistics(Sandbox& sandbox, std::int64_t userId) {
    auto& db = sandbox.database();
    for (int i = 0; i < seedCount; ++i) {
        const std::time_t created = seedNewest - static_cast<std::time_t>(i) * (19 * 3600 + 7 * 60);
        char id[24];
        std::snprintf(id, sizeof id, "stat-call-%02d", i + 1);
        const double duration = 20 + (i * 73) % 900 + (i % 2 == 0 ? 0.5 : 0.0);
        Database::Value meeting = nullptr, label = nullptr, transcription = nullptr;
        if (i % 5 == 2) meeting = "meeting-" + std::to_string(i + 1);
        if (i % 3 == 0) label = "Call " + std::to_string(i + 1);
        if (i % 4 == 1) transcription = "transcription-" + std::to_string(i + 1);
        db.execute(
            "INSERT INTO app_stat_calls (id, user_id, position, created, duration, meeting_id, user_label,"
            " transcription_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {std::string(id), userId, static_cast<std::int64_t>(i), statisticsTime(created, i), duration, meeting,
             label, transcription});
    }
}

void migrate(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_stat_calls ("
        " id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, position INTEGER NOT NULL, created TEXT NOT NULL,"
        " duration REAL NOT NULL, meeting_id TEXT, user_label TEXT, transcription_id TEXT)");
    if (!sandbox.options().seedDemoData) return;
    auto user = userWithPhoneNumber(sandbox, std::string(demoPhoneNumber));
    if (!user) return;
    auto existing = db.queryOne("SELECT COUNT(*) FROM app_stat_calls WHERE user_id = ?", {*user});
    if (existing && Database::integer((*existing)[0]) > 0) return;
    db.transaction([&] { seedDemoStatistics(sandbox, *user); });
}

double number(const Database::Value& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return static_cast<double>(Database::integer(value));
}

Response callStatistics(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto stats = nlohmann::json::array();
        for (const auto& row : sandbox.database().query(
                 "SELECT id, created, duration, meeting_id, user_label, transcription_id FROM app_stat_calls"
                 " WHERE user_id = ? ORDER BY position",
                 {caller.userId})) {
            nlohmann::json call{
                {"id", Database::text(row[0])}, {"created", Database::text(row[1])}, {"duration", number(row[2])}};
            if (!Database::isNull(row[3])) call["meeting_id"] = Database::text(row[3]);
            if (!Database::isNull(row[4])) call["user_label"] = Database::text(row[4]);
            if (!Database::isNull(row[5])) call["transcription_id"] = Database::text(row[5]);
            stats.push_back(std::move(call));
        }
        return Response::json(200, nlohmann::json{{"stats", std::move(stats)}}.dump());
    });
}

void install(Router& router) { router.add("GET", "/v3/stat/call/", callStatistics); }

QUORVO_SANDBOX_ROUTES("appapi.statistics", migrate, install);

}  // namespace
}  // namespace quorvo::sandbox::appapi
