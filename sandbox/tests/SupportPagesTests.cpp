// The help centre's articles and the help-bot page: what they serve and
// what they refuse, over HTTPS as the app's web view and help-centre SDK
// fetch them.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"
#include "sandbox/LegalDocuments.hpp"

using namespace quorvo::sandbox;

namespace {

// Fetches the help articles, the help-bot page and the legal pages from a sandbox over HTTPS and
// checks status and content. All requests go through get(), which passes no headers of its own, so
// the pages have to be served without credentials. Two tests also change the sandbox between or
// before requests, through a setting or its database, and expect the next reply to reflect it.
class SupportPages : public test::ScratchSandboxTest {
protected:
    test::HttpsReply get(const std::string& target, const std::string& method = "GET") {
        return test::httpsExchange(*sandbox, method, sandbox->baseURL() + target);
    }
};

TEST_F(SupportPages, ArticlesCarryTitlesAndHTMLBodiesInPages) {
    auto reply = get("/api/v2/help_center/articles.json");
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto json = nlohmann::json::parse(reply.body);
    ASSERT_EQ(json["articles"].size(), 3u);
    EXPECT_EQ(json["articles"][0]["title"], "How do I record a call?");
    EXPECT_NE(json["articles"][0]["body"].get<std::string>().find("<b>Record</b>"), std::string::npos);
    EXPECT_EQ(json["count"], 3);

    // Three articles at two a page make two pages, and the second holds the one left over.
    auto second = nlohmann::json::parse(get("/api/v2/help_center/articles.json?page=2&per_page=2").body);
    ASSERT_EQ(second["articles"].size(), 1u);
    EXPECT_EQ(second["articles"][0]["title"], "Where are my recordings kept?");
    EXPECT_EQ(second["page_count"], 2);
}

TEST_F(SupportPages, ArticlesRefuseBadPagingAndOtherMethods) {
    // Bad paging is refused, not clamped to a default. "1e3" must fail as a whole rather than be
    // read as 1, and the last value is too large for a 32-bit integer.
    for (const char* query : {"?page=0", "?page=-1", "?page=x", "?per_page=101", "?per_page=", "?page=1e3",
                              "?page=99999999999999"}) {
        EXPECT_EQ(get(std::string("/api/v2/help_center/articles.json") + query).status, 400) << query;
    }
    EXPECT_EQ(get("/api/v2/help_center/articles.json", "POST").status, 405);
}

TEST_F(SupportPages, AnOutageSettingAnswersEveryArticlesRequestWithItsStatus) {
    sandbox->setSetting("support.helpcenter.status", "500");
    auto reply = get("/api/v2/help_center/articles.json");
    EXPECT_EQ(reply.status, 500);
    // Even the simulated failure has to carry a JSON body with an "error" member.
    EXPECT_TRUE(nlohmann::json::parse(reply.body).contains("error"));
}

TEST_F(SupportPages, TheHelpBotPageShowsTheCarrierEscaped) {
    auto plain = get("/helpbot/?lang=en&carrier=Big%20Tel%C3%A9com");
    ASSERT_EQ(plain.status, 200);
    EXPECT_EQ(plain.contentType, "text/html; charset=utf-8");
    // The literal is split because a hex escape takes in every hex digit that follows: in
    // "\xA9com" the c would become part of the escape.
    EXPECT_NE(plain.body.find("Carrier: Big Tel\xC3\xA9" "com"), std::string::npos) << plain.body;

    auto hostile = get("/helpbot/?carrier=%3Cscript%3Ealert(1)%3C%2Fscript%3E");
    // The search covers the whole page, so a bare <script> tag in the page's own markup would fail
    // this too.
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos);
    EXPECT_NE(hostile.body.find("&lt;script&gt;"), std::string::npos);

    // Without a carrier parameter the page still renders, with a fallback word.
    EXPECT_NE(get("/helpbot/").body.find("Carrier: unknown"), std::string::npos);
    EXPECT_EQ(get("/helpbot/answers").status, 200);
}

TEST_F(SupportPages, TheLegalPagesShowTheCurrentDocumentsToAnyone) {
    const auto privacy = get("/privacy?app=app.quorvo.ios");
    ASSERT_EQ(privacy.status, 200) << privacy.body;
    EXPECT_NE(privacy.body.find("<h1>Privacy Policy</h1>"), std::string::npos);
    const auto terms = get("/terms?app=app.quorvo.ios");
    ASSERT_EQ(terms.status, 200) << terms.body;
    EXPECT_NE(terms.body.find("<h1>Terms of Service</h1>"), std::string::npos);

    // An update shows at once: the pages are the texts the app API serves.
    publishLegalUpdate(sandbox->database());
    // The earlier copy of the terms must be fetched before the update is published, or there would
    // be nothing older to compare with.
    EXPECT_NE(get("/terms").body, terms.body);
    EXPECT_EQ(get("/privacy", "POST").status, 405);
}

}  // namespace
