#pragma once
// A debug event as it is queued, stored and uploaded: the event with its own
// identity, the moment it was tracked (seconds since 1970) and its call site
// set over its info ("file", "function", "line" as decimal text).
//
// The stored form uses the member names as they are ("errorCode",
// "createdAt"); the upload form is the same record written with
// requestEncoder(), which converts the record's own names to snake case and
// leaves the keys inside "info" alone.
#include <optional>
#include <string>
#include <vector>

#include "Tinglet/CallSite.hpp"
#include "Tinglet/DebugEvent.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/UUID.hpp"

namespace tinglet {

struct DebugEventWithMetadata {
    platform::UUID id = platform::UUID::zero();
    DebugEvent::Severity severity = DebugEvent::Severity::info;
    std::vector<std::string> categories;
    std::optional<std::string> description;
    std::optional<std::string> errorCode;
    DebugEvent::Info info;
    double createdAt = 0;

    DebugEventWithMetadata() = default;
    DebugEventWithMetadata(const DebugEvent& event, platform::UUID id, platform::Date createdAt, const CallSite& site);

    friend bool operator==(const DebugEventWithMetadata&, const DebugEventWithMetadata&) = default;

    void encode(platform::Encoder& encoder) const;
    static DebugEventWithMetadata decode(platform::Decoder& decoder);

    std::string debugDescription() const;
};

/// The process-wide encoder of upload bodies: keys converted to snake case,
/// pretty-printed, sorted keys. Made once, on first use.
const platform::JSONEncoder& requestEncoder();
/// The same encoder under the name the event manager uses.
inline const platform::JSONEncoder& eventsJSONEncoder() { return requestEncoder(); }

}  // namespace tinglet
