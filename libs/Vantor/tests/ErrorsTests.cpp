/*
 * Pins what the library's errors say and carry: the decoding of a server error body, the texts and
 * codes of each error type, and the details reported for an event. Many tests nest one error in
 * another through exception pointers and check that the outer one finds the inner one by type.
 * Decoding errors are produced by really decoding a broken answer, so their kind and path are
 * those of the codec. The table test walks through the cases and compares whole maps, so an extra
 * entry fails as well as a missing one.
 */
#include <gtest/gtest.h>

#include "Vantor/ErrorDetails.hpp"
#include "Vantor/ErrorText.hpp"
#include "Vantor/MalformedUrl.hpp"
#include "Vantor/ServerError.hpp"
#include "Vantor/SettingsDownloadError.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/SetupResponseError.hpp"
#include "Vantor/VantorError.hpp"
#include "VantorTestSupport.hpp"

using namespace vantor;
using namespace vantor::VantorImplementation;
using brasko::JSONValue;
using platform::Data;
using platform::DecodingError;
using vantor::test::Answer;
using vantor::test::decode;
using vantor::test::decodingError;

namespace {

// Dereferences the parse result without a check, so it is meant for literals that are valid URLs.
platform::URL url(std::string_view text) { return *platform::URL::make(text); }

template <class E>
std::exception_ptr ptr(E error) {
    // The exception is stored under the static type E, so pass the concrete error type: a
    // reference to a base class would lose the derived part.
    return std::make_exception_ptr(std::move(error));
}

/// The error that decoding an answer without an identity token throws.
DecodingError missingTokenError() {
    Answer answer;
    // The identity stays present but empty, so the failure is about the token inside it and the
    // path has two steps: settings, then __identity__.
    answer.settings().set("__identity__", platform::JSONNode::object());
    return decodingError<SetupResponse<AppSettings>>(answer.json());
}

// An error of the plain platform type, used where the library has no special handling for what it
// is given.
const platform::Error plainError("NSURLErrorDomain", -1009);

}  // namespace

TEST(ServerErrorBody, KeepsEveryOtherMember) {
    const ServerError minimal = decode<ServerError>(R"({"message": "Bad", "error_code": 42})");
    EXPECT_EQ(minimal.message(), "Bad");
    EXPECT_EQ(minimal.errorCode(), 42);
    EXPECT_EQ(minimal.devMessage(), std::nullopt);
    // The declared members are not repeated among the other fields, so a body with only those
    // leaves the map empty.
    EXPECT_TRUE(minimal.otherFields().empty());

    const ServerError full =
        decode<ServerError>(R"({"message": "m", "error_code": 1, "dev_message": null, "x": 1.5, "y": {"z": [1]}})");
    // An explicit null reads the same as a missing message, and the key does not reappear in the
    // other fields.
    EXPECT_EQ(full.devMessage(), std::nullopt);
    // Undeclared members keep their JSON type, including a nested object with an array inside.
    EXPECT_EQ(full.otherFields(), (ServerError::OtherFields{
                                      {"x", JSONValue(1.5)},
                                      {"y", JSONValue::dictionaryLiteral({{"z", JSONValue::array({JSONValue(1)})}})}}));
    EXPECT_EQ(decode<ServerError>(R"({"message": "m", "error_code": 1, "dev_message": "d"})").devMessage(), "d");
}

