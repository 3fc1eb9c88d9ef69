/*
 * Forwards tracking calls to the analytics hooks and adds the cached account id to user actions
 * and the app start. The id arrives through the sink that attach installs, is encrypted into user
 * defaults by setAccountID and is decrypted again whenever parameters are built. Both directions
 * must use the same key, vector, algorithm and padding. While analytics is unset, tracking calls
 * do nothing, but an id can already be stored.
 */
#include "QuorvoManagers/TambloAnalyticsManager.hpp"

#include <array>

#include "Cryptalis/Encryption.hpp"
#include "Cryptalis/ObfuscatedSymbol.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::managers {
namespace {

platform::SharedInstance<TambloAnalyticsManager> sharedBridge("quorvo.managers.TambloAnalyticsManager.shared");

platform::ResettableSetting<AccountIdKeySettings>& accountIdKeySetting() {
    static platform::ResettableSetting<AccountIdKeySettings> setting("quorvo.managers.AccountIdKeySettings",
                                                                     [] { return AccountIdKeySettings::defaults(); });
    return setting;
}

// The default key, kept symbol-coded in the program's data.
using S = cryptalis::ObfuscatedSymbol;
constexpr std::array<S, 32> kAccountIdKeySymbols{
    S::s66, S::s83, S::s35, S::s2,  S::s32, S::s27, S::s70, S::s23, S::s0,  S::s87, S::s31,
    S::s73, S::s67, S::s39, S::s34, S::s5,  S::s79, S::s26, S::s28, S::s43, S::s19, S::s88,
    S::s94, S::s68, S::s25, S::s8,  S::s54, S::s55, S::s18, S::s22, S::s33, S::s75,
};

/// 16 zero bytes.
constexpr std::array<std::uint8_t, cryptalis::Encryption::ivLength> kZeroIV{};

// Borrows the text without copying it, so the text must outlive the span. The callers keep the key
// in a local variable for that reason.
std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

AccountIdKeySettings AccountIdKeySettings::defaults() {
    return {cryptalis::stringFromObfuscatedSymbols(kAccountIdKeySymbols)};
}
AccountIdKeySettings AccountIdKeySettings::current() { return accountIdKeySetting().current(); }
void AccountIdKeySettings::setCurrent(AccountIdKeySettings settings) { accountIdKeySetting().set(std::move(settings)); }

std::shared_ptr<TambloAnalyticsManager> TambloAnalyticsManager::shared() {
    return sharedBridge.get([] { return std::make_shared<TambloAnalyticsManager>(); });
}

void TambloAnalyticsManager::setAccountID(const std::optional<std::string>& accountID) {
    // No id means no change: an id cached earlier stays in place.
    if (!accountID) return;
    const auto key = AccountIdKeySettings::current().key;
    auto encrypted = cryptalis::Encryption::encrypt(bytes(*accountID), bytes(key), kZeroIV,
                                                    cryptalis::Encryption::Algorithm::AES256,
                                                    cryptalis::Encryption::Options::PKCS7);
    // A failed encryption also leaves the earlier cached value untouched.
    if (!encrypted) return;
    platform::UserDefaults::standard()->set(platform::PropertyList(std::move(*encrypted)), cachedAccountIdKey);
}

std::optional<std::string> TambloAnalyticsManager::cachedAccountId() const {
    const auto stored = platform::UserDefaults::standard()->object(cachedAccountIdKey);
    const auto* data = stored ? stored->dataValue() : nullptr;
    if (!data) return std::nullopt;
    // Read afresh on each call. An id stored before setCurrent changed the key cannot be recovered
    // with the new one.
    const auto key = AccountIdKeySettings::current().key;
    auto decrypted = cryptalis::Encryption::decrypt(data->bytes(), bytes(key), kZeroIV,
                                                    cryptalis::Encryption::Algorithm::AES256,
                                                    cryptalis::Encryption::Options::PKCS7);
    if (!decrypted) return std::nullopt;
    return decrypted->utf8String();
}

TrackingParameters TambloAnalyticsManager::withAccountId(const TrackingParameters& parameters) const {
    // The account id goes in first and the event's parameters are laid over it, so an event that
    // carries a parameter of the same name keeps its own value. Without a readable id the
    // parameter is still present, holding undefinedValue.
    TrackingParameters merged{
        {std::string(accountIdParameter), cachedAccountId().value_or(std::string(undefinedValue))}};
    for (const auto& [key, value] : parameters) merged.insert_or_assign(key, value);
    return merged;
}

void TambloAnalyticsManager::trackEvent(const std::string& name, const TrackingParameters& parameters) {
    if (!analytics) return;
    // The hook is tested before the parameters are built, so without one no decryption takes
    // place.
    if (analytics->nimblWrapper.trackUserAction) analytics->nimblWrapper.trackUserAction(name, withAccountId(parameters));
}

void TambloAnalyticsManager::track(const TrackingEvent& event) {
    trackEvent(event.name(), event.parameters());
}

void TambloAnalyticsManager::trackAppStarted() {
    if (!analytics) return;
    // The empty braces mean no event parameters, so the hook receives just the account id.
    if (analytics->utilities.trackAppStarted) analytics->utilities.trackAppStarted(withAccountId({}));
}

void TambloAnalyticsManager::trackDebugEvent(const tinglet::DebugEvent& event) {
    if (!analytics) return;
    if (analytics->tinglet.track) {
        // The file and line are those of this call, not of the code that reported the event, so
        // the call site is the same for each debug event sent through here.
        analytics->tinglet.track(event, tinglet::CallSite{__FILE__, "trackDebugEvent(_:)", __LINE__});
    }
}

void TambloAnalyticsManager::attach(sdk::AccountManager& accounts) {
    // The sink captures nothing and looks up the shared manager when an id arrives, so ids go to
    // that instance and the account manager does not hold a reference to it.
    accounts.accountIdSink = [](const std::optional<std::string>& id) { shared()->setAccountID(id); };
}

}  // namespace quorvo::managers
