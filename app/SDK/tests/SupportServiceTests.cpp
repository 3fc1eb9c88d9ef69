// The support service: the FAQ command and its reply rules, the feedback
// body and its reply, the FAQ record, and both against the sandbox.
#include <gtest/gtest.h>

#include "QuorvoSDK/SupportService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using platform::net::StubResponse;
namespace sb = quorvo::sandbox;
namespace accounts = quorvo::sandbox::test;

namespace {

// The decoder's own text follows this prefix, so tests compare the start of the message and then
// its length.
const std::string supportUndecodable = "The response from the API could not be JSON decoded: ";
// Reported when a reply neither says "pass" nor brings a message of its own.
const std::string noStatus = "We did not get a status of pass, or an error message";

// Collects what one call reported. The callbacks made here hold a pointer to this object, so it
// must stay where it is until they have run.
struct Calls : Replies {
    std::vector<std::shared_ptr<FAQObject>> entries;

    SupportService::FAQSuccessCallback listed() {
        // Counts the success and takes over the list, so a second success would show in the count.
        return [this](std::vector<std::shared_ptr<FAQObject>> list) { ++successes, entries = std::move(list); };
    }
    SupportService::DoneCallback done() {
        return [this] { ++successes; };
    }
};

// Canned replies over an in-process transport, signed in as "tok" unless a test changes that. Each
// helper sets its route, makes one call and runs the world until idle, so the returned Calls is
// final.
class SupportServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::setTransport(transport);
        root->signIn("tok");
    }

    // The FAQ is read with the legacy command, hence the "/api" route.
    Calls faq(int status, std::string body) {
        transport->route("GET", "/api", StubResponse{status, {}, std::move(body)});
        Calls c;
        service.fetchFAQ(c.listed(), c.cancelled(), c.failed());
        world.runUntilIdle();
        return c;
    }
    // Feedback uses the v3 path and a POST. The title and the text are optional; the rating and
    // the source are not.
    Calls feedback(int status, std::string reply, std::int64_t rating, std::optional<std::string> title,
                   std::optional<std::string> text, std::string source) {
        transport->route("POST", "/v3/feedback", StubResponse{status, {}, std::move(reply)});
        Calls c;
        service.sendFeedback(rating, std::move(title), std::move(text), std::move(source), c.done(), c.cancelled(),
                             c.failed());
        world.runUntilIdle();
        return c;
    }

    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
    SupportService service{root};
};

}  // namespace

// The body decides, not the HTTP status: this reply is a 500 and still succeeds.
TEST_F(SupportServiceTest, TheFAQComesFromTheCommandInReplyOrderWhateverTheStatus) {
    // Fields the record does not know, here "language" and "rank", are ignored. An entry without a
    // question, or without anything, is kept as an entry with empty fields and not dropped.
    auto c = faq(500, R"({"status":"pass","language":"en","faq":[
        {"question":"Q1","answer":"A1","rank":3},{"answer":"A2"},{}]})");
    ASSERT_EQ(c.successes, 1) << c.message();
    EXPECT_EQ(c.total(), 1);
    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(c.entries[0]->question, "Q1");
    EXPECT_EQ(c.entries[0]->answer, "A1");
    EXPECT_EQ(c.entries[1]->question, std::nullopt);
    EXPECT_EQ(c.entries[1]->answer, "A2");
    // Dereferenced to compare by value; comparing the pointers would only test identity.
    EXPECT_EQ(*c.entries[2], FAQObject{});

    const auto sent = transport->requests().back();
    EXPECT_EQ(sent.httpMethod(), "GET");
    EXPECT_EQ(sent.url()->absoluteString(), "https://api.test/api/?command=get_faq&activation_token=tok");
    EXPECT_FALSE(sent.httpBody());
}

