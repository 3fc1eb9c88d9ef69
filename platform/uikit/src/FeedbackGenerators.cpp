/*
 * Records haptic feedback as entries in UIEffectLog. Each generator takes a numbered identity when
 * it is built, and its entries carry it, so a prepare can be matched with the feedback that
 * follows from the same generator. The methods that report feedback check for the main thread
 * before recording, while prepare does not.
 */
#include <atomic>

#include <fmt/format.h>

#include "MainThread.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/NotificationFeedbackGenerator.hpp"
#include "platform/uikit/SelectionFeedbackGenerator.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

namespace {
// Atomic, so generators built on different threads still get different numbers.
std::atomic<std::uint64_t> nextGenerator{1};

const char* styleName(ImpactFeedbackStyle s) {
    switch (s) {
        case ImpactFeedbackStyle::light: return "light";
        case ImpactFeedbackStyle::medium: return "medium";
        case ImpactFeedbackStyle::heavy: return "heavy";
        case ImpactFeedbackStyle::soft: return "soft";
        case ImpactFeedbackStyle::rigid: return "rigid";
    }
    // Reached only by a value outside the enumeration, such as a cast integer. The "raw" field of
    // the log entry still shows the number actually held.
    return "medium";
}

const char* typeName(NotificationFeedbackType t) {
    switch (t) {
        case NotificationFeedbackType::success: return "success";
        case NotificationFeedbackType::warning: return "warning";
        case NotificationFeedbackType::error: return "error";
    }
    return "success";
}
}  // namespace

// The counter is read before it is raised, so the first generator is "#1".
FeedbackGenerator::FeedbackGenerator() : identity_(fmt::format("#{}", nextGenerator++)) {}

void FeedbackGenerator::prepare() { UIEffectLog::record({"haptic.prepare", {{"generator", identity_}}}); }

void ImpactFeedbackGenerator::impactOccurred(double intensity) {
    detail::checkMainThread("ImpactFeedbackGenerator.impactOccurred");
    UIEffectLog::record({"haptic.impact",
                         {{"style", styleName(style_)},
                          {"raw", std::to_string(int(style_))},
                          {"intensity", formatNumber(intensity)},
                          {"generator", identity()}}});
}

void SelectionFeedbackGenerator::selectionChanged() {
    detail::checkMainThread("SelectionFeedbackGenerator.selectionChanged");
    UIEffectLog::record({"haptic.selection", {{"generator", identity()}}});
}

void NotificationFeedbackGenerator::notificationOccurred(NotificationFeedbackType type) {
    detail::checkMainThread("NotificationFeedbackGenerator.notificationOccurred");
    // The entry holds the type both as a name and as its number.
    UIEffectLog::record({"haptic.notification",
                         {{"type", typeName(type)}, {"raw", std::to_string(int(type))}, {"generator", identity()}}});
}

}  // namespace platform::ui
