// The user's calls on the app API: pages of calls (all, phone calls,
// meetings, one list), delete, relabel, the share link, the dial-in number
// for automatic call recording, and the audio files the recordings point
// to.
//
// Paging: calls are ordered newest first; a page begins with the call named
// by the "cursor" query item (the first call when there is none or it is
// empty) and holds at most the setting "recordings.page_size" calls (50 by
// default, the app's page: it asks for a next page only after a full one); "next_cursor" names the call that begins the following page and
// is left out on the last page. A cursor that names no call of the list is
// answered 404. A page is read by its key (created and id at or after the
// cursor's, in the list's order) through the user's index, so the thousandth
// page costs what the first does.
//
// The library account (libraryPhoneNumber) holds `Options::libraryCalls`
// calls, 200 unless set; seedLibraryCalls() tops it up to any number (the
// host's `seedCalls`, quorvo-sandbox --library-calls).
//
// Audio: every recording's "uri" is "https://<host>/audio/<key>.<type>" with
// a random key per recording and its file type ("mp3", "m4a", "flac"),
// signed as a storage service signs its links: "?expires=<unix seconds>&
// signature=<HMAC-SHA-256 hex>" over the file and the expiry, with a key
// that lives in memory for the sandbox's life. An address is good for
// fifteen minutes of the sandbox's clock after the listing that gave it;
// an unsigned, tampered or expired one is answered 403. The
// file is a real audio file of its type (RecordingAudio.hpp), served with
// Content-Length and single byte ranges ("Range: bytes=..."). Settings slow
// the reply down for clients that watch progress: "audio.delay_ms" (the
// whole pause, default 0) spread over "audio.delay_slices" pieces of the body
// (default 10); "audio.chunked" = "1" sends it without Content-Length.

#include "platform/foundation/NlohmannJSON.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "Digests.hpp"
#include "routes/AppApi.hpp"
#include "routes/RecordingAudio.hpp"
#include "sandbox/LibraryCalls.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

constexpr int defaultPageSize = 50;
constexpr std::string_view defaultDialInNumber = "+15555550199";
constexpr std::size_t maxLabelLength = 255;
/// Rows of older data directories hold a length in MPEG frames.
constexpr double secondsPerFrameAppApiRecordings = 1152.0 / 44100.0;
constexpr int defaultDelaySlices = 10;
constexpr long maxDelayMilliseconds = 10 * 60 * 1000;
/// The most calls one page holds, whatever the setting says.
constexpr long maxPageSize = 10'000;
constexpr const char* audioLinkKeyName = "audio-links";

std::string randomKey() { return randomHex(16); }

// ---------------------------------------------------------------------------
// Seed data of the demo user

/// 2026-12-01 10:00:00 UTC.
constexpr std::time_t demoNewest = 1796119200;

/// "yyyy-MM-ddTHH:mm:ssZ".
std::string isoTimeAppApiRecordings(std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

struct SeedRecording {
    std::string filetype;
    AudioClip clip;
};

void insertCall(Sandbox& sandbox, std::int64_t userId, const std::string& id, const std::string& created,
                const std::string& kind, const Database::Value& label, const Database::Value& shareTag,
                const Database::Value& transcription, bool hasMeeting, const Database::Value& meetingID,
                const Database::Value& meetingSummary, const std::vector<std::string>& categories,
                const std::vector<SeedRecording>& recordings) {
    auto& db = sandbox.database();
    db.execute(
        "INSERT INTO app_calls (id, user_id, created, service_id, kind, has_meeting, meeting_id, meeting_summary,"
        " label, share_tag, transcription_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, userId, created, "svc-" + id, kind, static_cast<std::int64_t>(hasMeeting ? 1 : 0), meetingID,
         meetingSummary, label, shareTag, transcription});
    for (std::size_t i = 0; i < categories.size(); ++i) {
        db.execute("INSERT INTO app_call_categories (call_id, position, category_id) VALUES (?, ?, ?)",
                   {id, static_cast<std::int64_t>(i), categories[i]});
    }
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const auto& r = recordings[i];
        db.execute(
            "INSERT INTO app_call_recordings (id, call_id, position, created, service_id, filetype, recording_type,"
            " frames, audio_key, clip, duration) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
            {id + "-rec-" + std::to_string(i + 1), id, static_cast<std::int64_t>(i), created, "svc-" + id, r.filetype,
             kind, randomKey(), std::string(r.clip.name), r.clip.duration});
    }
}

