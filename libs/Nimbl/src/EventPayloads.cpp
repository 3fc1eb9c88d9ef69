/*
 * Builds the kind-specific data object of each analytics event from its payload. EventManager adds
 * the id, time, application and user around it, so most of these objects leave the payload's own
 * id and time out. An absent optional usually becomes an explicit null, which keeps the set of
 * keys stable. Where free-form entries meet fixed keys, the fixed ones win.
 */
#include "Nimbl/EventPayloads.hpp"

#include <limits>

namespace nimbl {
namespace {

using brasko::JSONValue;

// The three overloads keep a key present with a null value instead of dropping it.
JSONValue orNull(const std::optional<std::string>& text) {
    return text ? JSONValue::string(*text) : JSONValue::null();
}
JSONValue orNull(const std::optional<double>& number) {
    return number ? JSONValue::double_(*number) : JSONValue::null();
}
JSONValue orNull(const std::optional<platform::UUID>& uuid) {
    return uuid ? JSONValue::string(uuid->uuidString()) : JSONValue::null();
}

}  // namespace

std::string creationTypeText(porterly::Id::CreationType type) {
    switch (type) {
        case porterly::Id::CreationType::notApplicable: return "not_applicable";
        case porterly::Id::CreationType::justGenerated: return "just_generated";
        case porterly::Id::CreationType::readFromFile: return "read_from_file";
    }
    // Reached only by a value outside the named cases, which an enum can hold after a cast.
    return "not_applicable";
}

JSONDictionary InstallPayload::data() const {
    JSONDictionary data{
        {"installed_before_nimbl", JSONValue::bool_(installedBeforeNimbl)},
        {"keychain_id_status", JSONValue::string(creationTypeText(keychainStatus))},
        {"userdefault_id_status", JSONValue::string(creationTypeText(userdefaultStatus))},
        {"new_app_version", JSONValue::string(newAppVersion)},
        {"document_directory_creation_timestamp", orNull(documentDirectoryCreationTimestamp)},
    };
    // Unlike the creation timestamp above, which becomes null, these two keys are left out
    // altogether when there is no old version.
    if (oldBundleVersion) data.insert_or_assign("old_bundle_version", JSONValue::string(*oldBundleVersion));
    if (oldAppVersion) data.insert_or_assign("old_app_version", JSONValue::string(*oldAppVersion));
    return data;
}

JSONDictionary UserActionPayload::data() const {
    return JSONDictionary{
        {"action_kind", JSONValue::string(actionKind)},
        {"action_info", JSONValue::object(actionInfo)},
        {"seconds_from_session_start", orNull(secondsFromSessionStart)},
        {"session_id", orNull(sessionId)},
        {"process_id", JSONValue::string(processId.uuidString())},
        {"last_foreground_session_id", orNull(lastForegroundSessionId)},
        {"is_background_event", JSONValue::bool_(isBackgroundEvent)},
    };
}

JSONDictionary UserInfoUpdatedPayload::data() const {
    return JSONDictionary{
        {"old_user_info", JSONValue::object(oldUserInfo)},
        {"new_user_info", JSONValue::object(newUserInfo)},
        {"updated_keys", jsonValue(updatedKeys)},
        {"lost_keys", jsonValue(lostKeys)},
    };
}

JSONDictionary CustomEventPayload::data() const {
    JSONDictionary data = customData;
    // Assigned after the custom data is copied, so these two replace custom entries of the same
    // name, even with null. Custom data {"session_id": "a"} without a session ends as
    // {"session_id": null, "seconds_from_session_start": null} if no seconds are given either.
    data.insert_or_assign("seconds_from_session_start", orNull(secondsFromSessionStart));
    data.insert_or_assign("session_id", orNull(sessionId));
    return data;
}

// The line number is unsigned and is compared before the cast, as a value above the signed maximum
// would turn negative. 42 stays 42, while 9223372036854775808 becomes 9223372036854775807.
JSONDictionary DebugEventPayload::data() const {
    // A line beyond Int64 cannot occur in source; clamp rather than wrap.
    const auto lineValue = line > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                               ? std::numeric_limits<std::int64_t>::max()
                               : static_cast<std::int64_t>(line);
    return JSONDictionary{
        {"severity", JSONValue::string(std::string(wireName(severity)))},
        {"message", JSONValue::string(message)},
        {"category", JSONValue::string(category)},
        {"domain", orNull(domain)},
        {"code", orNull(code)},
        {"type", orNull(type)},
        {"description", orNull(description)},
        {"info", JSONValue::object(info)},
        {"file", JSONValue::string(file)},
        {"function", JSONValue::string(function)},
        {"line", JSONValue::int_(lineValue)},
    };
}

// The start's id and date are not repeated here; trackSession makes them the event's own id and
// timestamp.
JSONDictionary SessionStartPayload::data() const { return JSONDictionary{{"subtype", JSONValue::string("session_start")}}; }

JSONDictionary SessionEndPayload::data() const {
    JSONDictionary data{
        {"subtype", JSONValue::string("session_end")},
        {"session_start_id", JSONValue::string(sessionStartId.uuidString())},
        {"crashed", JSONValue::bool_(crashed)},
        {"duration", JSONValue::double_(duration)},
    };
    // emplace leaves an existing key alone, so the fixed entries must be in place before this
    // loop. Session data {"duration": 5, "level": 3} adds "level" and keeps the measured duration.
    // With insert_or_assign the session data could overwrite "crashed" or "subtype".
    for (const auto& [key, value] : sessionData) data.emplace(key, value);  // fixed entries win
    return data;
}

}  // namespace nimbl
