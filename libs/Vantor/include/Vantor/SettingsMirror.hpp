#pragma once
// The JSON mirror of a settings object: how it is read from the settings,
// filtered by the backend's blacklist, merged with the special settings, and
// written so that it reads back unchanged.
//
// The mirror is always a JSON object once read: either the settings' own
// "__raw_settings__" entry (which must then be an object) or the whole
// settings object, with the blacklisted keys removed.
#include <string_view>

#include "Brasko/JSONValue.hpp"
#include "Vantor/SpecialSettings.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Data.hpp"

namespace vantor {

/// The entry listing the keys that the mirror leaves out.
inline constexpr std::string_view jsonValueBlacklistKey = "__vantor_jsonvalue_blacklist__";

/// A copy of `value` without the keys that its "__vantor_jsonvalue_blacklist__"
/// array names (its string elements; other elements are skipped) and without
/// that entry itself. Values that are not objects, empty objects, objects
/// without the entry and objects whose entry is not an array come back
/// unchanged. Keys compare as exact text.
brasko::JSONValue removingBlacklistedKeys(const brasko::JSONValue& value);

/// An object holding every entry of `base` with every entry of `other` set
/// over it (`other` wins for a key in both). A value that is not an object
/// contributes no entries, so the result is always an object.
brasko::JSONValue mergingObjects(const brasko::JSONValue& base, const brasko::JSONValue& other);

namespace detail {

/// The mirror of the settings value the decoder stands at: its non-null
/// "__raw_settings__" entry, else the whole value, then filtered. A non-null
/// "__raw_settings__" that is not an object is refused with dataCorrupted
/// (path ending in "__raw_settings__"), since lookups need an object.
brasko::JSONValue readSettingsMirror(platform::Decoder& settings);

/// The application mirror with the special settings' JSON form laid over it.
/// The special settings always convert; if they did not, the process stops
/// with "Not convertible to JSON".
brasko::JSONValue rebuiltSettingsMirror(const brasko::JSONValue& appMirror,
                                        const VantorModels::SpecialSettings& specialSettings);

/// The mirror of the default setup response: the application settings' JSON
/// with the special settings' JSON set over it when both are objects; null
/// otherwise (also when the special settings do not convert).
brasko::JSONValue defaultSettingsMirror(const brasko::JSONValue& appSettingsJSON,
                                        const VantorModels::SpecialSettings& specialSettings);

/// The entry of a settings mirror; none when absent. A mirror that is not
/// an object stops the process with "settings json value should always be
/// an object".
const brasko::JSONValue* mirrorEntry(const brasko::JSONValue& mirror, std::string_view key);

/// Bytes of a setup answer whose "settings" are `source` carrying `mirror`
/// under "__raw_settings__": decoding the application-settings part from
/// them gives the settings read from `source` and exactly `mirror`.
platform::Data storedSettingsData(const platform::JSONNode& source, const brasko::JSONValue& mirror);

}  // namespace detail
}  // namespace vantor
