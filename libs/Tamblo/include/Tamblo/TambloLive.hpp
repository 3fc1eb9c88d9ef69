#pragma once
// The live setup client and the flow its `start` runs once per launch:
//
//   auto tamblo = tamblo::Tamblo<MySettings>::live();
//   tamblo.start(parameters, []() -> platform::Task<void> { showFirstScreen(); co_return; });
//
// Start (a task of its own; the caller returns at once): the container
// builds the libraries; "app_setup_started" and the start of the timed
// "tamblo_setup" operation are reported; a watcher waits for the setup state
// to become ready; the backend setup runs (or, disabled, the backend step is
// ready at once); then the installed-before user attribute is sent from the
// store receipt.
//
// The backend setup repeats until it answers; after a failed attempt it ends
// with the backend client's cached response when there is one, and, once the
// time-out has cancelled it, with the application's default settings
// ("used_default_settings"); any other failure marks the backend step failed
// and tries again (the client spaces its attempts). When it ends, the step
// is ready; the watcher then reports "app_setup_completed", completes the
// timed operation and runs the completion on main, once.
//
// A `skipAfter` time-out outside 0 ... the longest wait the clock can
// express is refused: the setup is not waited for (as with 0 seconds).
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Tamblo/Analytics.hpp"
#include "Tamblo/DependenciesContainer.hpp"
#include "Tamblo/StateManager.hpp"
#include "Tamblo/Tamblo.hpp"
#include "Tamblo/TingletEvents.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/Task.hpp"

