/*
 * Reads typed values out of the user info of list notifications, giving a copy, or nothing when
 * userInfoValue finds none.
 */
#include "QuorvoRecordings/ListNotifications.hpp"

namespace quorvo::recordings {

std::optional<std::string> listName(const platform::Notification& notification) {
    if (const auto* name = notification.userInfoValue<std::string>(nameUserInfoKey)) return *name;
    return std::nullopt;
}

// RecordingsManager tries this first and memoCall() second; a notification with neither value
// changes none of its stored calls.
std::optional<sdk::Call> updatedCall(const platform::Notification& notification) {
    if (const auto* call = notification.userInfoValue<sdk::Call>(updatedCallUserInfoKey)) return *call;
    return std::nullopt;
}

std::optional<sdk::Recording> memoCall(const platform::Notification& notification) {
    if (const auto* recording = notification.userInfoValue<sdk::Recording>(memoCallUserInfoKey)) return *recording;
    return std::nullopt;
}

}  // namespace quorvo::recordings
