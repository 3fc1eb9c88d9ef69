#pragma once
// The consent model of the tracking-consent engine: the registered trackers
// with their behaviours and the user's current answers, the per-process flag
// the legal flow sets, the answer the banner and the privacy settings hand
// back (TrackingPreferences), the pure operations on a tracker list, and the
// state manager the legal client and the consent client share.
//
// Nothing here is persisted: consents survive a restart only through the
// analytics user property "privacy_settings" (see PrivacyAnalytics.hpp).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Brasko/AsyncStreamMulticast.hpp"
#include "Brasko/OSCompatibleLock.hpp"
#include "ZNTLegal/Trackers.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/foundation/CodingTraits.hpp"

namespace zntlegal {

struct TrackingConsentInternalState {
    /// The user's answer for one tracker; the raw values are stable.
    enum class TrackerConsent : int { undefined = 0, denied = 1, accepted = 2 };

    /// What the host runs when a tracker's permission is applied: true, may
    /// run; false, must not. Any two behaviours compare equal.
    struct TrackerBehaviour {
        std::function<void(bool)> callback;
        friend bool operator==(const TrackerBehaviour&, const TrackerBehaviour&) noexcept { return true; }
    };

    struct Tracker {
        TrackerInfo info;
        TrackerBehaviour behaviour;
        TrackerConsent consent = TrackerConsent::undefined;

        /// The tracker id, the key used everywhere.
        const std::string& id() const noexcept { return info.id; }
        /// Information and consent; the behaviour takes no part.
        friend bool operator==(const Tracker& a, const Tracker& b) {
            return a.info == b.info && a.consent == b.consent;
        }
    };

    /// In registration order; empty until the first start.
    std::vector<Tracker> trackers;
    /// Set by the legal flow once it has shown an acknowledgement in this
    /// process; never reset, never stored.
    bool hasShownPPAckInCurrentSession = false;

    friend bool operator==(const TrackingConsentInternalState&, const TrackingConsentInternalState&) = default;
};

using TrackerConsent = TrackingConsentInternalState::TrackerConsent;
using TrackerList = std::vector<TrackingConsentInternalState::Tracker>;

/// The consent's raw value (0, 1, 2).
constexpr int rawValue(TrackerConsent consent) noexcept { return static_cast<int>(consent); }
/// The consent of a raw value; nothing outside 0 to 2.
std::optional<TrackerConsent> trackerConsent(int raw) noexcept;

/// The answer a consent screen saves.
struct TrackingPreferences {
    /// Tracker id to accepted (true) or denied (false); others keep theirs.
    struct Custom {
        std::map<std::string, bool> consents;
        friend bool operator==(const Custom&, const Custom&) = default;
    };
    struct DenyAll {
        friend bool operator==(const DenyAll&, const DenyAll&) = default;
    };
    struct AcceptAll {
        friend bool operator==(const AcceptAll&, const AcceptAll&) = default;
    };
    std::variant<Custom, DenyAll, AcceptAll> value;

    static TrackingPreferences custom(std::map<std::string, bool> consents) { return {Custom{std::move(consents)}}; }
    static TrackingPreferences denyAll() { return {DenyAll{}}; }
    static TrackingPreferences acceptAll() { return {AcceptAll{}}; }
    friend bool operator==(const TrackingPreferences&, const TrackingPreferences&) = default;
};

// --- Pure operations on a tracker list ------------------------------------

/// Whether at least one tracker is still undefined.
bool hasUndefinedConsent(const TrackerList& trackers);
/// The trackers of the category, in list order.
TrackerList trackersOf(TrackerCategory category, const TrackerList& trackers);
/// Every tracker of the category accepted (enabled) or denied; the others
/// unchanged; same length and order.
TrackerList settingConsent(TrackerCategory category, bool enabled, const TrackerList& trackers);
/// Every tracker with this id accepted (enabled) or denied; the others
/// unchanged; same length and order.
TrackerList settingConsentOfTracker(std::string_view id, bool enabled, const TrackerList& trackers);
/// Tracker id to "accepted"; undefined counts as false; a later tracker with
/// the same id wins.
std::map<std::string, bool> consentsByID(const TrackerList& trackers);
/// Replaces the first tracker with this id in place, or appends; nothing
/// when no tracker is given.
void upsertTracker(const std::optional<TrackingConsentInternalState::Tracker>& tracker, std::string_view id,
                   TrackerList& trackers);
/// The list with the answer applied; same length and order. A custom entry
/// whose id matches no tracker does nothing.
TrackerList applying(const TrackingPreferences& preferences, const TrackerList& trackers);

// --- The shared state manager -----------------------------------------------

/// One per process, made by the legal library's live builder and shared by
/// the legal client and the tracking-consent client. A writer takes `lock`,
/// changes `state` and yields the whole new state into `continuation` before
/// unlocking (`write` does exactly that); observers subscribe to
/// `sequenceMulticast` and receive the states yielded after subscribing.
class TrackingConsentStateManager {
public:
    using State = TrackingConsentInternalState;
    using Stream = platform::AsyncStream<State>;
    using Multicast = brasko::AsyncStreamMulticast<Stream>;

    TrackingConsentStateManager() : TrackingConsentStateManager(Stream::makeStream()) {}
    TrackingConsentStateManager(const TrackingConsentStateManager&) = delete;
    TrackingConsentStateManager& operator=(const TrackingConsentStateManager&) = delete;

    /// Under the lock: applies `change` to the state and yields the result.
    void write(const std::function<void(State&)>& change);
    /// A copy of the state, taken under the lock.
    State read();

    State state;
    brasko::OSCompatibleLock lock;
    Stream::Continuation continuation;
    std::shared_ptr<Multicast> sequenceMulticast;

private:
    explicit TrackingConsentStateManager(std::pair<Stream, Stream::Continuation> made);
};

}  // namespace zntlegal

template <>
struct std::hash<zntlegal::TrackingConsentInternalState::Tracker> {
    /// From the tracker id alone.
    std::size_t operator()(const zntlegal::TrackingConsentInternalState::Tracker& t) const noexcept {
        return std::hash<std::string>{}(t.info.id);
    }
};

/// Encoded as its raw value; any other integer fails to decode.
template <>
struct platform::Coding<zntlegal::TrackerConsent> {
    static void encode(const zntlegal::TrackerConsent& consent, Encoder& encoder);
    static zntlegal::TrackerConsent decode(Decoder& decoder);
};
