// The makers' backend's conversion-value endpoint: its signature check and
// its refusal of parameters, over HTTPS as a client calls it.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "Cryptalis/QuilletSigner.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

struct Reply {
    long status = 0;
    std::string body;
};

size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

class ConversionValueEndpoint : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("quorvo-skan-test-" + std::to_string(rd()));
        sandbox = std::make_unique<Sandbox>(Options{dir, 0, true});
        sandbox->start();
        sandbox->setSetting("makers.quillet_key", "sandbox-key");
    }
    void TearDown() override {
        sandbox.reset();
        std::filesystem::remove_all(dir);
    }

    /// A GET of the target, signed with `key` unless it is empty.
    Reply get(const std::string& target, const std::string& key, const std::string& body = {}) {
        const std::string url = sandbox->baseURL() + target;
        platform::URLRequest request(platform::URL::make(url));
        if (!body.empty()) request.setHTTPBody(platform::Data::fromString(body));
        curl_slist* headers = nullptr;
        if (!key.empty()) {
            auto signer = cryptalis::QuilletSigner::live(
                key, [] { return platform::Date::withTimeIntervalSinceReferenceDate(1000.0); },
                [] { return std::string("REQ-1"); });
            const auto signedRequest = signer.sign(request, cryptalis::QuilletSigner::Algorithm::sha512);
            for (const auto& [field, value] : signedRequest.allHTTPHeaderFields()) {
                headers = curl_slist_append(headers, (field + ": " + value).c_str());
            }
        }
        Reply reply;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "get");
        curl_easy_setopt(curl, CURLOPT_CAINFO, sandbox->caFile().c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
        if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        return reply;
    }

    std::filesystem::path dir;
    std::unique_ptr<Sandbox> sandbox;
};

TEST_F(ConversionValueEndpoint, ASignedRequestGetsTheConfiguredValues) {
    auto seeded = get("/v2/marketing/skan", "sandbox-key");
    EXPECT_EQ(seeded.status, 200);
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
        const auto body = nlohmann::json::parse(reply.body, nullptr, false);
        EXPECT_EQ(body.value("message", ""), c.message) << c.name << ": " << reply.body;
    }
}

}  // namespace
