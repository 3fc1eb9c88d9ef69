/*
 * Keeps the handlers registered for each remote command and calls them when the command fires,
 * returning their statuses in the map's order. One shared center holds the commands, and a reset
 * hook removes their handlers and enables them again.
 */
#include "platform/av/RemoteCommandCenter.hpp"

#include "platform/core/ResetHooks.hpp"

namespace platform::av {

RemoteCommand::Target RemoteCommand::addTarget(Handler handler) {
    // The counter only moves forward here, so removing a handler does not free its number for a
    // later one.
    const Target target = next_++;
    handlers_[target] = std::make_shared<Handler>(std::move(handler));
    return target;
}

void RemoteCommand::removeTarget(Target target) { handlers_.erase(target); }
void RemoteCommand::removeAllTargets() { handlers_.clear(); }

std::vector<RemoteCommandHandlerStatus> RemoteCommand::fire() {
    std::vector<RemoteCommandHandlerStatus> answers;
    if (!isEnabled) return answers;
    // Handlers run from a copy of shared pointers, so one may add or remove targets while it runs.
    // A handler removed during the round is still called in it, and one added waits for the next.
    std::vector<std::shared_ptr<Handler>> handlers;
    for (auto& [target, handler] : handlers_) handlers.push_back(handler);
    for (auto& handler : handlers) answers.push_back((*handler)(RemoteCommandEvent{this}));
    return answers;
}

RemoteCommandCenter::RemoteCommandCenter() {
    registerResetHook("platform.av.RemoteCommandCenter", [this] {
        for (auto* command : {&playCommand, &pauseCommand, &stopCommand, &togglePlayPauseCommand}) {
            command->removeAllTargets();
            command->isEnabled = true;
        }
    });
}

RemoteCommandCenter& RemoteCommandCenter::shared() {
    static RemoteCommandCenter center;
    return center;
}

}  // namespace platform::av
