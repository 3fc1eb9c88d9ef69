// The sandbox's lists endpoints: the session check on each, a user reaches
// only their own lists and calls, bodies are validated, and the memberships
// they change are what the call pages then show.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;
using nlohmann::json;

namespace {

// Drives the lists endpoints in process as the demo user and checks each change by reading it back
// through the API. SetUp opens the session that send uses by default; lists reads the user's
// lists, and callLists reads which of them a call belongs to from the recordings page. Tests
// change something with send and then compare both views, so a reply that claims success without a
// change, or a refusal that changes something, is caught. The expected values build on the seeded
// lists Work and Family, and on demo-call-01 being in both.
class SandboxLists : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, demoUser);
    }

    /// `path` as sent (segments percent-encoded by the caller).
    Response send(const std::string& method, const std::string& path, std::string body = {},
                  std::optional<std::string> as = std::nullopt) {
        Request request;
        request.method = method;
        request.path = request.target = path;
        // An absent argument means the demo user's token; an empty one means that no token
        // parameter is sent.
        const auto used = as.value_or(token);
        if (!used.empty()) request.query.emplace_back("token", used);
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }

    json lists() { return json::parse(send("GET", "/v3/category/").body)["categories"]; }

    // Uses the call's id as the page cursor: the page then starts with that call, so its lists are
    // those of calls[0]. The id must be one of the demo user's calls, because the page is read
    // without checking for an error reply. The order of the ids is kept, as the tests compare it.
    json callLists(const std::string& callID) {
        Request request;
        request.method = "GET";
        request.path = request.target = "/v3/recording/";
        request.query = {{"token", token}, {"cursor", callID}};
        const auto page = json::parse(sandbox->handle(request).body);
        json ids = json::array();
        for (const auto& c : page["calls"][0]["categories"]) ids.push_back(c["id"]);
        return ids;
    }

    std::int64_t demoUser = 0;
    std::string token;
};

struct ListsEndpoint {
    const char* method;
    const char* path;
    const char* body;
};

// One entry for each route and method, with bodies and ids that would succeed for the demo user. A
// refusal in the test below can then only come from the token.
const std::vector<ListsEndpoint> listsEndpoints{
    {"GET", "/v3/category/", ""},
    {"POST", "/v3/category", R"({"name":"x"})"},
    {"PUT", "/v3/category/list-work", R"({"name":"x"})"},
    {"DELETE", "/v3/category/list-work", ""},
    {"PUT", "/v3/call/demo-call-02/category/list-work", ""},
    {"PUT", "/v3/call/demo-call-02/category/", R"({"categories":["list-work"]})"},
    {"DELETE", "/v3/call/demo-call-01/category/list-work", ""},
};

TEST_F(SandboxLists, EveryEndpointRefusesAMissingOrUnknownTokenAndChangesNothing) {
    for (const auto& e : listsEndpoints) {
        // The empty token is sent as no token at all, the other as one that belongs to no session;
        // both must give 401 with code 1000 in the body.
        for (const std::string bad : {"", "unknown-token"}) {
            auto reply = send(e.method, e.path, e.body, bad);
            EXPECT_EQ(reply.status, 401) << e.method << " " << e.path;
            EXPECT_EQ(json::parse(reply.body).value("code", 0), 1000) << e.path;
        }
    }
    // The table includes a rename, a deletion and membership changes, so the seeded names and
    // memberships still being there shows that the token is checked before anything is written.
    EXPECT_EQ(lists(), json::parse(R"([{"id":"list-work","name":"Work"},{"id":"list-family","name":"Family"}])"));
    EXPECT_EQ(callLists("demo-call-01"), json::parse(R"(["list-work","list-family"])"));
    EXPECT_EQ(callLists("demo-call-02"), json::array());
}

TEST_F(SandboxLists, ListsAreCreatedRenamedAndDeletedWithTheirMemberships) {
    // The additional count field does not get the body refused; the reply carries the whole set of
    // lists, not just the new one.
    auto created = send("POST", "/v3/category", R"({"name":"Trips","count":3})");
    ASSERT_EQ(created.status, 200);
    auto all = json::parse(created.body)["categories"];
    // Two seeded lists and the new one, which comes last. The assertion guards the all[2] below.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]["name"], "Trips");
    const std::string trips = all[2]["id"];
    // Names need not be unique.
    EXPECT_EQ(json::parse(send("POST", "/v3/category", R"({"name":"Trips"})").body)["categories"].size(), 4u);

    EXPECT_EQ(send("PUT", "/v3/category/" + trips, R"({"name":"Travel"})").status, 200);
    EXPECT_EQ(lists()[2]["name"], "Travel");

    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/" + trips).status, 200);
    // A list added to a call goes behind those it already has.
    EXPECT_EQ(callLists("demo-call-01"), json({"list-work", "list-family", trips}));
    EXPECT_EQ(send("DELETE", "/v3/category/list-family").status, 200);
    // Deleting a list also takes it off the calls that were in it, while the order of the others
    // stays.
    EXPECT_EQ(callLists("demo-call-01"), json({"list-work", trips}));
    // Four lists, two of them named Trips at first, less the deleted one.
    EXPECT_EQ(lists().size(), 3u);
    EXPECT_EQ(send("DELETE", "/v3/category/list-family").status, 404);
}

