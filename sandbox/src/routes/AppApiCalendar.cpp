// The meeting calendar of the app API. A user links a calendar by handing
// over the provider sign-in's server code ("/v3/calendar/oauth", a code the
// provider of CalendarProvider.cpp issued, taken once); the link
// answers a calendar auth id and the calendar's id. The first events fetch
// that asks for background reading ("Calendar-async: true") answers without
// a sync time and finishes the reading, so the next fetch has the events;
// a fetch without that header reads at once. Events carry meeting details
// the user can edit; a revoked provider sign-in (the column "expired")
// answers every fetch with 400, which makes the app sign the calendar out.
//
// The demo user has a linked, already read calendar with a few meetings;
// it is seeded on the demo user's first calendar request, so that it does
// not depend on the order in which route modules create their tables.

#include "platform/foundation/NlohmannJSON.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <stdexcept>

#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

constexpr const char* eventColumns =
    "event_id, created, summary, description, start_at, end_at, password, meeting_id, phone_number, service, record,"
    " status";

/// "YYYY-MM-DDTHH:MM:SSZ" of an instant.
std::string isoText(std::chrono::system_clock::time_point instant) {
    const auto t = std::chrono::system_clock::to_time_t(instant);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

/// The sandbox's now plus `offset`.
std::string isoTimeAppApiCalendar(const Sandbox& sandbox, std::chrono::system_clock::duration offset = {}) {
    return isoText(sandbox.now() + offset);
}

/// The world's calendar (its zone: Options::timeZone).
platform::Calendar worldCalendar(const Sandbox& sandbox) {
    platform::Calendar calendar(platform::Calendar::Identifier::gregorian);
    calendar.setTimeZone(platform::TimeZone::make(sandbox.options().timeZone).value_or(platform::TimeZone::utc()));
    return calendar;
}

/// The sandbox's now as a date.
platform::Date worldNow(const Sandbox& sandbox) {
    return platform::Date::withTimeIntervalSince1970(
        std::chrono::duration<double>(sandbox.now().time_since_epoch()).count());
}

/// The instant of "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+0000" (what this
/// file writes); nothing for another text.
std::optional<platform::Date> utcInstant(const std::string& text) {
    std::tm tm{};
    char zone[8] = {};
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, zone) != 7 ||
        (std::string_view(zone) != "Z" && std::string_view(zone) != "+0000")) {
        return std::nullopt;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return platform::Date::withTimeIntervalSince1970(static_cast<double>(timegm(&tm)));
}

/// "YYYY-MM-DDTHH:MM:00+0000", as the provider writes meeting times.
std::string meetingText(platform::Date date) {
    const auto t = static_cast<std::time_t>(date.timeIntervalSince1970());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:00+0000", &tm);
    return buf;
}

/// The sandbox's today plus `days`, at `hour`:`minutes` on that day in the
/// world's zone (Options::timeZone), as the calendar provider writes meeting
/// times: in UTC, "YYYY-MM-DDTHH:MM:00+0000" (the app reads a numeric zone).
std::string meetingTime(const Sandbox& sandbox, int days, int hour, int minutes = 0) {
    using platform::CalendarComponent;
    const auto calendar = worldCalendar(sandbox);
    const auto now = worldNow(sandbox);
    auto day = calendar.dateComponents({CalendarComponent::year, CalendarComponent::month, CalendarComponent::day},
                                       calendar.startOfDay(now));
    day.day = day.day.value_or(1) + days;
    day.hour = hour;
    day.minute = 0;
    const auto start = calendar.date(day).and_then(
        [&](platform::Date atHour) { return calendar.dateByAdding(CalendarComponent::minute, minutes, atHour); });
    return meetingText(start.value_or(now));
}

struct TemplateEvent {
    const char* summary;
    const char* description;
    int day, hour, minutes, lengthMinutes;
    const char* password;
    const char* meetingId;
    const char* phoneNumber;
    const char* service;
    bool record;
    const char* status;
};

