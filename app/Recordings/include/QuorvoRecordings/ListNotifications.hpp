#pragma once
// Notifications of list changes, posted on the default notification centre
// on the main queue with no object. Their names are bare, not owner-prefixed.
//
//   name                     userInfo
//   "categoryCreated"        "name": the new list's name (std::string)
//   "categoryEdited"         "name": the list's new name (std::string)
//   "categoryDeleted"        "name": the deleted list's name (std::string)
//   "callCategoriesChanged"  "updatedCall": the sdk::Call with its new lists (changed
//                            through the backend), or "memoCall": the voice memo's
//                            sdk::Recording with its new lists (changed on the device)
//   "singleCategoryAdded"    "updatedCall" or "memoCall", as above
//
// An observer reads the value it needs with `Notification::userInfoValue<T>`
// and ignores a notification that lacks it (see the helpers below).
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace quorvo::recordings {

inline constexpr std::string_view categoryCreatedNotification = "categoryCreated";
inline constexpr std::string_view categoryEditedNotification = "categoryEdited";
inline constexpr std::string_view categoryDeletedNotification = "categoryDeleted";
inline constexpr std::string_view callCategoriesChangedNotification = "callCategoriesChanged";
inline constexpr std::string_view singleCategoryAddedNotification = "singleCategoryAdded";

inline constexpr std::string_view nameUserInfoKey = "name";
inline constexpr std::string_view updatedCallUserInfoKey = "updatedCall";
inline constexpr std::string_view memoCallUserInfoKey = "memoCall";

/// The list name a list notification carries; nothing when "name" is absent
/// or not a text.
std::optional<std::string> listName(const platform::Notification& notification);
/// The call of "updatedCall"; nothing when absent or not a call.
std::optional<sdk::Call> updatedCall(const platform::Notification& notification);
/// The voice memo of "memoCall"; nothing when absent or not a recording.
std::optional<sdk::Recording> memoCall(const platform::Notification& notification);

}  // namespace quorvo::recordings