TEST_F(SandboxLists, MembershipsAddOnceSetInOrderAndRemoveWhatIsThere) {
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/list-work").status, 200);
    EXPECT_EQ(callLists("demo-call-01"), json({"list-work", "list-family"}));  // held already: once
    // The request replaces the call's lists in the order given, and a repeated id counts at its
    // first place: family, work, family becomes family, work.
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/", R"({"categories":["list-family","list-work","list-family"]})")
                  .status,
              200);
    EXPECT_EQ(callLists("demo-call-01"), json({"list-family", "list-work"}));
    EXPECT_EQ(send("DELETE", "/v3/call/demo-call-01/category/list-family").status, 200);
    EXPECT_EQ(callLists("demo-call-01"), json({"list-work"}));
    // Not held: still 200, nothing changes.
    EXPECT_EQ(send("DELETE", "/v3/call/demo-call-01/category/list-family").status, 200);
    // An empty array is a valid body and takes the call out of every list, unlike a missing
    // categories field, which is refused.
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/", R"({"categories":[]})").status, 200);
    EXPECT_EQ(callLists("demo-call-01"), json::array());
}

TEST_F(SandboxLists, BadBodiesAreRefusedAndChangeNothing) {
    // In turn: no body, an array, no name, a name that is not text, an empty name, a name of
    // blanks only, and JSON that breaks off. Creating and renaming must refuse the same ones.
    for (const char* body : {"", "[]", "{}", R"({"name":5})", R"({"name":""})", R"({"name":"  "})", "{\"name\":"}) {
        EXPECT_EQ(send("POST", "/v3/category", body).status, 400) << body;
        EXPECT_EQ(send("PUT", "/v3/category/list-work", body).status, 400) << body;
    }
    // A body with a NUL byte after its object is not JSON.
    EXPECT_EQ(send("POST", "/v3/category", std::string("{\"name\":\"x\"}\0", 13)).status, 400);
    // The limit is 100 characters: 101 are refused and exactly 100 pass.
    EXPECT_EQ(send("POST", "/v3/category", json{{"name", std::string(101, 'n')}}.dump()).status, 400);
    EXPECT_EQ(send("POST", "/v3/category", json{{"name", std::string(100, 'n')}}.dump()).status, 200);
    // Characters are counted, not bytes: 100 four-byte emoji pass, one more character does not.
    std::string emoji;
    // Each emoji takes four bytes in UTF-8, so the name is 400 bytes long and would fail a limit
    // counted in bytes.
    for (int i = 0; i < 100; ++i) emoji += "\U0001F600";
    EXPECT_EQ(send("POST", "/v3/category", json{{"name", emoji}}.dump()).status, 200);
    EXPECT_EQ(send("POST", "/v3/category", json{{"name", emoji + "\u00e9"}}.dump()).status, 400);
    // Control characters, NUL among them, are refused as JSON escapes too.
    for (const char* body : {R"({"name":"a\u0000b"})", R"({"name":"Work\u0000"})", R"({"name":"a\u0007"})",
                             R"({"name":"a\nb"})", R"({"name":"a\u007fb"})"}) {
        EXPECT_EQ(send("POST", "/v3/category", body).status, 400) << body;
        EXPECT_EQ(send("PUT", "/v3/category/list-work", body).status, 400) << body;
    }
    for (const char* body : {"", R"({"categories":"list-work"})", R"({"categories":[1]})", R"({"lists":[]})"}) {
        EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/", body).status, 400) << body;
    }
    // One id is known and one is not. The whole request is refused, and the last check shows that
    // the known half was not applied either: the call would otherwise have lost list-family.
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/", R"({"categories":["list-work","nope"]})").status, 404);
    EXPECT_EQ(lists()[0]["name"], "Work");
    EXPECT_EQ(callLists("demo-call-01"), json({"list-work", "list-family"}));
}

// A second user starts without lists. Requests for the demo user's ids get the same 404 as ids
// that do not exist.
TEST_F(SandboxLists, AnotherUsersListsAndCallsAreUnknownAndEscapedIdsStayOneSegment) {
    const auto other = appapi::createUser(*sandbox, "+15555550777");
    const auto otherToken = appapi::createSession(*sandbox, other);
    EXPECT_EQ(json::parse(send("GET", "/v3/category/", {}, otherToken).body), json::parse(R"({"categories":[]})"));
    // The id stays a JSON value here, copied out of the temporary reply, so that it can be put
    // into a body below as it is.
    auto mine = json::parse(send("POST", "/v3/category", R"({"name":"Mine"})", otherToken).body)["categories"][0]["id"];
    for (const auto& e : std::vector<ListsEndpoint>{{"PUT", "/v3/category/list-work", R"({"name":"x"})"},
                                               {"DELETE", "/v3/category/list-work", ""},
                                               {"PUT", "/v3/call/demo-call-02/category/list-work", ""},
                                               {"DELETE", "/v3/call/demo-call-01/category/list-work", ""}}) {
        EXPECT_EQ(send(e.method, e.path, e.body, otherToken).status, 404) << e.method << " " << e.path;
    }
    // The demo user cannot put a call into the other user's list either.
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/" + mine.get<std::string>()).status, 404);
    // The same refusal has to hold when the list arrives in the body and not in the path.
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01/category/", json{{"categories", {mine}}}.dump()).status, 404);

    // "/" and ".." escaped in an id are part of that one id.
    EXPECT_EQ(send("DELETE", "/v3/category/list-work%2F..%2F..").status, 404);
    EXPECT_EQ(send("DELETE", "/v3/category/%2E%2E").status, 404);
    // Decoded, the call's id would read demo-call-01/category/list-work. Were the path split after
    // decoding, the request would name demo-call-01, a call that exists; as one segment it names
    // no call.
    EXPECT_EQ(send("PUT", "/v3/call/demo-call-01%2Fcategory%2Flist-work/category/list-family").status, 404);
    // Both seeded lists are left, so none of the escaped deletions reached one of them.
    EXPECT_EQ(lists().size(), 2u);
}

}  // namespace
