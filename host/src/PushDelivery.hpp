#pragma once
// The host's device side of remote notifications: the app's notification
// service extension run on what arrives (in process, a new extension object
// per request, over the string tables shipped with it), and what the
// console's push commands print of a delivery.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/RemoteNotifications.hpp"

namespace quorvo::host {

/// The string tables of the extension shipped beside the program
/// (Quorvo.app/PlugIns/QuorvoProNotificationService.appex).
std::filesystem::path shippedExtensionResources();

/// The request the app's extension reads of a notification: its identifier
/// and its content as JSON (every field it shows, and the payload).
std::string extensionRequest(const platform::services::UserNotification& notification);
/// The notification that `arrived` as the extension handed back its content
/// (JSON): every field it shows taken from there; none when that is not a
/// JSON object.
std::optional<platform::services::UserNotification> extensionResult(
    platform::services::UserNotification arrived, std::string_view content);

/// Installs the app's notification service extension over the string tables
/// in `resources`; the device's first preferred language picks the table.
void installNotificationServiceExtension(const std::filesystem::path& resources);

/// What a delivery came to, as `push` prints it after the identifier.
std::string_view deliveryText(platform::services::RemoteDelivery delivery);

/// One delivered notification as `notifications` lists it: the identifier,
/// the title and body it shows (when it has them) and its payload.
std::string deliveredLine(const platform::services::UserNotification& notification);

}  // namespace quorvo::host
