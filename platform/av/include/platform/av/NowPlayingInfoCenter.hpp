#pragma once
// The lock screen's now-playing information (MPNowPlayingInfoCenter) and its
// artwork (MPMediaItemArtwork). Nothing is shown: the centre keeps what it
// was given, records each change in the UI effect log ("nowPlaying.info",
// with the text and number entries as fields; an empty field set for an
// empty or absent dictionary), and tests read it back. A reset clears it.
#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/Size.hpp"

namespace platform::av {

inline constexpr std::string_view MPMediaItemPropertyTitle = "title";
inline constexpr std::string_view MPMediaItemPropertyArtist = "artist";
inline constexpr std::string_view MPMediaItemPropertyPlaybackDuration = "playbackDuration";
inline constexpr std::string_view MPMediaItemPropertyArtwork = "artwork";
inline constexpr std::string_view MPNowPlayingInfoPropertyElapsedPlaybackTime = "MPNowPlayingInfoPropertyElapsedPlaybackTime";

class MediaItemArtwork {
public:
    using RequestHandler = std::function<ui::Image(ui::Size)>;
    MediaItemArtwork(ui::Size boundsSize, RequestHandler requestHandler)
        : bounds_(boundsSize), handler_(std::move(requestHandler)) {}
    ui::Size bounds() const { return bounds_; }
    /// The picture for a requested size (what the lock screen would ask).
    ui::Image image(ui::Size size) const { return handler_(size); }

private:
    ui::Size bounds_;
    RequestHandler handler_;
};

/// Values: std::string (title, artist), double (times), MediaItemArtwork.
using NowPlayingInfo = std::map<std::string, std::any, std::less<>>;

class NowPlayingInfoCenter {
public:
    static NowPlayingInfoCenter& defaultCenter();

    std::optional<NowPlayingInfo> nowPlayingInfo() const;
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);

private:
    NowPlayingInfoCenter();
};

}  // namespace platform::av
