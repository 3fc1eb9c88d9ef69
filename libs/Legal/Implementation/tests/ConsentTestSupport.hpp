#pragma once
// Trackers and tracker lists for the consent tests.
#include <string>
#include <vector>

#include "ZNTLegal/Trackers.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"

namespace zntlegal::test {

inline TrackerInfo info(const std::string& id, TrackerCategory category = TrackerCategory::analytics) {
    return TrackerInfo(id, "Title " + id, category, "About " + id, "1 year");
}
inline TrackerInfo analyticsInfo(const std::string& id) { return info(id, TrackerCategory::analytics); }
inline TrackerInfo profilingInfo(const std::string& id) { return info(id, TrackerCategory::profiling); }

inline TrackingConsentInternalState::Tracker tracker(const TrackerInfo& i, TrackerConsent consent) {
    return {i, {}, consent};
}

/// The consents of a list, in order.
inline std::vector<TrackerConsent> consentsOf(const TrackerList& trackers) {
    std::vector<TrackerConsent> out;
    for (const auto& t : trackers) out.push_back(t.consent);
    return out;
}

}  // namespace zntlegal::test
