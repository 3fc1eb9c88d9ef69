/*
 * Turns the user's answers into new tracker lists and guards the state that holds them. The list
 * functions return fresh values and leave their input alone, except upsertTracker, which edits in
 * place. The state manager puts reads and writes under one lock and sends the state to its stream
 * after a write. A consent is encoded as its raw integer and checked again when decoded.
 */
#include "ZNTLegalImplementation/TrackingConsentState.hpp"

#include <mutex>
#include <string>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Decoder.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/Encoder.hpp"

namespace zntlegal {

using Tracker = TrackingConsentInternalState::Tracker;

// Accepts 0, 1 and 2; the check comes before the cast, so -1 or 3 gives nullopt instead of an enum
// value without a name.
std::optional<TrackerConsent> trackerConsent(int raw) noexcept {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<TrackerConsent>(raw);
}

namespace {
TrackerConsent consentFor(bool enabled) { return enabled ? TrackerConsent::accepted : TrackerConsent::denied; }
}  // namespace

bool hasUndefinedConsent(const TrackerList& trackers) {
    for (const auto& tracker : trackers)
        if (tracker.consent == TrackerConsent::undefined) return true;
    return false;
}

TrackerList trackersOf(TrackerCategory category, const TrackerList& trackers) {
    TrackerList out;
    for (const auto& tracker : trackers)
        if (tracker.info.category == category) out.push_back(tracker);
    return out;
}

TrackerList settingConsent(TrackerCategory category, bool enabled, const TrackerList& trackers) {
    TrackerList out = trackers;
    for (auto& tracker : out)
        if (tracker.info.category == category) tracker.consent = consentFor(enabled);
    return out;
}

TrackerList settingConsentOfTracker(std::string_view id, bool enabled, const TrackerList& trackers) {
    TrackerList out = trackers;
    for (auto& tracker : out)
        if (tracker.info.id == id) tracker.consent = consentFor(enabled);
    return out;
}

// Undefined and denied both become false, so the map cannot tell an unanswered tracker from a
// refused one. For a repeated id the last entry wins.
std::map<std::string, bool> consentsByID(const TrackerList& trackers) {
    std::map<std::string, bool> out;
    for (const auto& tracker : trackers) out[tracker.info.id] = tracker.consent == TrackerConsent::accepted;
    return out;
}

// An empty tracker leaves the list as it is. A match is replaced where it stands, which keeps the
// order; otherwise the tracker goes to the end.
void upsertTracker(const std::optional<Tracker>& tracker, std::string_view id, TrackerList& trackers) {
    if (!tracker) return;
    for (auto& existing : trackers) {
        if (existing.info.id == id) {
            existing = *tracker;
            return;
        }
    }
    trackers.push_back(*tracker);
}

// Deny-all and accept-all change the analytics and profiling categories only. A custom answer
// changes just the ids it names: {a: true} over a and b, both undefined, gives a accepted and b
// still undefined. Ids that are not in the list have no effect.
TrackerList applying(const TrackingPreferences& preferences, const TrackerList& trackers) {
    if (std::holds_alternative<TrackingPreferences::DenyAll>(preferences.value))
        return settingConsent(TrackerCategory::analytics, false,
                              settingConsent(TrackerCategory::profiling, false, trackers));
    if (std::holds_alternative<TrackingPreferences::AcceptAll>(preferences.value))
        return settingConsent(TrackerCategory::analytics, true,
                              settingConsent(TrackerCategory::profiling, true, trackers));
    TrackerList out = trackers;
    for (const auto& [id, enabled] : std::get<TrackingPreferences::Custom>(preferences.value).consents)
        out = settingConsentOfTracker(id, enabled, out);
    return out;
}

TrackingConsentStateManager::TrackingConsentStateManager(std::pair<Stream, Stream::Continuation> made)
    : continuation(std::move(made.second)), sequenceMulticast(std::make_shared<Multicast>(std::move(made.first))) {}

// Yields while the lock is still held, so the stream gets states in the order they were written.
// If `change` throws, nothing is yielded.
void TrackingConsentStateManager::write(const std::function<void(State&)>& change) {
    std::lock_guard guard(lock);
    change(state);
    continuation.yield(state);
}

TrackingConsentStateManager::State TrackingConsentStateManager::read() {
    std::lock_guard guard(lock);
    return state;
}

}  // namespace zntlegal

void platform::Coding<zntlegal::TrackerConsent>::encode(const zntlegal::TrackerConsent& consent, Encoder& encoder) {
    encoder.singleValueContainer().encode(static_cast<std::int64_t>(zntlegal::rawValue(consent)));
}

zntlegal::TrackerConsent platform::Coding<zntlegal::TrackerConsent>::decode(Decoder& decoder) {
    const auto raw = decoder.singleValueContainer().decode<std::int64_t>();
    // Checks the 64-bit value before narrowing it: 4294967296 cast to a 32-bit int would become 0
    // and pass as a valid consent.
    if (raw >= 0 && raw <= 2)
        if (auto consent = zntlegal::trackerConsent(static_cast<int>(raw))) return *consent;
    DecodingError::Context context;
    context.codingPath = decoder.codingPath();
    context.debugDescription = "Cannot initialize TrackerConsent from invalid Int value " + std::to_string(raw);
    throw DecodingError::dataCorrupted(std::move(context));
}
