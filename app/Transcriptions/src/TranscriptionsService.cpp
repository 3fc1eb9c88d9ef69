/*
 * Fetches a call's transcript from the backend and posts edited lines back, using the same path
 * for both and attaching the session. A fetch reply ends as a failure, as still pending, or as a
 * new TranscriptionObject for the success callback. Nothing is retried here: pending is handed to
 * the caller, who decides when to ask again. Problems found before sending use the same failure
 * callback as network errors and can reach it before the method returns. Callbacks may be empty.
 */
#include "QuorvoTranscriptions/TranscriptionsService.hpp"

#include "platform/core/Console.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/URLComponents.hpp"

namespace quorvo::transcriptions {
namespace {

constexpr int statusOK = 200;

/// The reply of the fetch endpoint.
struct TranscriptionResponse {
    static constexpr std::string_view codingTypeName = "TranscriptionResponse";

    sdk::TranscriptionStatus status = sdk::TranscriptionStatus::unknown;
    sdk::TranscriptionData data;
    /// The timed words of the recording beside the lines ("words": a list of
    /// {"word", "starts", "ends", "duration"}); a reply without them, or with
    /// them of the wrong JSON type anywhere, gives none and is still a
    /// transcript.
    std::vector<sdk::TranscriptionObject::Word> words;
    // Separates words that were present but of the wrong type from words that were absent; both
    // leave the list empty, but only the first is logged.
    bool wordsUnreadable = false;

    // Status and data are required, and an error in either rejects the whole reply. The words are
    // an extra whose type errors are forgiven.
    static TranscriptionResponse decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        TranscriptionResponse r;
        r.status = c.decode<sdk::TranscriptionStatus>("status");
        r.data = c.decode<sdk::TranscriptionData>("data");
        try {
            r.words = c.decodeIfPresent<std::vector<sdk::TranscriptionObject::Word>>("words").value_or(
                std::vector<sdk::TranscriptionObject::Word>{});
        } catch (const platform::DecodingError& error) {
            // Only a type mismatch is tolerated. Other decoding errors are rethrown and end in the
            // undecodable message.
            if (error.kind() != platform::DecodingError::Kind::typeMismatch) throw;
            r.wordsUnreadable = true;
        }
        return r;
    }
    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("status", status);
        c.encode("data", data);
        c.encode("words", words);
    }
};

void fail(const TranscriptionsService::FailureCallback& failure, std::string message) {
    // The flag is false because these failures are not time-outs; the request's own onFailure
    // passes the real value in that position.
    if (failure) failure(TranscriptionsService::makeError(std::move(message)), false);
}

