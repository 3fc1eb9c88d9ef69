#pragma once
#include "platform/uikit/FeedbackGenerator.hpp"

namespace platform::ui {

/// Notification feedback types (raw values as the platform's).
enum class NotificationFeedbackType { success = 0, warning = 1, error = 2 };

/// "haptic.notification" with type (success, warning, error), raw value and
/// generator.
class NotificationFeedbackGenerator : public FeedbackGenerator {
public:
    NotificationFeedbackGenerator() = default;
    void notificationOccurred(NotificationFeedbackType type);
};

}  // namespace platform::ui
