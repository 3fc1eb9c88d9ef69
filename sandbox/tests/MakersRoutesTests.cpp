// The makers' backend routes of the sandbox: every signed route refuses an
// unsigned request and one signed with another key, and accepts what the
// app's own signer produces for the URL as the app addressed it; the
// forcing route refuses bad input; the legal routes change the user's
// standing that the next setup answer carries, and refuse bad versions and
// staff requests without the staff secret; the developer routes answer
// staff devices only and change the experiments of the user's next setup
// answer.
#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/NlohmannJSON.hpp"

#include "Cryptalis/QuilletSigner.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// Drives the sandbox in process: a request is built and signed by the app's own signer, turned
// into a sandbox Request and passed to Sandbox::handle, and the tests check the status and JSON
// that come back. The state under test lives in the sandbox, as settings and as records kept per
// user, where the Userdefaults-Id header picks the user. Tests therefore change something through
// one route and then read it back through a new setup answer. The key set in SetUp has to equal
// the one send() signs with by default, or correctly signed requests would be refused too.
constexpr const char* kKey = "sandbox-test-key";
/// A staff simulator: the seeded staff secret.
const std::map<std::string, std::string> kStaffDevice{{"Wrenlet-Secret", "sandbox-wrenlet"}};

class MakersRoutes : public test::ScratchSandboxTest {
protected:
    // The base set-up runs first because the next line already uses the sandbox member that the
    // base class provides.
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        sandbox->setSetting("makers.quillet_key", kKey);
    }

    // The request as the app's client sends it: signed by its signer over
    // `url`, with the Host header curl writes (no default port).
    Response send(const std::string& method, const std::string& url, std::string body = {},
                  std::optional<std::string> key = kKey,
                  const std::map<std::string, std::string>& extraHeaders = {}) {
        // Method and body are set before signing, since the signature is computed from the request
        // as it stands at that moment. An empty body is not set at all, so the signer sees a
        // request without one.
        platform::URLRequest built(platform::URL::make(url));
        built.setHTTPMethod(method);
        if (!body.empty()) built.setHTTPBody(platform::Data::fromString(body));
        // Passing nullopt as the key skips signing and leaves the signature headers out, whereas
        // another string gives a well-formed signature made with the wrong key. The clock and the
        // request id are fixed, so equal requests get equal signatures. Repeated calls in one test
        // thus carry the same id and time, and the tests rely on the sandbox accepting that.
        if (key) {
            built = cryptalis::QuilletSigner::live(
                        *key, [] { return platform::Date::withTimeIntervalSinceReferenceDate(1000.0); },
                        [] { return std::string("REQ-1"); })
                        .sign(built, cryptalis::QuilletSigner::Algorithm::sha512);
        }
        Request request;
        request.method = method;
        const auto& address = *built.url();
        request.path = address.path();
        // The path alone goes in request.path, while the target keeps the query as well.
        // "/v2/users/setup?next=x" gives the path "/v2/users/setup" and the full text as target.
        // request.query is left unfilled here.
        request.target = address.path() + (address.query() ? "?" + *address.query() : std::string());
        const auto port = address.port();
        request.headers["Host"] = *address.host() + (port && *port != 443 ? ":" + std::to_string(*port) : "");
        for (const auto& [name, value] : built.allHTTPHeaderFields()) request.headers[name] = value;
        // Extra headers are added after signing, so the signature does not take them in, and they
        // replace a header of the same name. This lets a test vary the user or the staff secret
        // while the signature stays valid.
        for (const auto& [name, value] : extraHeaders) request.headers[name] = value;
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }
    std::string base() const { return sandbox->baseURL(); }
    /// The experiments map of a fresh setup answer for `device`.
    nlohmann::json experimentsOf(const std::string& device) {
        // Each call asks the sandbox again, so the result reflects changes made just before. A
        // missing key yields null instead of an exception, which then fails the caller's
        // comparison; a body that is not JSON throws.
        auto reply = send("get", base() + "/v2/users/setup", {}, kKey, {{"Userdefaults-Id", device}});
        return nlohmann::json::parse(reply.body)["settings"]["__experiments__"];
    }

};

}  // namespace

