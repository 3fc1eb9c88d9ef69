#pragma once
// Notification names of the app API client, posted on the default
// notification centre with no object and no user information.
#include <string_view>

namespace quorvo::sdk {

inline constexpr std::string_view NotificationSessionCreated = "QuorvoSDK.NotificationSessionCreated";
inline constexpr std::string_view NotificationSessionDeleted = "QuorvoSDK.NotificationSessionDeleted";
inline constexpr std::string_view NotificationConsentNeeded = "QuorvoSDK.NotificationConsentNeeded";
inline constexpr std::string_view NotificationConfigUpdated = "QuorvoSDK.NotificationConfigUpdated";
/// The account whose recordings on the device are seen changed (signed in
/// and known, or gone).
inline constexpr std::string_view NotificationLocalOwnerChanged = "QuorvoSDK.NotificationLocalOwnerChanged";

}  // namespace quorvo::sdk