TEST_F(SupportServiceTest, TheFAQNeedsStatusPass) {
    // With "pass" a missing or null list counts as an empty one. Without it the list is not used
    // even if present, and "PASS" does not match. The reply's own message is preferred to the
    // fixed text, even when there is no status at all.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"status":"pass"})", ""},
        {R"({"status":"pass","faq":null})", ""},
        {R"({"faq":[{"question":"Q"}]})", noStatus},
        {R"({"status":"PASS","faq":[]})", noStatus},
        {R"({"status":"fail","error":{"code":3}})", noStatus},
        {R"({"status":"fail","error":{"code":3,"message":"FAQ is offline"}})", "FAQ is offline"},
        {R"({"error":{"message":"Nope"}})", "Nope"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        auto c = faq(200, body);
        ASSERT_EQ(c.total(), 1);
        if (message.empty()) {
            ASSERT_EQ(c.successes, 1) << c.message();
            EXPECT_TRUE(c.entries.empty());
            continue;
        }
        ASSERT_EQ(c.failures, 1);
        EXPECT_EQ(c.message(), message);
        EXPECT_EQ(c.error->domain(), "QuorvoSDK.SupportService");
        // The code 3 in some of these replies is not passed on.
        EXPECT_EQ(c.error->code(), 0);
        EXPECT_FALSE(c.timedOut);
    }
}

// One wrong type spoils the whole reply: a single entry whose question is a number fails the
// entire list. That also holds for the error part, where a message that is an array is reported as
// a decoding failure.
TEST_F(SupportServiceTest, AnFAQReplyOfTheWrongShapeFailsWithTheDecodingText) {
    for (const std::string body : {"<html>Bad gateway</html>", R"({"status":true})", R"({"status":"pass","faq":{}})",
                                   R"({"status":"pass","faq":[{"question":1}]})",
                                   R"({"status":"fail","error":{"message":["x"]}})", R"([])"}) {
        SCOPED_TRACE(body);
        auto c = faq(200, body);
        ASSERT_EQ(c.failures, 1);
        EXPECT_EQ(c.total(), 1);
        EXPECT_TRUE(c.message().starts_with(supportUndecodable)) << c.message();
        EXPECT_GT(c.message().size(), supportUndecodable.size());
    }
}

// A missing title or text is left out of the body and not sent as null, so exactly two keys
// remain.
TEST_F(SupportServiceTest, FeedbackWithoutTitleAndTextSendsOnlyRatingAndSource) {
    auto c = feedback(200, "{}", 5, std::nullopt, std::nullopt, "enjoying_app");
    ASSERT_EQ(c.successes, 1) << c.message();
    EXPECT_EQ(c.total(), 1);
    const auto sent = transport->requests().back();
    EXPECT_EQ(sent.httpMethod(), "POST");
    EXPECT_EQ(sent.url()->absoluteString(), "https://api.test/v3/feedback?token=tok");
    // Parsed back instead of compared as text, so the order of the keys does not matter.
    auto node = platform::JSONSerialization::jsonObject(*sent.httpBody());
    const auto& body = *node.objectValue();
    EXPECT_EQ(body.keys().size(), 2u);
    EXPECT_EQ(body.find("rating")->integerValue(), 5);
    EXPECT_EQ(*body.find("source")->stringValue(), "enjoying_app");

    // With both optional values the body has four keys; the text travels under the name "body".
    feedback(200, "{}", 2, "Meh", "Too many taps", "review manager");
    auto full = platform::JSONSerialization::jsonObject(*transport->requests().back().httpBody());
    EXPECT_EQ(full.objectValue()->size(), 4u);
    EXPECT_EQ(*full.objectValue()->find("title")->stringValue(), "Meh");
    EXPECT_EQ(*full.objectValue()->find("body")->stringValue(), "Too many taps");
}

