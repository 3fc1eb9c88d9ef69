#pragma once
// The two calls of the monitoring service, with everything they need
// captured at construction: the set-up call (interval and sampling rules)
// and the ingestion call (one batch of events).
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "Tinglet/DebugEventWithMetadata.hpp"
#include "Tinglet/Environment.hpp"
#include "Tinglet/RequestExecutor.hpp"
#include "Tinglet/SetupResponse.hpp"
#include "ZNTChronel/TimeProvider.hpp"

namespace tinglet {

struct TingletAPIManager {
    using SetupResult = std::expected<DecodedSetupResponse, RequestExecutor::Error>;
    using SendResult = std::expected<void, RequestExecutor::Error>;

    std::function<SetupResult()> setup;
    std::function<SendResult(const std::vector<DebugEventWithMetadata>& events, bool shouldSample)> sendEvents;

    /// The ingestion body: {"user_id", "sent_at", "payloads"}; the sampling
    /// flag travels in the query.
    struct IngestionRequest {
        platform::UUID userID;
        double sentAt = 0;
        std::vector<DebugEventWithMetadata> events;
        bool shouldSample = false;
        void encode(platform::Encoder& encoder) const;
    };

    /// Calls over `executor`: set-up at <base>/v1/public/setup/<zntID>,
    /// ingestion at <base>/v2/public/apps/<ingestionID>/events.
    static TingletAPIManager live(const Environment& environment, platform::UUID userID, std::string ingestionID,
                                  std::string zntID, std::string appVersion, RequestExecutor executor,
                                  zntchronel::TimeProvider timeProvider);
};

}  // namespace tinglet
