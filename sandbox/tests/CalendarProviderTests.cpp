// The calendar provider's sign-in (authorisation page, code exchange,
// revocation) and what the app API's calendar takes from it: only the
// provider's server code of a grant with both calendar scopes, once.
// Meeting ids with "/" or ".." reach their own event as one path segment.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <algorithm>

#include "Encoding.hpp"
#include "ScratchSandbox.hpp"
#include "platform/foundation/NSRegularExpression.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;
using nlohmann::json;

namespace {

// The first group's text of a match in `text` ("" when it took no part).
std::string captured(const std::string& text, const platform::TextCheckingResult& match) {
    const auto group = match.rangeAt(1);
    return group ? text.substr(group->location, group->length) : std::string();
}

// The page request and the code exchange both send this address. OAuth ties a code to the redirect
// address it was asked for, so the two must not drift apart.
constexpr const char* redirectURI = "com.quorvo.calendar:/oauth2redirect";
// Scopes are separated by single spaces. The exchange test compares the granted scope with this
// whole string, so the order and spacing count as well as the names.
const std::string calendarScopes =
    "https://www.googleapis.com/auth/calendar.readonly https://www.googleapis.com/auth/calendar.events.readonly "
    "https://www.googleapis.com/auth/userinfo.email";

// Every request goes through send() with the token of the demo's session. The demo user and token
// belong to the sandbox they were read from, so a test that restarts the sandbox has to fetch both
// again before it calls link() or linkedEvents().
class CalendarProvider : public test::ScratchSandboxTest {
protected:
    // The base set-up comes first because the lines after it already use the sandbox. The lookup
    // is dereferenced at once, so the sandbox must hold a user with the demo's phone number.
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, demoUser);
    }

    // Hands the request straight to the sandbox, with no socket between. The query is passed as
    // unencoded pairs and is not repeated in the target, while the path goes in exactly as
    // written, so a caller must escape any id it puts there.
    Response send(const std::string& method, const std::string& path,
                  std::vector<std::pair<std::string, std::string>> query, std::string body = {},
                  std::string contentType = "application/json") {
        Request request;
        request.method = method;
        request.path = path;
        request.target = path;
        request.query = std::move(query);
        request.headers["Content-Type"] = contentType;
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }
    Response authorize(std::vector<std::pair<std::string, std::string>> query) {
        return send("GET", "/o/oauth2/v2/auth", std::move(query));
    }
    // The default state is also written into the pattern of authorisedCode(), so changing one
    // without the other stops the code from being found.
    std::vector<std::pair<std::string, std::string>> goodQuery(std::string state = "st4te") {
        return {{"client_id", "client.apps"},
                {"redirect_uri", redirectURI},
                {"response_type", "code"},
                {"scope", calendarScopes},
                {"state", std::move(state)}};
    }
    // Only the values are percent-encoded, so field names must already be fit for a form. A code
    // "4/ab" is sent as "code=4%2Fab", and each pair but the first is preceded by "&".
    Response form(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string body;
        for (const auto& [k, v] : fields) body += (body.empty() ? "" : "&") + k + "=" + percentEncodeComponent(v);
        return send("POST", path, {}, body, "application/x-www-form-urlencoded");
    }
    /// The "Allow" link's code of a fresh authorisation page.
    std::string authorisedCode() {
        // Each call loads a new page and so gets a code no other exchange has spent. The pattern
        // reads HTML, where the link's "&" is written "&amp;": in "?code=4%2Fab&amp;state=st4te"
        // the group stops at the ampersand and yields "4%2Fab".
        auto page = authorize(goodQuery());
        const platform::NSRegularExpression allow("href=\"[^\"]*\\?code=([^&\"]+)&amp;state=st4te\">Allow<");
        const auto match = allow.firstMatch(page.body);
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a string. On failure the caller gets an empty code.
        EXPECT_TRUE(match) << page.body;
        std::string code = match ? captured(page.body, *match) : std::string();
        // The code travels percent-encoded ("4/" is "4%2F").
        std::string decoded;
        for (std::size_t i = 0; i < code.size(); ++i) {
            // Two digits must follow the percent sign. In "4%2F" it stands at index 1 and 1 + 2 is
            // below the size 4, so "2F" becomes "/". Moving on by 2 here and by 1 in the loop
            // header passes the whole escape.
            if (code[i] == '%' && i + 2 < code.size()) {
                decoded.push_back(static_cast<char>(std::stoi(code.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                decoded.push_back(code[i]);
            }
        }
        return decoded;
    }
    // The default client is the one goodQuery() asks with, as a code is good only for its own
    // client. Without the audience field the reply has no server code, so nothing in it could be
    // given to link().
    Response exchange(const std::string& code, bool withAudience = true, std::string client = "client.apps") {
        std::vector<std::pair<std::string, std::string>> fields{
            {"grant_type", "authorization_code"}, {"code", code}, {"client_id", client}, {"redirect_uri", redirectURI}};
        if (withAudience) fields.emplace_back("audience", "server.apps");
        return form("/o/oauth2/token", fields);
    }
    // The session token travels in the query and the server code in the JSON body. A refusal is
    // the plain text "Invalid auth_code", so a test should look at the status or the raw body
    // before parsing.
    Response link(const std::string& code) {
        return send("POST", "/v3/calendar/oauth", {{"token", token}},
                    json{{"auth_code", code}, {"service", "google"}}.dump());
    }

    /// Links a calendar with a fresh server code and reads its meetings.
    json linkedEvents() {
        // Takes the server code straight from the sandbox, leaving out the page and the exchange.
        // It can be called several times in a test because each call gets its own code. A reply
        // without the ids makes get() throw, which fails the test here rather than in a later
        // comparison.
        auto linked = json::parse(link(appapi::issueCalendarServerCode(*sandbox, calendarScopes)).body);
        const auto auth = linked["calendar_auth_id"].get<std::string>();
        const auto calendarId = linked["calendars"][0]["id"].get<std::string>();
        // Both ids are escaped so that each stays one segment of the path whatever characters it
        // holds.
        return json::parse(send("GET", "/v3/calendar/" + percentEncodeComponent(auth) + "/" +
                                           percentEncodeComponent(calendarId),
                                {{"token", token}})
                               .body)["meeting_events"];
    }

    std::int64_t demoUser = 0;
    std::string token;
};

TEST_F(CalendarProvider, TheAuthorisationPageRefusesBadRequestsAndEscapesWhatItEchoes) {
    // A row either leaves out the parameter named by drop or replaces the value of the one named
    // by name. A null pointer switches that half off, and error is the text the page must contain.
    struct Case {
        const char* drop;
        const char* name;
        const char* value;
        const char* error;
    };
    const Case cases[] = {
        {"client_id", nullptr, nullptr, "invalid_request"},
        {nullptr, "redirect_uri", "https://attacker.invalid/steal", "invalid_request"},
        {nullptr, "redirect_uri", "javascript:alert(1)", "invalid_request"},
        {nullptr, "response_type", "token", "unsupported_response_type"},
        {"scope", nullptr, nullptr, "invalid_scope"},
    };
    for (const auto& c : cases) {
        auto query = goodQuery();
        // The null check has to come first, because comparing a string with a null pointer is
        // undefined. The first row removes client_id and leaves the other four parameters as they
        // were.
        std::erase_if(query, [&](const auto& item) { return c.drop && item.first == c.drop; });
        for (auto& item : query) {
            if (c.name && item.first == c.name) item.second = c.value;
        }
        auto page = authorize(query);
        SCOPED_TRACE(c.error);
        EXPECT_EQ(page.status, 400);
        EXPECT_NE(page.body.find(c.error), std::string::npos);
        // A link back would lead to the redirect address, which in two of the rows is the very
        // thing being refused.
        EXPECT_EQ(page.body.find("<a "), std::string::npos) << "no way on from a refused request";
    }

    // Echoed as it is, this state would close the link's attribute and open a script element. It
    // must come back percent-encoded inside the link, with its quote as %22 and its angle brackets
    // as %3C and %3E.
    auto page = authorize(goodQuery("\"><script>x</script>"));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("state=%22%3E%3Cscript%3Ex%3C%2Fscript%3E\">Allow"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("error=access_denied&amp;state="), std::string::npos);
    EXPECT_NE(page.body.find("<li>https://www.googleapis.com/auth/calendar.readonly</li>"), std::string::npos);
}

TEST_F(CalendarProvider, ACodeIsExchangedOnceAndItsServerCodeLinksTheCalendarOnce) {
    const auto code = authorisedCode();
    ASSERT_FALSE(code.empty());
    // The order matters: the wrong client tries first, and the right client then fails with the
    // same code. That is why the next exchange needs a fresh one.
    EXPECT_EQ(json::parse(exchange(code, true, "other.client").body)["error"], "invalid_grant");
    EXPECT_EQ(json::parse(exchange(code).body)["error"], "invalid_grant")
        << "a wrong client spends the code all the same";

    auto reply = exchange(authorisedCode());
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto tokens = json::parse(reply.body);
    EXPECT_EQ(tokens["scope"], calendarScopes);
    ASSERT_TRUE(tokens["server_code"].is_string());
    EXPECT_FALSE(json::parse(exchange(authorisedCode(), false).body).contains("server_code"))
        << "no audience, no server code";

    // An unknown code is tried before the real one, and the real one twice. The last refusal can
    // then only come from the code having been used, since the same text linked a calendar just
    // before.
    const auto serverCode = tokens["server_code"].get<std::string>();
    EXPECT_EQ(link("made-up").body, "Invalid auth_code");
    auto linked = link(serverCode);
    ASSERT_EQ(linked.status, 200) << linked.body;
    EXPECT_TRUE(json::parse(linked.body)["calendar_auth_id"].is_string());
    EXPECT_EQ(link(serverCode).body, "Invalid auth_code");
}

TEST_F(CalendarProvider, AGrantWithoutTheCalendarScopesCannotLinkAndARevokedGrantCannotRefresh) {
    auto query = goodQuery();
    for (auto& item : query) {
        if (item.first == "scope") item.second = "https://www.googleapis.com/auth/userinfo.email";
    }
    auto page = authorize(query);
    // The group holds just the hexadecimal digits after the escaped "4/", so the prefix is put
    // back unescaped for the exchange, where form() encodes it again.
    const auto match = platform::NSRegularExpression("code=4%2F([0-9a-f]+)").firstMatch(page.body);
    ASSERT_TRUE(match);
    auto tokens = json::parse(exchange("4/" + captured(page.body, *match)).body);
    // The exchange still hands out a server code for this grant; it is the linking that looks at
    // the scopes and refuses.
    EXPECT_EQ(link(tokens["server_code"]).body, "Invalid auth_code");

    const auto refresh = tokens["refresh_token"].get<std::string>();
    // The token is refreshed once before it is revoked, so the later "invalid_grant" shows the
    // effect of the revocation and not a token that never worked.
    auto refreshed = form("/o/oauth2/token",
                          {{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"client_id", "client.apps"}});
    EXPECT_EQ(refreshed.status, 200);
    EXPECT_EQ(form("/o/oauth2/revoke", {{"token", refresh}}).status, 200);
    EXPECT_EQ(json::parse(form("/o/oauth2/revoke", {{"token", refresh}}).body)["error"], "invalid_token");
    EXPECT_EQ(json::parse(form("/o/oauth2/token", {{"grant_type", "refresh_token"},
                                                    {"refresh_token", refresh},
                                                    {"client_id", "client.apps"}})
                              .body)["error"],
              "invalid_grant");
    EXPECT_EQ(json::parse(form("/o/oauth2/token", {{"grant_type", "password"}, {"client_id", "c"}}).body)["error"],
              "unsupported_grant_type");
}

TEST_F(CalendarProvider, AnEventIdWithSlashesOrDotsIsOneEscapedPathSegment) {
    auto events = linkedEvents();
    ASSERT_FALSE(events.empty());
    const std::string odd = "../evt/..";
    // The id is changed in the table because the test needs one with slashes and dots. The new id
    // is bound first and the old one second, in the order of the question marks.
    sandbox->database().execute("UPDATE app_calendar_events SET event_id = ? WHERE event_id = ?",
                                {odd, events[0]["id"].get<std::string>()});

    const json details{{"meeting_id", "1"}, {"password", "p"}, {"phone_number", "+1"}, {"record", true}};
    auto updated = send("PUT", "/v3/calendar/event/" + percentEncodeComponent(odd), {{"token", token}}, details.dump());
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(json::parse(updated.body)["id"], odd);
    // Unescaped, the same text is several segments and no event's path.
    EXPECT_EQ(send("PUT", "/v3/calendar/event/" + odd, {{"token", token}}, details.dump()).status, 404);
    EXPECT_EQ(send("DELETE", "/v3/calendar/event/" + percentEncodeComponent(odd), {{"token", token}}).status, 200);
}

}  // namespace

TEST_F(CalendarProvider, MeetingsFallOnTheDayOfTheSandboxsClock) {
    // The host's sandbox keeps the app's virtual time, which may be days from
    // the real date: a meeting "today" is on the app's today.
    using namespace std::chrono;
    // Half an hour before midnight UTC, so the expected times on 5 March are already past. The
    // meetings go by the day and not by the hour, with the third on 8 March, three days on.
    const auto appTime = sys_days{2026y / March / 5} + 23h + 30min;
    restartFreshWithClock([appTime] { return appTime; });
    demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
    token = appapi::createSession(*sandbox, demoUser);
    auto events = linkedEvents();
    std::vector<std::string> starts;
    for (const auto& e : events) starts.push_back(e["start"].get<std::string>());
    // All the texts have the same width and offset, so sorting them as text puts them in order of
    // time.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{"2026-03-05T09:30:00+0000", "2026-03-05T14:00:00+0000",
                                                "2026-03-08T16:00:00+0000"}));
}

