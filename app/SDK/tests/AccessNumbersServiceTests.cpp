/*
 * Runs the access numbers service against an in-process transport and checks the request it sends
 * and how it sorts replies into success, failure and cancel. Each test sets a canned reply,
 * fetches once or more, lets the world run until idle and inspects the recorded callbacks. The
 * body decides the outcome in most cases here: a "pass" status gives a list, other statuses give a
 * message, and undecodable bodies give a decoding text. Failures built by the service carry its
 * own error domain.
 */
#include <gtest/gtest.h>

#include "QuorvoSDK/AccessNumbersService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using platform::net::StubResponse;

namespace {

struct Fetched : Replies {
    // Unset until the success callback runs, which tells "no success" apart from a success with an
    // empty list.
    std::optional<std::vector<std::shared_ptr<AccessNumberObject>>> list;
};

class AccessNumbersServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The transport has to be in place before the first fetch, so that requests reach the stub
        // routes.
        platform::net::setTransport(transport);
        service.sdk = root;
    }

    // The callbacks write into the local f, so the request has to be finished by runUntilIdle
    // before f is returned.
    Fetched fetch() {
        Fetched f;
        service.fetchAccessNumbers(
            [&f](std::vector<std::shared_ptr<AccessNumberObject>> list) {
                ++f.successes;
                f.list = std::move(list);
            },
            f.cancelled(), f.failed());
        world.runUntilIdle();
        return f;
    }
    Fetched reply(int status, std::string body) {
        // Sets the canned reply for the path and then fetches; the tests call this repeatedly with
        // different bodies.
        transport->route("GET", "/api", StubResponse{status, {}, std::move(body)});
        return fetch();
    }

    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
    AccessNumbersService service;
};

const std::string accessNumbersUndecodable = "The response from the API could not be JSON decoded: ";

}  // namespace

TEST_F(AccessNumbersServiceTest, AsksTheCommandEndpointWithOneQueryItemAndNoToken) {
    // Signing in first gives the token a chance to show up; the exact URL below proves it is not
    // added to the query.
    root->signIn("tok");
    auto f = reply(200, R"({"status":"pass","access_numbers":[]})");
    const auto requests = transport->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests.front();
    EXPECT_EQ(sent.url()->absoluteString(), "https://api.test/api/?command=get_access_numbers");
    EXPECT_EQ(sent.httpMethod(), "GET");
    EXPECT_FALSE(sent.httpBody());
    EXPECT_EQ(f.total(), 1);
    ASSERT_TRUE(f.list);
    EXPECT_TRUE(f.list->empty());
}

TEST_F(AccessNumbersServiceTest, MapsThePassListInReplyOrder) {
    // The HTTP status is 500 on purpose: a body with status "pass" still counts as a success.
    auto f = reply(500, R"({"status":"pass","access_numbers":[
        {"did":"+442079460913","country":"GB"},
        {"did":"+18885550142","country":"us","title":"United States","description":"Toll free",
         "auto_select":true,"require_edit":false,"extra":[1,2]}]})");
    ASSERT_TRUE(f.list) << (f.error ? f.error->localizedDescription() : "");
    ASSERT_EQ(f.list->size(), 2u);
    const auto& gb = *(*f.list)[0];
    EXPECT_EQ(gb.phoneNumber, "+442079460913");
    // The reply said "GB"; country codes are stored in lower case.
    EXPECT_EQ(gb.countryCode, "gb");
    // Keys missing from the reply leave their fields empty, so an absent flag stays distinct from
    // false.
    EXPECT_EQ(gb._countryName, std::nullopt);
    EXPECT_EQ(gb.location, std::nullopt);
    EXPECT_EQ(gb.autoSelect, std::nullopt);
    EXPECT_EQ(gb.requiresEdit, std::nullopt);
    const auto& us = *(*f.list)[1];
    EXPECT_EQ(us.countryCode, "us");
    EXPECT_EQ(us._countryName, "United States");
    EXPECT_EQ(us.location, "Toll free");
    EXPECT_EQ(us.autoSelect, true);
    EXPECT_EQ(us.requiresEdit, false);
}