// 24 calls, newest first every hour back from 2026-12-01 10:00 UTC: phone
// calls, meetings (one without details), voice recordings, every transcript
// state (and one the app does not know), labels, two lists, a call without
// recordings and one whose first recording is FLAC. Voice recordings are
// M4A, the rest MP3; every third call plays the tone, the others speech,
// but a call whose transcript is done plays speech, so that its transcript
// holds the words said.
void seedDemoCalls(Sandbox& sandbox, std::int64_t userId) {
    static constexpr std::array<const char*, 7> transcriptions{nullptr,   "completed", "pending", "started",
                                                               "failed",  "error",     "processing"};
    for (int i = 0; i < 24; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "demo-call-%02d", i + 1);
        const std::string created = isoTimeAppApiRecordings(demoNewest - 3600 * i);
        const std::string kind = i % 8 == 3 ? "event" : i % 8 == 6 ? "voiceRecording" : "phoneRecording";
        const bool hasMeeting = kind == "event";
        Database::Value meetingID = nullptr, meetingSummary = nullptr;
        if (hasMeeting && i != 11) {
            meetingID = "meeting-" + std::to_string(i + 1);
            meetingSummary = std::string(i == 3 ? "Weekly planning" : "Customer review");
        }
        Database::Value label = nullptr;
        if (i % 3 == 0) label = "Call " + std::to_string(i + 1) + " with Dana";
        Database::Value shareTag = nullptr;
        if (i % 2 == 0) shareTag = "share-" + std::to_string(i + 1);
        const char* status = transcriptions[static_cast<std::size_t>(i) % transcriptions.size()];
        Database::Value transcription = status ? Database::Value(std::string(status)) : Database::Value(nullptr);
        std::vector<std::string> categories;
        if (i % 4 == 0) categories.emplace_back("list-work");
        if (i % 5 == 0) categories.emplace_back("list-family");
        std::vector<SeedRecording> recordings;
        const bool transcribed = status && std::string_view(status) == "completed";
        const AudioClip clip = i % 3 == 1 && !transcribed ? toneClip : speechClip;
        if (i == 5) {
            // no recordings yet
        } else if (i == 7) {
            recordings = {{"flac", clip}, {"mp3", clip}};
        } else {
            recordings = {{kind == "voiceRecording" ? "m4a" : "mp3", clip}};
        }
        insertCall(sandbox, userId, id, created, kind, label, shareTag, transcription, hasMeeting, meetingID,
                   meetingSummary, categories, recordings);
    }
}

// Phone calls one every hour back from 2026-12-01 10:00 UTC, labelled
// "Library call N" and playing speech: the N-th is "library-call-N" (three
// digits at least). Adds calls until the account holds `count`, numbered on
// from its count (skipping a number still in use after a deletion).
constexpr int defaultLibraryCalls = 200;

