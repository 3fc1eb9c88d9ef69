#pragma once
// Sends a list of events straight to the service, without the events file
// and without the transmission-process rule: the library's own failures,
// a set-up failure without a stored answer, a failure to place the files.
// Each attempt samples by the stored set-up answer (none readable: keep
// all); a failed attempt schedules the next one after 2^min(n + 1, 10) - 1
// seconds with one network-failure event appended, until one succeeds.
#include <cstdint>
#include <vector>

#include "Tinglet/ThrowingOperation.hpp"

namespace tinglet {

class SendDirectEvents final : public platform::Operation {
public:
    SendDirectEvents(std::vector<DebugEventWithMetadata> debugEvents, TingletAPIManager apiManager,
                     std::int64_t previousFailures, FileStorage<SetupResponse> setupResponseStorage,
                     UserInfo userInfo, InfoProviders additionalInfoProvider, IDGenerator idGenerator,
                     std::shared_ptr<zntchronel::Queue> queue, std::shared_ptr<zntchronel::Scheduler> scheduler,
                     zntchronel::TimeProvider timeProvider);

    /// The same fields taken from an operation environment.
    static std::shared_ptr<SendDirectEvents> make(std::vector<DebugEventWithMetadata> debugEvents,
                                                  const ThrowingOperation::Environment& environment,
                                                  std::int64_t previousFailures = 0);

    /// 2^min(previousFailures + 1, 10) - 1 seconds.
    std::int64_t retryDelaySeconds() const noexcept;

    void main() override;

    std::vector<DebugEventWithMetadata> debugEvents;
    TingletAPIManager apiManager;
    std::int64_t previousFailures;
    FileStorage<SetupResponse> setupResponseStorage;
    UserInfo userInfo;
    InfoProviders additionalInfoProvider;
    IDGenerator idGenerator;
    std::shared_ptr<zntchronel::Queue> queue;
    std::shared_ptr<zntchronel::Scheduler> scheduler;
    zntchronel::TimeProvider timeProvider;
};

/// The events of `events` that the stored answer samples in (all of them
/// without an answer), in order.
std::vector<DebugEventWithMetadata> sampled(const std::vector<DebugEventWithMetadata>& events,
                                            const std::optional<SetupResponse>& response, const UserInfo& userInfo);

}  // namespace tinglet