TEST_F(MakersRoutes, SignedRoutesRefuseUnsignedAndWronglySignedRequests) {
    // Method and path are paired because the same path appears with several methods, and each pair
    // has to be guarded on its own.
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"get", "/v2/users/setup"},
        {"get", "/v2/secret/experiments"},
        {"get", "/v2/secret/all-experiments"},
        {"put", "/v2/secret/experiments"},
        {"put", "/v2/secret/exclude-from-segmentation"},
        {"delete", "/v2/secret/exclude-from-segmentation"},
        {"delete", "/v2/secret/users"},
    };
    for (const auto& [method, path] : routes) {
        SCOPED_TRACE(method + " " + path);
        auto unsigned_ = send(method, base() + path, {}, std::nullopt);
        EXPECT_EQ(unsigned_.status, 401);
        EXPECT_EQ(nlohmann::json::parse(unsigned_.body)["message"], "Missing request signature");
        auto wrongKey = send(method, base() + path, {}, std::string("another-key"));
        EXPECT_EQ(wrongKey.status, 401);
        EXPECT_EQ(nlohmann::json::parse(wrongKey.body)["message"], "Invalid request signature");
        // The same request with the right key and the staff secret succeeds, which shows that the
        // two refusals above came from the signature and not from a wrong path, a missing body or
        // missing staff access.
        EXPECT_EQ(send(method, base() + path, {}, kKey, kStaffDevice).status, 200);
    }
    EXPECT_EQ(send("get", base() + "/v2/settings/default.json", {}, std::nullopt).status, 200)
        << "settings documents are plain downloads";
}

TEST_F(MakersRoutes, TheSignatureCoversTheURLAsTheClientAddressedIt) {
    // An explicit default port: the Host header carries none.
    EXPECT_EQ(send("get", "https://127.0.0.1:443/v2/users/setup").status, 200);
    // Leaving the port out must give the same outcome as naming 443, since both forms reach the
    // sandbox with the same Host header.
    EXPECT_EQ(send("get", "https://127.0.0.1/v2/users/setup").status, 200);
    // The client turns every "https://" into "http://", in the query too.
    EXPECT_EQ(send("get", base() + "/v2/users/setup?next=https://example.test/https://x").status, 200);

    // What was signed is what must arrive.
    platform::URLRequest built(platform::URL::make(base() + "/v2/secret/experiments"));
    // The request is put together by hand because send() signs and delivers the same body, while
    // this test needs the delivered body to differ from the signed one. Method and body again come
    // before sign().
    built.setHTTPMethod("put");
    built.setHTTPBody(platform::Data::fromString(R"({"onboarding":1})"));
    built = cryptalis::QuilletSigner::live(kKey, [] { return platform::Date::withTimeIntervalSinceReferenceDate(1.0); },
                                           [] { return std::string("R"); })
                .sign(built, cryptalis::QuilletSigner::Algorithm::sha256);
    Request tampered;
    tampered.method = "put";
    tampered.path = tampered.target = "/v2/secret/experiments";
    // The Host header must name the address that base() was signed with, port included; otherwise
    // the untouched request at the end would be refused as well.
    tampered.headers["Host"] = "127.0.0.1:" + std::to_string(sandbox->port());
    for (const auto& [name, value] : built.allHTTPHeaderFields()) tampered.headers[name] = value;
    // The staff secret is present in both attempts, so the 401 below can only concern the
    // signature; a missing secret would answer 403.
    tampered.headers["Wrenlet-Secret"] = "sandbox-wrenlet";
    // One digit differs from the signed body, 2 instead of 1, while all headers stay as signed.
    // Putting the 1 back is the sole change before the request is accepted.
    tampered.body = R"({"onboarding":2})";
    EXPECT_EQ(sandbox->handle(tampered).status, 401);
    tampered.body = R"({"onboarding":1})";
    EXPECT_EQ(sandbox->handle(tampered).status, 200) << "the same request untouched passes (Sha256)";
}

