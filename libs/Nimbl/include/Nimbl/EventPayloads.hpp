#pragma once
// What happened, per kind of event, and the data dictionary each payload
// becomes. Each payload carries the event's own id and time (seconds since
// 1970); they become the event's id and timestamp and are not repeated in
// the data. "Null when absent" keys are always present (JSON null when the
// field has no value); "only when present" keys are left out.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Nimbl/NimblValue.hpp"
#include "Nimbl/Severity.hpp"
#include "Porterly/Id.hpp"
#include "platform/foundation/UUID.hpp"

namespace nimbl {

/// "not_applicable", "just_generated", "read_from_file".
std::string creationTypeText(porterly::Id::CreationType type);

struct InstallPayload {
    bool installedBeforeNimbl = false;
    porterly::Id::CreationType keychainStatus = porterly::Id::CreationType::notApplicable;
    porterly::Id::CreationType userdefaultStatus = porterly::Id::CreationType::notApplicable;
    std::optional<std::string> oldBundleVersion;                 // only when present
    std::optional<std::string> oldAppVersion;                    // only when present
    std::string newAppVersion;
    std::optional<double> documentDirectoryCreationTimestamp;    // null when absent
    platform::UUID id;
    double timestamp = 0;

    JSONDictionary data() const;
    friend bool operator==(const InstallPayload&, const InstallPayload&) = default;
};

struct UserActionPayload {
    std::string actionKind;
    JSONDictionary actionInfo;
    std::optional<double> secondsFromSessionStart;               // null when absent
    std::optional<platform::UUID> sessionId;                     // null when absent
    platform::UUID processId;
    std::optional<platform::UUID> lastForegroundSessionId;       // null when absent
    bool isBackgroundEvent = false;
    platform::UUID id;
    double timestamp = 0;

    JSONDictionary data() const;
};

struct UserInfoUpdatedPayload {
    JSONDictionary oldUserInfo;
    JSONDictionary newUserInfo;
    std::vector<std::string> updatedKeys;
    std::vector<std::string> lostKeys;
    platform::UUID id;
    double timestamp = 0;

    JSONDictionary data() const;
};

struct CustomEventPayload {
    JSONDictionary customData;
    platform::UUID id;
    double timestamp = 0;
    std::optional<platform::UUID> sessionId;
    std::optional<double> secondsFromSessionStart;

    /// customData with "seconds_from_session_start" and "session_id" set
    /// over it (both always present; the computed values win).
    JSONDictionary data() const;
};

struct DebugEventPayload {
    Severity severity = Severity::debug;
    std::string message;
    std::string category;
    std::optional<std::string> domain;       // null when absent
    std::optional<std::string> code;         // null when absent
    std::optional<std::string> type;         // null when absent
    std::optional<std::string> description;  // null when absent
    JSONDictionary info;
    std::string file;
    std::string function;
    std::uint64_t line = 0;
    platform::UUID id;
    double timestamp = 0;

    JSONDictionary data() const;
};

struct SessionStartPayload {
    /// The session's id; becomes the event id.
    platform::UUID id;
    /// Seconds since 1970; becomes the event time.
    double sessionStartDate = 0;

    JSONDictionary data() const;
};

struct SessionEndPayload {
    platform::UUID sessionStartId;
    bool crashed = false;
    double duration = 0;
    JSONDictionary sessionData;
    platform::UUID id;
    double sessionEndTimestamp = 0;

    /// The four fixed entries, then each session-data entry whose key is
    /// not one of them (the fixed entries win).
    JSONDictionary data() const;
};

using SessionSubtype = std::variant<SessionStartPayload, SessionEndPayload>;

}  // namespace nimbl
