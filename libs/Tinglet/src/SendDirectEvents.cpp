/*
 * Sends a batch of debug events and, when the request fails, schedules a new operation for the
 * same batch. main reads the stored setup response, filters the events through sampled, sends what
 * is left and returns on success. After a failure the scheduler runs a closure that adds an event
 * about the network failure and queues another SendDirectEvents with the failure count raised by
 * one, which feeds the next delay.
 */
#include "Tinglet/SendDirectEvents.hpp"

#include <algorithm>

#include "Tinglet/Categories.hpp"

namespace tinglet {

// Without a setup response there are no rules to apply, so the events pass unfiltered. With one,
// an event needs a rule that says true, and an empty rule list drops the whole batch. The user
// hooks are read again for each event, so a change during the loop affects the events after it.
std::vector<DebugEventWithMetadata> sampled(const std::vector<DebugEventWithMetadata>& events,
                                            const std::optional<SetupResponse>& response, const UserInfo& userInfo) {
    if (!response) return events;
    std::vector<DebugEventWithMetadata> kept;
    for (const auto& event : events) {
        const bool isPremium = userInfo.isPremium ? userInfo.isPremium() : false;
        const bool isWrenlet = userInfo.isWrenlet ? userInfo.isWrenlet() : false;
        const auto experiments = userInfo.experiments ? userInfo.experiments() : std::vector<std::string>{};
        if (response->shouldSend(event, isPremium, isWrenlet, experiments)) kept.push_back(event);
    }
    return kept;
}

SendDirectEvents::SendDirectEvents(std::vector<DebugEventWithMetadata> debugEvents, TingletAPIManager apiManager,
                                   std::int64_t previousFailures, FileStorage<SetupResponse> setupResponseStorage,
                                   UserInfo userInfo, InfoProviders additionalInfoProvider, IDGenerator idGenerator,
                                   std::shared_ptr<zntchronel::Queue> queue,
                                   std::shared_ptr<zntchronel::Scheduler> scheduler,
                                   zntchronel::TimeProvider timeProvider)
    : debugEvents(std::move(debugEvents)),
      apiManager(std::move(apiManager)),
      previousFailures(previousFailures),
      setupResponseStorage(std::move(setupResponseStorage)),
      userInfo(std::move(userInfo)),
      additionalInfoProvider(std::move(additionalInfoProvider)),
      idGenerator(std::move(idGenerator)),
      queue(std::move(queue)),
      scheduler(std::move(scheduler)),
      timeProvider(std::move(timeProvider)) {}

std::shared_ptr<SendDirectEvents> SendDirectEvents::make(std::vector<DebugEventWithMetadata> debugEvents,
                                                         const ThrowingOperation::Environment& environment,
                                                         std::int64_t previousFailures) {
    return std::make_shared<SendDirectEvents>(std::move(debugEvents), environment.apiManager, previousFailures,
                                              environment.setupResponseStorage, environment.userInfo,
                                              environment.infoProviders, environment.idGenerator, environment.queue,
                                              environment.scheduler, environment.timeProvider);
}

// Counts the failure that has just happened: 0 previous failures asks for requiredSkips(1), 2 asks
// for requiredSkips(3), and a negative count is treated as 0. The number of skips is used as
// seconds.
std::int64_t SendDirectEvents::retryDelaySeconds() const noexcept {
    return Backoff::requiredSkips(std::max<std::int64_t>(previousFailures, 0) + 1);
}

void SendDirectEvents::main() {
    std::optional<SetupResponse> response;
    try {
        response = setupResponseStorage.withExclusiveAccess(
            true, [](MutexFileHandler<SetupResponse>& handler) { return handler.read(); });
    } catch (...) {
        // An unreadable response is handled like a missing one, so the events go out unfiltered.
        response.reset();
    }
    const auto kept = sampled(debugEvents, response, userInfo);

    const platform::Date start = timeProvider._time();
    // If sampling left nothing, the live manager returns success without a request, and no retry
    // is scheduled.
    auto result = apiManager.sendEvents(kept, false);
    const platform::Date end = timeProvider._time();
    if (result) return;

    const double duration = end.timeIntervalSince(start);
    const auto error = std::make_exception_ptr(result.error());
    // The retry holds the scheduler weakly: the scheduler holds the retry.
    std::weak_ptr<zntchronel::Scheduler> weakScheduler = scheduler;
    // The closure takes the original debugEvents rather than kept, so the retry samples again with
    // the response stored by then. It copies the members because this operation may be gone when
    // it runs.
    scheduler->schedule(
        platform::DispatchTimeInterval::seconds(retryDelaySeconds()),
        [events = debugEvents, error, duration, api = apiManager, failures = previousFailures,
         storage = setupResponseStorage, user = userInfo, providers = additionalInfoProvider, ids = idGenerator,
         queue = queue, weakScheduler, time = timeProvider]() mutable {
            auto scheduler = weakScheduler.lock();
            // The batch is dropped when the scheduler no longer exists.
            if (!scheduler) return;
            // The batch grows by one per failure: 3 events become 4 on the first retry and 5 on
            // the second. The closure appends to its own copy and then moves it out, so it is good
            // for one run only.
            events.push_back(networkFailureEvent(time._time(), error, ids, providers, duration));
            queue->add(std::make_shared<SendDirectEvents>(std::move(events), api, failures + 1, storage, user,
                                                          providers, ids, queue, scheduler, time));
        });
}

}  // namespace tinglet
