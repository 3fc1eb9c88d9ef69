#pragma once
// Trackers, tracker lists and a plain style for the consent tests.
#include <string>
#include <utility>
#include <vector>

#include "ZNTLegal/TrackingConsentClient.hpp"
#include "ZNTLegal/TrackingConsentStyle.hpp"
#include "ZNTLegal/Trackers.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"
#include "platform/uikit/Color.hpp"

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

/// A black-on-white style; `elements` replaces single element styles.
inline TrackingConsentStyle plainStyle(TrackingConsentStyle::Elements elements = {}) {
    using platform::ui::Color;
    return TrackingConsentStyle(TrackingConsentStyle::Palette(Color::black(), Color::white(), Color::white(),
                                                              Color::white(), Color::black(), Color::black()),
                                TrackingConsentStyle::Fonts(), TrackingConsentStyle::Images(), std::move(elements));
}

/// One registration per tracker whose behaviour logs "id=1" or "id=0" into `calls`.
inline std::vector<TrackerToRegister> loggingRegistrations(const std::vector<TrackerInfo>& infos,
                                                           std::vector<std::string>& calls) {
    std::vector<TrackerToRegister> out;
    for (const auto& i : infos)
        out.push_back({i, [&calls, id = i.id](bool flag) { calls.push_back(id + "=" + (flag ? "1" : "0")); }});
    return out;
}

}  // namespace zntlegal::test
