/*
 * Checks what the network client puts on the wire and how it turns answers into errors, with an
 * in-process transport in place of the network. A test sets up the environment values and a route,
 * sends through a helper, then looks at the recorded request or the caught VantorError. Signed
 * backend requests are covered first, then the unsigned download of settings documents, which
 * retries by itself. Requests that break a rule must fail before the transport sees them, so
 * several tests also compare the number of recorded requests.
 */
#include <gtest/gtest.h>

#include "ClientTestSupport.hpp"
#include "Vantor/Header.hpp"
#include "Vantor/MalformedUrl.hpp"
#include "Vantor/NetworkClient.hpp"
#include "Vantor/SettingsDownloadError.hpp"
#include "Vantor/SetupResponseError.hpp"
#include "Vantor/VantorError.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/system/Device.hpp"
#include "platform/testing/World.hpp"

namespace vantor::test {
namespace {

using platform::net::InProcessTransport;
using platform::net::StubResponse;
using VantorImplementation::MalformedUrl;
using VantorImplementation::NetworkClient;
using VantorImplementation::SetupResponseError;
using Method = HTTPRequest::Method;


// Tests change values before they send; each helper builds its client from the values at that
// moment.
class NetworkClientTest : public ::testing::Test {
protected:
    void SetUp() override { platform::net::setTransport(transport); }
    // The transport is global to the process, so the curl one is put back for tests that run
    // later.
    void TearDown() override { platform::net::setTransport(platform::net::makeCurlTransport()); }

    NetworkClient client(std::int64_t retries = 3) {
        return NetworkClient::live(makeEnvironment(values), testSigner(), retries);
    }

    platform::Data send(std::map<std::string, std::string> query = {},
                        std::map<std::string, brasko::JSONValue> body = {},
                        std::map<std::string, std::string> headers = {}, Method method = Method::get) {
        // The client stays in a local variable so that it outlives the task being run.
        auto c = client();
        return world.run(c.request("/v2/users/setup", method, std::move(query), std::move(body), std::move(headers)));
    }

    VantorError sendFailing(std::map<std::string, brasko::JSONValue> body = {}) {
        try {
            send({}, std::move(body));
        } catch (const VantorError& error) {
            return error;
        }
        ADD_FAILURE() << "the request succeeded";
        return VantorError::networkRequestFailed();
    }

    VantorError downloadFailing(const std::string& url, std::int64_t retries) {
        auto c = client(retries);
        try {
            // Lets the world's clock move on, because the pauses between retries would otherwise
            // never end.
            world.runAdvancing(c.downloadSettings(*platform::URL::make(url)));
        } catch (const VantorError& error) {
            return error;
        }
        ADD_FAILURE() << "the download succeeded";
        return VantorError::networkRequestFailed();
    }

    platform::URLRequest lastRequest() const {
        auto all = transport->requests();
        // ASSERT_* returns without a value and cannot be used in a function that returns one;
        // hence the EXPECT and the empty request as a fallback.
        EXPECT_FALSE(all.empty());
        return all.empty() ? platform::URLRequest() : all.back();
    }