// What reading a calendar finds: one meeting with every detail, one without
// a password (the user types it), one without dial-in details at all.
constexpr TemplateEvent templateEvents[] = {
    {"Weekly team sync", "Agenda in the shared notes", 0, 9, 30, 30, "q7Rt2x", "84512345678", "+16465588656",
     "zoom", true, "confirmed"},
    {"Customer interview", nullptr, 0, 14, 0, 45, nullptr, "93177720041", "+16469313860", "zoom", false,
     "confirmed"},
    {"Quarterly review", "Numbers for Q4", 3, 16, 0, 60, nullptr, nullptr, nullptr, "google", false, "tentative"},
};

void migrateAppApiCalendar(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_calendar_links ("
        " calendar_auth_id TEXT PRIMARY KEY,"
        " user_id INTEGER NOT NULL,"
        " calendar_id TEXT NOT NULL,"
        " calendar_name TEXT NOT NULL,"
        " last_synced TEXT,"
        " expired INTEGER NOT NULL DEFAULT 0)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_calendar_events ("
        " event_id TEXT PRIMARY KEY,"
        " calendar_auth_id TEXT NOT NULL,"
        " user_id INTEGER NOT NULL,"
        " created TEXT, summary TEXT, description TEXT,"
        " start_at TEXT NOT NULL, end_at TEXT NOT NULL,"
        " password TEXT, meeting_id TEXT, phone_number TEXT,"
        " service TEXT NOT NULL, record INTEGER NOT NULL, status TEXT)");
    db.execute("CREATE TABLE IF NOT EXISTS app_calendar_seeded (user_id INTEGER PRIMARY KEY)");
}

Database::Value optionalTextAppApiCalendar(const char* text) {
    if (!text) return nullptr;
    return std::string(text);
}

/// Reading the calendar: the meetings it holds become the link's events and
/// the link gets its sync time.
void syncLink(Sandbox& sandbox, const std::string& authId, std::int64_t userId) {
    auto& db = sandbox.database();
    db.transaction([&] {
        db.execute("DELETE FROM app_calendar_events WHERE calendar_auth_id = ?", {authId});
        for (const auto& e : templateEvents) {
            const std::string start = meetingTime(sandbox, e.day, e.hour, e.minutes);
            const std::string end = meetingTime(sandbox, e.day, e.hour, e.minutes + e.lengthMinutes);
            db.execute(std::string("INSERT INTO app_calendar_events (") + eventColumns +
                           ", calendar_auth_id, user_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {"evt_" + randomHex(12), isoTimeAppApiCalendar(sandbox, -std::chrono::hours(24 * 7)), optionalTextAppApiCalendar(e.summary),
                        optionalTextAppApiCalendar(e.description), start, end, optionalTextAppApiCalendar(e.password), optionalTextAppApiCalendar(e.meetingId),
                        optionalTextAppApiCalendar(e.phoneNumber), std::string(e.service),
                        static_cast<std::int64_t>(e.record ? 1 : 0), optionalTextAppApiCalendar(e.status), authId, userId});
        }
        db.execute("UPDATE app_calendar_links SET last_synced = ? WHERE calendar_auth_id = ?", {isoTimeAppApiCalendar(sandbox), authId});
    });
}

/// The provider's calendar holds its meetings around the app's today: a
/// link last read on an earlier day (the demo's, seeded at the sandbox's
/// first start; any link of a data folder kept since) has its meetings
/// moved on by the days between, at the same hours of the world's zone and
/// with what the user filled in, and is read today.
void followToday(Sandbox& sandbox, const std::string& authId, const std::string& lastSynced) {
    const auto calendar = worldCalendar(sandbox);
    const auto read = utcInstant(lastSynced);
    if (!read) return;
    const double between = calendar.startOfDay(worldNow(sandbox)).timeIntervalSince1970() -
                           calendar.startOfDay(*read).timeIntervalSince1970();
    const int days = static_cast<int>(std::lround(between / (24 * 60 * 60)));
    if (days <= 0) return;
    auto& db = sandbox.database();
    db.transaction([&] {
        for (const auto& row : db.query("SELECT event_id, start_at, end_at FROM app_calendar_events"
                                        " WHERE calendar_auth_id = ?",
                                        {authId})) {
            const auto start = utcInstant(Database::text(row[1]));
            const auto end = utcInstant(Database::text(row[2]));
            const auto movedStart = start ? calendar.dateByAdding(platform::CalendarComponent::day, days, *start)
                                          : std::nullopt;
            const auto movedEnd = end ? calendar.dateByAdding(platform::CalendarComponent::day, days, *end)
                                      : std::nullopt;
            if (!movedStart || !movedEnd) continue;
            db.execute("UPDATE app_calendar_events SET start_at = ?, end_at = ? WHERE event_id = ?",
                       {meetingText(*movedStart), meetingText(*movedEnd), Database::text(row[0])});
        }
        db.execute("UPDATE app_calendar_links SET last_synced = ? WHERE calendar_auth_id = ?",
                   {isoTimeAppApiCalendar(sandbox), authId});
    });
}

