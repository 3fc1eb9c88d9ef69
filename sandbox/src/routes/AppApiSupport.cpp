// The support side of the app API: the frequently asked questions (legacy
// command "get_faq" of "/api/", session needed) and the feedback of the
// rating prompts ("/v3/feedback"). The questions are the service's own
// data, kept per language in app_faq; a language without entries gets the
// English ones. Feedback is stored in app_feedback.
#include "platform/foundation/NlohmannJSON.hpp"

#include <cctype>

#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

// Stands in at two points: when the request's header gives no letters, and when the language asked
// for has no rows. The seed must therefore keep entries in this language, or a fresh table would
// answer an empty list.
constexpr const char* defaultLanguage = "en";

struct SeedEntry {
    const char* language;
    const char* question;
    const char* answer;
};

// Array order is list order, as the migration numbers the rows from it. The literals are split
// after some UTF-8 bytes because a hex escape takes in every hex digit that follows: unsplit,
// "\xA4" and the "c" of "ch" would be read as one escape.
constexpr SeedEntry seedEntries[] = {
    {"en", "How do I record a call?",
     "Tap Record, call the recording line and merge the calls. The recording appears in your list when the call "
     "ends."},
    {"en", "Is the other person told that the call is recorded?",
     "No announcement is played. Recording laws differ by country and state: make sure you have the consent you "
     "need."},
    {"en", "Where are my recordings stored?",
     "Recordings are kept on our servers and downloaded to your phone when you play them."},
    {"en", "How do I get a transcript?", "Open a recording and tap Transcribe."},
    {"en", "How do I cancel my subscription?",
     "Subscriptions are managed in your phone's account settings, under Subscriptions."},
    {"de", "Wie nehme ich ein Gespr\xC3\xA4" "ch auf?",
     "Tippe auf Aufnehmen, rufe die Aufnahmenummer an und f\xC3\xBC" "hre die Gespr\xC3\xA4" "che zusammen."},
};

void migrateAppApiSupport(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_faq ("
        " position INTEGER PRIMARY KEY,"
        " language TEXT NOT NULL, question TEXT, answer TEXT)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_feedback ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " user_id INTEGER NOT NULL, rating INTEGER NOT NULL,"
        " title TEXT, body TEXT, source TEXT NOT NULL)");
    auto count = db.queryOne("SELECT COUNT(*) FROM app_faq");
    // Only an empty table is seeded, so rows already there stay as they are, and a later change to
    // the seed entries does not reach a database that has some.
    if (count && Database::integer((*count)[0]) > 0) return;
    // One transaction for all rows: a partly filled table would pass the count check at the next
    // start and never be completed.
    db.transaction([&] {
        std::int64_t position = 0;
        for (const auto& e : seedEntries) {
            // The position is the primary key of the whole table, so the count runs on across
            // languages: the English entries get 1 to 5, the German one 6.
            db.execute("INSERT INTO app_faq (position, language, question, answer) VALUES (?, ?, ?, ?)",
                       {++position, e.language, e.question, e.answer});
        }
    });
}

/// The two-letter language of the "app_language" header ("de-at" -> "de").
std::string requestedLanguage(const Request& request) {
    // Takes the leading letters, however many, and lowers them: "DE_at" gives "de", "deu" stays
    // "deu", and "-de" gives none and so the default.
    auto header = request.header("app_language");
    std::string language;
    if (header) {
        for (char c : *header) {
            // The cast matters: isalpha is undefined for negative values, which bytes above 127
            // have where char is signed.
            if (!std::isalpha(static_cast<unsigned char>(c))) break;
            language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return language.empty() ? defaultLanguage : language;
}

Response faq(const Request& request, Sandbox& sandbox, const std::optional<Caller>&) {
    auto& db = sandbox.database();
    auto language = requestedLanguage(request);
    auto rows = db.query("SELECT question, answer FROM app_faq WHERE language = ? ORDER BY position", {language});
    if (rows.empty()) {
        // Reassigned so that the reply names the language of the entries sent: a request for "fr"
        // without rows answers "en".
        language = defaultLanguage;
        rows = db.query("SELECT question, answer FROM app_faq WHERE language = ? ORDER BY position", {language});
    }
    auto list = nlohmann::json::array();
    for (const auto& row : rows) {
        nlohmann::json entry = nlohmann::json::object();
        if (!Database::isNull(row[0])) entry["question"] = Database::text(row[0]);
        if (!Database::isNull(row[1])) entry["answer"] = Database::text(row[1]);
        list.push_back(std::move(entry));
    }
    return legacyPass({{"language", language}, {"faq", std::move(list)}});
}

/// A text member that may be missing or null; false when it has another type.
bool optionalTextAppApiSupport(const nlohmann::json& body, const char* key, Database::Value& out) {
    // Missing and null both become SQL NULL. On false `out` is left untouched.
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        out = nullptr;
        return true;
    }
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

Response feedback(const Request& request, Sandbox& sandbox) {
    auto checked = authenticate(request, sandbox, TokenPlacement::query);
    if (auto* refused = std::get_if<Response>(&checked)) return std::move(*refused);
    const auto caller = std::get<Caller>(checked);

    // Parsing without exceptions: malformed text comes back as a discarded value.
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Response::text(400, "Invalid request body");
    auto rating = body.find("rating");
    // The type is tested before the value is read, so 4.0 or "4" is refused, while 0 and 5 both
    // pass.
    if (rating == body.end() || !rating->is_number_integer() || rating->get<std::int64_t>() < 0 ||
        rating->get<std::int64_t>() > 5) {
        return Response::text(400, "Invalid rating");
    }
    auto source = body.find("source");
    if (source == body.end() || !source->is_string()) return Response::text(400, "Missing source");
    Database::Value title, text;
    if (!optionalTextAppApiSupport(body, "title", title) || !optionalTextAppApiSupport(body, "body", text)) {
        return Response::text(400, "Invalid title or body");
    }
    // Reached only after every check, so a refused request stores nothing. Each accepted one adds
    // a row, repeats included.
    sandbox.database().execute(
        "INSERT INTO app_feedback (user_id, rating, title, body, source) VALUES (?, ?, ?, ?, ?)",
        {caller.userId, rating->get<std::int64_t>(), title, text, source->get<std::string>()});
    return Response::json(200, "{}");
}

// The constant exists for its initialiser, which registers the command during static
// initialisation.
const bool registeredAppApiSupport = registerLegacyCommand("get_faq", LegacyCommand{true, faq});

void installAppApiSupport(Router& router) { router.add("POST", "/v3/feedback", feedback); }

QUORVO_SANDBOX_ROUTES("appapi.support", migrateAppApiSupport, installAppApiSupport);

}  // namespace
}  // namespace quorvo::sandbox::appapi
