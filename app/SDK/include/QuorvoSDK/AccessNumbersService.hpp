#pragma once
// Asks the app API's legacy command endpoint ("/api/" with the single query
// item "command" = "get_access_numbers") for the access numbers of the
// recording line. The request carries no session; only the reply body
// decides: "status" "pass" gives the list, anything else the server's error
// message or a fixed text.
#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "QuorvoSDK/AccessNumberObject.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"

namespace quorvo::sdk {

class AccessNumbersService : public Service {
public:
    static constexpr std::string_view typeName = "AccessNumbersService";
    static constexpr std::string_view path = "/api/";
    static constexpr std::string_view command = "get_access_numbers";
    static constexpr std::string_view noStatusMessage = "We did not get a status of pass, or an error message";

    using SuccessCallback = std::function<void(std::vector<std::shared_ptr<AccessNumberObject>>)>;

    AccessNumbersService() = default;
    explicit AccessNumbersService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    /// An error of domain "QuorvoSDK.AccessNumbersService".
    static platform::Error makeError(long code, std::string message);

    /// The list arrives in reply order through `onSuccess`; the cancel and
    /// failure callbacks are installed unchanged on the request.
    void fetchAccessNumbers(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                            Request::FailureCallback onFailure) const;

    /// The reply handling: the list, or the error for the failure callback.
    static std::expected<std::vector<std::shared_ptr<AccessNumberObject>>, platform::Error> parseReply(
        const platform::Data& body);
};

}  // namespace quorvo::sdk