// Only 200 counts as success. Even 201 fails, with the status in the message and the reply's text
// on the console.
TEST_F(SupportServiceTest, FeedbackAnsweredOtherThan200FailsAfterPrintingTheReply) {
    platform::console::Capture console;
    auto c = feedback(201, "Created?", 4, "t", std::nullopt, "rating");
    ASSERT_EQ(c.failures, 1);
    EXPECT_EQ(c.total(), 1);
    EXPECT_EQ(c.message(), "Server responded with a code '201'");
    EXPECT_EQ(c.error->domain(), "QuorvoSDK.SupportService");
    EXPECT_TRUE(console.contains("[QuorvoSDK.SupportService] Failed to submit feedback. Response: Created?"));

    // Forgets the first message, because the check below compares the complete list of printed
    // texts.
    console.clear();
    // The byte 0xff never occurs in UTF-8, so the reply cannot be shown as text. The line is still
    // printed, with nothing after "Response: ".
    auto odd = feedback(500, std::string("\xff", 1), 4, std::nullopt, std::nullopt, "rating");
    EXPECT_EQ(odd.message(), "Server responded with a code '500'");
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"[QuorvoSDK.SupportService] Failed to submit feedback. Response: "});
}

// Each failure must already be there when the call returns, which is why the messages are read
// before the world runs.
TEST_F(SupportServiceTest, ProblemsBeforeSendingAreReportedBeforeReturning) {
    Calls bad;
    // The byte 0xc3 opens a two-byte UTF-8 sequence, so a title that ends right after it cannot be
    // encoded.
    service.sendFeedback(3, std::string("\xc3", 1), std::nullopt, "rating", bad.done(), bad.cancelled(), bad.failed());
    ASSERT_EQ(bad.failures, 1);
    EXPECT_EQ(bad.message(), "Failed to encode body: \"title\" is not valid UTF-8 text");

    // Changed only after the first call, so that the encoding failure above is seen with a usable
    // base URL.
    root->base = "https://bad host";
    Calls faqCall, feedbackCall;
    service.fetchFAQ(faqCall.listed(), faqCall.cancelled(), faqCall.failed());
    service.sendFeedback(3, std::nullopt, std::nullopt, "rating", feedbackCall.done(), feedbackCall.cancelled(),
                         feedbackCall.failed());
    EXPECT_EQ(faqCall.message(), "Unable to create the API URL");
    EXPECT_EQ(feedbackCall.message(), "Unable to create the API URL");
    world.runUntilIdle();
    // Three calls, three reports: running the world must not add another one.
    EXPECT_EQ(faqCall.total() + feedbackCall.total() + bad.total(), 3);
    EXPECT_TRUE(transport->requests().empty());
}

// Some outcomes are settled before the service applies its own reply rules: no session, an unknown
// token, and a 451.
TEST_F(SupportServiceTest, RequestLayerOutcomesPassThrough) {
    root->session.reset();
    auto refused = faq(200, R"({"status":"pass"})");
    EXPECT_EQ(refused.message(), "This request requires you to be logged in. Please log in then try again.");
    EXPECT_TRUE(transport->requests().empty());

    root->signIn("tok");
    // Code 106 ends as a cancel, although the reply has a message that would be reported as a
    // failure for another code such as 3.
    EXPECT_EQ(faq(200, R"({"status":"fail","error":{"code":106,"message":"Invalid activation token"}})").cancels, 1);
    EXPECT_FALSE(root->session) << "the unknown token was dropped";
    // Needed again, since the previous reply removed the session and the feedback would be refused
    // unsent.
    root->signIn("tok");
    // A cancel, and not the "Server responded with a code" failure that other statuses give.
    auto consent = feedback(451, R"({"code":451})", 1, std::nullopt, std::nullopt, "x");
    EXPECT_EQ(consent.cancels, 1) << consent.message();
}

// Empty fields are omitted when writing, and null reads the same as a missing field. A value of
// the wrong type throws.
TEST(FAQObjectTest, JSONFormAndDescription) {
    FAQObject entry;
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(entry), "{}");
    entry.question = "How?";
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(entry), R"({"question":"How?"})");
    EXPECT_EQ(platform::JSONDecoder{}.decode<FAQObject>(std::string_view(R"({"question":"How?","answer":null})")),
              entry);
    EXPECT_THROW(platform::JSONDecoder{}.decode<FAQObject>(std::string_view(R"({"answer":1})")), platform::Error);
    EXPECT_EQ(entry.description(),
              "***** QuorvoSDK.FAQObject *****\n{\n    answer: nil\n    question: Optional(\"How?\")\n}");
}

