// The transcript of a call on the app API.
//
//   GET  /v3/call/<call>/transcription?lang=<code>   header "Transcription-Format: aws-simplified"
//        {"status": "pending"}                          while the transcript is being made
//        {"status": "failed"}                           when it could not be made
//        {"status": .., "data": {"transcription_id", "call_id", "date_created",
//                                "transcription": [{"start_time", "end_time", "speaker",
//                                                   "speaker_label", "transcript"}, ...]},
//         "words": [{"word", "starts", "ends", "duration"}, ...]}
//   POST /v3/call/<call>/transcription   body: the bare JSON array of lines   {}
//
// The first GET for a call without a transcript starts making one: the
// speech recogniser runs on the call's first recording on the sandbox's
// worker thread (never on the request's), and the status stays "pending"
// until it is done. The lines are the words grouped at pauses of a second;
// "words" (beside "data", which keeps its form) holds every word heard with
// its start and end in seconds, and an edit of the lines leaves them. A
// recording without speech gives a completed transcript without lines;
// audio that cannot be read, or a language without a recogniser, gives
// "failed". A transcript that failed for want of a recogniser is made anew
// when a GET asks for a language that has one. The call's "transcription"
// status follows.
//
// Checks: the session token ("token"); a call of another user is 404 like
// an unknown one; a missing "lang" or another format is 400; a POST body
// that is not an array of line objects with well-typed values is 400, and a
// POST before the transcript is made is 409.
#include "platform/foundation/NlohmannJSON.hpp"

#include <algorithm>
#include <ctime>

#include "platform/speech/Recognition.hpp"
#include "routes/AppApi.hpp"
#include "routes/RecordingAudio.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

constexpr int conflictCode = 409;
constexpr std::string_view formatHeader = "Transcription-Format";
constexpr std::string_view formatValue = "aws-simplified";
constexpr std::size_t maxLines = 200000;

void migrateAppApiTranscriptions(Sandbox& sandbox) {
    sandbox.database().execute(
        "CREATE TABLE IF NOT EXISTS app_transcriptions ("
        " call_id TEXT PRIMARY KEY, id TEXT NOT NULL, status TEXT NOT NULL, lang TEXT NOT NULL,"
        " created TEXT NOT NULL, lines TEXT NOT NULL DEFAULT '[]', words TEXT NOT NULL DEFAULT '[]')");
    // A data directory from before the words were kept gets their column.
    if (!sandbox.database().queryOne("SELECT 1 FROM pragma_table_info('app_transcriptions') WHERE name = 'words'")) {
        sandbox.database().execute("ALTER TABLE app_transcriptions ADD COLUMN words TEXT NOT NULL DEFAULT '[]'");
    }
    // A transcript left half-made by a sandbox that stopped is made again.
    sandbox.database().execute("DELETE FROM app_transcriptions WHERE status = 'pending' AND lines = '[]'"
                               " AND id LIKE 'made-%'");
}

bool ownsCallAppApiTranscriptions(Sandbox& sandbox, const Caller& caller, const std::string& callID) {
    return sandbox.database()
        .queryOne("SELECT 1 FROM app_calls WHERE id = ? AND user_id = ?", {callID, caller.userId})
        .has_value();
}

/// The current time as "2026-12-02T10:00:00Z".
std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

/// The file of the call's first recording, if it has one.
std::optional<std::filesystem::path> recordingFile(Sandbox& sandbox, const std::string& callID) {
    auto row = sandbox.database().queryOne(
        "SELECT clip, filetype FROM app_call_recordings WHERE call_id = ? ORDER BY position LIMIT 1", {callID});
    if (!row) return std::nullopt;
    std::string clip = Database::isNull((*row)[0]) ? std::string(speechClip.name) : Database::text((*row)[0]);
    return audioFile(sandbox, clip, Database::text((*row)[1]));
}

void finish(Sandbox& sandbox, const std::string& callID, std::string_view status, const nlohmann::json& lines,
            const nlohmann::json& words = nlohmann::json::array()) {
    auto& db = sandbox.database();
    db.transaction([&] {
        db.execute("UPDATE app_transcriptions SET status = ?, lines = ?, words = ? WHERE call_id = ?",
                   {std::string(status), lines.dump(), words.dump(), callID});
        db.execute("UPDATE app_calls SET transcription_status = ? WHERE id = ?", {std::string(status), callID});
    });
    // The transcript asked for is done: its user's phone hears of it.
    if (status != "completed") return;
    if (auto owner = db.queryOne("SELECT user_id FROM app_calls WHERE id = ?", {callID})) {
        notifyUser(sandbox, Database::integer((*owner)[0]), "new_transcription", callID);
    }
}

/// Runs the recogniser on the call's audio (on the worker thread).
void makeTranscript(Sandbox& sandbox, const std::string& callID, const std::string& lang) {
    auto file = recordingFile(sandbox, callID);
    if (!file) return finish(sandbox, callID, "failed", nlohmann::json::array());
    nlohmann::json lines = nlohmann::json::array();
    nlohmann::json words = nlohmann::json::array();
    try {
        const auto heard = platform::speech::recognizeFile(*file, lang);
        for (const auto& phrase : platform::speech::groupIntoPhrases(heard)) {
            lines.push_back({{"start_time", phrase.start},
                             {"end_time", phrase.end},
                             {"speaker", 0},
                             {"speaker_label", "spk_0"},
                             {"transcript", phrase.text}});
        }
        for (const auto& word : heard) {
            words.push_back({{"word", word.substring},
                             {"starts", word.timestamp},
                             {"ends", word.timestamp + word.duration},
                             {"duration", word.duration}});
        }
    } catch (const platform::speech::SpeechError& error) {
        if (error.code() != platform::speech::SpeechError::noSpeechCode) {
            return finish(sandbox, callID, "failed", nlohmann::json::array());
        }
    }
    finish(sandbox, callID, "completed", lines, words);
}

