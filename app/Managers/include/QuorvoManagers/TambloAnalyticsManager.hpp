#pragma once
// The application's bridge to the setup library's analytics facade: user
// actions go to the first-party event analytics, debug events to the
// monitoring client. The bridge adds the signed-in user's account id
// ("account_id", "undefined" when none is known; a caller's own value wins)
// to every user action and keeps that id across launches, AES-256-CBC
// encrypted, under "tamblo_analytics_manager_cached_account_id" in standard
// user defaults. Until the splash coordinator hands over the facade every
// send does nothing (nothing is queued).
//
// Main thread only.
//
//   TambloAnalyticsManager::shared()->analytics = facade;   // after the setup library started
//   TambloAnalyticsManager::shared()->trackEvent("onboarding_done", {{"step", "3"}});
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoManagers/TrackingEvent.hpp"
#include "Tamblo/Analytics.hpp"

namespace quorvo::sdk {
class AccountManager;
}

namespace quorvo::managers {

/// The key of the stored account id: 32 bytes of UTF-8. Its default is
/// assembled at run time from a symbol-coded table; a deployment may set
/// another. A reset restores the default.
struct AccountIdKeySettings {
    std::string key;
    static AccountIdKeySettings defaults();
    static AccountIdKeySettings current();
    static void setCurrent(AccountIdKeySettings settings);
};

class TambloAnalyticsManager {
public:
    static constexpr std::string_view cachedAccountIdKey = "tamblo_analytics_manager_cached_account_id";
    static constexpr std::string_view accountIdParameter = "account_id";
    static constexpr std::string_view undefinedValue = "undefined";

    static std::shared_ptr<TambloAnalyticsManager> shared();

    /// Set once, when the setup library has started; never cleared.
    std::optional<tamblo::Analytics> analytics;

    /// Stores the id (encrypted) for later events; nothing keeps the stored one.
    void setAccountID(const std::optional<std::string>& accountID);
    /// The stored id; nothing when none is stored or it does not decrypt.
    std::optional<std::string> cachedAccountId() const;
    void trackEvent(const std::string& name, const TrackingParameters& parameters);
    void track(const TrackingEvent& event);
    void trackAppStarted();
    void trackDebugEvent(const tinglet::DebugEvent& event);

    /// Makes the account store hand every refreshed account id to the bridge.
    static void attach(sdk::AccountManager& accounts);

private:
    TrackingParameters withAccountId(const TrackingParameters& parameters) const;
};

}  // namespace quorvo::managers
