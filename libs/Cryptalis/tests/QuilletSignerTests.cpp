#include <gtest/gtest.h>

#include "Cryptalis/QuilletSigner.hpp"
#include "Cryptalis/SigningSettings.hpp"
#include "platform/core/ResetHooks.hpp"

using cryptalis::QuilletSigner;
using cryptalis::SigningSettings;
using platform::Date;
using platform::URL;
using platform::URLRequest;
using SignerAlgorithm = QuilletSigner::Algorithm;

namespace {

constexpr const char* kKey = "test-signing-key";
constexpr const char* kRequestID = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
// 1700000000.123 s after 1970.
const Date kNow = Date::withTimeIntervalSince1970(1700000000.1235);

URLRequest backendRequest() {
    URLRequest request(URL::make("https://api.example.com/v2/users/setup?next=https://x.example/"));
    request.setHTTPMethod("get");
    request.setHTTPBody(platform::Data::fromString(R"({"a":1})"));
    return request;
}

QuilletSigner fixedSigner(std::string key = kKey) {
    return QuilletSigner::live(std::move(key), [] { return kNow; }, [] { return std::string(kRequestID); });
}

/// A signer that records the messages it is asked to sign.
QuilletSigner recordingSigner(std::vector<std::string>& messages) {
    // The closure keeps a reference, so the vector must outlive the signer.
    return QuilletSigner([&messages](const std::string& message, SignerAlgorithm) {
        messages.push_back(message);
        return QuilletSigner::Headers{{"Quillet-Signature", "s"}};
    });
}

}  // namespace

TEST(QuilletSigner, SignsURLBodyTimestampAndRequestId) {
    const auto signedRequest = fixedSigner().sign(backendRequest(), SignerAlgorithm::sha512);

    // HMAC-SHA512 under the key over
    // "http://api.example.com/v2/users/setup?next=http://x.example/:7b2261223a317d:1700000000123:<id>".
    EXPECT_EQ(signedRequest.value("Quillet-Signature"),
              "3eff33b1a9c8356811dfd0341236c4394ac80c7af0235b499e620146b522dbd8665751608ac1fa55dfe00d6f49337552"
              "4ee597157bfe7bca7189716b8d9a36a0");
    // The clock stands half a millisecond past this value: 1700000000.1235 s is 1700000000123.5
    // ms, and the fraction is dropped.
    EXPECT_EQ(signedRequest.value("Quillet-Timestamp"), "1700000000123");
    EXPECT_EQ(signedRequest.value("Quillet-Request-Id"), kRequestID);
    EXPECT_EQ(signedRequest.value("Quillet-Protocol"), "Sha512");
    EXPECT_EQ(signedRequest.allHTTPHeaderFields().size(), 4U);
    // Nothing else changes.
    EXPECT_EQ(signedRequest.url(), backendRequest().url());
    // The lower-case method set by the helper must come back as it was, without being normalised.
    EXPECT_EQ(signedRequest.httpMethod(), "get");
    EXPECT_EQ(signedRequest.httpBody(), backendRequest().httpBody());

    const auto sha256 = fixedSigner().sign(backendRequest(), SignerAlgorithm::sha256);
    EXPECT_EQ(sha256.value("Quillet-Signature"), "ba1bb3e32c238df69f5321f0231e0cad6a459d719fbee30113676a11bacf8b23");
    EXPECT_EQ(sha256.value("Quillet-Protocol"), "Sha256");
}

TEST(QuilletSigner, TheMessageIsTheHTTPURLTextAndTheBodyHex) {
    std::vector<std::string> messages;
    const auto signer = recordingSigner(messages);

    signer.sign(backendRequest(), SignerAlgorithm::sha512);
    URLRequest noBody(URL::make("HTTPS://h/x"));
    signer.sign(noBody, SignerAlgorithm::sha512);
    noBody.setHTTPBody(platform::Data());
    signer.sign(noBody, SignerAlgorithm::sha512);

    EXPECT_EQ(messages, (std::vector<std::string>{
                            "http://api.example.com/v2/users/setup?next=http://x.example/:7b2261223a317d",
                            "HTTPS://h/x:",  // only the lower-case text is replaced
                            "HTTPS://h/x:",  // an empty body is no body
                        }));
}

