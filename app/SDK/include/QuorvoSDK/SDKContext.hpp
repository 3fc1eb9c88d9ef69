#pragma once
// What the request manager and the services reach through their weak `sdk`
// back-reference: the root object of the app API client implements this
// (its base URL, its one request manager and its session service).
#include <memory>
#include <string>

namespace quorvo::sdk {

class RequestManager;
class SessionObject;

class SDKContext {
public:
    virtual ~SDKContext() = default;

    /// The base of every app API URL ("https://host"); the empty text when the
    /// application names none.
    virtual std::string apiBaseURL() const = 0;
    /// The one sender of app API requests.
    virtual std::shared_ptr<RequestManager> requestManager() const = 0;
    /// The session service's current session; nullptr when signed out.
    virtual std::shared_ptr<const SessionObject> currentSession() const = 0;
    /// The session service's `deleteSession`: removes the stored session,
    /// tells the root and posts "QuorvoSDK.NotificationSessionDeleted"; does
    /// nothing when signed out.
    virtual void deleteSession() = 0;
};

}  // namespace quorvo::sdk