TEST_F(MakersRoutes, ForcingSegmentsRefusesBadInput) {
    struct Case {
        std::string body;
        int status;
    };
    // A body of the wrong shape or an out-of-range segment gives 400, and an unknown experiment
    // gives 404. Segment 2 is accepted and 3 is refused, so 2 is the upper limit here.
    // 18446744073709551615 is 2^64 - 1: it fits an unsigned 64-bit integer but would turn into -1
    // in a signed one, so the range check has to cope with it. The order matters at the end: the
    // empty body follows the accepted one.
    const Case cases[] = {
        {"[1]", 400},
        {"not json", 400},
        {R"({"onboarding":"1"})", 400},
        {R"({"onboarding":1.5})", 400},
        {R"({"onboarding":-1})", 400},
        {R"({"onboarding":3})", 400},
        {R"({"onboarding":18446744073709551615})", 400},
        {R"({"nope":0})", 404},
        {R"({"onboarding":2})", 200},
        {"", 200},
    };
    for (const auto& c : cases) {
        auto reply = send("put", base() + "/v2/secret/experiments", c.body, kKey, kStaffDevice);
        EXPECT_EQ(reply.status, c.status) << c.body;
    }
    // The cases and this read both leave out Userdefaults-Id, so they concern the same user. The
    // value is still 2, so the empty body, though answered with 200, did not undo the forcing.
    auto answer = nlohmann::json::parse(send("get", base() + "/v2/users/setup").body);
    EXPECT_EQ(answer["settings"]["__experiments__"], (nlohmann::json{{"onboarding", 2}}))
        << "refused input forced nothing";
}

TEST_F(MakersRoutes, AKnownPathWithAnotherMethodIsRefusedWith405) {
    auto reply = send("post", base() + "/v2/users/setup");
    EXPECT_EQ(reply.status, 405);
    bool allowNamesGet = false;  // and HEAD, which every GET route answers
    // The comparison is done before the |=, so one matching header is enough and later headers
    // cannot reset the flag. The name is compared exactly, including its case.
    for (const auto& [name, value] : reply.headers) allowNamesGet |= name == "Allow" && value == "GET, HEAD";
    EXPECT_TRUE(allowNamesGet);
    EXPECT_EQ(reply.body, R"x({"code":405,"message":"Method not allowed (allowed: GET, HEAD)"})x");
    // An unknown path stays a 404, which keeps it distinct from a known path asked with the wrong
    // method.
    EXPECT_EQ(send("get", base() + "/v2/no-such-path").status, 404);
}

namespace {

const std::map<std::string, std::string> kUserA{{"Userdefaults-Id", "user-a"}};
// Names the same user as kUserA, so what a staff request does is visible when kUserA asks for its
// setup answer.
const std::map<std::string, std::string> kStaffA{{"Userdefaults-Id", "user-a"}, {"Wrenlet-Secret", "sandbox-wrenlet"}};

}  // namespace

// The steps build on each other: accept both documents, publish a newer terms version, outdate the
// notice, then reset the terms. Moving one of them changes what the later checks should find.
TEST_F(MakersRoutes, LegalRecordsChangeTheStandingTheNextSetupAnswerCarries) {
    auto setup = [&](const std::map<std::string, std::string>& headers) {
        return nlohmann::json::parse(send("get", base() + "/v2/users/setup", {}, kKey, headers).body);
    };
    auto fresh = setup(kUserA);
    EXPECT_EQ(fresh["me"]["unique_id"], "user-a");
    EXPECT_EQ(fresh["me"]["terms_of_service"], nlohmann::json::object()) << "never accepted: no version";
    EXPECT_EQ(fresh["legal_notifications"],
              (nlohmann::json{{"to_notify_privacy_policy", true}, {"to_notify_terms_of_service", true}}));

    // The combined route takes the key "privacy_policy", but the result is read back as
    // "privacy_notice" with "last_acknowledged_version". The terms use "last_accepted_version"
    // instead.
    auto accepted = send("post", base() + "/v2/users/legal",
                         R"({"privacy_policy":{"version":"1.0"},"terms_of_service":{"version":"1.0"}})", kKey, kUserA);
    ASSERT_EQ(accepted.status, 200) << accepted.body;
    EXPECT_EQ(nlohmann::json::parse(accepted.body)["me"]["terms_of_service"]["last_accepted_version"], "1.0")
        << "the reply is the new setup answer";
    auto after = setup(kUserA);
    EXPECT_EQ(after["me"]["privacy_notice"]["last_acknowledged_version"], "1.0");
    EXPECT_EQ(after["legal_notifications"],
              (nlohmann::json{{"to_notify_privacy_policy", false}, {"to_notify_terms_of_service", false}}));
    EXPECT_EQ(setup({{"Userdefaults-Id", "user-b"}})["me"]["terms_of_service"], nlohmann::json::object())
        << "another user's standing is their own";

    // A new terms version: the user is asked again until they accept it.
    sandbox->setSetting("makers.legal.tos_version", "2.0");
    auto published = setup(kUserA);
    EXPECT_EQ(published["settings"]["__terms_of_service_version__"], "2.0");
    EXPECT_TRUE(published["legal_notifications"]["to_notify_terms_of_service"]);
    EXPECT_EQ(send("post", base() + "/v2/users/terms_of_service", R"({"version":"2.0"})", kKey, kUserA).status, 200);
    EXPECT_FALSE(setup(kUserA)["legal_notifications"]["to_notify_terms_of_service"]);

    // Staff: outdate, then reset.
    EXPECT_EQ(send("put", base() + "/v2/secret/privacy_notice", {}, kKey, kStaffA).status, 200);
    auto outdated = setup(kUserA);
    EXPECT_EQ(outdated["me"]["privacy_notice"]["last_acknowledged_version"], "0.0");
    EXPECT_TRUE(outdated["legal_notifications"]["to_notify_privacy_policy"]);
    // The notice is acknowledged again before the terms are reset, so the last check can show that
    // the reset touched one document and left the other at "1.0".
    EXPECT_EQ(send("post", base() + "/v2/users/privacy_notice", R"({"version":"1.0"})", kKey, kUserA).status, 200);
    EXPECT_EQ(send("delete", base() + "/v2/secret/terms_of_service", {}, kKey, kStaffA).status, 200);
    auto reset = setup(kUserA);
    EXPECT_EQ(reset["me"]["terms_of_service"], nlohmann::json::object());
    EXPECT_EQ(reset["me"]["privacy_notice"]["last_acknowledged_version"], "1.0");
}

