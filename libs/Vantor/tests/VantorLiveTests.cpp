// The live client against the sandbox's makers' backend.
#include <gtest/gtest.h>

#include "LiveTestSupport.hpp"
#include "platform/net/URLError.hpp"

namespace vantor::test {
namespace {

using Method = HTTPRequest::Method;
using namespace std::chrono_literals;

// Calling back() on an empty vector is undefined, so no requests is answered like a missing
// header.
std::optional<std::string> lastHeader(const std::vector<quorvo::sandbox::Request>& requests, const std::string& name) {
    return requests.empty() ? std::nullopt : requests.back().header(name);
}

// Holds the stream by reference across the suspension, so the stream must outlive the returned
// task.
template <class Stream>
platform::Task<std::optional<Response>> pull(Stream& stream) {
    co_return co_await stream.next();
}

// Follows one client through setup, another request and a second setup, checking what is sent,
// published and reported on the way.
TEST_F(LiveClientTest, SetupIsCachedPublishedAndItsHashGoesWithLaterRequests) {
    const Client client = live();
    auto responses = client.setupResponseStream();
    // Gives work started by the constructor a chance to run; otherwise the empty list would prove
    // little.
    world.runUntilIdle();
    EXPECT_TRUE(received().empty());  // building the client sends nothing

    const Response response = world.run(client.setup());
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].path, "/v2/users/setup");
    // Nothing is cached yet, so there is no hash to send.
    EXPECT_FALSE(received()[0].header("Last-Settings-Hash"));
    EXPECT_EQ(received()[0].header("Userdefaults-Id"), "ud-7");
    EXPECT_EQ(client.cachedSetupResponse(), response);
    EXPECT_EQ(world.run(pull(responses)), response);
    EXPECT_EQ(nimbl->experimentUpdates.size(), 1u);

    world.run(client.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get));
    world.run(client.setup());
    EXPECT_EQ(received()[1].path, "/v2/secret/all-experiments");
    EXPECT_EQ(received()[1].header("Last-Settings-Hash"), response.settingsHash());
    // The last request is the second setup, so setups carry the hash just as other requests do.
    EXPECT_EQ(lastHeader(received(), "Last-Settings-Hash"), response.settingsHash());
    EXPECT_EQ(nimbl->experimentUpdates.size(), 1u);  // the same answer again reports nothing

    // The identifiers and the installed-before flag were read once, at construction.
    for (const auto& [name, reads] : porterly->reads) EXPECT_EQ(reads, 1) << name;
    // The loop above would also pass on an empty map; this makes sure the four identifiers were in
    // fact read.
    EXPECT_EQ(porterly->reads.size(), 4u);
    EXPECT_EQ(nimbl->installedBeforeReads, 1);
    // Every event of the client is scoped with "vantor".
    ASSERT_FALSE(recorder->calls().empty());
    for (const auto& call : recorder->calls()) EXPECT_EQ(call.event.categories.front(), "vantor");
}

TEST_F(LiveClientTest, RequestsMadeBeforeTheFirstSetupWaitForIt) {
    const Client client = live();
    // start() lets the request run without the test waiting for it, so its progress can be checked
    // between steps.
    auto waiting = client.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get).start();
    world.runUntilIdle();
    EXPECT_FALSE(waiting.isDone());
    EXPECT_TRUE(received().empty());

    // A failed setup does not release the request.
    sandbox->setSetting("makers.quillet_key", "another-key");
    // A setup fails while the sandbox expects a different key; putting the key back below makes
    // the next one succeed.
    EXPECT_TRUE(failureOf(world, client.setup()));
    world.runUntilIdle();
    EXPECT_FALSE(waiting.isDone());

    sandbox->setSetting("makers.quillet_key", "sandbox-key");
    const Response response = world.runAdvancing(client.setup());  // after the back-off's second
    world.runUntilIdle();
    // Checked before the result is taken, so a request still waiting fails here.
    ASSERT_TRUE(waiting.isDone());
    EXPECT_TRUE(world.run(waiting).arrayValue());
    EXPECT_EQ(received().back().path, "/v2/secret/all-experiments");
    // The hash comes from a setup that ended after this request was made, so the header is chosen
    // when the request is sent, not when it is created.
    EXPECT_EQ(received().back().header("Last-Settings-Hash"), response.settingsHash());
}

