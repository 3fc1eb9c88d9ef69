// The makers' backend's conversion-value endpoint: its signature check and
// its refusal of parameters, over HTTPS as a client calls it.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "Cryptalis/QuilletSigner.hpp"
#include "ScratchSandbox.hpp"
#include "platform/foundation/URLRequest.hpp"

using namespace quorvo::sandbox;

namespace {

// Calls the conversion-value endpoint over HTTPS and checks its answers to signed, unsigned,
// wrongly signed and parameterised GETs. The fixture stores the key in the sandbox's settings; its
// helper signs a request, copies the resulting headers and sends them with the same URL and body.
// The refusal cases therefore differ only in target, key and body.
class ConversionValueEndpoint : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        sandbox->setSetting("makers.quillet_key", "sandbox-key");
    }

    /// A GET of the target, signed with `key` unless it is empty.
    test::HttpsReply get(const std::string& target, const std::string& key, const std::string& body = {}) {
        const std::string url = sandbox->baseURL() + target;
        // This request exists to be signed; the exchange below is given the same URL and body, so
        // what was signed is what is sent.
        platform::URLRequest request(platform::URL::make(url));
        if (!body.empty()) request.setHTTPBody(platform::Data::fromString(body));
        std::vector<std::string> headers;
        if (!key.empty()) {
            // Clock and request id are fixed, so every signed call carries the same REQ-1. The
            // first test makes two such calls and expects an answer to both.
            auto signer = cryptalis::QuilletSigner::live(
                key, [] { return platform::Date::withTimeIntervalSinceReferenceDate(1000.0); },
                [] { return std::string("REQ-1"); });
            const auto signedRequest = signer.sign(request, cryptalis::QuilletSigner::Algorithm::sha512);
            for (const auto& [field, value] : signedRequest.allHTTPHeaderFields()) headers.push_back(field + ": " + value);
        }
        return test::httpsExchange(*sandbox, "get", url, body, headers);
    }
};

TEST_F(ConversionValueEndpoint, ASignedRequestGetsTheConfiguredValues) {
    auto seeded = get("/v2/marketing/skan", "sandbox-key");
    EXPECT_EQ(seeded.status, 200);
    // Parsed values are compared here, so key order and spacing do not matter; the configured
    // answer below must come back character for character.
    EXPECT_EQ(nlohmann::json::parse(seeded.body), nlohmann::json::parse(R"({"conversion_value":0,"coarse_value":"low"})"));

    sandbox->setSetting("makers.skan.answer", R"({"conversion_value":40,"coarse_value":"high"})");
    EXPECT_EQ(get("/v2/marketing/skan", "sandbox-key").body, R"({"conversion_value":40,"coarse_value":"high"})");
}

TEST_F(ConversionValueEndpoint, RefusesUnsignedWronglySignedAndParameterisedRequests) {
    struct Case {
        const char* name;
        std::string target;
        std::string key;
        std::string body;
        long status;
        const char* message;
    };
    // The first two cases carry no parameters, so only the signature can be at fault. The last two
    // are signed with the right key, query or body included, so they pass that check and get 400
    // instead of 401.
    const std::vector<Case> cases{
        {"unsigned", "/v2/marketing/skan", "", "", 401, "Missing request signature"},
        {"wrong key", "/v2/marketing/skan", "other-key", "", 401, "Invalid request signature"},
        {"query", "/v2/marketing/skan?conversion_value=63", "sandbox-key", "", 400,
         "The conversion-value request takes no parameters"},
        {"body", "/v2/marketing/skan", "sandbox-key", R"({"conversion_value":63})", 400,
         "The conversion-value request takes no parameters"},
    };
    for (const auto& c : cases) {
        const auto reply = get(c.target, c.key, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // The false turns a reply that is not JSON into a discarded value instead of a parse
        // exception.
        const auto body = nlohmann::json::parse(reply.body, nullptr, false);
        EXPECT_EQ(body.value("message", ""), c.message) << c.name << ": " << reply.body;
    }
}

}  // namespace