TEST_F(MakersRoutes, AnEmptyUserIdentifierSpeaksForTheUserOfRequestsWithoutOne) {
    const std::map<std::string, std::string> emptyId{{"Userdefaults-Id", ""}};
    const std::map<std::string, std::string> emptyIdStaff{{"Userdefaults-Id", ""}, {"Wrenlet-Secret", "sandbox-wrenlet"}};
    auto setup = [&](const std::map<std::string, std::string>& headers) {
        return nlohmann::json::parse(send("get", base() + "/v2/users/setup", {}, kKey, headers).body);
    };
    // An empty header value is treated like a missing one and falls back to the user
    // "sandbox-user", instead of creating a user with an empty name.
    EXPECT_EQ(setup(emptyId)["me"]["unique_id"], "sandbox-user");

    ASSERT_EQ(send("post", base() + "/v2/users/terms_of_service", R"({"version":"1.0"})", kKey, emptyId).status, 200);
    ASSERT_EQ(send("put", base() + "/v2/secret/experiments", R"({"onboarding":1})", kKey, emptyIdStaff).status, 200);
    // Both writes were sent with the empty header and this read has none. Finding both values
    // shows that legal records and forced segments use the same fallback user.
    auto withoutHeader = setup({});
    EXPECT_EQ(withoutHeader["me"]["terms_of_service"]["last_accepted_version"], "1.0");
    EXPECT_EQ(withoutHeader["settings"]["__experiments__"], (nlohmann::json{{"onboarding", 1}}));
}

