// The legal documents: the reply text kept whole, the previous copy kept on
// every failure, one callback per fetch; then the same against the sandbox.
#include <gtest/gtest.h>

#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using platform::net::StubResponse;

namespace {

// What one fetch reported.
struct Fetched : Replies {
    // Stays null unless the success callback ran, so a null pointer here means that nothing was
    // delivered.
    std::shared_ptr<const DocumentObject> document;
};

enum class Which { privacyPolicy, termsOfService };

// The success callback writes into f through a reference, so f has to live until the reply has
// come. Nothing here runs the world, which lets a test look at f straight after the call and see
// what was reported synchronously.
void start(DocumentsService& service, Which which, Fetched& f) {
    auto onSuccess = [&f](std::shared_ptr<const DocumentObject> d) {
        // Counting instead of setting a flag makes a callback that runs twice visible to the
        // tests.
        ++f.successes;
        f.document = std::move(d);
    };
    auto onCancelled = f.cancelled();
    auto onFailure = f.failed();
    if (which == Which::privacyPolicy) {
        service.fetchPrivacyPolicy(onSuccess, onCancelled, onFailure);
    } else {
        service.fetchTermsOfService(onSuccess, onCancelled, onFailure);
    }
}

std::optional<std::string> kept(const std::shared_ptr<const DocumentObject>& document) {
    return document ? document->body : std::optional<std::string>("<none>");
}

class DocumentsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { platform::net::setTransport(transport); }

    // The callbacks point at the local f, so the world has to run until idle before f is returned.
    Fetched fetch(Which which) {
        Fetched f;
        start(*service, which, f);
        world.runUntilIdle();
        return f;
    }
    // Sets the route first and fetches second. Tests call this repeatedly for one path with
    // different responses, so they rely on the newest route for a path being the one that answers.
    Fetched reply(Which which, StubResponse response) {
        transport->route("GET", which == Which::privacyPolicy ? "/v3/privacy-policy" : "/v3/terms-of-service",
                         std::move(response));
        return fetch(which);
    }

    // Declared first, so it is built before the transport, the root and the service, and destroyed
    // after them.
    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
    std::shared_ptr<DocumentsService> service = std::make_shared<DocumentsService>(root);
};

}  // namespace

TEST_F(DocumentsServiceTest, AStatus200ReplyIsKeptAsTheWholeUnparsedText) {
    // Each text would expose a different alteration: a multi-byte apostrophe and line breaks, JSON
    // that must not be unwrapped, outer blanks and CRLF that must not be trimmed, and an empty
    // reply that still counts as a document.
    const std::string texts[] = {
        "<html>\n  <p>We don\u2019t sell your data.</p>\n</html>\n",
        R"({"body":"not parsed"})",
        "  padded both sides \r\n",
        "",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto f = reply(Which::privacyPolicy, StubResponse{200, {}, text});
        ASSERT_EQ(f.total(), 1);
        ASSERT_TRUE(f.document) << f.message();
        EXPECT_EQ(f.document->body, text);
        // Compares the pointers, not the texts, so an equal but separate copy would fail.
        EXPECT_EQ(service->ppDocument, f.document) << "the kept copy is the one handed over";
    }
    EXPECT_FALSE(service->tosDocument) << "the privacy policy never touches the terms";
}

