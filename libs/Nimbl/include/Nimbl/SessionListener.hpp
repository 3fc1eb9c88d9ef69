#pragma once
// Session start and end signals. The live listener turns the application's
// will-enter-foreground notification into a session start and its
// did-enter-background notification into a session end; it observes a
// notification exactly while at least one handler is registered for it (the
// last detach removes the observer, the next registration adds one again).
// The manual listener (hosts that drive sessions themselves, and tests) runs
// its handlers when triggered. Copies of a listener share its handlers.
//
// Handlers run on the thread that posts (main, for the live notifications)
// or that triggers; each runs once per signal, in no defined order.
// Registration is not coordinated with delivery: register and detach on the
// main thread.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UUID.hpp"

namespace nimbl {

struct SessionListener {
    struct CancelToken {
        platform::UUID uuid;
        friend bool operator==(const CancelToken&, const CancelToken&) = default;
        friend auto operator<=>(const CancelToken&, const CancelToken&) = default;
    };
    using Handler = std::function<void()>;

    struct ManualSessionListener;

    std::function<CancelToken(Handler)> onSessionStart;
    std::function<CancelToken(Handler)> onSessionEnd;
    std::function<void(const CancelToken&)> detachSessionStart;
    std::function<void(const CancelToken&)> detachSessionEnd;
    /// Sessions are driven by the host, not by foreground and background.
    bool disableAutomaticSession = false;

    static SessionListener live(std::shared_ptr<platform::NotificationCenter> notificationCenter);
    static ManualSessionListener manual();
};

struct SessionListener::ManualSessionListener {
    SessionListener witness;
    std::function<void()> triggerSessionStart;
    std::function<void()> triggerSessionEnd;
};

}  // namespace nimbl

template <>
struct std::hash<nimbl::SessionListener::CancelToken> {
    std::size_t operator()(const nimbl::SessionListener::CancelToken& token) const noexcept {
        return std::hash<platform::UUID>{}(token.uuid);
    }
};
