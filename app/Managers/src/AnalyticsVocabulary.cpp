/*
 * Turns the event, screen and attribution-key enums into strings by forwarding to the platform's
 * generic rawValue.
 */
#include "QuorvoManagers/AnalyticsVocabulary.hpp"

namespace quorvo::managers {

std::string rawValue(AnalyticsEvent event) { return platform::rawValue(event); }
std::string rawValue(AnalyticsScreen screen) { return platform::rawValue(screen); }
std::string rawValue(AdjustKey key) { return platform::rawValue(key); }

}  // namespace quorvo::managers
