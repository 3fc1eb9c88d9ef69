/*
 * Plays impact, selection and notification feedback. The public calls go straight to helpers that
 * keep their generators in function-local statics, so a kind of feedback that is not used costs
 * nothing. Notification kinds are translated to the platform's own enum on the way.
 */
#include "Brasko/HapticFeedback.hpp"

#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/NotificationFeedbackGenerator.hpp"
#include "platform/uikit/SelectionFeedbackGenerator.hpp"

namespace brasko {

namespace {

using platform::ui::ImpactFeedbackGenerator;
using platform::ui::ImpactFeedbackStyle;
using platform::ui::NotificationFeedbackGenerator;
using platform::ui::NotificationFeedbackType;
using platform::ui::SelectionFeedbackGenerator;

// Made on first use by a thread-safe one-time initialisation and never
// released, so repeated feedback reuses one generator of each kind.
ImpactFeedbackGenerator& impactGenerator(HapticFeedback::ImpactType type) {
    // Each static is initialised when control first reaches it, so asking for a light impact does
    // not make the medium or heavy generator.
    switch (type) {
        case HapticFeedback::ImpactType::light: {
            static auto* light = new ImpactFeedbackGenerator(ImpactFeedbackStyle::light);
            return *light;
        }
        case HapticFeedback::ImpactType::medium: {
            static auto* medium = new ImpactFeedbackGenerator(ImpactFeedbackStyle::medium);
            return *medium;
        }
        // Leaves the switch so that heavy also serves as the fallback for a value outside the
        // enumerators; the function must return a reference on every path.
        case HapticFeedback::ImpactType::heavy: break;
    }
    static auto* heavy = new ImpactFeedbackGenerator(ImpactFeedbackStyle::heavy);
    return *heavy;
}

SelectionFeedbackGenerator& selectionGenerator() {
    // Held by pointer and never deleted, so no destructor runs at exit and late calls still find a
    // live object.
    static auto* generator = new SelectionFeedbackGenerator();
    return *generator;
}

NotificationFeedbackGenerator& notificationGenerator() {
    static auto* generator = new NotificationFeedbackGenerator();
    return *generator;
}

// By meaning, not by position: the platform numbers success 0, warning 1, error 2.
NotificationFeedbackType platformType(HapticFeedback::NotificationType type) {
    switch (type) {
        case HapticFeedback::NotificationType::error: return NotificationFeedbackType::error;
        case HapticFeedback::NotificationType::success: return NotificationFeedbackType::success;
        case HapticFeedback::NotificationType::warning: return NotificationFeedbackType::warning;
    }
    // Reached just for a value outside the three enumerators.
    return NotificationFeedbackType::error;
}

}  // namespace

void HapticFeedback::impact(ImpactType type) { impactGenerator(type).impactOccurred(); }

void HapticFeedback::selection() { selectionGenerator().selectionChanged(); }

void HapticFeedback::notification(NotificationType type) {
    notificationGenerator().notificationOccurred(platformType(type));
}

}  // namespace brasko
