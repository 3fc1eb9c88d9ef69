#pragma once
// The root of the app API client. One process-wide instance owns the request
// manager, the base URL of the app API and one instance of each service;
// every service reaches the root through its weak `sdk` back-reference. The
// root decides once per launch whether this is the first open since install
// (a session left in the keychain by an earlier installation is then
// dropped), and fans a created or deleted session out to the services that
// keep per-user state.
//
// Used on the main thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/SDKContext.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace quorvo::sdk {

class AccessNumbersService;
class AccountService;
class CalendarService;
class ConfigService;
class DocumentsService;
class LockdownService;
class PushService;
class RecordingsService;
class SessionService;
class SettingsService;
class SupportService;

class QuorvoSDK : public SDKContext, public std::enable_shared_from_this<QuorvoSDK> {
    struct Private {};

public:
    static constexpr std::string_view installationIDKey = "StoplarkSDK.InstallationID";
    static constexpr std::string_view legacyLegalUpdateKey = "hasInstalledAppBeforeFirstZNTLegalUpdate";
    static constexpr std::string_view userDefaultsPrefix = "quorvosdk::";
    static constexpr std::string_view developerModeKey = "DeveloperModeManager.developerMode";
    /// Information-dictionary keys of the base URL, one per developer mode.
    static constexpr std::string_view productionURLKey = "API URL";
    static constexpr std::string_view stagingURLKey = "DEV API URL";
    static constexpr std::string_view chineseURLKey = "CHINESE API URL";

    /// The process-wide root, created on first use (a reset hook drops it).
    static std::shared_ptr<QuorvoSDK> shared();
    /// A new root, created by the full creation sequence.
    static std::shared_ptr<QuorvoSDK> make();
    explicit QuorvoSDK(Private) {}

    std::shared_ptr<AccessNumbersService> accessNumbers;
    std::shared_ptr<AccountService> account;
    std::shared_ptr<ConfigService> config;
    std::shared_ptr<DocumentsService> documents;
    std::shared_ptr<LockdownService> lockdown;
    std::shared_ptr<PushService> push;
    std::shared_ptr<RecordingsService> recordings;
    std::shared_ptr<SettingsService> settings;
    std::shared_ptr<SupportService> support;
    std::shared_ptr<CalendarService> calendar;
    std::shared_ptr<SessionService> session;
    std::optional<bool> isFirstAppOpenSinceInstall;

    // SDKContext
    std::string apiBaseURL() const override { return apiBaseURL_.value_or(std::string()); }
    std::shared_ptr<RequestManager> requestManager() const override;
    std::shared_ptr<const SessionObject> currentSession() const override;
    void deleteSession() override;

    /// The base URL as read last: nothing before the first read, the empty
    /// text when the application names none.
    const std::optional<std::string>& storedAPIBaseURL() const noexcept { return apiBaseURL_; }
    /// (Re)reads the base URL for the stored developer mode.
    void loadAPIBaseURL();
    /// The standard user-defaults value under "quorvosdk::" + key.
    static std::optional<platform::PropertyList> userDefaultsObject(std::string_view key);

    /// The fan-outs the session service runs after adopting or removing a
    /// session.
    void sessionDidCreate();
    void sessionDidDelete();

    /// The session service; stops the process when creation left it empty.
    SessionService& sessionService() const;

private:
    void create();
    void decideFirstOpen();

    std::shared_ptr<RequestManager> requestManager_;
    std::optional<std::string> apiBaseURL_;
};

}  // namespace quorvo::sdk