TEST(QuilletSigner, ARequestWithoutURLComesBackUnchanged) {
    std::vector<std::string> messages;
    URLRequest request;
    request.setValue("v", "X-Other");
    request.setHTTPBody(platform::Data{1, 2, 3});
    EXPECT_EQ(recordingSigner(messages).sign(request, SignerAlgorithm::sha512), request);
    // Without a URL the signing closure is not even called, although the request has a body.
    EXPECT_TRUE(messages.empty());
}

TEST(QuilletSigner, ResigningReplacesTheHeaders) {
    auto request = backendRequest();
    // The lower-case name addresses the same header as Quillet-Signature. The count of four below
    // shows that the stale value was replaced and not kept beside the new one as a fifth header.
    request.setValue("stale", "quillet-signature");
    const auto once = fixedSigner().sign(request, SignerAlgorithm::sha512);
    const auto twice = fixedSigner().sign(once, SignerAlgorithm::sha512);
    // Equality holds because the clock and identifier are fixed and the headers added by the first
    // pass do not enter the message of the second.
    EXPECT_EQ(once, twice);
    EXPECT_EQ(twice.allHTTPHeaderFields().size(), 4U);
    EXPECT_NE(twice.value("Quillet-Signature"), "stale");
}

TEST(QuilletSigner, TimestampIsTruncatedWholeMilliseconds) {
    struct Case {
        double seconds;
        const char* timestamp;
    };
    // 1.2349 s is 1234.9 ms, which rounding would turn into 1235. -0.0009 s is -0.9 ms, which
    // truncation toward zero makes 0, where rounding down would give -1.
    const Case cases[] = {{1.2349, "1234"}, {0.0, "0"}, {-0.0009, "0"}, {1700000000.0, "1700000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto signer = QuilletSigner::live(
            kKey, [&] { return Date::withTimeIntervalSince1970(c.seconds); }, [] { return std::string("id"); });
        EXPECT_EQ(signer.sign(backendRequest(), SignerAlgorithm::sha256).value("Quillet-Timestamp"), c.timestamp);
    }
}

TEST(QuilletSigner, TheIdentifierIsDrawnBeforeTheClockOncePerSignature) {
    std::vector<std::string> calls;
    const auto signer = QuilletSigner::live(
        kKey,
        [&] {
            calls.push_back("clock");
            return kNow;
        },
        [&] {
            calls.push_back("id");
            // The size is taken after the push, so the identifiers are "1" for the first signature
            // and "3" for the second. They make the signatures differ even though the clock
            // returns the same time twice.
            return std::to_string(calls.size());
        });
    const auto a = signer.sign(backendRequest(), SignerAlgorithm::sha512);
    const auto b = signer.sign(backendRequest(), SignerAlgorithm::sha512);
    EXPECT_EQ(calls, (std::vector<std::string>{"id", "clock", "id", "clock"}));
    EXPECT_NE(a.value("Quillet-Signature"), b.value("Quillet-Signature"));
}

TEST(QuilletSigner, TheSettingsKeyIsReadForEverySignature) {
    // This signer is built before either key is set, so matching both keys below proves that the
    // key is looked up at signing time and not captured at construction.
    const auto fromSettings = QuilletSigner::live([] { return kNow; }, [] { return std::string(kRequestID); });
    SigningSettings::setCurrent({kKey});
    EXPECT_EQ(fromSettings.sign(backendRequest(), SignerAlgorithm::sha512).value("Quillet-Signature"),
              fixedSigner().sign(backendRequest(), SignerAlgorithm::sha512).value("Quillet-Signature"));
    SigningSettings::setCurrent({"another key"});
    EXPECT_EQ(fromSettings.sign(backendRequest(), SignerAlgorithm::sha512).value("Quillet-Signature"),
              fixedSigner("another key").sign(backendRequest(), SignerAlgorithm::sha512).value("Quillet-Signature"));

    // Without this reset the last key would stay in the process-wide settings for tests that run
    // later in the same process.
    platform::runResetHooks();
    EXPECT_EQ(SigningSettings::current(), SigningSettings::defaults());
}