int addLibraryCalls(Sandbox& sandbox, std::int64_t userId, int count) {
    auto& db = sandbox.database();
    const auto held = db.queryOne("SELECT COUNT(*) FROM app_calls WHERE user_id = ?", {userId});
    const int from = held ? static_cast<int>(Database::integer((*held)[0])) : 0;
    if (from >= count) return 0;
    db.transaction([&] {
        for (int i = from, added = 0; added < count - from; ++i) {
            char id[32];
            std::snprintf(id, sizeof id, "library-call-%03d", i + 1);
            if (db.queryOne("SELECT 1 FROM app_calls WHERE id = ?", {std::string(id)})) continue;
            insertCall(sandbox, userId, id, isoTimeAppApiRecordings(demoNewest - 3600 * static_cast<std::time_t>(i)),
                       "phoneRecording", "Library call " + std::to_string(i + 1), nullptr, nullptr, false, nullptr,
                       nullptr, {}, {{"mp3", speechClip}});
            ++added;
        }
    });
    return count - from;
}

void migrateAppApiRecordings(Sandbox& sandbox) {
    auto& db = sandbox.database();
    // Every dial-in number given out, with whom it was given to and where it
    // leads: the phone line connects that user's call to it.
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_dial_ins ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, did TEXT NOT NULL,"
        " dest_phone TEXT NOT NULL, created TEXT NOT NULL)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_calls ("
        " id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, created TEXT NOT NULL, service_id TEXT NOT NULL,"
        " kind TEXT NOT NULL, has_meeting INTEGER NOT NULL DEFAULT 0, meeting_id TEXT, meeting_summary TEXT,"
        " label TEXT, share_tag TEXT, transcription_status TEXT)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_call_categories ("
        " call_id TEXT NOT NULL REFERENCES app_calls(id) ON DELETE CASCADE, position INTEGER NOT NULL,"
        " category_id TEXT NOT NULL, PRIMARY KEY (call_id, position))");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_call_recordings ("
        " id TEXT PRIMARY KEY, call_id TEXT NOT NULL REFERENCES app_calls(id) ON DELETE CASCADE,"
        " position INTEGER NOT NULL, created TEXT NOT NULL, service_id TEXT NOT NULL, filetype TEXT NOT NULL,"
        " recording_type TEXT, frames INTEGER NOT NULL DEFAULT 0, audio_key TEXT NOT NULL UNIQUE, clip TEXT,"
        " duration REAL)");
    // Data directories made before recordings had real audio lack the clip
    // and its length; their rows play the speech clip.
    bool hasClip = false;
    for (const auto& column : db.query("PRAGMA table_info(app_call_recordings)")) {
        if (Database::text(column[1]) == "clip") hasClip = true;
    }
    if (!hasClip) {
        db.execute("ALTER TABLE app_call_recordings ADD COLUMN clip TEXT");
        db.execute("ALTER TABLE app_call_recordings ADD COLUMN duration REAL");
    }
    // Pages are read by key: the user's calls in list order, of one kind,
    // and a call's recordings.
    db.execute("CREATE INDEX IF NOT EXISTS app_calls_by_user ON app_calls (user_id, created, id)");
    db.execute("CREATE INDEX IF NOT EXISTS app_calls_by_user_kind ON app_calls (user_id, kind, created, id)");
    db.execute("CREATE INDEX IF NOT EXISTS app_call_recordings_by_call ON app_call_recordings (call_id, position)");
    if (sandbox.options().prepareAudioAtStart) prepareAudio(sandbox);
    if (!sandbox.options().seedDemoData) return;
    const auto unseeded = [&](std::string_view phone) -> std::optional<std::int64_t> {
        auto user = userWithPhoneNumber(sandbox, std::string(phone));
        if (!user) return std::nullopt;
        auto existing = db.queryOne("SELECT COUNT(*) FROM app_calls WHERE user_id = ?", {*user});
        if (existing && Database::integer((*existing)[0]) > 0) return std::nullopt;
        return user;
    };
    if (auto user = unseeded(demoPhoneNumber)) db.transaction([&] { seedDemoCalls(sandbox, *user); });
    if (!userWithPhoneNumber(sandbox, std::string(libraryPhoneNumber))) createUser(sandbox, std::string(libraryPhoneNumber));
    // Seeded once into an empty account, or topped up to the number asked for.
    const auto& asked = sandbox.options().libraryCalls;
    if (asked) {
        addLibraryCalls(sandbox, *userWithPhoneNumber(sandbox, std::string(libraryPhoneNumber)),
                        std::clamp(*asked, 0, maxLibraryCalls));
    } else if (auto user = unseeded(libraryPhoneNumber)) {
        addLibraryCalls(sandbox, *user, defaultLibraryCalls);
    }
}

