#pragma once
// The account settings the app API keeps for the signed-in user, of which
// there is one: the beep tones (the backend's "warning_tone"). They are read
// from "/v3/account" and changed through the legacy command
// "post_account_settings" of "/api/"; the last record received is kept in
// memory as `settings` (never on disk). The root asks for a refresh after a
// session is created and clears `settings` after it is deleted.
//
// Used on the main thread; the callbacks run there, exactly one per call.
#include <expected>
#include <functional>
#include <memory>
#include <string_view>

#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"
#include "QuorvoSDK/SettingsObject.hpp"

namespace quorvo::sdk {

class SettingsService : public Service, public std::enable_shared_from_this<SettingsService> {
public:
    static constexpr std::string_view typeName = "SettingsService";
    static constexpr std::string_view accountPath = "/v3/account";
    static constexpr std::string_view commandPath = "/api/?";
    static constexpr std::string_view setCommandQuery = "command=post_account_settings";
    static constexpr std::string_view noStatusMessage = "We did not get a status of pass, or an error message";
    static constexpr std::string_view refreshFailedPrefix = "[QuorvoSDK.SettingsService] Failed to refresh settings: ";

    using SettingsCallback = std::function<void(std::shared_ptr<const SettingsObject>)>;
    using SuccessCallback = std::function<void()>;

    /// `settings` starts absent. Create it through std::make_shared (the
    /// replies reach the service through a weak reference), then call
    /// `start`.
    explicit SettingsService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}
    /// Queues `refreshSettings` on the main queue, so that it runs once the
    /// root has finished building its services.
    void start();

    /// An error of domain "QuorvoSDK.SettingsService".
    static platform::Error makeError(long code, std::string message);

    /// The settings last received; absent before the first and after the
    /// session is deleted.
    std::shared_ptr<const SettingsObject> settings;

    /// Fetches the settings when a session is current, else does nothing.
    /// Failures are printed; a 401 of this fetch signs the user out.
    void refreshSettings();
    /// GET "/v3/account" (session required); on success `settings` holds
    /// the new record before `onSuccess` runs.
    void fetchSettings(SettingsCallback onSuccess, Request::CancelledCallback onCancelled,
                       Request::FailureCallback onFailure);
    /// Asks the backend to switch the beep tones on or off (session
    /// required); on success `settings` holds what the backend now stores,
    /// which may differ from what was asked.
    void setBeepTones(bool enabled, SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                      Request::FailureCallback onFailure);

    /// The handling of a "/v3/account" reply: the new record or the error.
    static std::expected<std::shared_ptr<SettingsObject>, platform::Error> parseAccountReply(int status,
                                                                                           const platform::Data& body);
    /// The handling of a "post_account_settings" reply (its HTTP status
    /// plays no part).
    static std::expected<std::shared_ptr<SettingsObject>, platform::Error> parseCommandReply(const platform::Data& body);

private:
    void sendRequest(platform::URL url, Request::APIVersion version, Request::SuccessCallback reply,
                     Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const;
    /// Keeps `record` as `settings` (when the service still exists) and
    /// hands it on.
    static std::shared_ptr<const SettingsObject> keep(const std::weak_ptr<SettingsService>& weak,
                                                      std::shared_ptr<SettingsObject> record);
};

}  // namespace quorvo::sdk
