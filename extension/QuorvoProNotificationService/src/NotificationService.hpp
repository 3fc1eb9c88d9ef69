#pragma once
// The extension's principal object: gives notifications about new
// recordings, new transcriptions and calendar synchronisation their
// localised title and changes nothing else.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Localize.hpp"
#include "Payload.hpp"

namespace qpns {

/// The title key for an "event_type" (exact match, letter case included).
std::optional<std::string_view> titleKeyForEventType(std::string_view eventType);

class NotificationService {
public:
    using ContentHandler = std::function<void(const NotificationContent&)>;

    explicit NotificationService(Bundle bundle);

    /// Starts a request: keeps the handler and a copy of the content, titles
    /// the copy and hands it back when its event type is one of the three.
    /// Otherwise the request stays open until the time expires.
    void didReceiveNotificationRequest(const NotificationRequest& request, ContentHandler contentHandler);
    /// Hands back the best attempt when a request is open.
    void serviceExtensionTimeWillExpire();

    const std::optional<NotificationContent>& bestAttemptContent() const { return bestAttemptContent_; }

private:
    Bundle bundle_;
    ContentHandler contentHandler_;
    std::optional<NotificationContent> bestAttemptContent_;
};

}  // namespace qpns