std::string createLink(Sandbox& sandbox, std::int64_t userId) {
    const std::string authId = "cal_" + randomHex(16);
    sandbox.database().execute(
        "INSERT INTO app_calendar_links (calendar_auth_id, user_id, calendar_id, calendar_name) VALUES (?, ?, ?, ?)",
        {authId, userId, "user" + std::to_string(userId) + "@calendar.invalid", std::string("Calendar")});
    return authId;
}

/// The demo user starts with a linked calendar that has been read (once:
/// a later logout of the calendar is kept across restarts).
void seedDemoCalendar(Sandbox& sandbox) {
    if (!sandbox.options().seedDemoData) return;
    auto& db = sandbox.database();
    auto demo = userWithPhoneNumber(sandbox, std::string(demoPhoneNumber));
    if (!demo || db.queryOne("SELECT 1 FROM app_calendar_seeded WHERE user_id = ?", {*demo})) return;
    db.execute("INSERT INTO app_calendar_seeded (user_id) VALUES (?)", {*demo});
    syncLink(sandbox, createLink(sandbox, *demo), *demo);
}

void migrateAndSeedAppApiCalendar(Sandbox& sandbox) {
    migrateAppApiCalendar(sandbox);
    seedDemoCalendar(sandbox);
}

nlohmann::json eventJSON(const Database::Row& row) {
    static constexpr const char* keys[] = {"id",       "created",    "summary",      "description",
                                           "start",    "end",        "password",     "meeting_id",
                                           "phone_number", "service"};
    nlohmann::json event = nlohmann::json::object();
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        if (!Database::isNull(row[i])) event[keys[i]] = Database::text(row[i]);
    }
    event["record"] = Database::integer(row[10]) != 0;
    if (!Database::isNull(row[11])) event["status"] = Database::text(row[11]);
    return event;
}

std::optional<Database::Row> ownedEvent(Sandbox& sandbox, const std::string& eventId, std::int64_t userId) {
    return sandbox.database().queryOne(
        std::string("SELECT ") + eventColumns + " FROM app_calendar_events WHERE event_id = ? AND user_id = ?",
        {eventId, userId});
}

Response link(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto body = jsonObject(request.body);
        if (!body) return Response::text(400, "Invalid request body");
        auto code = body->find("auth_code");
        if (code == body->end() || !code->is_string() || code->get<std::string>().empty()) {
            return Response::text(400, "Missing auth_code");
        }
        auto service = body->find("service");
        if (service == body->end() || *service != "google") return Response::text(400, "Unsupported calendar service");
        // The code is the provider's server code of a sign-in with both
        // calendar scopes; each is taken once.
        if (!redeemCalendarServerCode(sandbox, code->get<std::string>())) {
            return Response::text(400, "Invalid auth_code");
        }
        auto& db = sandbox.database();
        // Signing in again renews the link the account already has.
        auto existing = db.queryOne("SELECT calendar_auth_id FROM app_calendar_links WHERE user_id = ?",
                                    {caller.userId});
        std::string authId;
        if (existing) {
            authId = Database::text((*existing)[0]);
            db.execute("UPDATE app_calendar_links SET expired = 0 WHERE calendar_auth_id = ?", {authId});
        } else {
            authId = createLink(sandbox, caller.userId);
        }
        auto row = db.queryOne("SELECT calendar_id, calendar_name FROM app_calendar_links WHERE calendar_auth_id = ?",
                               {authId});
        nlohmann::json calendar{{"id", Database::text((*row)[0])}, {"summary", Database::text((*row)[1])},
                                {"primary", true}};
        return Response::json(200, nlohmann::json{{"calendar_auth_id", authId},
                                                  {"calendars", nlohmann::json::array({calendar})}}
                                       .dump());
    });
}

