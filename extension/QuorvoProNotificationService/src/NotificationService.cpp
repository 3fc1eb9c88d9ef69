/*
 * Maps a notification's event type to a title key, writes the localised text into a stored copy of
 * the content and passes that copy to the handler. The handler and the copy are members, so an
 * expiry can still deliver content whose event type had no key; a new request replaces both.
 */
#include "NotificationService.hpp"

#include <array>
#include <utility>

namespace qpns {

std::optional<std::string_view> titleKeyForEventType(std::string_view eventType) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> table{{
        {"new_recording", "notification.recording_title"},
        {"new_transcription", "notification.transcription_title"},
        {"calendar_events_synced", "notification.calendar_events_synced"},
    }};
    // The keys are string literals, so the returned view stays valid after the call.
    for (const auto& [type, key] : table)
        if (type == eventType) return key;
    return std::nullopt;
}

NotificationService::NotificationService(Bundle bundle) : bundle_(std::move(bundle)) {}

void NotificationService::didReceiveNotificationRequest(const NotificationRequest& request,
                                                        ContentHandler contentHandler) {
    contentHandler_ = std::move(contentHandler);
    // A content that cannot be copied leaves no attempt behind, so an expiry
    // never hands back the content of an earlier request.
    bestAttemptContent_ = request.content;
    if (!bestAttemptContent_) return;
    auto eventType = bestAttemptContent_->eventType();
    if (!eventType) return;
    auto key = titleKeyForEventType(*eventType);
    if (!key) return;
    bestAttemptContent_->setTitle(localize(bundle_, *key));
    contentHandler_(*bestAttemptContent_);
}

void NotificationService::serviceExtensionTimeWillExpire() {
    // Before the first request the handler is empty, and calling an empty std::function would
    // throw.
    if (contentHandler_ && bestAttemptContent_) contentHandler_(*bestAttemptContent_);
}

}  // namespace qpns
