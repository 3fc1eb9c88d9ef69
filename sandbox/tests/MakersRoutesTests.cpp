// The makers' backend routes of the sandbox: every signed route refuses an
// unsigned request and one signed with another key, and accepts what the
// app's own signer produces for the URL as the app addressed it; the
// forcing route refuses bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "Cryptalis/QuilletSigner.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

constexpr const char* kKey = "sandbox-test-key";

class MakersRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        directory = std::filesystem::temp_directory_path() / ("quorvo-sandbox-makers-" + std::to_string(rd()));
        sandbox = std::make_unique<Sandbox>(Options{directory, 0, true});
        sandbox->start();
        sandbox->setSetting("makers.quillet_key", kKey);
    }
    void TearDown() override {
        sandbox.reset();
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }

    // The request as the app's client sends it: signed by its signer over
    // `url`, with the Host header curl writes (no default port).
    Response send(const std::string& method, const std::string& url, std::string body = {},
                  std::optional<std::string> key = kKey) {
        platform::URLRequest built(platform::URL::make(url));
        built.setHTTPMethod(method);
        if (!body.empty()) built.setHTTPBody(platform::Data::fromString(body));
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
        request.target = address.path() + (address.query() ? "?" + *address.query() : std::string());
        const auto port = address.port();
        request.headers["Host"] = *address.host() + (port && *port != 443 ? ":" + std::to_string(*port) : "");
        for (const auto& [name, value] : built.allHTTPHeaderFields()) request.headers[name] = value;
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }
    std::string base() const { return sandbox->baseURL(); }

    std::filesystem::path directory;
    std::unique_ptr<Sandbox> sandbox;
};

}  // namespace

TEST_F(MakersRoutes, SignedRoutesRefuseUnsignedAndWronglySignedRequests) {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"get", "/v2/users/setup"},
        {"get", "/v2/secret/experiments"},
        {"get", "/v2/secret/all-experiments"},
        {"put", "/v2/secret/experiments"},
        {"put", "/v2/secret/exclude-from-segmentation"},
        {"delete", "/v2/secret/exclude-from-segmentation"},
    };
    for (const auto& [method, path] : routes) {
        SCOPED_TRACE(method + " " + path);
        auto unsigned_ = send(method, base() + path, {}, std::nullopt);
        EXPECT_EQ(unsigned_.status, 401);
        EXPECT_EQ(nlohmann::json::parse(unsigned_.body)["message"], "Missing request signature");
        auto wrongKey = send(method, base() + path, {}, std::string("another-key"));
        EXPECT_EQ(wrongKey.status, 401);
        EXPECT_EQ(nlohmann::json::parse(wrongKey.body)["message"], "Invalid request signature");
        EXPECT_EQ(send(method, base() + path).status, 200);
    }
    EXPECT_EQ(send("get", base() + "/v2/settings/default.json", {}, std::nullopt).status, 200)
        << "settings documents are plain downloads";
}

TEST_F(MakersRoutes, TheSignatureCoversTheURLAsTheClientAddressedIt) {
    // An explicit default port: the Host header carries none.
    EXPECT_EQ(send("get", "https://127.0.0.1:443/v2/users/setup").status, 200);
    EXPECT_EQ(send("get", "https://127.0.0.1/v2/users/setup").status, 200);
    // The client turns every "https://" into "http://", in the query too.
    EXPECT_EQ(send("get", base() + "/v2/users/setup?next=https://example.test/https://x").status, 200);

    // What was signed is what must arrive.
    platform::URLRequest built(platform::URL::make(base() + "/v2/secret/experiments"));
    built.setHTTPMethod("put");
    built.setHTTPBody(platform::Data::fromString(R"({"onboarding":1})"));
    built = cryptalis::QuilletSigner::live(kKey, [] { return platform::Date::withTimeIntervalSinceReferenceDate(1.0); },
                                           [] { return std::string("R"); })
                .sign(built, cryptalis::QuilletSigner::Algorithm::sha256);
    Request tampered;
    tampered.method = "put";
    tampered.path = tampered.target = "/v2/secret/experiments";
    tampered.headers["Host"] = "127.0.0.1:" + std::to_string(sandbox->port());
    for (const auto& [name, value] : built.allHTTPHeaderFields()) tampered.headers[name] = value;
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
        auto reply = send("put", base() + "/v2/secret/experiments", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
    }
    auto answer = nlohmann::json::parse(send("get", base() + "/v2/users/setup").body);
    EXPECT_EQ(answer["settings"]["__experiments__"], (nlohmann::json{{"onboarding", 2}}))
        << "refused input forced nothing";
}

TEST_F(MakersRoutes, AKnownPathWithAnotherMethodIsRefusedWith405) {
    auto reply = send("post", base() + "/v2/users/setup");
    EXPECT_EQ(reply.status, 405);
    bool allowNamesGet = false;
    for (const auto& [name, value] : reply.headers) allowNamesGet |= name == "Allow" && value == "GET";
    EXPECT_TRUE(allowNamesGet);
    EXPECT_EQ(send("get", base() + "/v2/no-such-path").status, 404);
}