TEST_F(DocumentsServiceTest, EveryFailureLeavesTheKeptCopyInPlace) {
    // Gives the failures below something to lose; with no copy kept, nothing could show that they
    // left it alone.
    reply(Which::termsOfService, StubResponse{200, {}, "first terms"});
    ASSERT_EQ(kept(service->tosDocument), "first terms");

    struct Case {
        StubResponse response;
        std::string message;  // empty: cancelled
    };
    // Only status 200 delivers a document: 201 fails although it carries a body, and 451 is
    // reported as a cancel. The two conversion cases are not valid UTF-8: "caf\xc3" is four bytes
    // ending in the lead byte of a two-byte sequence, and 0xFF and 0xFE never occur in UTF-8.
    const Case cases[] = {
        {{500, {}, "new terms"}, "500 Error"},
        {{404, {}, ""}, "404 Error"},
        {{201, {}, "new terms"}, "201 Error"},
        {{200, {}, std::string("caf\xc3", 4)}, "Failed to convert the response to a string"},
        {{200, {}, "\xff\xfe<html>"}, "Failed to convert the response to a string"},
        {{451, {}, "new terms"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto f = reply(Which::termsOfService, c.response);
        ASSERT_EQ(f.total(), 1);
        EXPECT_FALSE(f.document);
        if (c.message.empty()) {
            EXPECT_EQ(f.cancels, 1);
        } else {
            ASSERT_TRUE(f.error);
            EXPECT_EQ(f.message(), c.message);
            EXPECT_EQ(f.error->domain(), "QuorvoSDK.DocumentsService");
            // The code is 0 for each of these errors; the HTTP status appears only in the message.
            EXPECT_EQ(f.error->code(), 0);
            EXPECT_FALSE(f.timedOut);
        }
        EXPECT_EQ(kept(service->tosDocument), "first terms");
    }

    // Errors of the request layer come through unchanged.
    auto transportError = reply(Which::termsOfService, StubResponse{200, {}, "", {}, -1009});
    ASSERT_EQ(transportError.total(), 1);
    ASSERT_TRUE(transportError.error);
    // The stub says status 200 but also carries a transport error, and the error wins. The
    // service's own domain must not appear, since that would mean the error had been wrapped.
    EXPECT_NE(transportError.error->domain(), "QuorvoSDK.DocumentsService");
    EXPECT_EQ(kept(service->tosDocument), "first terms");

    // A success after all those failures still replaces the copy.
    reply(Which::termsOfService, StubResponse{200, {}, "second terms"});
    EXPECT_EQ(kept(service->tosDocument), "second terms");
    EXPECT_FALSE(service->ppDocument);
}

TEST_F(DocumentsServiceTest, TheTokenGoesAlongOnlyWhenSignedInAndNeverIsRequired) {
    // One wildcard route answers both paths, so the recorded requests alone tell what was sent.
    transport->route("GET", "/v3/*", StubResponse{200, {}, "text"});
    EXPECT_TRUE(fetch(Which::privacyPolicy).document);
    root->signIn("tok");
    EXPECT_TRUE(fetch(Which::termsOfService).document);

    const auto requests = transport->requests();
    // The requests are in the order of the fetches: the first was made signed out, the second
    // after signIn. The size is asserted before the list is indexed.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url()->absoluteString(), "https://api.test/v3/privacy-policy");
    EXPECT_EQ(requests[0].httpMethod(), "GET");
    EXPECT_FALSE(requests[0].httpBody());
    EXPECT_EQ(requests[1].url()->absoluteString(), "https://api.test/v3/terms-of-service?token=tok");
}

TEST_F(DocumentsServiceTest, ABaseURLThatFormsNoURLFailsAtOnceWithoutSending) {
    // The space in the host is what keeps the URL from being formed.
    root->base = "https://bad host";
    Fetched f;
    start(*service, Which::privacyPolicy, f);
    EXPECT_EQ(f.total(), 1) << "answered before the call returns";
    EXPECT_EQ(f.message(), "Unable to create the API URL");
    EXPECT_EQ(f.error->domain(), "QuorvoSDK.DocumentsService");
    // Running the world afterwards would bring out a second callback or a request that was merely
    // delayed.
    world.runUntilIdle();
    EXPECT_EQ(f.total(), 1);
    EXPECT_TRUE(transport->requests().empty());
}

TEST(DocumentObjectTest, JSONCodingAndDescription) {
    platform::test::World world;
    const platform::JSONDecoder decoder;
    // A missing key and an explicit null both decode to no body, and unknown keys are ignored, but
    // a body of the wrong type throws.
    EXPECT_EQ(decoder.decode<DocumentObject>(std::string_view("{}")).body, std::nullopt);
    EXPECT_EQ(decoder.decode<DocumentObject>(std::string_view(R"({"body":null,"extra":1})")).body, std::nullopt);
    EXPECT_EQ(decoder.decode<DocumentObject>(std::string_view(R"({"body":"<p>x</p>"})")).body, "<p>x</p>");
    EXPECT_THROW(decoder.decode<DocumentObject>(std::string_view(R"({"body":5})")), platform::Error);

    // A missing body is left out of the JSON, not written as null.
    EXPECT_EQ(std::string(platform::JSONEncoder{}.encode(DocumentObject{}).view()), "{}");
    EXPECT_EQ(std::string(platform::JSONEncoder{}.encode(DocumentObject("hi")).view()), R"({"body":"hi"})");

    EXPECT_EQ(DocumentObject{}.description(), "***** QuorvoSDK.DocumentObject *****\n{\n    body: nil\n}");
    EXPECT_EQ(DocumentObject("a \"b\"").description(),
              "***** QuorvoSDK.DocumentObject *****\n{\n    body: Optional(\"a \\\"b\\\"\")\n}");
}

// ---------------------------------------------------------------------------
// Against the sandbox over HTTPS.

namespace {

namespace sb = quorvo::sandbox;
namespace accounts = quorvo::sandbox::test;

// Runs the same service against a live sandbox in a threaded world. Replies arrive in their own
// time, so fetch waits for a callback instead of running until idle.
class DocumentsAgainstSandbox : public ::testing::Test {
protected:
    // The order matters: the sandbox must be started before its base URL can be read, and the
    // service needs the root made from that URL.
    void SetUp() override {
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        service = std::make_shared<DocumentsService>(root);
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
    }
    Fetched fetch(Which which) {
        Fetched f;
        start(*service, which, f);
        // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(settleUntil(world, [&] { return f.total() > 0; })) << "no reply from the sandbox";
        return f;
    }

    platform::test::World world{platform::test::World::Mode::threaded};
    TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<DocumentsService> service;
    std::int64_t userId = 0;
};

}  // namespace

TEST_F(DocumentsAgainstSandbox, BothDocumentsAreServedSignedOutAndSignedIn) {
    auto pp = fetch(Which::privacyPolicy);
    ASSERT_TRUE(pp.document) << pp.message();
    ASSERT_TRUE(pp.document->body);
    EXPECT_TRUE(pp.document->body->starts_with("<!DOCTYPE html>"));
    EXPECT_NE(pp.document->body->find("<h1>Privacy Policy</h1>"), std::string::npos);
    EXPECT_NE(pp.document->body->find("don\u2019t"), std::string::npos) << "UTF-8 arrives intact";
    // The last received request is the one just answered, because the test makes its fetches one
    // at a time.
    EXPECT_FALSE(sandbox->receivedRequests().back().queryValue("token"));

    // A signed-in user who still has to consent is served the texts.
    root->signIn(accounts::createSession(*sandbox, userId));
    // Set after the session exists, so the next fetch carries a valid token for a user whose
    // consent is still open.
    accounts::setConsentRequired(*sandbox, userId, true);
    auto tos = fetch(Which::termsOfService);
    ASSERT_TRUE(tos.document) << tos.message();
    EXPECT_NE(tos.document->body->find("<h1>Terms of Service</h1>"), std::string::npos);
    EXPECT_EQ(sandbox->receivedRequests().back().queryValue("token"), root->session->token);
    // Fetching the terms must leave the earlier copy of the privacy policy alone.
    EXPECT_EQ(kept(service->ppDocument), pp.document->body);
    EXPECT_EQ(kept(service->tosDocument), tos.document->body);
}

TEST_F(DocumentsAgainstSandbox, AnUnknownTokenIsRefusedAndTheKeptCopyStays) {
    ASSERT_TRUE(fetch(Which::privacyPolicy).document);
    // Holds the same object as the service, so the comparison at the end checks identity as well
    // as content.
    const auto before = service->ppDocument;
    const std::string token = accounts::createSession(*sandbox, userId);
    // Creating a session and deleting it yields a token that the sandbox issued but no longer
    // knows.
    accounts::deleteSession(*sandbox, token);
    root->signIn(token);

    auto f = fetch(Which::privacyPolicy);
    EXPECT_EQ(f.total(), 1);
    // The refusal arrives as a cancel, not as an error, and the root is told exactly once to drop
    // the session.
    EXPECT_EQ(f.cancels, 1) << f.message();
    EXPECT_EQ(root->deletedSessions, 1);
    EXPECT_EQ(service->ppDocument, before);
}