// ---------------------------------------------------------------------------
// Replies

std::string origin(const Request& request) {
    auto host = request.header("Host");
    return "https://" + (host ? *host : std::string("127.0.0.1"));
}

nlohmann::json callJSON(Sandbox& sandbox, const Request& request, const Database::Row& row) {
    // id, created, service_id, kind, has_meeting, meeting_id, meeting_summary, label, share_tag, transcription_status
    const auto id = Database::text(row[0]);
    nlohmann::json call{{"id", id}, {"created", Database::text(row[1])}, {"service_id", Database::text(row[2])}};
    if (Database::integer(row[4]) != 0) {
        nlohmann::json meeting = nlohmann::json::object();
        if (!Database::isNull(row[5])) meeting["id"] = Database::text(row[5]);
        if (!Database::isNull(row[6])) meeting["summary"] = Database::text(row[6]);
        call["meeting"] = meeting;
    }
    if (!Database::isNull(row[7])) call["user_label"] = Database::text(row[7]);
    if (!Database::isNull(row[8])) call["share_tag"] = Database::text(row[8]);
    if (!Database::isNull(row[9])) call["transcription"] = {{"status", Database::text(row[9])}};
    auto& db = sandbox.database();
    nlohmann::json recordings = nlohmann::json::array();
    for (const auto& r : db.query(
             "SELECT id, created, service_id, filetype, recording_type, frames, audio_key, duration"
             " FROM app_call_recordings WHERE call_id = ? ORDER BY position",
             {id})) {
        const double duration = std::holds_alternative<double>(r[7])
                                    ? std::get<double>(r[7])
                                    : static_cast<double>(Database::integer(r[5])) * secondsPerFrameAppApiRecordings;
        nlohmann::json recording{{"id", Database::text(r[0])},
                                 {"created", Database::text(r[1])},
                                 {"service_id", Database::text(r[2])},
                                 {"uri", origin(request) + signedAudioPath(sandbox, Database::text(r[6]), Database::text(r[3]))},
                                 {"duration", duration},
                                 {"filetype", Database::text(r[3])}};
        if (!Database::isNull(r[4])) recording["recordingType"] = Database::text(r[4]);
        recordings.push_back(std::move(recording));
    }
    if (!recordings.empty()) call["recordings"] = std::move(recordings);
    nlohmann::json categories = nlohmann::json::array();
    for (const auto& c :
         db.query("SELECT category_id FROM app_call_categories WHERE call_id = ? ORDER BY position", {id})) {
        categories.push_back({{"id", Database::text(c[0])}});
    }
    call["categories"] = std::move(categories);
    return call;
}

constexpr std::string_view callColumns =
    "c.id, c.created, c.service_id, c.kind, c.has_meeting, c.meeting_id, c.meeting_summary, c.label, c.share_tag,"
    " c.transcription_status";

/// Which of the caller's calls a list holds: the condition on `c` that
/// follows "WHERE", with its parameters.
struct CallList {
    std::string condition;
    std::vector<Database::Value> params;
};