// ---------------------------------------------------------------------------
// Against the sandbox.

namespace {

// Uses a running sandbox and a threaded world. Signing in is left to each test, because one of
// them needs a token the sandbox does not know.
class SupportAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        // The service starts out without a root and is replaced here, once the sandbox is running
        // and its URL can be read.
        service = SupportService(root);
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
    }
    // Takes the call to make as a function, so the FAQ and the feedback share the same waiting.
    // The Calls object is created here and passed in for the callbacks to fill.
    template <class Start>
    Calls run(Start&& start) {
        Calls c;
        start(c);
        EXPECT_TRUE(settleUntil(world, [&] { return c.total() > 0; }));
        return c;
    }

    platform::test::World world{platform::test::World::Mode::threaded};
    TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    SupportService service;
    std::int64_t userId = 0;
};

}  // namespace

// Follows both requests to their far end: the FAQ entries the sandbox serves, and the feedback row
// it writes.
TEST_F(SupportAgainstSandbox, TheSignedInUserGetsTheFAQAndFeedbackIsStored) {
    root->signIn(accounts::createSession(*sandbox, userId));
    auto listed = run([&](Calls& c) { service.fetchFAQ(c.listed(), c.cancelled(), c.failed()); });
    ASSERT_EQ(listed.successes, 1) << listed.message();
    ASSERT_GE(listed.entries.size(), 3u);
    EXPECT_EQ(listed.entries[0]->question, "How do I record a call?");
    for (const auto& entry : listed.entries) EXPECT_TRUE(entry->answer && !entry->answer->empty());

    auto sent = run([&](Calls& c) {
        service.sendFeedback(2, std::nullopt, "Needs dark mode", "review manager", c.done(), c.cancelled(),
                             c.failed());
    });
    ASSERT_EQ(sent.successes, 1) << sent.message();
    // The query has no filter, so it relies on this feedback being the only one in the table.
    auto row = sandbox->database().queryOne("SELECT user_id, rating, title, body, source FROM app_feedback");
    ASSERT_TRUE(row);
    EXPECT_EQ(sb::Database::integer((*row)[0]), userId);
    EXPECT_EQ(sb::Database::integer((*row)[1]), 2);
    // The title left out of the request is stored as NULL, not as an empty string.
    EXPECT_TRUE(sb::Database::isNull((*row)[2]));
    EXPECT_EQ(sb::Database::text((*row)[3]), "Needs dark mode");
    EXPECT_EQ(sb::Database::text((*row)[4]), "review manager");
}

// Both endpoints report the unknown token as a cancel, although one is a legacy command and the
// other a v3 path.
TEST_F(SupportAgainstSandbox, AnUnknownSessionIsRefusedByBothEndpoints) {
    root->signIn("not-a-token");
    auto listed = run([&](Calls& c) { service.fetchFAQ(c.listed(), c.cancelled(), c.failed()); });
    EXPECT_EQ(listed.cancels, 1) << listed.message();
    EXPECT_FALSE(root->session);

    // The first refusal removed the session. Without signing in again the feedback would fail
    // before it reached the sandbox.
    root->signIn("not-a-token");
    auto sent = run([&](Calls& c) {
        service.sendFeedback(5, std::nullopt, std::nullopt, "rating", c.done(), c.cancelled(), c.failed());
    });
    EXPECT_EQ(sent.cancels, 1) << sent.message();
    // No row at all, so the refusal came before anything was stored.
    EXPECT_FALSE(sandbox->database().queryOne("SELECT 1 FROM app_feedback"));
}

// The service does not check the rating itself: 9 is sent, and the refusal comes back as a 400
// that is reported like other failed statuses.
TEST_F(SupportAgainstSandbox, ARatingOutOfRangeIsRefused) {
    root->signIn(accounts::createSession(*sandbox, userId));
    auto sent = run([&](Calls& c) {
        service.sendFeedback(9, std::nullopt, std::nullopt, "rating", c.done(), c.cancelled(), c.failed());
    });
    EXPECT_EQ(sent.message(), "Server responded with a code '400'");
}
