#pragma once
// The client of the app API's transcript endpoint.
//
//   fetchTranscription   GET  /v3/call/<call>/transcription?lang=<code>   header "Transcription-Format: aws-simplified"
//   updateTranscription  POST /v3/call/<call>/transcription               body: the bare JSON array of lines
//
// The call id goes into the path as one percent-escaped segment, so "/",
// "?", " " or ".." cannot reach another path. Both require and include the
// session; a reply of a session that ended is dropped by the request
// manager (cancelled). Every outcome reaches exactly one handler on the main
// queue. Errors made here: domain "QuorvoSDK.TranscriptionsService", code 0,
// flag false; the request manager's error and time-out flag pass unchanged.
//
// Fetch replies: non-200 fails ("Download error <status>: <body>" for a
// UTF-8 body, else "Unhandled code <status>"); 200 with "status" "pending"
// is pending, "failed" fails ("Failed to transcribe your recording");
// anything else must decode as {"status", "data"} ("The response from the
// API could not be JSON decoded") and succeeds with a record whose `uuid`
// is the reply's call id, both data copies set and the reply's status. The
// reply may carry the recording's timed words beside "data" ("words": a list
// of {"word", "starts", "ends", "duration"}); they fill the record's
// `words`, and words of the wrong JSON type are left out (the lines stay).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "platform/foundation/Error.hpp"

namespace quorvo::transcriptions {

class TranscriptionsService : public sdk::Service {
public:
    static constexpr std::string_view errorDomain = "QuorvoSDK.TranscriptionsService";
    static constexpr std::string_view urlFailedMessage = "Failed to generate URL";
    static constexpr std::string_view transcribeFailedMessage = "Failed to transcribe your recording";
    static constexpr std::string_view undecodableMessage = "The response from the API could not be JSON decoded";
    static constexpr std::string_view somethingWrongMessage = "Something went wrong";
    static constexpr std::string_view formatHeader = "Transcription-Format";
    static constexpr std::string_view formatValue = "aws-simplified";

    using SuccessCallback = std::function<void(std::shared_ptr<sdk::TranscriptionObject>)>;
    using DoneCallback = std::function<void()>;
    using CancelledCallback = sdk::Request::CancelledCallback;
    using FailureCallback = sdk::Request::FailureCallback;

    /// `language` answers the code of the language to fetch in, read at
    /// each fetch.
    TranscriptionsService(std::weak_ptr<sdk::SDKContext> root, std::function<std::string()> language);

    static platform::Error makeError(std::string message);

    virtual ~TranscriptionsService() = default;

    virtual void fetchTranscription(const std::string& callID, SuccessCallback success, DoneCallback pending,
                                    CancelledCallback cancelled, FailureCallback failure);
    virtual void updateTranscription(const sdk::TranscriptionObject& transcription, const std::string& callID,
                                     DoneCallback success, CancelledCallback cancelled, FailureCallback failure);

    /// The reply handling of the fetch, for a status and body.
    static void handleTranscriptionResponse(int status, std::string_view body, const SuccessCallback& success,
                                            const DoneCallback& pending, const FailureCallback& failure);

private:
    std::function<std::string()> language_;
};

}  // namespace quorvo::transcriptions