/// The top-level "status" text of a JSON object body, if any.
std::optional<std::string> statusText(std::string_view body) {
    // A body that does not parse gives nullopt here instead of an error, which leaves the full
    // decoder to reject it and report it.
    try {
        auto node = platform::JSONSerialization::jsonObject(body);
        if (!node.isObject()) return std::nullopt;
        const auto* status = node.find("status");
        if (!status || !status->stringValue()) return std::nullopt;
        return *status->stringValue();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string transcriptionPath(const std::string& callID) {
    return "/v3/call/" + sdk::Service::pathSegment(callID) + "/transcription";
}

}  // namespace

TranscriptionsService::TranscriptionsService(std::weak_ptr<sdk::SDKContext> root,
                                             std::function<std::string()> language)
    : sdk::Service(std::move(root)), language_(std::move(language)) {}

// The code is 0 for every error made here, so callers can tell them apart only by the message.
platform::Error TranscriptionsService::makeError(std::string message) {
    platform::Error::UserInfo info;
    info.emplace(std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(std::move(message)));
    return platform::Error(std::string(errorDomain), 0, std::move(info));
}

void TranscriptionsService::fetchTranscription(const std::string& callID, SuccessCallback success,
                                               DoneCallback pending, CancelledCallback cancelled,
                                               FailureCallback failure) {
    auto url = apiURL(transcriptionPath(callID));
    auto components = url ? platform::URLComponents::make(*url, false) : std::nullopt;
    if (components) {
        components->setQueryItems(
            std::vector<platform::URLQueryItem>{{"lang", language_ ? language_() : std::string("en-US")}});
    }
    auto requestURL = components ? components->url() : std::nullopt;
    if (!requestURL) return fail(failure, std::string(urlFailedMessage));

    auto request = sdk::Request::make(std::move(*requestURL), sdk::Request::Method::Get);
    request->requiresSession = true;
    request->includeSession = true;
    request->apiVersion = sdk::Request::APIVersion::v3;
    request->headers[std::string(formatHeader)] = std::string(formatValue);
    // The failure callback is copied because the success handler, the failure handler and the
    // check after send() all need it, while the others have a single user and are moved. The
    // service itself is not captured, so a reply can be handled after it is gone.
    request->onSuccess = [success = std::move(success), pending = std::move(pending), failure](
                             int status, const platform::Data& body) {
        handleTranscriptionResponse(status, body.view(), success, pending, failure);
    };
    request->onCancelled = [cancelled = std::move(cancelled)] {
        if (cancelled) cancelled();
    };
    request->onFailure = [failure](const platform::Error& error, bool timedOut) {
        if (failure) failure(error, timedOut);
    };
    if (!send(request)) fail(failure, std::string(urlFailedMessage));
}

// Checks go from the outside in: HTTP status, then the status text, then the full decode. A 404
// with the body "no such call" becomes "Download error 404: no such call", and one whose body is
// not valid UTF-8 becomes "Unhandled code 404".
void TranscriptionsService::handleTranscriptionResponse(int status, std::string_view body,
                                                        const SuccessCallback& success, const DoneCallback& pending,
                                                        const FailureCallback& failure) {
    if (status != statusOK) {
        if (platform::isValidUTF8(body)) {
            return fail(failure, "Download error " + std::to_string(status) + ": " + std::string(body));
        }
        return fail(failure, "Unhandled code " + std::to_string(status));
    }
    // Read before the full decode because that requires "data". A pending or failed reply is
    // therefore recognised even when it carries nothing but its status.
    if (auto text = statusText(body)) {
        if (*text == "pending") {
            if (pending) pending();
            return;
        }
        if (*text == "failed") return fail(failure, std::string(transcribeFailedMessage));
    }
    TranscriptionResponse reply;
    try {
        reply = platform::JSONDecoder().decode<TranscriptionResponse>(body);
    } catch (const std::exception&) {
        return fail(failure, std::string(undecodableMessage));
    }
    auto record = std::make_shared<sdk::TranscriptionObject>();
    record->uuid = reply.data.callID;
    // Both copies start out equal. The uuid comes from the reply, but the manager's datastore
    // replaces it with the id of the call that was asked for.
    record->transcriptionData = reply.data;
    record->tempTranscriptionData = reply.data;
    record->status = reply.status;
    if (reply.wordsUnreadable) platform::console::print("[TranscriptionsService] The transcript's words could not be read");
    record->words = std::move(reply.words);
    if (success) success(std::move(record));
}

// Sends just the list of lines, not the whole record. The body is encoded before this returns, so
// later changes to the transcription do not affect the request.
void TranscriptionsService::updateTranscription(const sdk::TranscriptionObject& transcription,
                                                const std::string& callID, DoneCallback success,
                                                CancelledCallback cancelled, FailureCallback failure) {
    if (!transcription.transcriptionData || !transcription.transcriptionData->transcriptions) {
        platform::console::print("No transcription data to send");
        return fail(failure, std::string(somethingWrongMessage));
    }
    std::string body;
    try {
        body = platform::JSONEncoder().encodeToString(*transcription.transcriptionData->transcriptions);
    } catch (const std::exception&) {
        // An encoding error is turned into an empty body so that the check below covers both
        // cases. A transcript without lines still passes, since an empty list encodes as "[]".
        body.clear();
    }
    if (body.empty() || !platform::isValidUTF8(body)) {
        platform::console::print("Can't encode data to JSON");
        return fail(failure, std::string(somethingWrongMessage));
    }
    auto url = apiURL(transcriptionPath(callID));
    if (!url) return fail(failure, std::string(urlFailedMessage));

    auto request = sdk::Request::make(std::move(*url), sdk::Request::Method::Post);
    request->requiresSession = true;
    request->includeSession = true;
    request->apiVersion = sdk::Request::APIVersion::v3;
    request->body = std::move(body);
    request->onSuccess = [success = std::move(success), failure](int status, const platform::Data& reply) {
        // Other success codes such as 204 count as failures too. A 500 with the body "busy" is
        // reported as "Unhandled code 500: busy".
        if (status == statusOK) {
            if (success) success();
            return;
        }
        std::string message = "Unhandled code " + std::to_string(status);
        if (platform::isValidUTF8(reply.view())) message += ": " + std::string(reply.view());
        fail(failure, std::move(message));
    };
    request->onCancelled = [cancelled = std::move(cancelled)] {
        if (cancelled) cancelled();
    };
    request->onFailure = [failure](const platform::Error& error, bool timedOut) {
        if (failure) failure(error, timedOut);
    };
    if (!send(request)) fail(failure, std::string(urlFailedMessage));
}

}  // namespace quorvo::transcriptions