TEST_F(MakersRoutes, LegalRoutesRefuseBadInputAndNonStaffWithoutChangingAnything) {
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"post", "/v2/users/legal"},
             {"post", "/v2/users/privacy_notice"},
             {"post", "/v2/users/terms_of_service"},
             {"delete", "/v2/secret/privacy_notice"},
             {"put", "/v2/secret/terms_of_service"}}) {
        SCOPED_TRACE(method + " " + path);
        // The staff secret is sent along on purpose: it does not stand in for a valid signature,
        // so the answer is 401 both times.
        EXPECT_EQ(send(method, base() + path, {}, std::nullopt, kStaffA).status, 401);
        EXPECT_EQ(send(method, base() + path, {}, std::string("another-key"), kStaffA).status, 401);
    }
    struct Case {
        std::string path;
        std::string body;
    };
    // Several entries are only one detail away from valid: the version as a number instead of a
    // string, "privacy_notice" where the combined route expects "privacy_policy", or one unknown
    // version beside a good one. In the "9.9" entry the terms part is valid by itself, yet it must
    // not be recorded, which the empty records at the end confirm.
    const Case bad[] = {
        {"/v2/users/legal", "not json"},
        {"/v2/users/legal", R"([1])"},
        {"/v2/users/legal", R"({"terms_of_service":{"version":"1.0"}})"},
        {"/v2/users/legal", R"({"privacy_policy":{"version":"1.0"},"terms_of_service":{"version":1}})"},
        {"/v2/users/legal", R"({"privacy_notice":{"version":"1.0"},"terms_of_service":{"version":"1.0"}})"},
        {"/v2/users/legal", R"({"privacy_policy":{"version":"9.9"},"terms_of_service":{"version":"1.0"}})"},
        {"/v2/users/terms_of_service", ""},
        {"/v2/users/terms_of_service", R"({"version":null})"},
        {"/v2/users/privacy_notice", R"({"version":"1.0'; DROP TABLE makers_legal_users; --"})"},
    };
    for (const auto& c : bad) {
        auto reply = send("post", base() + c.path, c.body, kKey, kUserA);
        EXPECT_EQ(reply.status, 400) << c.path << " " << c.body;
    }
    // The signature is valid here, so the refusal is 403 for lacking staff access and not 401.
    EXPECT_EQ(send("delete", base() + "/v2/secret/terms_of_service", {}, kKey, kUserA).status, 403)
        << "no staff secret";
    // The secret differs from the real one only in the case of its last letter, so it has to be
    // compared exactly.
    EXPECT_EQ(send("put", base() + "/v2/secret/terms_of_service", {}, kKey,
                   {{"Userdefaults-Id", "user-a"}, {"Wrenlet-Secret", "sandbox-wrenleT"}})
                  .status,
              403);
    EXPECT_EQ(send("put", base() + "/v2/secret/terms_of_service", R"({"version":"1.0"})", kKey, kStaffA).status, 400)
        << "staff requests take no body";
    auto setup = nlohmann::json::parse(send("get", base() + "/v2/users/setup", {}, kKey, kUserA).body);
    EXPECT_EQ(setup["me"]["terms_of_service"], nlohmann::json::object());
    EXPECT_EQ(setup["me"]["privacy_notice"], nlohmann::json::object()) << "nothing refused was recorded";
}

TEST_F(MakersRoutes, DeveloperRoutesAnswerStaffDevicesOnly) {
    // The device list is a setting that holds a JSON array as text. It makes a device staff by its
    // identifier alone, without the secret header.
    sandbox->setSetting("makers.wrenlet_devices", R"(["staff-phone"])");
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"get", "/v2/secret/experiments"},          {"get", "/v2/secret/all-experiments"},
        {"put", "/v2/secret/experiments"},          {"put", "/v2/secret/exclude-from-segmentation"},
        {"delete", "/v2/secret/exclude-from-segmentation"}, {"delete", "/v2/secret/users"},
    };
    struct Caller {
        std::string what;
        std::map<std::string, std::string> headers;
        int status;
    };
    // Each caller is tried on each route with a valid signature, so the status depends on the
    // staff check alone. Either proof suffices: a listed device or the right secret.
    const Caller callers[] = {
        {"no staff mark", {{"Userdefaults-Id", "someone"}}, 403},
        {"another secret", {{"Wrenlet-Secret", "guess"}}, 403},
        {"an empty device", {{"Userdefaults-Id", ""}}, 403},
        {"a listed device", {{"Userdefaults-Id", "staff-phone"}}, 200},
        {"the staff secret", {{"Wrenlet-Secret", "sandbox-wrenlet"}}, 200},
    };
    for (const auto& [method, path] : routes) {
        for (const auto& caller : callers) {
            SCOPED_TRACE(method + " " + path + " with " + caller.what);
            auto reply = send(method, base() + path, {}, kKey, caller.headers);
            EXPECT_EQ(reply.status, caller.status);
            if (caller.status == 403) {
                EXPECT_EQ(nlohmann::json::parse(reply.body)["message"], "Staff access required");
            }
        }
    }
    // The setup answer says which devices are staff; an empty secret setting accepts no header.
    auto setupOf = [&](std::map<std::string, std::string> headers) {
        return nlohmann::json::parse(send("get", base() + "/v2/users/setup", {}, kKey, std::move(headers)).body);
    };
    // The loop above has already sent the delete-user request as this device. It still counts as
    // staff, because that status comes from the setting and not from the user's record.
    EXPECT_EQ(setupOf({{"Userdefaults-Id", "staff-phone"}})["settings"]["is_wrenlet_device"], true);
    EXPECT_EQ(setupOf({{"Userdefaults-Id", "someone"}})["settings"]["is_wrenlet_device"], false);
    // This change comes last because the staff secret used earlier in the test stops working after
    // it.
    sandbox->setSetting("makers.wrenlet_secret", "");
    EXPECT_EQ(send("get", base() + "/v2/secret/experiments", {}, kKey, {{"Wrenlet-Secret", ""}}).status, 403);
}

