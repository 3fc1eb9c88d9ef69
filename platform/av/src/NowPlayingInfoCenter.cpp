/*
 * Keeps the current now-playing info in one mutex-guarded slot and records every change as a
 * "nowPlaying.info" effect. The setter renders the values to text first, then moves the info into
 * the slot, and records the effect once the lock is released.
 */
#include "platform/av/NowPlayingInfoCenter.hpp"

#include <fmt/format.h>

#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace platform::av {

namespace {

struct CenterState {
    std::mutex mutex;
    std::optional<NowPlayingInfo> info;
};

CenterState& centerState() {
    static CenterState state;
    return state;
}

}  // namespace

NowPlayingInfoCenter::NowPlayingInfoCenter() {
    // The hook empties the slot directly, so a reset records no effect.
    registerResetHook("platform.av.NowPlayingInfoCenter", [] {
        std::lock_guard lock(centerState().mutex);
        centerState().info.reset();
    });
}

NowPlayingInfoCenter& NowPlayingInfoCenter::defaultCenter() {
    static NowPlayingInfoCenter center;
    return center;
}

std::optional<NowPlayingInfo> NowPlayingInfoCenter::nowPlayingInfo() const {
    std::lock_guard lock(centerState().mutex);
    return centerState().info;
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info) {
    // Clearing the info with nullopt still records an effect, one without fields.
    ui::UIEffect effect{"nowPlaying.info", {}};
    if (info) {
        for (const auto& [key, value] : *info) {
            // The pointer form of any_cast gives null on a type mismatch instead of throwing. A
            // value of another type, an int for instance, is left out of the effect but stays in
            // the stored info.
            if (const auto* text = std::any_cast<std::string>(&value)) {
                effect.fields[key] = *text;
            } else if (const auto* number = std::any_cast<double>(&value)) {
                effect.fields[key] = fmt::format("{}", *number);
            } else if (const auto* artwork = std::any_cast<MediaItemArtwork>(&value)) {
                effect.fields[key] = fmt::format("{}x{}", artwork->bounds().width, artwork->bounds().height);
            }
        }
    }
    {
        std::lock_guard lock(centerState().mutex);
        centerState().info = std::move(info);
    }
    ui::UIEffectLog::record(std::move(effect));
}

}  // namespace platform::av
