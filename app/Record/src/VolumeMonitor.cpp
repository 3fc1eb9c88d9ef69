/*
 * Passes changes of the audio session's output volume to onVolumeChanged between startMonitoring
 * and stopMonitoring; a flag turns a repeated call of either into a no-op.
 */
#include "QuorvoRecord/VolumeMonitor.hpp"

#include <iostream>

namespace quorvo::record {

VolumeMonitor::VolumeMonitor() : audioSession(platform::av::AudioSession::sharedInstance()) {
    try {
        audioSession.setActive(true);
    } catch (const platform::Error&) {
        std::cout << activationFailedLine << std::endl;
    }
}

VolumeMonitor::~VolumeMonitor() { stopMonitoring(); }

void VolumeMonitor::startMonitoring() {
    if (isMonitoring) return;
    isMonitoring = true;
    // The callback holds a bare this, so the destructor must drop the observation.
    observation_ = audioSession.observeOutputVolume([this](float volume) {
        if (onVolumeChanged) onVolumeChanged(volume);
    });
}

void VolumeMonitor::stopMonitoring() {
    if (!isMonitoring) return;
    isMonitoring = false;
    observation_.reset();
}

}  // namespace quorvo::record