Response readTranscript(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& callID = request.pathParameters.at("id");
        if (!ownsCallAppApiTranscriptions(sandbox, caller, callID)) return errorReply(404, notFoundCode, "Call not found");
        auto format = request.header(std::string(formatHeader));
        if (!format || *format != formatValue) {
            return errorReply(400, invalidRequestCode, "Unsupported transcription format");
        }
        auto lang = request.queryValue("lang");
        if (!lang || lang->empty()) return errorReply(400, invalidRequestCode, "A language is required");

        auto& db = sandbox.database();
        auto row = db.queryOne("SELECT id, status, created, lines, words, lang FROM app_transcriptions WHERE call_id = ?",
                               {callID});
        auto start = [&] {
            db.execute("UPDATE app_calls SET transcription_status = 'pending' WHERE id = ?", {callID});
            sandbox.runInBackground([&sandbox, callID, lang = *lang] { makeTranscript(sandbox, callID, lang); });
            return Response::json(200, R"({"status":"pending"})");
        };
        if (!row) {
            const std::string id = "made-" + randomHex(8);
            db.execute("INSERT INTO app_transcriptions (call_id, id, status, lang, created) VALUES (?, ?, 'pending', ?, ?)",
                       {callID, id, *lang, nowText()});
            return start();
        }
        const std::string status = Database::text((*row)[1]);
        if (status == "failed" && platform::speech::supportsLocale(*lang) &&
            !platform::speech::supportsLocale(Database::text((*row)[5]))) {
            // Asked for in a language without a recogniser before: made anew.
            db.execute("UPDATE app_transcriptions SET status = 'pending', lang = ?, lines = '[]', words = '[]'"
                       " WHERE call_id = ?",
                       {*lang, callID});
            return start();
        }
        if (status == "pending" || status == "failed") {
            return Response::json(200, nlohmann::json{{"status", status}}.dump());
        }
        auto stored = [&](int column) {
            nlohmann::json value = nlohmann::json::parse(Database::text((*row)[column]), nullptr, false);
            return value.is_array() ? value : nlohmann::json::array();
        };
        nlohmann::json data{{"transcription_id", Database::text((*row)[0])},
                            {"call_id", callID},
                            {"date_created", Database::text((*row)[2])},
                            {"transcription", stored(3)}};
        return Response::json(
            200, nlohmann::json{{"status", status}, {"data", std::move(data)}, {"words", stored(4)}}.dump());
    });
}

/// Whether `line` is a line object whose present values have their types.
bool validLine(const nlohmann::json& line) {
    if (!line.is_object()) return false;
    auto typed = [&](const char* key, auto check) {
        auto it = line.find(key);
        return it == line.end() || it->is_null() || check(*it);
    };
    return typed("start_time", [](const nlohmann::json& v) { return v.is_number(); }) &&
           typed("end_time", [](const nlohmann::json& v) { return v.is_number(); }) &&
           typed("speaker", [](const nlohmann::json& v) { return v.is_number_integer(); }) &&
           typed("speaker_label", [](const nlohmann::json& v) { return v.is_string(); }) &&
           typed("transcript", [](const nlohmann::json& v) { return v.is_string(); });
}

Response updateTranscript(const Request& request, Sandbox& sandbox) {
    return withCaller(request, sandbox, [&](const Caller& caller) {
        const auto& callID = request.pathParameters.at("id");
        if (!ownsCallAppApiTranscriptions(sandbox, caller, callID)) return errorReply(404, notFoundCode, "Call not found");
        auto lines = nlohmann::json::parse(request.body, nullptr, false);
        if (lines.is_discarded() || !lines.is_array() || lines.size() > maxLines ||
            !std::all_of(lines.begin(), lines.end(), validLine)) {
            return errorReply(400, invalidRequestCode, "A list of transcript lines is required");
        }
        auto& db = sandbox.database();
        auto row = db.queryOne("SELECT status FROM app_transcriptions WHERE call_id = ?", {callID});
        if (!row || Database::text((*row)[0]) == "pending" || Database::text((*row)[0]) == "failed") {
            return errorReply(409, conflictCode, "The call has no transcript to update");
        }
        db.execute("UPDATE app_transcriptions SET lines = ? WHERE call_id = ?", {lines.dump(), callID});
        return Response::json(200, "{}");
    });
}

void installAppApiTranscriptions(Router& router) {
    router.add("GET", "/v3/call/{id}/transcription", readTranscript);
    router.add("POST", "/v3/call/{id}/transcription", updateTranscript);
}

QUORVO_SANDBOX_ROUTES("appapi.transcriptions", migrateAppApiTranscriptions, installAppApiTranscriptions);

}  // namespace
}  // namespace quorvo::sandbox::appapi