TEST_F(CalendarProvider, MeetingsFallOnTheDayAndAtTheHoursOfTheWorldsZone) {
    // The host gives the sandbox the phone's zone: late in a New York
    // evening (already the next day in UTC) and just after midnight in
    // Berlin (still the day before in UTC), today's meetings are at 9:30 and
    // 14:00 of the user's today, the third at 16:00 three days on, across a
    // daylight-saving change and a month's end.
    using namespace std::chrono;
    struct Case {
        const char* zone;
        system_clock::time_point now;
        std::vector<std::string> starts;
    };
    // New York is at UTC-5 on 11 March, so 9:30 is 14:30 UTC. Summer time starts there on 14
    // March, and 16:00 that day is 20:00 UTC at UTC-4. Berlin is already at UTC+2, which makes its
    // 9:30 07:30 UTC.
    const Case cases[] = {
        {"America/New_York", sys_days{2027y / March / 12} + 3h + 30min,  // 11 March, 22:30 EST
         {"2027-03-11T14:30:00+0000", "2027-03-11T19:00:00+0000", "2027-03-14T20:00:00+0000"}},
        {"Europe/Berlin", sys_days{2027y / March / 28} + 22h + 30min,  // 29 March, 00:30 CEST
         {"2027-03-29T07:30:00+0000", "2027-03-29T12:00:00+0000", "2027-04-01T14:00:00+0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        restartFreshWithClock([now = c.now] { return now; }, c.zone);
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, demoUser);
        std::vector<std::string> starts;
        for (const auto& e : linkedEvents()) starts.push_back(e["start"].get<std::string>());
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(CalendarProvider, AReadCalendarsMeetingsFollowTheAppsTodayAndKeepWhatTheUserFilledIn) {
    // The demo's calendar is read when the sandbox first starts; twenty days
    // on (the data folder kept, across Berlin's change to summer time) its
    // meetings are around that day, at the same local hours, and the
    // password the user gave the interview is still there.
    using namespace std::chrono;
    // The clock function holds a copy of this pointer, so moving the time through it also moves
    // the running sandbox's clock. A time captured by value would stay at the start.
    auto now = std::make_shared<system_clock::time_point>(sys_days{2027y / March / 17} + 12h);
    restartFreshWithClock([now] { return *now; }, "Europe/Berlin");
    demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
    token = appapi::createSession(*sandbox, demoUser);
    // The summary is appended to the start, so a comparison also shows which meeting is at which
    // time.
    auto starts = [](const json& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e["start"].get<std::string>() + " " + e["summary"].get<std::string>());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto first = linkedEvents();
    EXPECT_EQ(starts(first), (std::vector<std::string>{"2027-03-17T08:30:00+0000 Weekly team sync",
                                                       "2027-03-17T13:00:00+0000 Customer interview",
                                                       "2027-03-20T15:00:00+0000 Quarterly review"}));
    std::string interview;
    for (const auto& e : first) {
        if (e["summary"] == "Customer interview") interview = e["id"].get<std::string>();
    }
    ASSERT_FALSE(interview.empty());
    const json details{{"meeting_id", "93177720041"}, {"password", "4321"}, {"phone_number", "+16469313860"},
                       {"record", true}};
    ASSERT_EQ(send("PUT", "/v3/calendar/event/" + percentEncodeComponent(interview), {{"token", token}},
                   details.dump())
                  .status,
              200);

    *now += days{20};
    // This links the calendar again with a new code. The id and the details are expected to
    // outlast that as well as the move to new dates.
    const auto later = linkedEvents();
    // Berlin has gone from UTC+1 to UTC+2 in between, so 9:30 local time is now 07:30 UTC where it
    // was 08:30.
    EXPECT_EQ(starts(later), (std::vector<std::string>{"2027-04-06T07:30:00+0000 Weekly team sync",
                                                       "2027-04-06T12:00:00+0000 Customer interview",
                                                       "2027-04-09T14:00:00+0000 Quarterly review"}));
    for (const auto& e : later) {
        if (e["summary"] != "Customer interview") continue;
        EXPECT_EQ(e["id"], interview);
        EXPECT_EQ(e["password"], "4321");
        EXPECT_EQ(e["record"], true);
    }
    // Later the same day nothing moves.
    *now += hours{6};
    // 18:00 UTC is 20:00 in Berlin, still 6 April, so the meetings have no new day to follow.
    EXPECT_EQ(starts(linkedEvents()), starts(later));
}
