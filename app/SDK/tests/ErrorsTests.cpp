/*
 * Checks how SDK errors are built, described, passed on and stripped of session tokens. Service
 * errors carry a domain, a code and a message, while ApiError takes its text from its kind, or
 * from the caller for a plain failure. NetworkResult packs the outcome of a request into one
 * value: success, failure with a timeout flag, or cancelled. The redaction tests go from plain
 * strings to whole errors with nested causes, then to the description of a session. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/NetworkResult.hpp"
#include "QuorvoSDK/Redaction.hpp"
#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoSDK/SessionObject.hpp"

using namespace quorvo::sdk;

TEST(SDKErrors, ConventionErrorsCarryTheDomainCodeAndMessage) {
    auto e = RequestManager::makeError(0, "Request timed out");
    EXPECT_EQ(e.domain(), "QuorvoSDK.RequestManager");
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(e.localizedDescription(), "Request timed out");
    // The domain is the given name behind the prefix "QuorvoSDK.", so "SessionService" becomes
    // "QuorvoSDK.SessionService".
    auto other = makeSDKError("SessionService", 400, "Invalid phone number");
    EXPECT_EQ(other.domain(), "QuorvoSDK.SessionService");
    EXPECT_EQ(other.code(), 400);
}

TEST(SDKErrors, ApiErrorDescribesEachCaseWithItsFixedText) {
    // A failure shows the caller's text as it is, even when that is empty; every other kind listed
    // has a fixed text.
    const std::pair<ApiError, std::string> cases[] = {
        {ApiError::failure("Cancelled"), "Cancelled"},
        {ApiError::failure(""), ""},
        {ApiError(ApiError::Kind::forbidden), "403 Forbidden"},
        {ApiError(ApiError::Kind::notFound), "404 Not Found"},
        {ApiError(ApiError::Kind::conflict), "409 Conflict"},
        {ApiError(ApiError::Kind::internalServerError), "Internal service error"},
        {ApiError(ApiError::Kind::notAuthenticated), "We could not authenticate this request."},
        {ApiError(ApiError::Kind::missingData), "We had an issue processing the data received from the server."},
        {ApiError(ApiError::Kind::downloadError), "Download error"},
        {ApiError(ApiError::Kind::databaseError), "Database error"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.localizedDescription(), text);
        // Code that knows only platform::Error must read the same text as code that holds the
        // ApiError.
        const platform::Error& asError = error;  // shown the same wherever it travels
        EXPECT_EQ(asError.localizedDescription(), text);
        EXPECT_FALSE(error.failureReason());
    }
    // Two failures are equal only if their messages match; the same kind is not enough.
    EXPECT_EQ(ApiError::failure("a"), ApiError::failure("a"));
    EXPECT_FALSE(ApiError::failure("a") == ApiError::failure("b"));
}

TEST(SDKErrors, NetworkResultMirrorsTheRequestCallbacks) {
    auto ok = NetworkResult<int>::success(7);
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(*ok.value(), 7);
    EXPECT_FALSE(ok.error());

    // The second argument is the timeout flag; it travels beside the error and does not change its
    // text.
    auto failed = NetworkResult<int>::failure(ApiError(ApiError::Kind::notFound), true);
    ASSERT_TRUE(failed.isFailure());
    EXPECT_TRUE(failed.timedOut());
    EXPECT_EQ(failed.error()->localizedDescription(), "404 Not Found") << "the error keeps its own type";

    // A cancelled result has neither a value nor a timeout, so callers must test for it separately
    // from failure.
    auto cancelled = NetworkResult<int>::cancelled();
    EXPECT_TRUE(cancelled.isCancelled());
    EXPECT_FALSE(cancelled.value());
    EXPECT_FALSE(cancelled.timedOut());
}

TEST(Redaction, HidesEveryPlacementOfTheSessionToken) {
    // The value is replaced up to the next delimiter, here &, # or a closing quote, and the rest
    // of the text stays. In the second case "abc%26d" goes as a whole, because an escaped
    // ampersand does not end the value. Bracketed names are recognised both plain and
    // percent-encoded.
    const std::pair<std::string, std::string> cases[] = {
        {"https://h/v3/a?token=abc", "https://h/v3/a?token=<redacted>"},
        {"https://h/v3/a?page=2&token=abc%26d#frag", "https://h/v3/a?page=2&token=<redacted>#frag"},
        {"https://h/api/?command=x&activation_token=abc&y=1", "https://h/api/?command=x&activation_token=<redacted>&y=1"},
        {"a=1&session[token]=abc", "a=1&session[token]=<redacted>"},
        {"&session%5Btoken%5D=abc", "&session%5Btoken%5D=<redacted>"},
        {"failed: \"https://h/x?token=abc\" (-1001)", "failed: \"https://h/x?token=<redacted>\" (-1001)"},
        // Names that merely end in "token" and empty values stay.
        {"https://h/x?mytoken=abc&token=", "https://h/x?mytoken=abc&token="},
        {"no secrets here", "no secrets here"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(redactSecrets(input), expected) << input;
}

TEST(Redaction, ErrorsAreRebuiltOnlyWhenTheyCarryAToken) {
    platform::Error::UserInfo info;
    info.emplace("NSLocalizedDescription", platform::JSONNode("The request timed out."));
    info.emplace("NSErrorFailingURLStringKey", platform::JSONNode("https://h/v3/a?token=abc"));
    // The cause carries the token in its own user info, so cleaning only the outer error would
    // still leak it through the chain.
    auto underlying = std::make_shared<const platform::Error>(
        "NSURLErrorDomain", -1001,
        platform::Error::UserInfo{{"NSErrorFailingURLStringKey", platform::JSONNode("https://h/?token=abc")}});
    platform::Error error("NSURLErrorDomain", -1001, info, underlying);

    auto redacted = redactSecrets(error);
    // A result is returned only if something had to be hidden; the last check gets none for an
    // error without a token.
    ASSERT_TRUE(redacted);
    EXPECT_EQ(redacted->domain(), "NSURLErrorDomain");
    EXPECT_EQ(redacted->code(), -1001);
    EXPECT_EQ(redacted->localizedDescription(), "The request timed out.");
    // Searches the debug description because it shows more than the localized text, which never
    // held the URL here.
    EXPECT_EQ(redacted->debugDescription().find("abc"), std::string::npos) << redacted->debugDescription();
    EXPECT_EQ(redacted->underlyingError()->debugDescription().find("abc"), std::string::npos);

    EXPECT_FALSE(redactSecrets(RequestManager::makeError(0, "Request timed out")));
}

TEST(Redaction, TheSessionDescriptionHidesTheToken) {
    // The placeholder still shows that a token is set, while a session without one prints nil.
    EXPECT_EQ(SessionObject("s3cr3t").description(),
              "***** QuorvoSDK.SessionObject *****\n{\n    token: Optional(\"<redacted>\")\n}");
    EXPECT_EQ(SessionObject().description(), "***** QuorvoSDK.SessionObject *****\n{\n    token: nil\n}");
}

TEST(ApiErrorCopies, APlainErrorCopyKeepsTheDescription) {
    // Storing the error as a platform::Error leaves no ApiError behind to supply the text, so the
    // copy must carry the description itself.
    const std::optional<platform::Error> kept = quorvo::sdk::ApiError::failure("Can't find recording");
    EXPECT_EQ(kept->localizedDescription(), "Can't find recording");
    const platform::Error plain = quorvo::sdk::ApiError(quorvo::sdk::ApiError::Kind::databaseError);
    EXPECT_EQ(plain.localizedDescription(), "Database error");
}