/// The page of the list that begins at the call the cursor names.
Response pageAppApiRecordings(Sandbox& sandbox, const Request& request, const CallList& list) {
    auto& db = sandbox.database();
    std::string sql = "SELECT " + std::string(callColumns) + " FROM app_calls c WHERE " + list.condition;
    std::vector<Database::Value> params = list.params;
    if (const auto cursor = request.queryValue("cursor"); cursor && !cursor->empty()) {
        auto named = list.params;
        named.emplace_back(*cursor);
        const auto at = db.queryOne("SELECT c.created, c.id FROM app_calls c WHERE " + list.condition + " AND c.id = ?",
                                    named);
        if (!at) return errorReply(404, notFoundCode, "Cursor not found");
        sql += " AND (c.created, c.id) <= (?, ?)";
        params.push_back((*at)[0]);
        params.push_back((*at)[1]);
    }
    long size = defaultPageSize;
    try {
        size = std::stol(sandbox.setting("recordings.page_size", std::to_string(defaultPageSize)));
    } catch (const std::exception&) {
    }
    size = std::clamp(size, 1L, maxPageSize);
    // One row more than the page: the call that begins the next one.
    sql += " ORDER BY c.created DESC, c.id DESC LIMIT ?";
    params.emplace_back(static_cast<std::int64_t>(size + 1));
    const auto rows = db.query(sql, params);
    const std::size_t end = std::min(rows.size(), static_cast<std::size_t>(size));
    nlohmann::json calls = nlohmann::json::array();
    for (std::size_t i = 0; i < end; ++i) calls.push_back(callJSON(sandbox, request, rows[i]));
    nlohmann::json body{{"calls", std::move(calls)}};
    if (end < rows.size()) body["next_cursor"] = Database::text(rows[end][0]);
    return Response::json(200, body.dump());
}

/// The user's calls; `kind` limits them to one kind.
CallList callsOf(std::int64_t userId, const char* kind) {
    if (!kind) return {"c.user_id = ?", {userId}};
    return {"c.user_id = ? AND c.kind = ?", {userId, std::string(kind)}};
}

Handler listOfKind(const char* kind) {
    return [kind](const Request& request, Sandbox& sandbox) {
        return withCaller(request, sandbox, [&](const Caller& caller) {
            return pageAppApiRecordings(sandbox, request, callsOf(caller.userId, kind));
        });
    };
}

Response categoryCalls(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto category = request.pathParameters.at("category");
        return pageAppApiRecordings(
            sandbox, request,
            {"c.user_id = ? AND EXISTS (SELECT 1 FROM app_call_categories k WHERE k.call_id = c.id AND"
             " k.category_id = ?)",
             {caller.userId, category}});
    });
}

/// Whether the call exists and belongs to the caller.
bool owns(Sandbox& sandbox, const Caller& caller, const std::string& callID) {
    return sandbox.database()
        .queryOne("SELECT 1 FROM app_calls WHERE id = ? AND user_id = ?", {callID, caller.userId})
        .has_value();
}

Response deleteCall(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto id = request.pathParameters.at("id");
        if (!owns(sandbox, caller, id)) return errorReply(404, notFoundCode, "Call not found");
        auto& db = sandbox.database();
        db.transaction([&] {
            db.execute("DELETE FROM app_transcriptions WHERE call_id = ?", {id});
            db.execute("DELETE FROM app_call_categories WHERE call_id = ?", {id});
            db.execute("DELETE FROM app_call_recordings WHERE call_id = ?", {id});
            db.execute("DELETE FROM app_calls WHERE id = ?", {id});
        });
        return Response::json(200, "{}");
    });
}

Response updateLabel(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto id = request.pathParameters.at("id");
        if (!owns(sandbox, caller, id)) return errorReply(404, notFoundCode, "Call not found");
        auto body = platform::parseJSONDocument(request.body);
        if (body.is_discarded() || !body.is_object() || !body.contains("label") || !body["label"].is_string()) {
            return errorReply(400, invalidRequestCode, "A label is required");
        }
        const auto label = body["label"].get<std::string>();
        if (label.size() > maxLabelLength) return errorReply(400, invalidRequestCode, "The label is too long");
        if (holdsControlCharacter(label)) {
            return errorReply(400, invalidRequestCode, "The label holds a control character");
        }
        sandbox.database().execute("UPDATE app_calls SET label = ? WHERE id = ?", {label, id});
        return Response::json(200, nlohmann::json{{"id", id}, {"user_label", label}}.dump());
    });
}

