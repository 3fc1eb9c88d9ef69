/*
 * Fetches the privacy policy and the terms of service as plain text and keeps the latest copy of
 * each. Both public calls go through fetch and differ only in the path and in the member that
 * receives the document. A failure leaves the kept copy untouched.
 */
#include "QuorvoSDK/DocumentsService.hpp"

#include "JSONBody.hpp"
#include "QuorvoSDK/SDKError.hpp"

namespace quorvo::sdk {

platform::Error DocumentsService::makeError(std::string message) {
    return makeSDKError(typeName, 0, std::move(message));
}

void DocumentsService::fetchPrivacyPolicy(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                          Request::FailureCallback onFailure) {
    fetch(privacyPolicyPath, &DocumentsService::ppDocument, std::move(onSuccess), std::move(onCancelled),
          std::move(onFailure));
}

void DocumentsService::fetchTermsOfService(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                           Request::FailureCallback onFailure) {
    fetch(termsOfServicePath, &DocumentsService::tosDocument, std::move(onSuccess), std::move(onCancelled),
          std::move(onFailure));
}

// slot is a pointer to a data member, which lets one handler fill either ppDocument or
// tosDocument.
void DocumentsService::fetch(std::string_view path, Slot slot, SuccessCallback onSuccess,
                             Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) {
    auto url = apiURL(path);
    if (!url) {
        if (onFailure) onFailure(makeError(std::string(unableToCreateURLMessage)), false);
        return;
    }
    auto request = Request::make(std::move(*url), Request::Method::Get);
    request->requiresSession = false;
    request->includeSession = true;
    request->apiVersion = Request::APIVersion::v3;
    // The weak reference lets the service be destroyed while a request is pending; the caller
    // still gets its document then, but no copy is kept.
    request->onSuccess = [weak = weak_from_this(), slot, onSuccess = std::move(onSuccess), onFailure](
                             int status, const platform::Data& body) {
        auto result = parseReply(status, body);
        if (!result) {
            if (onFailure) onFailure(result.error(), false);
            return;
        }
        // Converted to a pointer to const first, so the service and the caller share one document
        // that neither can change through it.
        std::shared_ptr<const DocumentObject> document = std::move(*result);
        // Stored before onSuccess runs, so a callback that reads the member already finds the new
        // document.
        if (auto self = weak.lock()) (*self).*slot = document;
        if (onSuccess) onSuccess(std::move(document));
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request) && onFailure) onFailure(makeError(std::string(unableToCreateURLMessage)), false);
}

std::expected<std::shared_ptr<DocumentObject>, platform::Error> DocumentsService::parseReply(
    int status, const platform::Data& body) {
    // The body of a reply other than 200 is ignored; the message is made from the status code
    // alone.
    if (status != 200) return std::unexpected(makeError(body::statusError(status)));
    auto text = body.utf8String();
    if (!text) return std::unexpected(makeError(std::string(notTextMessage)));
    return std::make_shared<DocumentObject>(std::move(*text));
}

}  // namespace quorvo::sdk
