/*
 * Holds one optional string for the whole process behind a mutex; readers get a copy, and the
 * reset hook empties it.
 */
#include "platform/uikit/Pasteboard.hpp"

#include "platform/core/ResetHooks.hpp"

namespace platform::ui {

Pasteboard& Pasteboard::general() {
    static Pasteboard& board = []() -> Pasteboard& {
        static Pasteboard instance;
        // Registered inside the static initializer, so the hook is added once, on first use.
        registerResetHook("platform.ui.pasteboard", [] { instance.clear(); });
        return instance;
    }();
    return board;
}

std::optional<std::string> Pasteboard::string() const {
    std::lock_guard lock(mutex_);
    return string_;
}

void Pasteboard::setString(std::string text) {
    std::lock_guard lock(mutex_);
    string_ = std::move(text);
}

void Pasteboard::clear() {
    std::lock_guard lock(mutex_);
    string_.reset();
}

}  // namespace platform::ui