Response shareLink(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto id = request.pathParameters.at("id");
        if (!owns(sandbox, caller, id)) return errorReply(404, notFoundCode, "Call not found");
        auto& db = sandbox.database();
        auto row = db.queryOne("SELECT share_tag FROM app_calls WHERE id = ?", {id});
        std::string tag = row && !Database::isNull((*row)[0]) ? Database::text((*row)[0]) : std::string();
        if (tag.empty()) {
            tag = randomKey();
            db.execute("UPDATE app_calls SET share_tag = ? WHERE id = ?", {tag, id});
        }
        return Response::json(200, nlohmann::json{{"url", origin(request) + "/share/" + tag}}.dump());
    });
}

Response sharePage(const Request& request, Sandbox& sandbox) {
    const auto tag = request.pathParameters.at("tag");
    auto row = sandbox.database().queryOne("SELECT id FROM app_calls WHERE share_tag = ?", {tag});
    if (!row) return Response::text(404, "Not found");
    return Response::bytes(200, "text/html; charset=utf-8",
                           "<!doctype html><title>Shared recording</title><p>A shared recording.</p>");
}

/// A whole number of at most 19 digits; nothing for anything else.
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

/// The one range of "bytes=a-b", "bytes=a-" or "bytes=-n" within `size`;
/// std::nullopt inside for an unsatisfiable range. A header the sandbox does
/// not take (several ranges, other units, malformed) is ignored, as HTTP
/// allows: the outer nullopt.
std::optional<std::optional<ByteRange>> requestedRange(const std::string& header, std::uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    std::string_view spec(header);
    while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
    while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
    if (!spec.starts_with(unit)) return std::nullopt;
    spec.remove_prefix(unit.size());
    if (spec.find(',') != std::string_view::npos) return std::nullopt;
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto from = spec.substr(0, dash), to = spec.substr(dash + 1);
    if (from.empty()) {
        auto suffix = decimal(to);
        if (!suffix) return std::nullopt;
        if (*suffix == 0 || size == 0) return std::optional<ByteRange>();
        const auto length = std::min(*suffix, size);
        return std::optional<ByteRange>(ByteRange{size - length, length});
    }
    auto first = decimal(from);
    if (!first) return std::nullopt;
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!to.empty()) {
        auto end = decimal(to);
        if (!end || *end < *first) return std::nullopt;
        last = std::min(last, *end);
    }
    if (*first >= size) return std::optional<ByteRange>();
    return std::optional<ByteRange>(ByteRange{*first, last - *first + 1});
}

long integerSetting(Sandbox& sandbox, const std::string& key, long fallback) {
    try {
        return std::stol(sandbox.setting(key, std::to_string(fallback)));
    } catch (const std::exception&) {
        return fallback;
    }
}

std::int64_t sandboxSeconds(const Sandbox& sandbox) {
    return std::chrono::duration_cast<std::chrono::seconds>(sandbox.now().time_since_epoch()).count();
}

/// The refusal of an audio address that is not signed, whose signature is
/// not the sandbox's for that file and expiry, or whose expiry has passed
/// by the sandbox's clock; nothing for a good one.
std::optional<Response> refusedAudioLink(const Request& request, Sandbox& sandbox, const std::string& file) {
    const auto expires = request.queryValue("expires"), signature = request.queryValue("signature");
    std::int64_t until = 0;
    if (!expires || !signature || expires->empty() ||
        std::from_chars(expires->data(), expires->data() + expires->size(), until).ec != std::errc{} ||
        !equalInConstantTime(*signature, audioLinkSignature(sandbox, file, until))) {
        return errorReply(403, 403, "The audio address is not signed");
    }
    if (sandboxSeconds(sandbox) >= until) return errorReply(403, 403, "The audio address has expired");
    return std::nullopt;
}