TEST_F(AccessNumbersServiceTest, RepliesOtherThanPassFailWithTheServersMessageOrAFixedText) {
    // Each pair is a body and its expected message; an empty message marks a case that must
    // succeed. The status is matched by exact case, so "Pass" is not a pass.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"status":"pass"})", ""},
        {R"({"status":"Pass","access_numbers":[]})", "We did not get a status of pass, or an error message"},
        {R"({})", "We did not get a status of pass, or an error message"},
        {R"({"status":"fail","error":{"code":42,"message":"Service unavailable"}})", "Service unavailable"},
        {R"({"status":"fail","error":{"code":42}})", "We did not get a status of pass, or an error message"},
        {R"({"status":null,"error":null,"access_numbers":null})", "We did not get a status of pass, or an error message"},
    };
    for (const auto& [body, message] : cases) {
        auto f = reply(200, body);
        SCOPED_TRACE(body);
        ASSERT_EQ(f.total(), 1);
        if (message.empty()) {
            ASSERT_TRUE(f.list);
            EXPECT_TRUE(f.list->empty()) << "a missing list is an empty success";
            continue;
        }
        ASSERT_TRUE(f.error);
        EXPECT_EQ(f.error->localizedDescription(), message);
        EXPECT_EQ(f.error->domain(), "QuorvoSDK.AccessNumbersService");
        // One of the bodies carries code 42, yet the error still reports 0.
        EXPECT_EQ(f.error->code(), 0) << "the server's code is never carried";
        EXPECT_FALSE(f.timedOut);
    }
}

TEST_F(AccessNumbersServiceTest, BadReplyBodiesFailWithTheDecodingText) {
    // One wrong type anywhere in a known field spoils the whole reply, even with status "pass":
    // the first body fails on a code given as text, the second on a single entry's flag.
    const std::string cases[] = {
        R"({"status":"pass","error":{"code":"42"}})",
        R"({"status":"pass","access_numbers":[{"did":"+1","auto_select":"yes"}]})",
        R"({"status":"pass","access_numbers":{"did":"+1"}})",
        R"({"status":1})",
        "<html><body>Bad gateway</body></html>",
        "",
    };
    for (const auto& body : cases) {
        auto f = reply(200, body);
        SCOPED_TRACE(body);
        ASSERT_TRUE(f.error);
        EXPECT_TRUE(f.error->localizedDescription().starts_with(accessNumbersUndecodable)) << f.error->localizedDescription();
        // Something must follow the fixed prefix, so the decoder's own explanation is not lost.
        EXPECT_GT(f.error->localizedDescription().size(), accessNumbersUndecodable.size());
        EXPECT_FALSE(f.timedOut);
    }
    EXPECT_EQ(reply(200, R"({"status":1})").error->localizedDescription(),
              accessNumbersUndecodable + "The data couldn’t be read because it isn’t in the correct format.");
}

TEST_F(AccessNumbersServiceTest, ABaseURLThatFormsNoURLFailsWithoutSending) {
    // The space in the host keeps a URL from being formed. The service was set up earlier, so this
    // also relies on the base being read at fetch time.
    root->base = "https://bad host";
    auto f = fetch();
    ASSERT_TRUE(f.error);
    EXPECT_EQ(f.error->localizedDescription(), "Unable to create the API URL");
    EXPECT_EQ(f.error->domain(), "QuorvoSDK.AccessNumbersService");
    EXPECT_FALSE(f.timedOut);
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(AccessNumbersServiceTest, TheCancelCallbackRunsWhenTheManagerCancels) {
    // A 451 reply makes the manager cancel the request. The total of 1 shows that no failure is
    // reported alongside it.
    auto f = reply(451, "");
    EXPECT_EQ(f.total(), 1);
    EXPECT_EQ(f.cancels, 1);
}
