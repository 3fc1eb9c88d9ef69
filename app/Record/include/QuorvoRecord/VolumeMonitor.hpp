#pragma once
// Follows the device's output volume (the audio session's key-value
// observation) and hands each new value, 0 … 1, to `onVolumeChanged` on
// the thread of the change. Activates the audio session when made (a
// failure is printed and ignored). Starting twice observes once; stopping
// when not monitoring does nothing; destruction stops.
//
//   VolumeMonitor monitor;
//   monitor.onVolumeChanged = [](float volume) { ... };
//   monitor.startMonitoring();
#include <functional>
#include <string_view>

#include "platform/av/AudioSession.hpp"

namespace quorvo::record {

class VolumeMonitor {
public:
    static constexpr std::string_view activationFailedLine = "[VolumeMonitor] Failed to activate audio session";

    VolumeMonitor();
    virtual ~VolumeMonitor();
    VolumeMonitor(const VolumeMonitor&) = delete;
    VolumeMonitor& operator=(const VolumeMonitor&) = delete;

    bool isMonitoring = false;
    std::function<void(float)> onVolumeChanged;
    platform::av::AudioSession& audioSession;

    virtual void startMonitoring();
    virtual void stopMonitoring();

private:
    platform::av::AudioSession::Observation observation_;
};

}  // namespace quorvo::record