Response audio(const Request& request, Sandbox& sandbox) {
    const auto& file = request.pathParameters.at("file");
    const auto dot = file.rfind('.');
    if (dot == std::string::npos) return Response::text(404, "Not found");
    const auto key = file.substr(0, dot), type = file.substr(dot + 1);
    if (auto refused = refusedAudioLink(request, sandbox, file)) return std::move(*refused);
    auto row = sandbox.database().queryOne("SELECT filetype, clip FROM app_call_recordings WHERE audio_key = ?", {key});
    if (!row || Database::text((*row)[0]) != type || !servableFiletype(type)) return Response::text(404, "Not found");
    const auto clip = Database::isNull((*row)[1]) ? std::string(speechClip.name) : Database::text((*row)[1]);
    auto path = audioFile(sandbox, clip, type);
    std::error_code error;
    const auto size = path ? std::filesystem::file_size(*path, error) : 0;
    if (!path || error) return Response::text(404, "Not found");

    FileBody body{*path, 0, size};
    const long delay = std::clamp(integerSetting(sandbox, "audio.delay_ms", 0), 0L, maxDelayMilliseconds);
    const long slices = std::clamp(integerSetting(sandbox, "audio.delay_slices", defaultDelaySlices), 1L, 1000L);
    if (delay > 0) {
        body.slices = static_cast<int>(slices);
        body.pause = std::chrono::milliseconds(delay / slices);
    }
    body.chunked = sandbox.setting("audio.chunked") == "1";
    int status = 200;
    std::optional<std::string> contentRange;
    if (auto header = request.header("Range")) {
        if (auto range = requestedRange(*header, size)) {
            if (!*range) {
                auto refused = Response::text(416, "Range not satisfiable");
                refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
                return refused;
            }
            status = 206;
            body.offset = (*range)->first;
            body.length = (*range)->length;
            contentRange = "bytes " + std::to_string(body.offset) + "-" + std::to_string(body.offset + body.length - 1) +
                           "/" + std::to_string(size);
        }
    }
    auto reply = Response::fromFile(status, std::string(audioMimeType(type)), std::move(body));
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    if (contentRange) reply.headers.emplace_back("Content-Range", *contentRange);
    return reply;
}

/// The digits of a phone number written with "+", spaces, "-", "." or
/// parentheses; nothing when it holds anything else.
std::optional<std::string> phoneDigits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        } else if (c != '+' && c != ' ' && c != '-' && c != '.' && c != '(' && c != ')') {
            return std::nullopt;
        }
    }
    return digits;
}

// Numbers that automatic call recording refuses (emergency services).
bool refusedNumber(const std::string& digits) {
    static constexpr std::array<std::string_view, 5> emergency{"911", "112", "999", "000", "110"};
    return std::find(emergency.begin(), emergency.end(), digits) != emergency.end();
}

Response dialIn(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) return errorReply(400, invalidRequestCode, "Invalid body");
        auto dest = body.find("dest_phone");
        auto country = body.find("country_code");
        auto did = body.find("did");
        if (dest == body.end() || !dest->is_string() || country == body.end() || !country->is_string() ||
            (did != body.end() && !did->is_null() && !did->is_string())) {
            return errorReply(400, invalidRequestCode, "Invalid body");
        }
        const auto code = country->get<std::string>();
        if (code.size() != 2 || !std::isupper(static_cast<unsigned char>(code[0])) ||
            !std::isupper(static_cast<unsigned char>(code[1]))) {
            return errorReply(400, invalidRequestCode, "Invalid country code");
        }
        auto digits = phoneDigits(dest->get<std::string>());
        if (digits && refusedNumber(*digits)) return errorReply(406, 406, "This number can't be recorded");
        if (!digits || digits->size() < 6 || digits->size() > 15) {
            return errorReply(400, invalidRequestCode, "Invalid phone number");
        }
        std::string number = did != body.end() && did->is_string()
                                 ? did->get<std::string>()
                                 : sandbox.setting("recordings.dial_in_number", std::string(defaultDialInNumber));
        sandbox.database().execute("INSERT INTO app_dial_ins (user_id, did, dest_phone, created) VALUES (?, ?, ?, ?)",
                                   {caller.userId, number, *digits, isoTimeAppApiRecordings(std::chrono::system_clock::to_time_t(sandbox.now()))});
        return Response::json(200, nlohmann::json{{"did", number}}.dump());
    });
}

