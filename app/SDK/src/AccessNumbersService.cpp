/*
 * Fetches the list of access numbers and turns the reply into AccessNumberObject records.
 * `fetchAccessNumbers` builds the command URL and sends a GET request; when a reply comes,
 * `parseReply` decodes its body into the file's own Response type and decides between a list and
 * an error. A URL that cannot be built is reported through `onFailure` before the function
 * returns.
 */
#include "QuorvoSDK/AccessNumbersService.hpp"

#include "Decoding.hpp"
#include "QuorvoSDK/ReplyError.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/URLComponents.hpp"

namespace quorvo::sdk {
namespace {

// The reply of the command, keys exactly as written; every key optional, a
// present key of another type fails the whole reply.
struct Response {
    using Error = ReplyError;
    struct AccessNumber {
        static constexpr std::string_view codingTypeName = "AccessNumber";
        std::optional<std::string> did;
        std::optional<std::string> country;
        std::optional<std::string> title;
        std::optional<std::string> description;
        std::optional<bool> autoSelect;
        std::optional<bool> requireEdit;
        static AccessNumber decode(platform::Decoder& decoder) {
            auto c = decoder.container();
            // Values are matched to fields by position, so this order must follow the declarations
            // above. Several neighbours share a type, and swapping them would still compile.
            return {c.decodeIfPresent<std::string>("did"),         c.decodeIfPresent<std::string>("country"),
                    c.decodeIfPresent<std::string>("title"),       c.decodeIfPresent<std::string>("description"),
                    c.decodeIfPresent<bool>("auto_select"),        c.decodeIfPresent<bool>("require_edit")};
        }
    };
    static constexpr std::string_view codingTypeName = "Response";

    std::optional<std::string> status;
    std::optional<Error> error;
    std::optional<std::vector<AccessNumber>> accessNumbers;

    static Response decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::string>("status"), c.decodeIfPresent<Error>("error"),
                c.decodeIfPresent<std::vector<AccessNumber>>("access_numbers")};
    }
};

}  // namespace

platform::Error AccessNumbersService::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

void AccessNumbersService::fetchAccessNumbers(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                              Request::FailureCallback onFailure) const {
    auto fail = [&onFailure](std::string_view message) {
        if (onFailure) onFailure(makeError(0, std::string(message)), false);
    };
    auto url = apiURL(path);
    if (!url) return fail(unableToCreateURLMessage);
    auto components = platform::URLComponents::make(*url, true);
    if (!components) return fail(unableToCreateURLComponentsMessage);
    components->setQueryItems(std::vector<platform::URLQueryItem>{{"command", std::string(command)}});
    auto commandURL = components->url();
    if (!commandURL) return fail(unableToCreateURLComponentsMessage);

    auto request = Request::make(std::move(*commandURL), Request::Method::Get);
    // The HTTP status is ignored: the body alone decides, so a reply that did arrive can still end
    // in `onFailure`. That callback is copied here rather than moved because the request also
    // needs it for its own failures.
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int, const platform::Data& body) {
        auto result = parseReply(body);
        if (result) {
            if (onSuccess) onSuccess(std::move(*result));
        } else if (onFailure) {
            onFailure(result.error(), false);
        }
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = std::move(onFailure);
    if (!send(request)) fail(unableToCreateURLMessage);
}

// The status is checked before the error. For example, "pass" without a list gives an empty list,
// "fail" with an error message gives that message, and a reply with neither gives
// `noStatusMessage`. Every error made here has code 0.
std::expected<std::vector<std::shared_ptr<AccessNumberObject>>, platform::Error> AccessNumbersService::parseReply(
    const platform::Data& body) {
    auto decodedReply = decoded<Response>(body);
    if (!decodedReply) {
        return std::unexpected(
            makeError(0, std::string(undecodableResponsePrefix) + decodedReply.error().localizedDescription()));
    }
    Response& response = *decodedReply;
    // An absent status compares unequal to "pass" and so takes the error path; the match is exact,
    // so "Pass" does too. With "pass", an error in the same reply is not looked at.
    if (response.status == "pass") {
        std::vector<std::shared_ptr<AccessNumberObject>> list;
        // `value_or` returns a separate vector that lives as long as the loop, so the moves below
        // take from that copy and not from `response`. A missing list simply gives no passes.
        for (auto& element : response.accessNumbers.value_or(std::vector<Response::AccessNumber>{})) {
            auto number = std::make_shared<AccessNumberObject>();
            number->phoneNumber = std::move(element.did);
            // The code is kept in lower case, so "US" is stored as "us".
            if (element.country) number->countryCode = platform::lowercased(*element.country);
            // The title serves as the fallback of `countryName()`, which prefers the locale's own
            // name for the country code.
            number->_countryName = std::move(element.title);
            number->location = std::move(element.description);
            number->autoSelect = element.autoSelect;
            number->requiresEdit = element.requireEdit;
            list.push_back(std::move(number));
        }
        return list;
    }
    if (response.error && response.error->message) return std::unexpected(makeError(0, *response.error->message));
    return std::unexpected(makeError(0, std::string(noStatusMessage)));
}

}  // namespace quorvo::sdk
