/*
 * Keeps one process-wide list of UI effects in the order they were recorded. Each access locks the
 * same mutex, and readers get copies, so no caller holds a reference into the guarded vector.
 */
#include "platform/uikit/UIEffectLog.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace platform::ui {
namespace {
struct EffectLog {
    std::mutex mutex;
    std::vector<UIEffect> effects;
};
EffectLog& effectLog() {
    static EffectLog l;
    // This static initializer registers the hook once, on the first use of the log, however many
    // calls follow.
    static bool hooked = [] {
        registerResetHook("platform.ui.effects", [] { UIEffectLog::clear(); });
        return true;
    }();
    (void)hooked;
    return l;
}
}  // namespace

void UIEffectLog::record(UIEffect effect) {
    auto& l = effectLog();
    std::lock_guard lock(l.mutex);
    l.effects.push_back(std::move(effect));
}

std::vector<UIEffect> UIEffectLog::records() {
    auto& l = effectLog();
    std::lock_guard lock(l.mutex);
    return l.effects;
}

std::vector<UIEffect> UIEffectLog::records(const std::string& name) {
    auto& l = effectLog();
    std::lock_guard lock(l.mutex);
    std::vector<UIEffect> out;
    for (const auto& e : l.effects)
        if (e.name == name) out.push_back(e);
    return out;
}

void UIEffectLog::clear() {
    auto& l = effectLog();
    std::lock_guard lock(l.mutex);
    l.effects.clear();
}

}  // namespace platform::ui
