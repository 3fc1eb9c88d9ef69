// The legal documents' versions on the app API: a user whose accepted
// version is behind is refused with 451 until consent to the current
// documents is given (PUT /v3/consent), and the consent's checks.
#include <gtest/gtest.h>

#include "../src/routes/AppApi.hpp"
#include "ScratchSandbox.hpp"
#include "sandbox/LegalDocuments.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

class SandboxLegalVersions : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        user = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, user);
    }
    test::HttpsReply get(const std::string& pathAndQuery) {
        return test::httpsExchange(*sandbox, "GET", sandbox->baseURL() + pathAndQuery);
    }
    test::HttpsReply consent(const std::string& query, const std::string& body) {
        return test::httpsExchange(*sandbox, "PUT", sandbox->baseURL() + "/v3/consent?" + query, body,
                                   {"Content-Type: application/json"});
    }
    std::string currentHashes() const {
        return R"({"pp_hash":")" + legalDocumentHash(sandbox->database(), privacyPolicyDocument) +
               R"(","tos_hash":")" + legalDocumentHash(sandbox->database(), termsOfServiceDocument) + R"("})";
    }
    long accountStatus() { return get("/v3/account?token=" + token).status; }

    std::int64_t user = 0;
    std::string token;
    const std::string demoQuery = "phone_number=%2B15555550100&token=";
};

TEST_F(SandboxLegalVersions, AnUpdateRefusesTheAppAPIWith451UntilTheCurrentDocumentsAreAccepted) {
    EXPECT_EQ(accountStatus(), 200);
    const auto oldHashes = currentHashes();
    EXPECT_EQ(legalDocumentHash(sandbox->database(), privacyPolicyDocument).size(), 64u);
    EXPECT_EQ(publishLegalUpdate(sandbox->database()), 2);
    EXPECT_NE(currentHashes(), oldHashes) << "both texts are revised";

    auto refused = get("/v3/account?token=" + token);
    EXPECT_EQ(refused.status, 451);
    EXPECT_NE(refused.body.find("451"), std::string::npos);
    // The documents themselves stay readable for the user who must consent.
    EXPECT_EQ(get("/v3/privacy-policy?token=" + token).status, 200);
    EXPECT_EQ(get("/v3/terms-of-service?token=" + token).status, 200);

    // Consent to the documents of before does not count.
    EXPECT_EQ(consent(demoQuery + token, oldHashes).status, 409);
    EXPECT_EQ(accountStatus(), 451);
    EXPECT_EQ(consent(demoQuery + token, currentHashes()).status, 200);
    EXPECT_EQ(accountStatus(), 200);

    // A user who signs up after the update has the current documents.
    const auto newcomer = appapi::createUser(*sandbox, "+15555550177");
    EXPECT_EQ(get("/v3/account?token=" + appapi::createSession(*sandbox, newcomer)).status, 200);
}

TEST_F(SandboxLegalVersions, TheConsentChecksItsSenderAndItsBody) {
    publishLegalUpdate(sandbox->database());
    const auto hashes = currentHashes();
    struct Case {
        const char* what;
        std::string query;
        std::string body;
        long status;
    };
    const Case cases[] = {
        {"no phone number", "token=" + token, hashes, 400},
        {"not JSON", demoQuery + token, "pp_hash=x", 400},
        {"a hash missing", demoQuery + token, R"({"pp_hash":"A"})", 400},
        {"a hash not text", demoQuery + token, R"({"pp_hash":1,"tos_hash":2})", 400},
        {"an unknown token", demoQuery + "0000", hashes, 401},
        {"another user's number", "phone_number=%2B15555550166&token=" + token, hashes, 403},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(consent(c.query, c.body).status, c.status) << c.what;
        EXPECT_EQ(accountStatus(), 451) << c.what << ": still refused";
    }
}

TEST_F(SandboxLegalVersions, ASignedOutConsentCountsOnlyAtTheLoginThatFollows) {
    publishLegalUpdate(sandbox->database());
    // Signed out, anyone may send hashes for a number: they are kept, and
    // the number's user is not let through by them.
    EXPECT_EQ(consent("phone_number=%2B15555550100", currentHashes()).status, 200);
    EXPECT_EQ(accountStatus(), 451);
    EXPECT_TRUE(appapi::isBehindLegalVersion(*sandbox, user));
    // The code login after it (the onboarding's order) counts them.
    ASSERT_EQ(get("/v3/activate/%2B15555550100/sms").status, 200);
    auto login = test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/v3/login", R"({"code":"123456"})",
                                     {"Content-Type: application/json"});
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(get("/v3/account?token=" + login.body).status, 200);
    EXPECT_EQ(accountStatus(), 200) << "the user's other sessions too";
}

}  // namespace