TEST(ServerErrorBody, RefusesBodiesWithoutItsRequiredMembers) {
    // Each body breaks one thing: first a missing code, then a code given as text, which is not
    // converted to a number, and then a numeric message.
    EXPECT_EQ(decodingError<ServerError>(R"({"message": "m"})").kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(decodingError<ServerError>(R"({"message": "m", "error_code": "12"})").kind(),
              DecodingError::Kind::typeMismatch);
    EXPECT_EQ(decodingError<ServerError>(R"({"message": 3, "error_code": 12})").kind(), DecodingError::Kind::typeMismatch);
    // Valid JSON of the wrong shape is a type mismatch, while text that is not JSON at all is
    // corrupted data.
    EXPECT_EQ(decodingError<ServerError>(R"([1])").kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(decodingError<ServerError>("<html>oops</html>").kind(), DecodingError::Kind::dataCorrupted);
}

TEST(MalformedUrlError, DescriptionIsItsOnlyText) {
    const MalformedUrl notHTTPS = MalformedUrl::notHTTPS(url("http://backend.example.test"));
    EXPECT_EQ(notHTTPS.description(), "http://backend.example.test is not a valid https URL");
    // The three ways to ask for the text must agree, including what(), which callers that only
    // know std::exception will use.
    EXPECT_EQ(notHTTPS.localizedDescription(), notHTTPS.description());
    EXPECT_STREQ(notHTTPS.what(), "http://backend.example.test is not a valid https URL");
    EXPECT_EQ(MalformedUrl::failedToExtractComponents(url("https://a.test/p")).description(),
              "It was not possible to extract the URL components from: https://a.test/p");
}

TEST(VantorErrorText, DescriptionsOfEveryCase) {
    // The error is optional for this case. Without one the text ends in "N/A", and with one it
    // ends in that error's debug description.
    EXPECT_EQ(VantorError::networkRequestFailed().description(), "Network request failed: N/A");
    EXPECT_EQ(VantorError::networkRequestFailed(ptr(plainError)).description(),
              "Network request failed: " + plainError.debugDescription());
    // The factory takes the server's code first and the HTTP status second, but the text prints
    // the status first: 12 and 400 come out as status 400, error 12. A missing dev message prints
    // as <nil>, and an empty set of fields as [:].
    EXPECT_EQ(VantorError::serverErrorResponse(12, 400, "m", std::nullopt, {}).description(),
              "HTTP status code: 400\nVantor error 12: m\nDev message: <nil>\nParams: [:]");
    EXPECT_EQ(VantorError::serverErrorResponse(7, 503, "busy", "retry later",
                                               {{"a", JSONValue(1)}, {"b", JSONValue("x")}})
                  .description(),
              "HTTP status code: 503\nVantor error 7: busy\nDev message: retry later\nParams: [\"a\": 1, \"b\": \"x\"]");

    const DecodingError decoding = missingTokenError();
    // The expected text is built from the error's own debug description, so this checks the prefix
    // and the nesting, not the codec's wording.
    EXPECT_EQ(VantorError::invalidResponseType(ptr(decoding)).description(),
              "The response data from a server response couldn't be decoded: " + decoding.debugDescription());
    // Only the decoding error shows, whatever body and status come along.
    EXPECT_EQ(VantorError::invalidErrorResponseType(ptr(decoding), Data::fromString("<html>"), 502).description(),
              "The error data from a server response couldn't be decoded: " + decoding.debugDescription());
    const MalformedUrl malformed = MalformedUrl::notHTTPS(url("http://a.test"));
    // The word Optional and its brackets are a fixed part of this text, unlike in the two decoding
    // cases above.
    EXPECT_EQ(VantorError::invalidRequest(ptr(malformed)).description(),
              "The request is invalid: Optional(" + malformed.debugDescription() + ")");
    EXPECT_EQ(VantorError::invalidRequest(ptr(malformed)).localizedDescription(),
              VantorError::invalidRequest(ptr(malformed)).description());
}

TEST(VantorErrorText, ErrorsCarryTheirCaseAsCode) {
    // Codes count from zero, so 4 stands for the fifth case. The code of the error is unrelated to
    // the server's own code, which is 1 here.
    EXPECT_EQ(VantorError::serverErrorResponse(1, 500, "", std::nullopt, {}).code(), 4);
    // A null inner error is accepted when only the domain or the code is of interest.
    EXPECT_EQ(VantorError::invalidResponseType(nullptr).domain(), "Vantor.VantorError");
    EXPECT_EQ(SetupResponseError::cachedSetupResponseNotComplete().code(), 2);
    EXPECT_EQ(SetupResponseError::invalidJSONDictionary().description(), "invalidJSONDictionary");
    EXPECT_EQ(MalformedUrl::failedToExtractComponents(url("https://a.test")).code(), 1);

    // Carried errors are found again by their type.
    const VantorError wrapped = VantorError::invalidResponseType(ptr(SetupResponseError::invalidJSONObject(
        ptr(VantorError::invalidResponseType(ptr(SetupResponseError::invalidJSONDictionary()))))));
    // The nesting is a VantorError around a SetupResponseError around another VantorError. This
    // takes the middle layer out of the outermost one.
    const auto* outer = errorAs<SetupResponseError>(wrapped.as<VantorError::InvalidResponseType>()->error);
    // An ASSERT, because the next lines dereference the pointer and must not run if it is null.
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->kind(), SetupResponseError::Case::invalidJSONObject);
    EXPECT_NE(errorAs<VantorError>(outer->error()), nullptr);
    // Asking for a type that is not there gives null and does not throw.
    EXPECT_EQ(errorAs<MalformedUrl>(outer->error()), nullptr);
    EXPECT_EQ(optionalErrorDescription(nullptr), "nil");
}

TEST(ErrorDetailsTable, EntriesPerCase) {
    using Details = std::map<std::string, JSONValue>;
    const DecodingError decoding = missingTokenError();
    // Computed once from the same error that the table wraps, so the entries compare against the
    // text for exactly that failure.
    const std::string decodingText = decodingErrorDescription(decoding);
    // The name only labels a failing row. The error is wrapped in an exception pointer when the
    // row is checked, since that is what errorDetails() takes.
    struct Case {
        const char* name;
        VantorError error;
        Details expected;
    };
    // The order matters, because the second row is used again by index after the loop. Rows come
    // in contrasting pairs: a body that is not valid UTF-8 loses its response_body entry, and a
    // response error that is not a decoding error has no decoding description. Errors nested in a
    // response or network failure replace the general type with their own, as the settings
    // download rows show, where the URL is added too.
    const Case cases[] = {
        {"server", VantorError::serverErrorResponse(12, 400, "Bad", std::nullopt, {{"field", JSONValue(1)}}),
         {{"error_type", "server"}, {"http_status_code", 400}, {"server_error_code", 12}}},
        {"undecodable error body", VantorError::invalidErrorResponseType(ptr(decoding), Data::fromString("<html>"), 500),
         {{"error_type", "decoding_error"}, {"http_status_code", 500}, {"response_body", "<html>"}}},
        {"non-UTF-8 error body",
         VantorError::invalidErrorResponseType(ptr(decoding), Data::fromString("\xff\xfe"), 500),
         {{"error_type", "decoding_error"}, {"http_status_code", 500}}},
        {"request", VantorError::invalidRequest(ptr(MalformedUrl::notHTTPS(url("http://a.test")))),
         {{"error_type", "request"}}},
        {"plain decoding", VantorError::invalidResponseType(ptr(decoding)),
         {{"error_type", "decoding_response"}, {"decoding_error_description", decodingText}}},
        {"other error in response", VantorError::invalidResponseType(ptr(plainError)),
         {{"error_type", "decoding_response"}}},
        {"app settings dictionary",
         VantorError::invalidResponseType(ptr(SetupResponseError::invalidAppSettingsDictionary(ptr(decoding)))),
         {{"error_type", "invalid_app_settings_dictionary"}, {"decoding_error_description", decodingText}}},
        {"json object", VantorError::invalidResponseType(ptr(SetupResponseError::invalidJSONObject(ptr(plainError)))),
         {{"error_type", "invalid_json_object"}}},
        {"not complete", VantorError::invalidResponseType(ptr(SetupResponseError::cachedSetupResponseNotComplete())),
         {{"error_type", "cached_setup_response_not_complete"}}},
        {"overrides only", VantorError::invalidResponseType(ptr(SetupResponseError::missingDefaultsWithOverridesURL())),
         {{"error_type", "missing_defaults_with_overrides_url"}}},
        {"json dictionary", VantorError::invalidResponseType(ptr(SetupResponseError::invalidJSONDictionary())),
         {{"error_type", "invalid_json_dictionary"}}},
        {"network without error", VantorError::networkRequestFailed(),
         {{"error_type", "network"}, {"error_description", "Network request failed with error: nil"}}},
        {"network", VantorError::networkRequestFailed(ptr(plainError)),
         {{"error_type", "network"},
          {"error_description", "Network request failed with error: Optional(" + plainError.description() + ")"}}},
        {"download non-HTTP", VantorError::networkRequestFailed(ptr(SettingsDownloadError::nonHTTPResponse("https://s.test/d"))),
         {{"error_type", "settings_download_non_http_response"},
          {"settings_url", "https://s.test/d"},
          {"error_description", "Non-HTTP response"}}},
        {"download failed",
         VantorError::networkRequestFailed(ptr(SettingsDownloadError::requestFailed(-1009, "offline", "https://s.test/d"))),
         {{"error_type", "settings_download_request_failed"},
          {"settings_url", "https://s.test/d"},
          {"error_description", "Request failed with code -1009: offline"}}},
        {"download status",
         VantorError::networkRequestFailed(ptr(SettingsDownloadError::unexpectedStatusCode("gone", 404, "https://s.test/d"))),
         {{"error_type", "settings_download_unexpected_code"},
          {"settings_url", "https://s.test/d"},
          {"error_description", "Unexpected status code 404: gone"}}},
    };
    for (const auto& c : cases) {
        // The second argument asks for the response body. It is true here, so the undecodable
        // error body row expects its text.
        EXPECT_EQ(errorDetails(ptr(c.error), true), c.expected) << c.name;
    }
    // The extraction event never carries the body.
    EXPECT_EQ(errorDetails(ptr(cases[1].error), false),
              (Details{{"error_type", "decoding_error"}, {"http_status_code", 500}}));
    // Details exist for a VantorError only. A plain platform error, a standard exception and a
    // null pointer each give an empty map instead of failing.
    EXPECT_TRUE(errorDetails(ptr(plainError), true).empty());
    EXPECT_TRUE(errorDetails(ptr(std::runtime_error("x")), true).empty());
    EXPECT_TRUE(errorDetails(std::exception_ptr(), true).empty());
}

TEST(ErrorDetailsTable, DecodingDescriptionsComeFromTheCodecKindAndPath) {
    // For a missing key the text names the key on its own, and the context lists the objects that
    // lead to it: token is absent from settings, then __identity__.
    EXPECT_EQ(decodingErrorDescription(missingTokenError()),
              "keyNotFound - codingKey: CodingKeys(stringValue: \"token\", intValue: nil), context: "
              "[CodingKeys(stringValue: \"settings\", intValue: nil), CodingKeys(stringValue: \"__identity__\", intValue: nil)]");

    Answer mistyped;
    mistyped.settings().set("__is_testflight__", "no");
    const DecodingError typeMismatch = decodingError<SetupResponse<AppSettings>>(mistyped.json());
    // Other kinds have no separate key, so the text is the kind followed by the path alone.
    EXPECT_EQ(decodingErrorDescription(typeMismatch),
              "typeMismatch - context: " + platform::codingPathDescription(typeMismatch.codingPath()));

    Answer nullFlag;
    // A null in a required place is reported as a missing value, not as a type mismatch like the
    // string above.
    nullFlag.settings().set("__is_testflight__", nullptr);
    // Only the beginning is compared: the kind and the first step of the path. The rest of the
    // path is left open.
    EXPECT_TRUE(decodingErrorDescription(decodingError<SetupResponse<AppSettings>>(nullFlag.json()))
                    .starts_with("valueNotFound - context: [CodingKeys(stringValue: \"settings\""));
    // Parsing fails before any key is entered, so the path is empty.
    EXPECT_EQ(decodingErrorDescription(decodingError<ServerError>("not json")), "dataCorrupted - context: []");
}