namespace tamblo {

namespace flow {

/// The timed operation of one setup run ("tamblo", "start", "tamblo_setup").
const tinglet::DebugEvent& setupTrackingEvent();
/// An info event of the start group without description or info.
tinglet::DebugEvent startEvent(TingletEvents::TambloStart event);
/// The wait before the time-out cancels the setup: none for `blocking`;
/// zero for a refused value (negative, or longer than the clock can count).
std::optional<platform::Clock::duration> timeoutOf(const SetupStrategy& strategy);
/// Whether an installation of this original version predates the analytics
/// library (an empty or non-integer version counts as 0).
bool installedBeforeNimbl(const std::string& originalApplicationVersion, std::int64_t firstZNTBuildNumber);

template <TambloSettings S>
platform::Task<void> runSetup(vantor::Vantor<S> client, tinglet::Tinglet tinglet, NimblWrapper nimblWrapper,
                              std::shared_ptr<StateManager<S>> stateManager) {
    std::optional<vantor::SetupResponse<S>> held;
    while (!held) {
        std::exception_ptr failure;
        try {
            held = co_await client.setup();
        } catch (...) {
            failure = std::current_exception();
        }
        if (held) break;
        if (auto cached = client.cachedSetupResponse()) {
            held = std::move(cached);
            tinglet.track(startEvent(TingletEvents::TambloStart::vantorRequestFailedFallbackOnCachedResponse),
                          tinglet::CallSite::current());
            break;
        }
        if (platform::Task<>::isCancelled()) {
            held = vantor::Vantor<S>::withDefaultResponse(S::defaultSettings(), {}).cachedSetupResponse();
            nimblWrapper.trackUserAction("used_default_settings", {});
            tinglet.track(startEvent(TingletEvents::TambloStart::vantorTimeoutExpired), tinglet::CallSite::current());
            break;
        }
        const std::function<void(InternalState&)> markFailed = [&failure](InternalState& internal) {
            internal.appSetup.stepStatuses.vantor = StepStatus::failed(AppSetupError::vantorError(failure));
        };
        co_await stateManager->updateInternalState(markFailed);
        tinglet.track(startEvent(TingletEvents::TambloStart::vantorGenericError), tinglet::CallSite::current());
    }
}

inline platform::Task<void> runTimeout(SetupStrategy strategy, platform::Task<void> setupTask) {
    const auto wait = timeoutOf(strategy);
    if (!wait) co_return;
    try {
        co_await platform::Task<>::sleep(*wait);
    } catch (const platform::CancellationError&) {
        co_return;
    }
    if (platform::Task<>::isCancelled()) co_return;
    setupTask.cancel();
}

template <TambloSettings S>
platform::Task<void> setBackendStep(std::shared_ptr<StateManager<S>> stateManager, StepStatus status) {
    const std::function<void(InternalState&)> set = [&status](InternalState& internal) {
        internal.appSetup.stepStatuses.vantor = status;
    };
    co_await stateManager->updateInternalState(set);
}

template <TambloSettings S>
platform::Task<void> runFinishing(platform::Task<void> setupTask, platform::Task<void> timeoutTask,
                                  std::shared_ptr<StateManager<S>> stateManager) {
    try {
        co_await setupTask;
    } catch (...) {
        // The setup task ends by itself; nothing it throws is kept.
    }
    timeoutTask.cancel();
    co_await setBackendStep(stateManager, StepStatus::ready());
}

template <TambloSettings S>
platform::Task<void> watchCompletion(std::shared_ptr<StateManager<S>> stateManager, Analytics analytics,
                                     std::string operationID, typename Tamblo<S>::Completion completion) {
    auto states = stateManager->stateStream();  // before the current state: no change falls between
    const auto current = co_await stateManager->state();
    bool ready = current.internalState.appSetup.stepStatuses.appSetupStatus().isReady();
    while (!ready) {
        auto next = co_await states.next();
        if (!next) co_return;  // the stream ended first
        ready = next->internalState.appSetup.stepStatuses.appSetupStatus().isReady();
    }
    analytics.nimblWrapper.trackUserAction("app_setup_completed", {});
    analytics.tinglet.failableOperations.trackCompleted(setupTrackingEvent(), operationID, tinglet::CallSite::current());
    co_await platform::MainActor::hop();
    co_await completion();
}

template <TambloSettings S>
platform::Task<void> runStart(std::shared_ptr<DependenciesContainer<S>> container, DependenciesParameters<S> parameters,
                              typename Tamblo<S>::Completion completion) {
    co_await container->start(parameters);
    Analytics analytics = co_await container->getAnalytics();
    auto stateManager = co_await container->getStateManager();
    const std::string operationID = platform::UUID::random().uuidString();
    analytics.nimblWrapper.trackUserAction("app_setup_started", {});
    analytics.tinglet.failableOperations.trackStarted(setupTrackingEvent(), operationID, tinglet::CallSite::current());
    static_cast<void>(platform::startTask(
        [stateManager, analytics, operationID, completion]() -> platform::Task<void> {
            co_await watchCompletion<S>(stateManager, analytics, operationID, completion);
        }));

    if (const auto* enabled = parameters.vantorIntegration.enabledValue()) {
        auto client = co_await container->getVantor();
        auto setupTask = platform::startTask([client, tinglet = analytics.tinglet, wrapper = analytics.nimblWrapper,
                                              stateManager]() -> platform::Task<void> {
            co_await runSetup<S>(client, tinglet, wrapper, stateManager);
        });
        auto timeoutTask = platform::startTask([strategy = enabled->setupStrategy, setupTask]() -> platform::Task<void> {
            co_await runTimeout(strategy, setupTask);
        });
        static_cast<void>(platform::startTask([setupTask, timeoutTask, stateManager]() -> platform::Task<void> {
            co_await runFinishing<S>(setupTask, timeoutTask, stateManager);
        }));
    } else {
        co_await setBackendStep(stateManager, StepStatus::ready());
    }

    std::optional<StoreReceipt> receipt;
    try {
        receipt = co_await container->readReceipt();
    } catch (...) {
        receipt.reset();
    }
    if (receipt) {
        analytics.nimblWrapper.updateUserInfo(
            {{"installed_before_nimbl",
              TrackingValue(installedBeforeNimbl(receipt->originalApplicationVersion, parameters.firstZNTBuildNumber))}});
    }
}

/// The live client over one container.
template <TambloSettings S>
Tamblo<S> liveClient(std::shared_ptr<DependenciesContainer<S>> container) {
    using State = TambloState<S>;
    Tamblo<S> client;
    client.start = [container](DependenciesParameters<S> parameters, typename Tamblo<S>::Completion completion) {
        static_cast<void>(platform::startTask([container, parameters = std::move(parameters),
                                               completion = std::move(completion)]() -> platform::Task<void> {
            co_await runStart<S>(container, parameters, completion);
        }));
    };
    client.analytics = [container]() -> platform::Task<Analytics> { co_return co_await container->getAnalytics(); };
    client.stateStream = [container]() -> platform::Task<platform::AsyncStream<ExposedState<S>>> {
        auto manager = co_await container->getStateManager();
        co_return manager->stateStream().map([](State state) { return state.exposedState(); });
    };
    client.currentState = [container]() -> platform::Task<ExposedState<S>> {
        auto manager = co_await container->getStateManager();
        const auto state = co_await manager->state();
        co_return state.exposedState();
    };
    client.secretMenu = [container]() -> platform::Task<SecretMenuWrapper> {
        co_return co_await container->getSecretMenu();
    };
    client.legal = [container]() -> platform::Task<zntlegal::ZNTLegal> { co_return co_await container->getLegal(); };
    client.vantor = [container]() -> platform::Task<vantor::Vantor<S>> { co_return co_await container->getVantor(); };
    return client;
}

}  // namespace flow

template <TambloSettings S>
Tamblo<S> Tamblo<S>::live() {
    return flow::liveClient<S>(std::make_shared<DependenciesContainer<S>>());
}

// The app's settings type: its live client is built once, in Flow.cpp.
namespace flow {
extern template platform::Task<void> runStart<vantor::AppSettings>(
    std::shared_ptr<DependenciesContainer<vantor::AppSettings>> container,
    DependenciesParameters<vantor::AppSettings> parameters, Tamblo<vantor::AppSettings>::Completion completion);
extern template Tamblo<vantor::AppSettings> liveClient<vantor::AppSettings>(
    std::shared_ptr<DependenciesContainer<vantor::AppSettings>> container);
}  // namespace flow
extern template Tamblo<vantor::AppSettings> Tamblo<vantor::AppSettings>::live();

}  // namespace tamblo
