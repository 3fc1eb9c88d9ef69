#pragma once
// One-call haptic feedback: an impact of one of three strengths, a
// selection tick, or a notification pattern. One generator of each kind is
// made on first use (thread-safe) and kept for the life of the process.
// Call these on the main thread, as the platform's generators expect.
namespace brasko {

struct HapticFeedback {
    enum class ImpactType { light, medium, heavy };
    enum class NotificationType { error, success, warning };

    HapticFeedback() = delete;

    /// Triggers the impact generator of that strength.
    static void impact(ImpactType type);
    /// Triggers the selection generator.
    static void selection();
    /// Triggers the notification generator with the platform's feedback type
    /// of the same meaning (error 2, success 0, warning 1).
    static void notification(NotificationType type);
};

}  // namespace brasko
