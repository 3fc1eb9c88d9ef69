#pragma once
// The lock screen's and headset's commands (MPRemoteCommandCenter). Handlers
// are kept until their target is removed (or a reset); a test or the host
// fires a command as the person would and reads the handlers' answers.
//
//   auto& center = platform::av::RemoteCommandCenter::shared();
//   auto target = center.playCommand.addTarget([](auto&) { return RemoteCommandHandlerStatus::success; });
//   center.playCommand.fire();            // steering
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform::av {

enum class RemoteCommandHandlerStatus {
    success = 0,
    noSuchContent = 100,
    noActionableNowPlayingItem = 110,
    deviceNotFound = 120,
    commandFailed = 200,
};

class RemoteCommand;
struct RemoteCommandEvent {
    const RemoteCommand* command = nullptr;
};

class RemoteCommand {
public:
    using Handler = std::function<RemoteCommandHandlerStatus(const RemoteCommandEvent&)>;
    /// Identifies a handler for removeTarget().
    using Target = std::uint64_t;

    Target addTarget(Handler handler);
    void removeTarget(Target target);
    void removeAllTargets();
    std::size_t targetCount() const { return handlers_.size(); }
    bool isEnabled = true;

    /// Steering: runs every handler in the order added (nothing while
    /// disabled) and returns their answers.
    std::vector<RemoteCommandHandlerStatus> fire();

private:
    Target next_ = 1;
    std::map<Target, std::shared_ptr<Handler>> handlers_;
};

class RemoteCommandCenter {
public:
    static RemoteCommandCenter& shared();

    RemoteCommand playCommand;
    RemoteCommand pauseCommand;
    RemoteCommand stopCommand;
    RemoteCommand togglePlayPauseCommand;

private:
    RemoteCommandCenter();
};

}  // namespace platform::av
