#pragma once
// The public consent state: what the host sees of the consent model. Each
// internal state maps to a TrackingConsentState (the banner is due while a
// consent is undefined; every tracker's permission), which is yielded on a
// shared public stream and stored, one write at a time, as the cached copy.
#include <memory>
#include <optional>

#include "Brasko/AsyncStreamMulticast.hpp"
#include "Brasko/AtomicExecutor.hpp"
#include "ZNTLegal/Trackers.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Task.hpp"

namespace zntlegal {

/// The public state of an internal state: `banner` with the factory when a
/// tracker is undefined, `nothing` otherwise; each tracker's information to
/// "accepted" (a later tracker with equal information wins).
TrackingConsentState publicState(const TrackingConsentInternalState& internal,
                                 const TrackingConsentState::ShouldShow::Presenter& bannerFactory);

/// Carries the public stream (shared among subscribers, no replay) and the
/// last public state stored.
class TrackingConsentStateMulticastWrapper {
public:
    using Stream = platform::AsyncStream<TrackingConsentState>;
    using Multicast = brasko::AsyncStreamMulticast<Stream>;

    /// A wrapper with its public stream: unbounded, its continuation kept
    /// here, shared through `multicast`.
    static std::shared_ptr<TrackingConsentStateMulticastWrapper> make();

    TrackingConsentStateMulticastWrapper() : executor(std::make_shared<brasko::AtomicExecutor>()) {}

    /// The stored state, read through the executor; none before the first.
    platform::Task<std::optional<TrackingConsentState>> getState();
    /// Replaces the stored state through the executor.
    platform::Task<void> setState(std::optional<TrackingConsentState> state);

    std::optional<Stream::Continuation> continuation;
    std::shared_ptr<Multicast> multicast;
    std::optional<TrackingConsentState> state;
    std::shared_ptr<brasko::AtomicExecutor> executor;
};

/// The loop that publishes: subscribes to the manager's internal states and,
/// for each, stores (in a task of its own) and yields the public state. Runs
/// on the main actor until the internal stream ends.
platform::Task<void> makePublicState(std::shared_ptr<TrackingConsentStateMulticastWrapper> wrapper,
                                     std::shared_ptr<TrackingConsentStateManager> stateManager,
                                     TrackingConsentState::ShouldShow::Presenter bannerFactory);

}  // namespace zntlegal
