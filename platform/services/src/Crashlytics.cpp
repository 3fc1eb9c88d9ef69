/*
 * Collects log lines and errors in memory in the order they arrive, behind one mutex; the getters
 * hand out copies, and the reset hook empties both lists.
 */
#include "platform/services/Crashlytics.hpp"

#include "platform/core/ResetHooks.hpp"

namespace platform::services {

Crashlytics& Crashlytics::crashlytics() {
    static Crashlytics* made = [] {
        // Not deleted anywhere here, so the returned reference and the pointer kept by the reset
        // hook stay valid across resets.
        auto* value = new Crashlytics();
        registerResetHook("platform.services.Crashlytics", [value] { value->clear(); });
        return value;
    }();
    return *made;
}

void Crashlytics::log(std::string_view text) {
    std::lock_guard guard(lock_);
    logs_.emplace_back(text);
}

void Crashlytics::record(const Error& error) {
    std::lock_guard guard(lock_);
    errors_.push_back(error);
}

std::vector<std::string> Crashlytics::logs() const {
    std::lock_guard guard(lock_);
    return logs_;
}

std::vector<Error> Crashlytics::recordedErrors() const {
    std::lock_guard guard(lock_);
    return errors_;
}

void Crashlytics::clear() {
    std::lock_guard guard(lock_);
    logs_.clear();
    errors_.clear();
}

}  // namespace platform::services
