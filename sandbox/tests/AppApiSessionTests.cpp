// The sandbox's code logins: a code signs in only the phone it was issued
// for, and the demo code only the demo phone.
#include <gtest/gtest.h>


#include "../src/routes/AppApi.hpp"
#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

class SandboxLogin : public test::ScratchSandboxTest {
protected:

    Response send(const std::string& method, const std::string& path, std::string body = {}) {
        return test::handleInProcess(*sandbox, method, path, std::move(body));
    }
    int requestCode(const std::string& phone) {
        return send("GET", "/v3/activate/" + percentEncode(phone) + "/sms").status;
    }
    std::string issuedCode(const std::string& phone) {
        auto row = sandbox->database().queryOne("SELECT code FROM app_activation_codes WHERE phone_number = ?", {phone});
        return row ? Database::text((*row)[0]) : std::string();
    }
    // The phone number whose session the token is, or "" when none.
    std::string phoneOf(const std::string& token) {
        auto row = sandbox->database().queryOne(
            "SELECT u.phone_number FROM app_sessions s JOIN app_users u ON u.id = s.user_id WHERE s.token = ?",
            {token});
        return row ? Database::text((*row)[0]) : std::string();
    }
    Response login(const std::string& code) { return send("POST", "/v3/login", R"({"code":")" + code + R"("})"); }

    const std::string demo{appapi::demoPhoneNumber};
    const std::string other = "+15555550199";
};

}  // namespace

TEST_F(SandboxLogin, ACodeSignsInOnlyThePhoneItWasIssuedFor) {
    ASSERT_EQ(requestCode(demo), 200);
    ASSERT_EQ(requestCode(other), 200);  // asked last
    const std::string demoCode = issuedCode(demo);
    const std::string otherCode = issuedCode(other);
    EXPECT_EQ(demoCode, "123456");
    ASSERT_EQ(otherCode.size(), 6u);
    EXPECT_NE(otherCode, demoCode) << "any other phone gets a code of its own";

    auto demoLogin = login(demoCode);
    ASSERT_EQ(demoLogin.status, 200);
    EXPECT_EQ(phoneOf(demoLogin.body), demo) << "the demo code never signs in the phone that asked last";
    auto otherLogin = login(otherCode);
    ASSERT_EQ(otherLogin.status, 200);
    EXPECT_EQ(phoneOf(otherLogin.body), other);
    EXPECT_EQ(login(otherCode).status, 401) << "a code is used once";
}

TEST_F(SandboxLogin, TheDemoCodeSignsInNoOtherPhone) {
    ASSERT_EQ(requestCode(other), 200);
    EXPECT_EQ(login("123456").status, 401);
    EXPECT_EQ(login("").status, 401);
    EXPECT_EQ(send("POST", "/v3/login", "{}").status, 400);
    EXPECT_FALSE(issuedCode(other).empty()) << "a refused login leaves the phone's code";
}