void installAppApiRecordings(Router& router) {
    router.add("GET", "/v3/recording/call", listOfKind("phoneRecording"));
    router.add("GET", "/v3/recording/meeting", listOfKind("event"));
    router.add("GET", "/v3/recording/category/{category}", categoryCalls);
    router.add("GET", "/v3/recording", listOfKind(nullptr));
    router.add("DELETE", "/v3/call/{id}", deleteCall);
    router.add("PUT", "/v3/call/{id}/label", updateLabel);
    router.add("GET", "/v3/call/{id}/share", shareLink);
    router.add("PUT", "/v3/call", dialIn);
    router.add("GET", "/share/{tag}", sharePage);
    router.add("GET", "/audio/{file}", audio);
}

QUORVO_SANDBOX_ROUTES("appapi.recordings", migrateAppApiRecordings, installAppApiRecordings);

}  // namespace

std::string audioLinkSignature(Sandbox& sandbox, const std::string& file, std::int64_t expires) {
    return keyedDigestHex(sandbox.runtimeKey(audioLinkKeyName), file + "\n" + std::to_string(expires));
}

std::string signedAudioPath(Sandbox& sandbox, const std::string& audioKey, const std::string& filetype) {
    const std::string file = audioKey + "." + filetype;
    const auto expires = sandboxSeconds(sandbox) + audioLinkLifetimeSeconds;
    return "/audio/" + file + "?expires=" + std::to_string(expires) +
           "&signature=" + audioLinkSignature(sandbox, file, expires);
}

std::string isoTime(std::chrono::system_clock::time_point instant) {
    return isoTimeAppApiRecordings(std::chrono::system_clock::to_time_t(instant));
}

StoredRecording insertPhoneRecording(Sandbox& sandbox, std::int64_t userId, const std::string& clip,
                                     const std::string& audioKey, const std::string& filetype, double duration,
                                     const std::string& created) {
    const std::string when = created.empty() ? isoTime(sandbox.now()) : created;
    StoredRecording stored{"call-" + randomHex(8), {}, audioKey};
    stored.recordingID = stored.callID + "-rec-1";
    auto& db = sandbox.database();
    db.transaction([&] {
        db.execute(
            "INSERT INTO app_calls (id, user_id, created, service_id, kind) VALUES (?, ?, ?, ?, 'phoneRecording')",
            {stored.callID, userId, when, "svc-" + stored.callID});
        db.execute(
            "INSERT INTO app_call_recordings (id, call_id, position, created, service_id, filetype, recording_type,"
            " frames, audio_key, clip, duration) VALUES (?, ?, 0, ?, ?, ?, 'phoneRecording', 0, ?, ?, ?)",
            {stored.recordingID, stored.callID, when, "svc-" + stored.callID, filetype, audioKey, clip, duration});
    });
    return stored;
}

}  // namespace quorvo::sandbox::appapi

namespace quorvo::sandbox {

int seedLibraryCalls(Sandbox& sandbox, int count) {
    const std::string phone(appapi::libraryPhoneNumber);
    auto user = appapi::userWithPhoneNumber(sandbox, phone);
    const auto id = user ? *user : appapi::createUser(sandbox, phone);
    return appapi::addLibraryCalls(sandbox, id, std::clamp(count, 0, maxLibraryCalls));
}

}  // namespace quorvo::sandbox