TEST_F(LiveClientTest, AWaitForTheFirstSetupEndsAfterTheTimeOutOrOnCancellation) {
    sandbox->setSetting("makers.quillet_key", "another-key");  // every setup fails
    const Client client = live();
    // A failed setup does not count as the first one, so the requests below still have something
    // to wait for.
    EXPECT_TRUE(failureOf(world, client.setup()));

    auto timed = client.request<brasko::JSONValue>("/v2/users/legal", Method::get).start();
    // The limit is five seconds: at 4900 ms the request still waits, and the further 100 ms reach
    // 5000 ms and end it.
    world.advance(4900ms);
    EXPECT_FALSE(timed.isDone());
    world.advance(100ms);
    ASSERT_TRUE(timed.isDone());
    EXPECT_EQ(carriedURLErrorCode(failureOf(world, timed)), platform::net::URLErrorCode::timedOut);

    auto cancelled = client.request<brasko::JSONValue>("/v2/users/legal", Method::get).start();
    // Lets the request reach its wait, so the cancellation interrupts the waiting itself.
    world.runUntilIdle();
    cancelled.cancel();
    world.runUntilIdle();
    ASSERT_TRUE(cancelled.isDone());
    EXPECT_EQ(carriedURLErrorCode(failureOf(world, cancelled)), platform::net::URLErrorCode::cancelled);
    EXPECT_EQ(received().size(), 1u);  // the failed setup only
}

TEST_F(LiveClientTest, TheEndpointOverrideIsReadForEveryRequest) {
    const Client client = live();
    world.run(client.setup());
    // Strips the scheme and leaves host and port. The part from the port on is then joined to
    // another host name: a rest of "host:4433" gives "localhost:4433", the same server under a
    // Host header that can be told apart.
    const std::string production = sandbox->baseURL().substr(std::string("https://").size());

    // The same server under another name: the request goes there, and the
    // choice is persisted.
    const std::string custom = "localhost:" + production.substr(production.find(':') + 1);
    client.forceUpdateBackendEndpointOverride(platform::URL::make("https://" + custom));
    EXPECT_TRUE(world.runAdvancing(client.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get))
                    .arrayValue());
    EXPECT_EQ(received().back().header("Host"), custom);
    // A setup follows the override too, not just the requests of other types.
    world.run(client.setup());
    EXPECT_EQ(received().back().header("Host"), custom);

    client.forceUpdateBackendEndpointOverride(platform::URL::make("http://127.0.0.1:9"));
    const auto refused = failureOf(world, client.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get));
    // The assertion must come first, since the next line dereferences the converted error to ask
    // which case it is.
    ASSERT_TRUE(errorAs<VantorError>(refused));
    EXPECT_TRUE(errorAs<VantorError>(refused)->as<VantorError::InvalidRequest>());

    // Passing nullopt removes the override, and the Host header goes back to the sandbox's own
    // address.
    client.forceUpdateBackendEndpointOverride(std::nullopt);
    world.runAdvancing(client.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get));
    EXPECT_EQ(received().back().path, "/v2/secret/all-experiments");
    EXPECT_EQ(received().back().header("Host"), production);
}

