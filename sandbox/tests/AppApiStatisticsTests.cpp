// The sandbox's usage statistics: computed from the caller's stored calls,
// so they follow renames and deletions; the token is checked and a user sees
// only their own calls.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "routes/AppApi.hpp"
#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// The session is made directly with createSession, without the login routes, and each request then
// passes through handle with a token chosen by the test. Expected values refer to the calls the
// demo user has in a fresh sandbox.
class SandboxStatistics : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        // The base has to run first, since the lookup below needs its sandbox. The dereference
        // after it relies on the demo user being there.
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, demoUser);
    }

    Response send(const std::string& method, const std::string& path, const std::string& with,
                  std::string body = {}) {
        Request request;
        request.method = method;
        request.path = path;
        request.target = path;
        // An empty string sends no token parameter at all, so "" stands for a missing token and
        // not for an empty one.
        if (!with.empty()) request.query.emplace_back("token", with);
        request.headers["Host"] = "127.0.0.1:1";
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }
    nlohmann::json stats(const std::string& with) {
        auto reply = send("GET", "/v3/stat/call/", with);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return nlohmann::json::parse(reply.body).at("stats");
    }
    // The pointer leads into the list passed in, so keep that list in a variable for as long as
    // the result is used. An unknown id gives nullptr, which has to be checked before
    // dereferencing.
    static const nlohmann::json* find(const nlohmann::json& list, const std::string& id) {
        for (const auto& call : list) {
            if (call.at("id") == id) return &call;
        }
        return nullptr;
    }

    std::int64_t demoUser = 0;
    std::string token;
};

}  // namespace

TEST_F(SandboxStatistics, AMissingOrUnknownTokenIsRefusedAndAnotherUserSeesNoCalls) {
    for (const std::string with : {"", "unknown-token"}) {
        auto reply = send("GET", "/v3/stat/call/", with);
        EXPECT_EQ(reply.status, 401);
        // The default of 0 makes a reply without a code fail the comparison instead of throwing.
        EXPECT_EQ(nlohmann::json::parse(reply.body).value("code", 0), 1000);
    }
    // A user just created has no calls; the reply is then a 200 with an empty array, not an error.
    const auto other = appapi::createSession(*sandbox, appapi::createUser(*sandbox, "+15555550777"));
    EXPECT_EQ(stats(other), nlohmann::json::array());
}

TEST_F(SandboxStatistics, EveryStoredCallIsCountedNewestFirstWithItsRecordedSeconds) {
    const auto list = stats(token);
    // The recordings page serves as the reference for the order: ids are compared position by
    // position, as far as that page reaches.
    const auto page = nlohmann::json::parse(send("GET", "/v3/recording/", token).body).at("calls");
    ASSERT_EQ(list.size(), 24u);
    // The whole object is compared, so an extra field, such as a transcription_id on this call,
    // fails as well.
    EXPECT_EQ(list[0], (nlohmann::json{{"id", "demo-call-01"},
                                       {"created", "2026-12-01T10:00:00Z"},
                                       {"duration", 8.0},
                                       {"user_label", "Call 1 with Dana"}}));
    for (std::size_t i = 0; i < page.size(); ++i) EXPECT_EQ(list[i]["id"], page[i]["id"]) << i;
    // A transcribed call, a tone call, a meeting, a call without recordings
    // and one with two.
    EXPECT_EQ((*find(list, "demo-call-02"))["duration"], 8.0);
    EXPECT_EQ((*find(list, "demo-call-02"))["transcription_id"], "transcription-demo-call-02");
    EXPECT_EQ((*find(list, "demo-call-05"))["duration"], 5.0);
    EXPECT_EQ((*find(list, "demo-call-04"))["meeting_id"], "meeting-4");
    EXPECT_EQ((*find(list, "demo-call-06"))["duration"], 0.0);
    EXPECT_EQ((*find(list, "demo-call-08"))["duration"], 10.0);
    // Only completed transcripts count.
    EXPECT_FALSE(find(list, "demo-call-03")->contains("transcription_id"));
    EXPECT_FALSE(find(list, "demo-call-01")->contains("transcription_id"));
}

TEST_F(SandboxStatistics, RenamesAndDeletionsShowInTheNextReply) {
    ASSERT_EQ(send("PUT", "/v3/call/demo-call-02/label", token, R"({"label":"Renamed"})").status, 200);
    ASSERT_EQ(send("DELETE", "/v3/call/demo-call-01", token).status, 200);
    // Fetched after both changes with the same token: 24 calls less the deleted one leaves 23, and
    // the label is the new one.
    const auto list = stats(token);
    EXPECT_EQ(list.size(), 23u);
    EXPECT_EQ(find(list, "demo-call-01"), nullptr);
    EXPECT_EQ((*find(list, "demo-call-02"))["user_label"], "Renamed");
}
