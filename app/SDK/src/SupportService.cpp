/*
 * Loads the help questions and sends user feedback through two authenticated backend requests.
 * Each operation builds its URL, fills in a Request and hands it to send; a problem on the way
 * goes to the failure callback. Replies to the question request are turned into FAQObject records
 * by parseFAQReply, while feedback is first checked and serialized by encodeBody and its reply is
 * judged by HTTP status alone.
 */
#include "QuorvoSDK/SupportService.hpp"

#include "Decoding.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/URLComponents.hpp"

namespace quorvo::sdk {

SupportService::Response::FAQ SupportService::Response::FAQ::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decodeIfPresent<std::string>("question"), c.decodeIfPresent<std::string>("answer")};
}

SupportService::Response SupportService::Response::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decodeIfPresent<std::string>("status"), c.decodeIfPresent<Error>("error"),
            c.decodeIfPresent<std::string>("language"), c.decodeIfPresent<std::vector<FAQ>>("faq")};
}

void SupportService::Body::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("rating", rating);
    c.encode("title", title);
    c.encode("body", body);
    c.encode("source", source);
}

// Errors made here have code 0, even for a bad HTTP status, so callers can tell them apart just by
// the message.
platform::Error SupportService::makeError(std::string message) { return makeSDKError(typeName, 0, std::move(message)); }

void SupportService::fetchFAQ(FAQSuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                              Request::FailureCallback onFailure) const {
    // Captures onFailure by reference, so it is valid only while fetchFAQ runs. The reply callback
    // outlives the call and therefore takes its own copy.
    auto fail = [&onFailure](std::string_view message) {
        if (onFailure) onFailure(makeError(std::string(message)), false);
    };
    auto url = apiURL(faqPath);
    if (!url) return fail(unableToCreateURLMessage);
    // The command is added as a query item rather than joined to the path text. Splitting the URL
    // and rebuilding it can each fail, and both cases are reported with the same message.
    auto components = platform::URLComponents::make(*url, true);
    if (!components) return fail(unableToCreateURLComponentsMessage);
    components->setQueryItems(std::vector<platform::URLQueryItem>{{"command", std::string(faqCommand)}});
    auto commandURL = components->url();
    if (!commandURL) return fail(unableToCreateURLComponentsMessage);

    auto request = Request::make(std::move(*commandURL), Request::Method::Get);
    request->requiresSession = true;
    request->includeSession = true;
    request->apiVersion = Request::APIVersion::v1;
    // onSuccess can be moved in because nothing below uses it, but onFailure is copied: the
    // request's own failure field and the final send check still need it.
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int, const platform::Data& body) {
        auto result = parseFAQReply(body);
        if (result) {
            if (onSuccess) onSuccess(std::move(*result));
        } else if (onFailure) {
            onFailure(result.error(), false);
        }
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request)) fail(unableToCreateURLMessage);
}

// Turns the body into records, or into an error when it cannot be decoded or its status is not
// "pass". A passing reply without a list gives an empty vector, not an error.
std::expected<std::vector<std::shared_ptr<FAQObject>>, platform::Error> SupportService::parseFAQReply(
    const platform::Data& body) {
    auto decodedReply = decoded<Response>(body);
    if (!decodedReply) {
        return std::unexpected(
            makeError(std::string(undecodableResponsePrefix) + decodedReply.error().localizedDescription()));
    }
    Response& reply = *decodedReply;
    if (reply.status == "pass") {
        std::vector<std::shared_ptr<FAQObject>> entries;
        if (reply.faq) {
            entries.reserve(reply.faq->size());
            for (auto& item : *reply.faq) {
                auto entry = std::make_shared<FAQObject>();
                // Moving is fine because the decoded reply is local and not read again. An entry
                // that lacks a question or an answer is kept, with that field absent.
                entry->question = std::move(item.question);
                entry->answer = std::move(item.answer);
                entries.push_back(std::move(entry));
            }
        }
        return entries;
    }
    // The server's message wins; with no error object, or one without a message, the general text
    // is used.
    if (reply.error && reply.error->message) return std::unexpected(makeError(*reply.error->message));
    return std::unexpected(makeError(std::string(noStatusMessage)));
}

// Checks the texts before serializing them, and returns either the JSON text or an error that
// starts with the encode prefix.
std::expected<std::string, platform::Error> SupportService::encodeBody(const Body& body) {
    auto failed = [](std::string description) {
        return std::unexpected(makeError(std::string(encodeFailedPrefix) + std::move(description)));
    };
    // The writer would pass bytes that are not UTF-8 into the JSON text;
    // such a text cannot be sent as JSON.
    const std::pair<std::string_view, const std::optional<std::string>*> texts[] = {
        {"title", &body.title}, {"body", &body.body}};
    for (const auto& [key, value] : texts) {
        // An absent title or body passes, since there are no bytes to check; an empty utf8String
        // result marks invalid text.
        if (*value && !platform::Data::fromString(**value).utf8String()) {
            return failed("\"" + std::string(key) + "\" is not valid UTF-8 text");
        }
    }
    if (!platform::Data::fromString(body.source).utf8String()) {
        return failed("\"source\" is not valid UTF-8 text");
    }
    // Turns the encoder's exception into a returned error, so sendFeedback has a single failure
    // path. Exceptions of types other than platform::Error still pass through.
    try {
        return platform::JSONEncoder{}.encodeToString(body);
    } catch (const platform::Error& error) {
        return failed(error.localizedDescription());
    }
}

void SupportService::sendFeedback(std::int64_t rating, std::optional<std::string> title,
                                  std::optional<std::string> body, std::string source, DoneCallback onSuccess,
                                  Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const {
    auto fail = [&onFailure](std::string message) {
        if (onFailure) onFailure(makeError(std::move(message)), false);
    };
    // Encoding comes first, so invalid text is refused before a URL or request is made. The
    // arguments are moved into the body and must not be used afterwards.
    auto text = encodeBody(Body{rating, std::move(title), std::move(body), std::move(source)});
    if (!text) {
        // The error is already complete and goes out as it is; fail would build a new one from a
        // message.
        if (onFailure) onFailure(text.error(), false);
        return;
    }
    auto url = apiURL(feedbackPath);
    if (!url) return fail(std::string(unableToCreateURLMessage));

    auto request = Request::make(std::move(*url), Request::Method::Post);
    request->requiresSession = true;
    request->includeSession = true;
    request->apiVersion = Request::APIVersion::v3;
    request->body = std::move(*text);
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& reply) {
        // Unlike the question request, success here means exactly status 200, and the body is not
        // parsed; a 204, for instance, counts as a failure.
        if (status == 200) {
            if (onSuccess) onSuccess();
            return;
        }
        // The reply body goes to the console only, as empty text if it is not UTF-8. The caller
        // gets just the status, as in "Server responded with a code '503'".
        platform::console::print(std::string(feedbackFailedLinePrefix) + reply.utf8String().value_or(std::string()));
        if (onFailure) onFailure(makeError("Server responded with a code '" + std::to_string(status) + "'"), false);
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request)) fail(std::string(unableToCreateURLMessage));
}

}  // namespace quorvo::sdk