    platform::test::World world;
    std::shared_ptr<InProcessTransport> transport = std::make_shared<InProcessTransport>();
    std::shared_ptr<EnvironmentValues> values = std::make_shared<EnvironmentValues>();
};

// Keeps the order of the request's own header list, which the order check relies on.
std::vector<std::string> names(const platform::URLRequest& request) {
    std::vector<std::string> result;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) result.push_back(name);
    return result;
}

TEST_F(NetworkClientTest, SendsTheIdentificationHeadersInOrderThenTheSignature) {
    values->hash = "abc";
    values->secret = "staff";
    transport->route("get", "/v2/users/setup", StubResponse{200, {}, "{}"});
    send();
    const auto request = lastRequest();
    EXPECT_EQ(request.httpMethod(), "get");
    EXPECT_EQ(request.url()->absoluteString(), "https://backend.example.test/v2/users/setup");
    EXPECT_EQ(request.timeoutInterval(), 60);
    // An exact comparison: an additional, missing or moved header fails it. Content-Type is not in
    // the list because there is no body.
    EXPECT_EQ(names(request),
              (std::vector<std::string>{"Adid", "Locale", "Country", "Language", "OS-Version", "Platform",
                                        "Device-Manufacturer", "Device-Model", "Device-Type", "Znt-Id",
                                        "Build-Number", "Build-Version", "Is-Old-User", "Environment",
                                        "Userdefaults-Id", "Keychain-Id", "Keychain-Userdefaults-Id",
                                        "Not-Backup-Keychain-File-Id", "IDFA", "IDFV", "Last-Settings-Hash",
                                        "settings-response-version", "Wrenlet-Secret", "Quillet-Protocol",
                                        "Quillet-Request-Id", "Quillet-Signature", "Quillet-Timestamp"}));
    EXPECT_EQ(request.value("Adid"), "");
    EXPECT_EQ(request.value("Device-Manufacturer"), "Apple");
    EXPECT_EQ(request.value("Is-Old-User"), "true");
    EXPECT_EQ(request.value("Environment"), "Production");
    EXPECT_EQ(request.value("settings-response-version"), "v2");
    EXPECT_EQ(request.value("Last-Settings-Hash"), "abc");
    EXPECT_EQ(request.value("Quillet-Protocol"), "Sha512");
    // Empty body and query maps leave no trace: no body data, and no query on the URL.
    EXPECT_FALSE(request.httpBody());
    EXPECT_FALSE(request.url()->query());
}

TEST_F(NetworkClientTest, LeavesOutAbsentValuesAndKeepsTheStaffSecretFromOtherEndpoints) {
    values->region.reset();
    values->language.reset();
    values->idfv.reset();
    values->bundleVersion.reset();
    values->secret = "staff";
    // Differs from the production address, which is what holds back the secret set above.
    values->base = "https://custom.example.test";  // a developer's endpoint override
    values->buildEnvironment = xbundle::XBundle::Environment::debug;
    transport->route("get", "/v2/users/setup", StubResponse{200, {}, "{}"});
    send();
    const auto request = lastRequest();
    // The hash was never set in this test, and Build-Number goes with the bundle version.
    // Build-Version comes from another value and is still sent, as checked below.
    for (const char* absent : {"Country", "Language", "IDFV", "Build-Number", "Last-Settings-Hash", "Wrenlet-Secret"}) {
        EXPECT_FALSE(request.value(absent)) << absent;
    }
    EXPECT_EQ(request.value("Locale"), "en_GB");
    EXPECT_EQ(request.value("Build-Version"), "1.2.3");
    EXPECT_EQ(request.value("Environment"), "Development");
}

// The two sources of headers are treated differently: a bad value from the environment is dropped
// and the request still goes out, while a bad value from the caller fails the whole request. The s
// suffix on the literals matters, as a plain "abc\0X" would end at the NUL and test only "abc".
TEST_F(NetworkClientTest, HeaderValuesWithLineBreaksOrNULNeverReachTheRequest) {
    using namespace std::string_literals;
    transport->route("*", "*", StubResponse{200, {}, "{}"});
    // The settings hash comes from the backend: a hostile one is left out.
    for (const std::string& hash : {"abc\r\nX-Injected: 1"s, "abc\nX-Injected: 1"s, "abc\0X"s}) {
        values->hash = hash;
        send();
        const auto request = lastRequest();
        EXPECT_FALSE(request.value("Last-Settings-Hash"));
        // Looks at the request as a whole, so the bad text may not turn up under another header
        // either.
        EXPECT_TRUE(request.hasValidHeaderFields());
        EXPECT_EQ(request.value("Locale"), "en_GB") << "the other headers go out";
    }
    // A caller's header is refused with the request.
    const auto sent = transport->requests().size();
    try {
        send({}, {}, {{"X-Extra", "1\r\nX-Injected: 1"}});
        ADD_FAILURE() << "the request was sent";
    } catch (const VantorError& error) {
        EXPECT_TRUE(error.as<VantorError::InvalidRequest>()) << error.description();
    }
    // The three requests of the loop are still the only ones.
    EXPECT_EQ(transport->requests().size(), sent);
}

TEST_F(NetworkClientTest, JoinsAdditionalHeadersAndEncodesTheBodyAsJSON) {
    transport->route("put", "/v2/users/setup", StubResponse{200, {}, "{}"});
    send({{"q", "a b/ü"}}, {{"position", 2}, {"name", "x"}}, {{"Locale", "x"}, {"X-Extra", "1"}}, Method::put);
    const auto request = lastRequest();
    // A caller's value for a header the client also sets is added after a comma; it does not
    // replace the client's own.
    EXPECT_EQ(request.value("Locale"), "en_GB,x");
    EXPECT_EQ(request.value("X-Extra"), "1");
    EXPECT_EQ(request.value("Content-Type"), "application/json");
    ASSERT_TRUE(request.httpBody());
    // Both sides are parsed first, so the order of the keys in the body does not matter.
    EXPECT_EQ(platform::JSONDecoder::parse(request.httpBody()->view()),
              platform::JSONDecoder::parse(R"({"position":2,"name":"x"})"));
    auto query = platform::URLComponents::make(*request.url())->queryItems();
    ASSERT_TRUE(query);
    ASSERT_EQ(query->size(), 1u);
    EXPECT_EQ((*query)[0].value, "a b/ü");
    // The value reads back with its space above, but the URL itself must hold it in encoded form.
    EXPECT_EQ(request.url()->query()->find(' '), std::string::npos);

    // The signature covers the final URL and body: signing the request again gives the same headers.
    platform::URLRequest unsigned_ = request;
    for (auto name : {"Quillet-Timestamp", "Quillet-Signature", "Quillet-Request-Id", "Quillet-Protocol"}) {
        // Setting nullopt removes the header, which brings the request back to its state before
        // signing.
        unsigned_.setValue(std::nullopt, name);
    }
    // Equal signatures need a signer that gives the same result for the same input, so testSigner
    // must stay repeatable.
    const auto resigned = testSigner().sign(unsigned_, cryptalis::QuilletSigner::Algorithm::sha512);
    EXPECT_EQ(resigned.value("Quillet-Signature"), request.value("Quillet-Signature"));
}

TEST_F(NetworkClientTest, KeepsAContentTypeAlreadySet) {
    transport->route("post", "/v2/users/setup", StubResponse{200, {}, "{}"});
    send({}, {{"a", 1}}, {{"content-type", "text/plain"}}, Method::post);
    // The header was given in lower case and is found under the usual spelling, so names match
    // without regard to case. Unlike Locale, it is not joined with the client's default of
    // application/json.
    EXPECT_EQ(lastRequest().value("Content-Type"), "text/plain");
}

TEST_F(NetworkClientTest, EncodeURLReplacesTheExistingQuery) {
    platform::URLRequest request(platform::URL::make("https://h.test/p?b=2"));
    VantorImplementation::encodeURL(request, {{"a", "1"}});
    // The old b=2 is gone; the new items are not added to it.
    EXPECT_EQ(request.url()->absoluteString(), "https://h.test/p?a=1");
}

TEST_F(NetworkClientTest, EnvironmentFallbacks) {
    EXPECT_EQ(VantorImplementation::Environment::secret(std::string()), std::nullopt);
    EXPECT_EQ(VantorImplementation::Environment::secret(std::string("s")), "s");
    // Tracking is not authorised on a fresh device: the zero identifier.
    EXPECT_EQ(VantorImplementation::Environment::liveAdvertisingIdentifier(), "00000000-0000-0000-0000-000000000000");
    // Device facts come from the device profile, read on the main thread.
    const auto device = VantorImplementation::Environment::Device::live();
    // The device facts are tasks, so the world has to run them.
    EXPECT_EQ(world.run(device.systemName()), platform::system::Device::current().systemName());
    EXPECT_TRUE(world.run(device.platform()));
    // A request without a URL is a broken contract.
    platform::URLRequest noURL;
    // The broken contract shows up as a FatalError that the test can catch.
    EXPECT_THROW(VantorImplementation::encodeURL(noURL, {{"a", "1"}}), platform::FatalError);
}

TEST_F(NetworkClientTest, RefusesABaseURLThatIsNotHTTPSBeforeSending) {
    // One base has the wrong scheme and the other has none; both are reported as notHTTPS.
    for (const char* base : {"http://backend.example.test", "backend.example.test/x"}) {
        values->base = base;
        const VantorError error = sendFailing();
        const auto* invalid = error.as<VantorError::InvalidRequest>();
        ASSERT_TRUE(invalid) << base;
        // The reason is wrapped inside InvalidRequest, so it has to be unpacked before its kind
        // can be checked.
        const auto malformed = carried<MalformedUrl>(invalid->error);
        ASSERT_TRUE(malformed);
        EXPECT_EQ(malformed->kind(), MalformedUrl::Case::notHTTPS);
    }
    // Neither base led to a request, so the check comes before sending.
    EXPECT_TRUE(transport->requests().empty());
}

// Follows one path through four outcomes: an empty success, a decodable error body, an undecodable
// one and a failure without any answer. The pointers taken from error point into it, so each case
// fetches a new one after error is assigned again.
TEST_F(NetworkClientTest, MapsStatusesAndErrorBodies) {
    transport->route("get", "/v2/users/setup", StubResponse{204, {}, ""});
    // A 204 with no body is a success with empty data, not a decoding error.
    EXPECT_TRUE(send().isEmpty());

    transport->clear();
    transport->route("get", "/v2/users/setup",
                     StubResponse{400, {}, R"({"message":"Bad","error_code":12,"field":"f"})"});
    VantorError error = sendFailing();
    const auto* server = error.as<VantorError::ServerErrorResponse>();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->code, 12);
    EXPECT_EQ(server->httpStatusCode, 400);
    EXPECT_EQ(server->message, "Bad");
    EXPECT_FALSE(server->devMessage);
    // message and error_code have members of their own; what the client does not know, here
    // "field", is kept in otherFields.
    EXPECT_EQ(server->otherFields, (std::map<std::string, brasko::JSONValue>{{"field", "f"}}));

