#pragma once
// Fetches the two legal documents of the app API, the privacy policy and the
// terms of service, and keeps the last copy of each fetched successfully for
// the rest of the run (nothing is stored on disk). A document is the reply
// text itself; a failed fetch leaves the kept copy as it was.
//
// Used on the main thread; the callbacks run there, exactly one per call.
#include <expected>
#include <functional>
#include <memory>
#include <string_view>

#include "QuorvoSDK/DocumentObject.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"

namespace quorvo::sdk {

class DocumentsService : public Service, public std::enable_shared_from_this<DocumentsService> {
public:
    static constexpr std::string_view typeName = "DocumentsService";
    static constexpr std::string_view privacyPolicyPath = "/v3/privacy-policy";
    static constexpr std::string_view termsOfServicePath = "/v3/terms-of-service";
    static constexpr std::string_view notTextMessage = "Failed to convert the response to a string";

    using SuccessCallback = std::function<void(std::shared_ptr<const DocumentObject>)>;

    /// Both documents start absent. Create it through std::make_shared: a
    /// fetched document is kept only while the service is owned by one.
    explicit DocumentsService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    /// An error of domain "QuorvoSDK.DocumentsService", code 0.
    static platform::Error makeError(std::string message);

    /// The privacy policy of the last successful fetch.
    std::shared_ptr<const DocumentObject> ppDocument;
    /// The terms of service of the last successful fetch.
    std::shared_ptr<const DocumentObject> tosDocument;

    /// GET "/v3/privacy-policy"; the session token goes along when there is one.
    void fetchPrivacyPolicy(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                            Request::FailureCallback onFailure);
    /// GET "/v3/terms-of-service"; the session token goes along when there is one.
    void fetchTermsOfService(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                             Request::FailureCallback onFailure);

    /// The reply handling: only status 200 with a UTF-8 body is a document,
    /// whose body is the text whole and unchanged.
    static std::expected<std::shared_ptr<DocumentObject>, platform::Error> parseReply(int status,
                                                                                      const platform::Data& body);

private:
    using Slot = std::shared_ptr<const DocumentObject> DocumentsService::*;
    void fetch(std::string_view path, Slot slot, SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
               Request::FailureCallback onFailure);
};

}  // namespace quorvo::sdk
