// The outside support services the app reaches besides its own API: the
// help centre's articles ("GET /api/v2/help_center/articles.json", public,
// as the help-centre service serves them: title and HTML body per article,
// paged by "page" and "per_page") and the help-bot's chat page
// ("GET /helpbot/", HTML; the "carrier" query item is shown on the page,
// escaped), and the makers' support site's legal pages ("GET /privacy" and
// "GET /terms", HTML: the current text of the privacy policy and the terms
// of service, as the app API serves them). All are public pages: no session
// token.
//
// Settings: "support.helpcenter.status" answers every articles request with
// that status (an outage of the help centre).
#include "platform/foundation/NlohmannJSON.hpp"

#include <charconv>

#include "Encoding.hpp"
#include "sandbox/LegalDocuments.hpp"
#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

constexpr const char* outageSetting = "support.helpcenter.status";
constexpr int maximumPerPage = 100;

struct SeedArticle {
    const char* title;
    const char* body;
};

constexpr SeedArticle seedArticles[] = {
    {"How do I record a call?",
     "<p>Tap <b>Record</b>, call the recording line and <b>merge</b> the calls.</p>"
     "<p>The recording appears in your list when the call ends.</p>"},
    {"Can I record incoming calls?",
     "<p>Yes. Answer the call, tap <b>Record</b> and merge the recording line into the call.</p>"},
    {"Where are my recordings kept?",
     "<p>Recordings are kept in your account and downloaded when you play them.</p>"
     "<ul><li>Play</li><li>Share</li><li>Transcribe</li></ul>"},
};

void migrateSupportPages(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS helpcenter_articles ("
        " id INTEGER PRIMARY KEY, title TEXT NOT NULL, body TEXT NOT NULL)");
    auto count = db.queryOne("SELECT COUNT(*) FROM helpcenter_articles");
    if (count && Database::integer((*count)[0]) > 0) return;
    db.transaction([&] {
        for (const auto& article : seedArticles) {
            db.execute("INSERT INTO helpcenter_articles (title, body) VALUES (?, ?)", {article.title, article.body});
        }
    });
}

/// A positive decimal number of at most 9 digits, or nothing.
std::optional<std::int64_t> positive(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || value < 1) return std::nullopt;
    return value;
}

nlohmann::json errorBody(const std::string& message) { return {{"error", "InvalidParameter"}, {"description", message}}; }

Response articles(const Request& request, Sandbox& sandbox) {
    if (auto outage = sandbox.setting(outageSetting); !outage.empty()) {
        int status = 503;
        std::from_chars(outage.data(), outage.data() + outage.size(), status);
        return Response::json(status, errorBody("The help centre is unavailable").dump());
    }
    std::int64_t page = 1, perPage = 30;
    if (request.queryValue("page")) {
        auto value = positive(request.queryValue("page"));
        if (!value) return Response::json(400, errorBody("page must be a positive number").dump());
        page = *value;
    }
    if (request.queryValue("per_page")) {
        auto value = positive(request.queryValue("per_page"));
        if (!value || *value > maximumPerPage) {
            return Response::json(400, errorBody("per_page must be between 1 and 100").dump());
        }
        perPage = *value;
    }
    auto& db = sandbox.database();
    auto total = db.queryOne("SELECT COUNT(*) FROM helpcenter_articles");
    auto rows = db.query("SELECT id, title, body FROM helpcenter_articles ORDER BY id LIMIT ? OFFSET ?",
                         {perPage, (page - 1) * perPage});
    auto list = nlohmann::json::array();
    for (const auto& row : rows) {
        list.push_back({{"id", Database::integer(row[0])},
                        {"title", Database::text(row[1])},
                        {"body", Database::text(row[2])}});
    }
    const auto count = total ? Database::integer((*total)[0]) : 0;
    return Response::json(200, nlohmann::json{{"articles", std::move(list)},
                                              {"count", count},
                                              {"page", page},
                                              {"per_page", perPage},
                                              {"page_count", (count + perPage - 1) / perPage}}
                                   .dump());
}

Response helpBot(const Request& request, Sandbox&) {
    const auto carrier = request.queryValue("carrier");
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Help bot</title></head><body>\n"
        "<h1>Hi! How can I help?</h1>\n"
        "<p>Carrier: " + escapeHTML(carrier.value_or("unknown")) + "</p>\n"
        "<p><a href=\"/helpbot/answers\">Browse answers</a></p>\n"
        "<p><a href=\"https://www.example.com/recording-laws\">Recording laws</a></p>\n"
        "</body></html>\n";
    return Response::bytes(200, "text/html; charset=utf-8", std::move(page));
}

Response helpBotAnswers(const Request&, Sandbox&) {
    return Response::bytes(200, "text/html; charset=utf-8",
                           "<!DOCTYPE html>\n<html><head><title>Answers</title></head><body>\n"
                           "<h1>Answers</h1><p>Recording a call: tap Record, then merge.</p>\n"
                           "<p><a href=\"/helpbot/\">Back to the chat</a></p></body></html>\n");
}

// The support site's page of a legal document: its current text.
Handler legalPage(std::string_view kind) {
    return [kind = std::string(kind)](const Request&, Sandbox& sandbox) {
        auto row = sandbox.database().queryOne("SELECT body FROM app_legal_documents WHERE kind = ?", {kind});
        if (!row) return Response::bytes(404, "text/html; charset=utf-8", "<html><body>Not found</body></html>\n");
        return Response::bytes(200, "text/html; charset=utf-8", Database::text((*row)[0]));
    };
}

void installSupportPages(Router& router) {
    router.add("GET", "/api/v2/help_center/articles.json", articles);
    router.add("GET", "/helpbot/", helpBot);
    router.add("GET", "/helpbot/answers", helpBotAnswers);
    router.add("GET", "/privacy", legalPage(privacyPolicyDocument));
    router.add("GET", "/terms", legalPage(termsOfServiceDocument));
}

QUORVO_SANDBOX_ROUTES("support.pages", migrateSupportPages, installSupportPages);

}  // namespace
}  // namespace quorvo::sandbox