TEST_F(MakersRoutes, ForcedExcludedAndDeletedUsersReadTheirSegmentsBackThroughAFreshSetup) {
    // Onboarding 0 becomes the default for users with nothing forced, which gives the later steps
    // a known value to fall back to.
    sandbox->setSetting("makers.experiments", R"({"onboarding": 0})");
    sandbox->setSetting("makers.wrenlet_devices", R"(["me", "other"])");
    auto as = [](const std::string& device) {
        return std::map<std::string, std::string>{{"Userdefaults-Id", device}};
    };
    // Forcing one experiment adds to the defaults instead of replacing them: onboarding stays 0
    // and paywall 2 joins it.
    auto forced = send("put", base() + "/v2/secret/experiments", R"({"paywall": 2})", kKey, as("me"));
    ASSERT_EQ(forced.status, 200);
    EXPECT_EQ(nlohmann::json::parse(forced.body)["settings"]["__experiments__"],
              (nlohmann::json{{"onboarding", 0}, {"paywall", 2}}))
        << "the answer is the user's new setup answer";
    EXPECT_EQ(experimentsOf("me"), (nlohmann::json{{"onboarding", 0}, {"paywall", 2}}));
    EXPECT_EQ(experimentsOf("other"), (nlohmann::json{{"onboarding", 0}})) << "only that user was forced";

    ASSERT_EQ(send("put", base() + "/v2/secret/exclude-from-segmentation", {}, kKey, as("me")).status, 200);
    EXPECT_EQ(experimentsOf("me"), nlohmann::json::object());
    // For an excluded user the defaults stay away and the earlier paywall 2 does not return, so
    // the map holds nothing but the newly forced onboarding 1.
    ASSERT_EQ(send("put", base() + "/v2/secret/experiments", R"({"onboarding": 1})", kKey, as("me")).status, 200);
    EXPECT_EQ(experimentsOf("me"), (nlohmann::json{{"onboarding", 1}})) << "excluded, then forced";

    // Including the user again drops the forced 1 as well, so onboarding reads 0 and not 1.
    ASSERT_EQ(send("delete", base() + "/v2/secret/exclude-from-segmentation", {}, kKey, as("me")).status, 200);
    EXPECT_EQ(experimentsOf("me"), (nlohmann::json{{"onboarding", 0}})) << "included again: the default";

    // Segment 2 is forced first so that deletion has something to remove; without it the user
    // would already read 0 and the last check would prove nothing.
    ASSERT_EQ(send("put", base() + "/v2/secret/experiments", R"({"onboarding": 2})", kKey, as("me")).status, 200);
    ASSERT_EQ(send("delete", base() + "/v2/secret/users", {}, kKey, as("me")).status, 200);
    EXPECT_EQ(experimentsOf("me"), (nlohmann::json{{"onboarding", 0}})) << "a deleted user starts afresh";
}

TEST_F(MakersRoutes, ExperimentListsServeTheActiveOrEveryListedExperiment) {
    auto names = [&](const std::string& path) {
        std::vector<std::string> found;
        // The loop keeps the parsed document alive until it ends, so the references to its entries
        // stay valid. A reply that is not JSON throws here.
        for (const auto& experiment : nlohmann::json::parse(send("get", base() + path, {}, kKey, kStaffDevice).body)) {
            found.push_back(experiment["name"]);
        }
        return found;
    };
    EXPECT_EQ(names("/v2/secret/experiments"), std::vector<std::string>{"onboarding"});
    EXPECT_EQ(names("/v2/secret/all-experiments"), (std::vector<std::string>{"onboarding", "paywall"}));
    // A setting that cannot be read as a list must still produce a JSON reply, only with no
    // experiments in it.
    sandbox->setSetting("makers.experiment_list", "not a list");
    EXPECT_EQ(names("/v2/secret/all-experiments"), std::vector<std::string>{});
}