    transport->clear();
    transport->route("get", "/v2/users/setup", StubResponse{500, {}, "<html>oops</html>"});
    error = sendFailing();
    const auto* undecodable = error.as<VantorError::InvalidErrorResponseType>();
    ASSERT_TRUE(undecodable);
    EXPECT_EQ(undecodable->statusCode, 500);
    // The raw body is kept as it came, so that a page which is not JSON can still be examined.
    EXPECT_EQ(undecodable->responseBody, platform::Data::fromString("<html>oops</html>"));

    transport->clear();
    StubResponse offline;
    // With an error code set, the stub stands for a request that got no HTTP answer.
    offline.errorCode = -1009;
    transport->route("get", "/v2/users/setup", offline);
    error = sendFailing();
    const auto* failed = error.as<VantorError::NetworkRequestFailed>();
    ASSERT_TRUE(failed);
    // The cause is kept inside the error for callers that need the code.
    EXPECT_TRUE(failed->error);
}

TEST_F(NetworkClientTest, ABodyThatCannotBeWrittenAsJSONIsAnInvalidRequest) {
    // JSON has no way to write infinity, so encoding the body fails and nothing is sent.
    const VantorError error = sendFailing({{"x", std::numeric_limits<double>::infinity()}});
    EXPECT_TRUE(error.as<VantorError::InvalidRequest>());
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(NetworkClientTest, SettingsDownloadRetriesWithItsOwnBackOff) {
    int calls = 0;
    std::vector<double> times;
    // The handler holds calls and times by reference, so no request may reach this route once the
    // test body has ended.
    transport->route("get", "/default.json", [&](const platform::URLRequest&) {
        times.push_back(platform::Clock::toSeconds(world.now().time_since_epoch()));
        // The first three calls get a 404 and the fourth succeeds, which uses up exactly the three
        // retries allowed.
        return ++calls <= 3 ? StubResponse{404, {}, "missing"} : StubResponse{200, {}, R"({"a":{"b":1}})"};
    });
    auto c = client(3);
    const platform::JSONObject document =
        world.runAdvancing(c.downloadSettings(*platform::URL::make("https://cdn.example.test/default.json")));
    EXPECT_EQ(platform::JSONNode(document), platform::JSONDecoder::parse(R"({"a":{"b":1}})"));
    // Stops here on another count, since times[3] below needs four entries.
    ASSERT_EQ(calls, 4);
    EXPECT_NEAR(times[1] - times[0], 0.3, 0.01);
    EXPECT_NEAR(times[2] - times[1], 0.6, 0.01);
    // The pauses run 0.3, 0.6, then 1.0; doubling again would give 1.2, so the growth is cut off
    // at one second.
    EXPECT_NEAR(times[3] - times[2], 1.0, 0.01);
    const auto plain = transport->requests().front();  // no identification, no signature
    EXPECT_FALSE(plain.value("Locale"));
    EXPECT_FALSE(plain.value("Quillet-Signature"));
}

TEST_F(NetworkClientTest, SettingsDownloadFailuresCarryTheLastAttempt) {
    int calls = 0;
    transport->route("get", "/default.json", [&](const platform::URLRequest&) {
        ++calls;
        // These two bytes are not valid UTF-8, so the error cannot show them as text and reports
        // "No response body" instead.
        return StubResponse{500, {}, std::string("\xff\xfe", 2)};
    });
    VantorError error = downloadFailing("https://cdn.example.test/default.json", 3);
    // One first attempt and three retries; the error then describes the last of them.
    EXPECT_EQ(calls, 4);
    const auto* failed = error.as<VantorError::NetworkRequestFailed>();
    ASSERT_TRUE(failed);
    const auto download = carried<SettingsDownloadError>(failed->error);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->kind(), SettingsDownloadError::Case::unexpectedStatusCode);
    EXPECT_EQ(download->statusCode(), 500);
    EXPECT_EQ(download->responseBody(), "No response body");
    EXPECT_EQ(download->urlString(), "https://cdn.example.test/default.json");
}

