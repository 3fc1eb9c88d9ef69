#pragma once
// Checks a configuration against the JSON schema (draft 7) that the
// application gives. The validator library stays inside the framework.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JSONNode.hpp"

namespace arbolt {

class ARBConfigValidator {
public:
    /// Nothing when the configuration is valid, or when the schema cannot
    /// be used (logged as "[Corvane] Invalid schema: <reason>"). Otherwise
    /// the reasons: for each failure the failing rule's description, then
    /// the path of the failing value; logged as "[Corvane] Invalid config.
    /// Reasons: <reasons joined with ", ">".
    static std::optional<std::vector<std::string>> invalidReasonsFor(const platform::JSONObject& config,
                                                                     const platform::JSONObject& schema);
    ARBConfigValidator() = delete;
};

/// Called when a track id or a sub track id is newly assigned; a hook for
/// the framework's own analytics, which sends nothing today.
class ARBCorvaneAnalyticsService {
public:
    static void reportAssignedTrackId(const std::string& trackId) {}
    static void reportAssignedRedistributionTrackId(const std::string& trackId) {}
    ARBCorvaneAnalyticsService() = delete;
};

}  // namespace arbolt
