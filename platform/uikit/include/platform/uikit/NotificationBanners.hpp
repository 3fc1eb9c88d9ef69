#pragma once
// The system's notification banner: once installed, a notification the
// system presents with an alert shows at the top of the screen, over
// whatever the app shows, in a window of its own (window level alert + 2,
// as wide as the screen less 8 points a side, below the status bar): the
// app's icon and name (the main bundle's "CFBundleDisplayName", else
// "CFBundleName") with "now", then the title and the subtitle on a line
// each and the body on up to four, each cut at the banner's edge where it
// does not fit (tail truncation, as the stand-in's labels draw it: without
// the ellipsis). A tap opens it (the banner goes, then its action runs); a swipe
// up puts it away; otherwise it goes after `displaySeconds` on the platform
// clock. One shows at a time: the next waits behind it, and of a flood
// only the latest `maxWaiting` wait (the others stay in the notification
// list, unshown). Identifiers: "NotificationBanner" (the banner, which
// takes the touches), "NotificationBannerIcon", "NotificationBannerApp",
// "NotificationBannerTime", "NotificationBannerTitle",
// "NotificationBannerSubtitle", "NotificationBannerBody"; an empty text's
// label is hidden and takes no room.
// Main thread only; the state resets with the world.
//
//   NotificationBanners::install();   // the host, or a test
//   NotificationBanners::show({"n1", "New recording is ready", "", "Call with Ann"}, [] { /* opened */ });
//   ui.tap(byId("NotificationBanner"));
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/Rect.hpp"

namespace platform::ui {

struct NotificationBannerContent {
    std::string identifier;
    std::string title;
    std::string subtitle;
    std::string body;
};

class NotificationBanners {
public:
    static constexpr std::string_view identifier = "NotificationBanner";
    /// How long a banner shows when nothing is done to it, in seconds.
    static constexpr double displaySeconds = 5;
    /// How many banners wait behind the one shown at most.
    static constexpr std::size_t maxWaiting = 4;
    /// Lines of the body at most.
    static constexpr int bodyLines = 4;

    /// Draws the banners from now on (until the world resets).
    static void install();
    static bool isInstalled();
    /// Shows (or queues) a banner; `opened` runs when it is tapped. False,
    /// and nothing shows, when not installed or when it has no text.
    static bool show(NotificationBannerContent content, std::function<void()> opened);
    /// Takes the banner of this notification away, shown or waiting.
    static void withdraw(std::string_view identifier);
    static void withdrawAll();
    /// The banner on screen, if any, and how many wait behind it.
    static std::optional<NotificationBannerContent> shown();
    /// Where the banner on screen lies, in screen points.
    static std::optional<Rect> shownFrame();
    static std::size_t waiting();
};

}  // namespace platform::ui
