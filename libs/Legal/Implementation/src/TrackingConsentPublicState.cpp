/*
 * Turns internal consent states into public ones and publishes them. makePublicState follows the
 * state manager's stream, maps what arrives, stores it in the wrapper for cached reads and yields
 * it to the multicast. Access to the stored value goes through the wrapper's executor.
 */
#include "ZNTLegalImplementation/TrackingConsentPublicState.hpp"

#include "platform/concurrency/MainActor.hpp"

namespace zntlegal {

// Denied and undefined both become false, so only shouldShow reveals an open question: with a
// accepted and b undefined, the result is a banner with a true and b false.
TrackingConsentState publicState(const TrackingConsentInternalState& internal,
                                 const TrackingConsentState::ShouldShow::Presenter& bannerFactory) {
    TrackingConsentState out;
    out.shouldShow = hasUndefinedConsent(internal.trackers) ? TrackingConsentState::ShouldShow::banner(bannerFactory)
                                                            : TrackingConsentState::ShouldShow::nothing();
    for (const auto& tracker : internal.trackers)
        out.trackers.insert_or_assign(tracker.info, tracker.consent == TrackerConsent::accepted);
    return out;
}

std::shared_ptr<TrackingConsentStateMulticastWrapper> TrackingConsentStateMulticastWrapper::make() {
    auto wrapper = std::make_shared<TrackingConsentStateMulticastWrapper>();
    // The continuation is kept because makePublicState later yields through it.
    Stream stream([&](Stream::Continuation continuation) { wrapper->continuation.emplace(std::move(continuation)); });
    wrapper->multicast = std::make_shared<Multicast>(std::move(stream));
    return wrapper;
}

namespace {
platform::Task<std::optional<TrackingConsentState>> readStored(TrackingConsentStateMulticastWrapper* wrapper) {
    co_return wrapper->state;
}
platform::Task<void> writeStored(TrackingConsentStateMulticastWrapper* wrapper,
                                 std::optional<TrackingConsentState> state) {
    wrapper->state = std::move(state);
    co_return;
}
}  // namespace

platform::Task<std::optional<TrackingConsentState>> TrackingConsentStateMulticastWrapper::getState() {
    auto executor = this->executor;
    auto block = [this] { return readStored(this); };
    co_return co_await executor->atomically(block);
}

platform::Task<void> TrackingConsentStateMulticastWrapper::setState(std::optional<TrackingConsentState> state) {
    auto executor = this->executor;
    // Capturing state by reference works because the parameter lives in this coroutine's frame
    // until the await below has finished.
    auto block = [this, &state] { return writeStored(this, std::move(state)); };
    co_await executor->atomically(block);
}

namespace {
// Holds the wrapper by value, since setState works on a plain this pointer.
platform::Task<void> storeState(std::shared_ptr<TrackingConsentStateMulticastWrapper> wrapper,
                                TrackingConsentState state) {
    co_await wrapper->setState(std::move(state));
}
}  // namespace

platform::Task<void> makePublicState(std::shared_ptr<TrackingConsentStateMulticastWrapper> wrapper,
                                     std::shared_ptr<TrackingConsentStateManager> stateManager,
                                     TrackingConsentState::ShouldShow::Presenter bannerFactory) {
    co_await platform::MainActor::hop();
    auto internalStates = stateManager->sequenceMulticast->makeStream();
    while (auto internal = co_await internalStates.next()) {
        // Repeated in the loop because awaiting the next state may resume elsewhere.
        co_await platform::MainActor::hop();
        TrackingConsentState next = publicState(*internal, bannerFactory);
        // The store is not awaited, so a stream reader can see a state before getState returns it.
        // The task copies next first, as the yield moves it away.
        static_cast<void>(platform::startTask([wrapper, next] { return storeState(wrapper, next); }));
        if (wrapper->continuation) wrapper->continuation->yield(std::move(next));
    }
}

}  // namespace zntlegal