TEST_F(LiveClientTest, SetupsAndRequestsShareOneBackOff) {
    const Client client = live();
    // A successful setup first means that later requests have no first setup to wait for, so their
    // failures and delays come from the back-off.
    world.run(client.setup());
    sandbox->setSetting("makers.quillet_key", "another-key");
    // The failures alternate between setup and request. Separate counters would stand at two and
    // one instead of three, and the wait would be shorter.
    EXPECT_TRUE(failureOf(world, client.setup()));
    EXPECT_TRUE(failureOf(world, client.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get)));
    EXPECT_TRUE(failureOf(world, client.setup()));
    sandbox->setSetting("makers.quillet_key", "sandbox-key");

    // Three failures in a row, of either kind: the next call waits 4 seconds.
    const std::size_t sent = received().size();
    auto next = client.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get).start();
    world.runUntilIdle();
    // With 3900 ms gone nothing may have been sent; the next 100 ms complete the 4 seconds. After
    // a single failure, as in the earlier test, the wait is one second.
    world.advance(3900ms);
    EXPECT_EQ(received().size(), sent);
    world.advance(100ms);
    EXPECT_TRUE(world.run(next).arrayValue());
    // Exactly one more request shows that nothing was sent early or twice.
    EXPECT_EQ(received().size(), sent + 1);
}

TEST_F(LiveClientTest, ARequestForTheSetupResponseIsCachedAsASetupAnswer) {
    // The value is JSON text. It gives the first answer an experiment whose disappearance can be
    // seen later.
    sandbox->setSetting("makers.experiments", R"({"onboarding": 2})");
    const Client client = live();
    auto responses = client.setupResponseStream();
    world.runUntilIdle();
    const Response first = world.run(client.setup());
    EXPECT_EQ(first.settings().specialSettings().experiments().at("onboarding"), 2);
    EXPECT_EQ(world.run(pull(responses)), first);

    // Asking for the type Response is what makes the client treat this answer like a setup's: it
    // is cached and published on the stream.
    const Response forced = world.run(client.request<Response>("/v2/secret/exclude-from-segmentation", Method::put));
    EXPECT_TRUE(forced.settings().specialSettings().experiments().empty());  // the reset cleared it
    EXPECT_EQ(client.cachedSetupResponse(), forced);
    EXPECT_EQ(world.run(pull(responses)), forced);
    // Guards the checks above, which would prove little if both answers were equal.
    EXPECT_NE(forced, first);

    // A forced update from raw bytes that are no answer changes nothing.
    client.forceUpdateCachedSetupResponse(platform::Data::fromString("[]"));
    // The bytes are valid JSON but an array, not an answer object, so the cached response stays as
    // it was.
    EXPECT_EQ(client.cachedSetupResponse(), forced);
}

TEST_F(LiveClientTest, AStaffSecretIsSentAndReportedFiveSecondsAfterConstruction) {
    auto withSecret = parameters();
    withSecret.wrenletSimulatorsSecret = "staff";
    const Client client = Client::live(withSecret);
    // Collects the matching events afresh at each call. The size is tested before the first
    // category is read, and the match is on "wrenlet_secret" because this event does not start
    // with the client's usual "vantor".
    auto secretEvents = [this] {
        std::vector<tinglet::DebugEvent> events;
        for (const auto& call : recorder->calls()) {
            if (call.event.categories.size() == 2 && call.event.categories[0] == "wrenlet_secret") {
                events.push_back(call.event);
            }
        }
        return events;
    };
    // The report is due at five seconds, so it is looked for just before, at 4900 ms, and again at
    // 5000 ms.
    world.advance(4900ms);
    EXPECT_TRUE(secretEvents().empty());
    world.advance(100ms);
    // Must hold before the first element is taken below.
    ASSERT_EQ(secretEvents().size(), 1u);
    const tinglet::DebugEvent event = secretEvents()[0];
    EXPECT_EQ(event.categories, (std::vector<std::string>{"wrenlet_secret", "unexpected_non_nil_value"}));
    EXPECT_EQ(event.severity, tinglet::DebugEvent::Severity::info);
    EXPECT_EQ(event.description, "A non-nil Wrenlet secret was passed to a build for release or for real devices");
    EXPECT_TRUE(event.info.empty());
    world.run(client.setup());
    EXPECT_EQ(received().back().header("Wrenlet-Secret"), "staff");

    // Removes the first client's event, so whatever is found later was recorded after this point.
    recorder->clear();
    auto empty = parameters();
    empty.wrenletSimulatorsSecret = "";
    const Client silent = Client::live(empty);
    // Twice the delay, so a report due for this client would have appeared. The first client is
    // still alive, so this also shows that its report is not repeated.
    world.advance(10s);
    EXPECT_TRUE(secretEvents().empty());
    world.run(silent.setup());
    EXPECT_FALSE(received().back().header("Wrenlet-Secret"));
}

