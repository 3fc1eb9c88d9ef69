/*
 * Keeps two process-wide slots for call actions, each created empty on first use and emptied
 * again, not freed, by its reset hook.
 */
#include "QuorvoRecord/RecordingLine.hpp"

#include "platform/core/ResetHooks.hpp"

namespace quorvo::record {

std::function<bool()>& callAccessNumberAction() {
    static auto* action = [] {
        auto* made = new std::function<bool()>;
        platform::registerResetHook("QuorvoRecord.callAccessNumberAction", [made] { *made = nullptr; });
        return made;
    }();
    return *action;
}

std::function<bool(const std::string&)>& callNumberAction() {
    static auto* action = [] {
        auto* made = new std::function<bool(const std::string&)>;
        platform::registerResetHook("QuorvoRecord.callNumberAction", [made] { *made = nullptr; });
        return made;
    }();
    return *action;
}

bool callAccessNumber() {
    // The copy keeps the running callable alive even if the action replaces or clears the slot.
    const auto action = callAccessNumberAction();
    return action ? action() : false;
}

}  // namespace quorvo::record