// Tells two bad documents apart by how deep the error goes. Both give an InvalidResponseType
// holding invalidJSONObject. For "[1]", which is valid JSON, that holds a further VantorError
// whose cause is invalidJSONDictionary; for "nope", which cannot be parsed, there is no such inner
// VantorError.
TEST_F(NetworkClientTest, SettingsDocumentsMustBeJSONObjectsAtHTTPSAddresses) {
    transport->route("get", "/array.json", StubResponse{200, {}, "[1]"});
    transport->route("get", "/text.json", StubResponse{200, {}, "nope"});

    // No retries, so a single attempt is made.
    VantorError error = downloadFailing("https://cdn.example.test/array.json", 0);
    auto outer = carried<SetupResponseError>(error.as<VantorError::InvalidResponseType>()->error);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->kind(), SetupResponseError::Case::invalidJSONObject);
    const auto inner = carried<VantorError>(outer->error());
    ASSERT_TRUE(inner && inner->as<VantorError::InvalidResponseType>());
    const auto dictionary = carried<SetupResponseError>(inner->as<VantorError::InvalidResponseType>()->error);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->kind(), SetupResponseError::Case::invalidJSONDictionary);

    error = downloadFailing("https://cdn.example.test/text.json", 0);
    outer = carried<SetupResponseError>(error.as<VantorError::InvalidResponseType>()->error);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->kind(), SetupResponseError::Case::invalidJSONObject);
    // This is the check that separates text that is not JSON from JSON that is not an object.
    EXPECT_FALSE(carried<VantorError>(outer->error()));

    const std::size_t sent = transport->requests().size();
    error = downloadFailing("http://cdn.example.test/array.json", 3);
    EXPECT_TRUE(error.as<VantorError::InvalidRequest>());
    // The path has a route, so only the http scheme can be the reason that no request was made,
    // even with three retries allowed.
    EXPECT_EQ(transport->requests().size(), sent);
}

}  // namespace
}  // namespace vantor::test