TEST_F(LiveClientTest, SettingsFromDownloadedDocumentsComeBackAfterARelaunch) {
    // Makes the response depend on downloaded documents as well; the banner checked below shows
    // the merged result.
    sandbox->setSetting("makers.setup_mode", "both");
    // Declared outside the block so that the response can be compared after the client that
    // fetched it is gone.
    std::optional<Response> response;
    {
        const Client client = live();
        response = world.run(client.setup());
        ASSERT_EQ(response->settings().asJSONValue().objectValue()->at("banner"),
                  brasko::JSONValue::dictionaryLiteral({{"text", "override"}, {"color", "blue"}}));
    }
    relaunch();
    // Drops the first client's events, so an empty list below speaks for the relaunched client
    // alone.
    recorder->clear();

    // The persisted state reads back without a read failure, to the same
    // response with the merged settings.
    const Client relaunched = live();
    EXPECT_TRUE(recorder->calls().empty());
    EXPECT_EQ(relaunched.cachedSetupResponse(), response);
    // Opens the persisted state under the same key and name without starting a live client.
    const auto cached = Client::cached(testPersistenceKey, "vantor");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->cachedSetupResponse(), response);
}

TEST_F(LiveClientTest, AfterARelaunchThePersistedResponseIsServedBeforeAnyNetworkCall) {
    // Before the first setup nothing is stored, so there is no cached client to give.
    EXPECT_FALSE(Client::cached(testPersistenceKey, "vantor"));
    std::optional<Response> response;
    {
        const Client client = live();
        response = world.run(client.setup());
    }  // the client goes; its last write reaches the disk
    relaunch();
    // The number sent before the cached client is used; the checks below compare against it to
    // show that nothing goes out.
    const std::size_t sent = received().size();

    const auto cached = Client::cached(testPersistenceKey, "vantor");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->cachedSetupResponse(), response);
    EXPECT_EQ(world.run(cached->setup()), response);
    // The path plays no part here: a request for the response type gets the stored response, and
    // one for another type fails.
    EXPECT_EQ(world.run(cached->request<Response>("/v2/users/legal", Method::get)), response);
    EXPECT_TRUE(failureOf(world, cached->request<brasko::JSONValue>("/v2/users/legal", Method::get)));
    auto stream = cached->setupResponseStream();
    EXPECT_EQ(world.run(stream.next()), response);
    EXPECT_EQ(received().size(), sent);

    const Client relaunched = live();
    EXPECT_EQ(relaunched.cachedSetupResponse(), response);
    EXPECT_EQ(received().size(), sent);
    // Requests do not wait for a setup of this run.
    auto request = relaunched.request<brasko::JSONValue>("/v2/secret/all-experiments", Method::get).start();
    world.runUntilIdle();
    // No setup has run in this client, so a finished request shows that the persisted response
    // counts as the first one.
    ASSERT_TRUE(request.isDone());
    EXPECT_EQ(received().size(), sent + 1);
    // The hash sent belongs to the response stored by the previous client.
    EXPECT_EQ(received().back().header("Last-Settings-Hash"), response->settingsHash());
}

}  // namespace
}  // namespace vantor::test
