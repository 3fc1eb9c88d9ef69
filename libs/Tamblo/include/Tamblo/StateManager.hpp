#pragma once
// The setup library's state for the running process: the setup response the
// backend client last delivered and the status of each setup step, kept by
// an actor that hands every new state to any number of subscribers and
// writes it to its storage.
//
//   auto manager = std::make_shared<StateManager<MySettings>>(tinglet, StateStorage::tamblo<MySettings>(key));
//   auto states = manager->stateStream();            // from any thread, no await
//   co_await manager->updateInternalState([](auto& internal) {
//       internal.appSetup.stepStatuses.vantor = StepStatus::ready();
//   });
//
// Only {"internalState": {}} is ever written: the response and the step
// statuses are rebuilt at every launch, so a stored state always reads back
// as the default state. A storage read that throws is reported
// ("reading_state_failed") and gives the default state; a write that throws
// is reported ("writing_state_failed") and the new state stays.
//
// The stream: a subscriber is registered before `stateStream()` returns and
// receives every state published after that, in order, buffered without
// limit; nothing is replayed. A subscriber that needs the current state
// subscribes first, then reads `state()`: no change can fall between the two.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <utility>
#include <variant>

#include "Persistence/Storage.hpp"
#include "Tamblo/Tamblo.hpp"
#include "Tamblo/TingletEvents.hpp"
#include "Tinglet/Tinglet.hpp"
#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/foundation/Coding.hpp"

namespace tamblo {

/// Where one setup step stands.
struct StepStatus {
    struct Failed {
        AppSetupError error;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Ready {
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    std::variant<Failed, Loading, Ready> value = Loading{};

    static StepStatus failed(AppSetupError error) { return {Failed{std::move(error)}}; }
    static StepStatus loading() { return {Loading{}}; }
    static StepStatus ready() { return {Ready{}}; }
    friend bool operator==(const StepStatus&, const StepStatus&) = default;
};

/// One status per setup step; the backend setup is the only step.
struct Statuses {
    StepStatus vantor;

    /// Failed with the first failed step's error; else loading (progress 0)
    /// while a step loads; else ready.
    AppSetupStatus appSetupStatus() const;
    friend bool operator==(const Statuses&, const Statuses&) = default;
};

struct AppSetupState {
    Statuses stepStatuses;
    friend bool operator==(const AppSetupState&, const AppSetupState&) = default;
};

/// The written part of the state; its members are not written.
struct InternalState {
    AppSetupState appSetup;
    friend bool operator==(const InternalState&, const InternalState&) = default;
    void encode(platform::Encoder& encoder) const;
    /// Requires a JSON object.
    static InternalState decode(platform::Decoder& decoder);
};

template <TambloSettings S>
struct TambloState {
    std::optional<vantor::SetupResponse<S>> vantorSetupResponse;
    InternalState internalState;

    /// The held response's application settings, else the defaults.
    ExposedState<S> exposedState() const {
        if (vantorSetupResponse) return ExposedState<S>{vantorSetupResponse->settings().appSettings()};
        return ExposedState<S>{S::defaultSettings()};
    }

    /// {"internalState": {}}.
    void encode(platform::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode("internalState", internalState);
    }
    /// Requires "internalState" holding an object; other members are ignored.
    static TambloState decode(platform::Decoder& decoder) {
        return TambloState{std::nullopt, decoder.container().template decode<InternalState>("internalState")};
    }
};

template <TambloSettings S>
class StateManager : public platform::Actor, public std::enable_shared_from_this<StateManager<S>> {
public:
    using State = TambloState<S>;
    using Stream = platform::AsyncStream<State>;

    /// Reads the stored state (see above) and opens the stream; the initial
    /// state is not yielded.
    StateManager(tinglet::Tinglet tinglet, persistence::Storage<State> storage,
                 tinglet::CallSite site = tinglet::CallSite::current())
        : platform::Actor("tamblo.state-manager"), tinglet_(std::move(tinglet)), storage_(std::move(storage)) {
        try {
            state_ = storage_.get().value_or(State{});
        } catch (...) {
            tinglet_.track(persistenceFailureEvent(TingletEvents::StateManager::Persistence::readingStateFailed,
                                                   std::current_exception(), "Failed to read the persisted state"),
                           site);
            state_ = State{};
        }
    }

    /// A copy of the current state.
    platform::Task<State> state() {
        co_await hop();
        co_return state_;
    }

    /// Applies the transform, yields the new state to the stream, then hands
    /// it to the storage.
    platform::Task<void> updateState(std::function<void(State&)> transform,
                                     tinglet::CallSite site = tinglet::CallSite::current()) {
        co_await hop();
        apply(transform, site);
    }

    platform::Task<void> updateInternalState(std::function<void(InternalState&)> transform,
                                             tinglet::CallSite site = tinglet::CallSite::current()) {
        co_await hop();
        apply([&transform](State& state) { transform(state.internalState); }, site);
    }

    /// A new subscriber stream, registered before it is returned; callable
    /// from anywhere without awaiting.
    Stream stateStream() {
        auto [stream, continuation] = Stream::makeStream();
        std::lock_guard lock(subscribersMutex_);
        subscribers_.push_back(std::move(continuation));
        return std::move(stream);
    }

    /// Takes the client's cached response, then follows its response stream
    /// in a task of its own (which keeps this manager and the client alive).
    platform::Task<void> observe(vantor::Vantor<S> client) {
        co_await hop();
        auto cached = client.cachedSetupResponse();
        apply([&cached](State& state) { state.vantorSetupResponse = std::move(cached); },
              tinglet::CallSite::current());
        auto self = this->shared_from_this();
        static_cast<void>(platform::startTask([self, client]() -> platform::Task<void> {
            auto responses = client.setupResponseStream();
            while (auto response = co_await responses.next()) {
                const std::function<void(State&)> hold = [&response](State& state) {
                    state.vantorSetupResponse = *response;
                };
                co_await self->updateState(hold);
            }
        }));
    }

private:
    void apply(const std::function<void(State&)>& transform, const tinglet::CallSite& site) {
        transform(state_);
        publish(state_);
        try {
            storage_.set(state_);
        } catch (...) {
            tinglet_.track(persistenceFailureEvent(TingletEvents::StateManager::Persistence::writingStateFailed,
                                                   std::current_exception(), "Failed to persist the state"),
                           site);
        }
    }

    /// Hands the state to every subscriber still listening.
    void publish(const State& state) {
        std::lock_guard lock(subscribersMutex_);
        std::erase_if(subscribers_, [](const auto& continuation) { return continuation.isTerminated(); });
        for (const auto& continuation : subscribers_) continuation.yield(state);
    }

    tinglet::Tinglet tinglet_;
    State state_;
    std::mutex subscribersMutex_;
    std::vector<typename Stream::Continuation> subscribers_;
    persistence::Storage<State> storage_;
};

}  // namespace tamblo