Response events(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& authId = request.pathParameters.at("authId");
        const auto& calendarId = request.pathParameters.at("calendarId");
        auto& db = sandbox.database();
        auto linkRow = db.queryOne(
            "SELECT last_synced, expired FROM app_calendar_links"
            " WHERE calendar_auth_id = ? AND calendar_id = ? AND user_id = ?",
            {authId, calendarId, caller.userId});
        if (!linkRow) return Response::text(404, "Calendar not found");
        if (Database::integer((*linkRow)[1]) != 0) return Response::text(400, "Calendar authorization expired");
        if (Database::isNull((*linkRow)[0])) {
            if (request.header("Calendar-async") == "true") {
                // The reading runs "in the background": this reply has no
                // sync time, the next fetch has the events; the user's phone
                // hears when they are there.
                syncLink(sandbox, authId, caller.userId);
                notifyUser(sandbox, caller.userId, "calendar_events_synced");
                return Response::json(200, R"({"auth":{"last_synced":null},"meeting_events":[]})");
            }
            syncLink(sandbox, authId, caller.userId);
        } else {
            followToday(sandbox, authId, Database::text((*linkRow)[0]));
        }
        auto synced = db.queryOne("SELECT last_synced FROM app_calendar_links WHERE calendar_auth_id = ?", {authId});
        auto list = nlohmann::json::array();
        for (const auto& row : db.query(std::string("SELECT ") + eventColumns +
                                            " FROM app_calendar_events WHERE calendar_auth_id = ?"
                                            " ORDER BY start_at, event_id",
                                        {authId})) {
            list.push_back(eventJSON(row));
        }
        return Response::json(200, nlohmann::json{{"auth", {{"last_synced", Database::text((*synced)[0])}}},
                                                  {"meeting_events", std::move(list)}}
                                       .dump());
    });
}

Response updateEvent(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& eventId = request.pathParameters.at("eventId");
        if (!ownedEvent(sandbox, eventId, caller.userId)) return Response::text(404, "Event not found");
        auto body = jsonObject(request.body);
        if (!body) return Response::text(400, "Invalid request body");
        std::vector<Database::Value> values;
        for (const char* key : {"meeting_id", "password", "phone_number"}) {
            auto it = body->find(key);
            if (it == body->end() || !it->is_string()) return Response::text(400, std::string("Missing ") + key);
            values.emplace_back(it->get<std::string>());
        }
        auto record = body->find("record");
        if (record == body->end() || !record->is_boolean()) return Response::text(400, "Missing record");
        values.emplace_back(static_cast<std::int64_t>(record->get<bool>() ? 1 : 0));
        values.emplace_back(eventId);
        sandbox.database().execute(
            "UPDATE app_calendar_events SET meeting_id = ?, password = ?, phone_number = ?, record = ?"
            " WHERE event_id = ?",
            values);
        return Response::json(200, eventJSON(*ownedEvent(sandbox, eventId, caller.userId)).dump());
    });
}

Response deleteEvent(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& eventId = request.pathParameters.at("eventId");
        if (!ownedEvent(sandbox, eventId, caller.userId)) return Response::text(404, "Event not found");
        sandbox.database().execute("DELETE FROM app_calendar_events WHERE event_id = ?", {eventId});
        return Response::json(200, "{}");
    });
}

Response logout(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto& db = sandbox.database();
        db.transaction([&] {
            db.execute("DELETE FROM app_calendar_events WHERE user_id = ?", {caller.userId});
            db.execute("DELETE FROM app_calendar_links WHERE user_id = ?", {caller.userId});
        });
        return Response::json(200, "{}");
    });
}

void installAppApiCalendar(Router& router) {
    router.add("POST", "/v3/calendar/oauth", link);
    router.add("POST", "/v3/calendar/google/logout", logout);
    router.add("PUT", "/v3/calendar/event/{eventId}", updateEvent);
    router.add("DELETE", "/v3/calendar/event/{eventId}", deleteEvent);
    router.add("GET", "/v3/calendar/{authId}/{calendarId}", events);
}

QUORVO_SANDBOX_ROUTES("appapi.calendar", migrateAndSeedAppApiCalendar, installAppApiCalendar);

}  // namespace
}  // namespace quorvo::sandbox::appapi
