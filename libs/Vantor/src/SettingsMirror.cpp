/*
 * Keeps a JSON copy of the settings, the mirror, in step with the typed settings.
 * readSettingsMirror obtains it from decoded input, the rebuilt and default variants lay the
 * special settings over an app mirror, and mirrorEntry looks up one top-level key.
 * storedSettingsData writes the mirror back inside the settings under rawSettingsKey, which is
 * where readSettingsMirror looks first.
 */
#include "Vantor/SettingsMirror.hpp"

#include <algorithm>
#include <vector>

#include "Vantor/RawSettingsCodingKeys.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace vantor {

using brasko::JSONValue;

namespace {
constexpr std::string_view settingsKey = "settings";
constexpr std::string_view rawSettingsNotAnObject =
    "The settings mirror under \"__raw_settings__\" must be a JSON object.";

// The cast matters where char is signed: a byte such as 0xC3 would be negative and pass the
// comparison.
bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

// Works on the top level only. With "a" listed under the blacklist key, an object holding a, b and
// that key comes back holding just b. A value that is no object, or whose blacklist is absent or
// not an array, is returned unchanged.
JSONValue removingBlacklistedKeys(const JSONValue& value) {
    const JSONValue::Object* object = value.objectValue();
    if (!object || object->empty()) return value;
    const auto blacklist = object->find(std::string(jsonValueBlacklistKey));
    if (blacklist == object->end()) return value;
    const JSONValue::Array* listed = blacklist->second.arrayValue();
    if (!listed) return value;

    // These views point into strings owned by value, which outlives them.
    std::vector<std::string_view> removed;
    removed.reserve(listed->size() + 1);
    for (const JSONValue& element : *listed) {
        if (const std::string* key = element.stringValue()) removed.push_back(*key);
    }
    // The list itself is dropped too, so it does not show up as a setting.
    removed.push_back(jsonValueBlacklistKey);

    JSONValue::Object kept;
    for (const auto& [key, entry] : *object) {
        if (std::find(removed.begin(), removed.end(), key) == removed.end()) kept.emplace_hint(kept.end(), key, entry);
    }
    return JSONValue::object(std::move(kept));
}

// A shallow merge in which other wins: {"a":{"x":1}} with {"a":{"y":2}} gives {"a":{"y":2}}. An
// argument that is no object counts as empty, so the result is always an object.
JSONValue mergingObjects(const JSONValue& base, const JSONValue& other) {
    const JSONValue::Object* baseObject = base.objectValue();
    JSONValue::Object merged = baseObject ? *baseObject : JSONValue::Object{};
    if (const JSONValue::Object* object = other.objectValue()) {
        for (const auto& [key, entry] : *object) merged.insert_or_assign(key, entry);
    }
    return JSONValue::object(std::move(merged));
}

namespace detail {

JSONValue readSettingsMirror(platform::Decoder& settings) {
    if (settings.node().isObject()) {
        const auto container = settings.container();
        // A null entry is treated like a missing one, and the whole settings value then becomes
        // the mirror.
        if (const platform::JSONNode* raw = container.lookup(rawSettingsKey); raw && !raw->isNull()) {
            if (!raw->isObject()) {
                throw platform::DecodingError::dataCorrupted(
                    {platform::appending(container.codingPath(), platform::CodingKey(rawSettingsKey)),
                     std::string(rawSettingsNotAnObject), nullptr});
            }
            return removingBlacklistedKeys(container.decode<JSONValue>(rawSettingsKey));
        }
    }
    return removingBlacklistedKeys(JSONValue::decode(settings));
}

JSONValue rebuiltSettingsMirror(const JSONValue& appMirror, const VantorModels::SpecialSettings& specialSettings) {
    JSONValue special;
    try {
        special = JSONValue::fromEncodable(specialSettings);
    } catch (const std::exception&) {
        // Failing to encode is fatal here, whereas defaultSettingsMirror answers the same failure
        // with a null value.
        platform::fatalError("Not convertible to JSON");
    }
    return mergingObjects(appMirror, special);
}

JSONValue defaultSettingsMirror(const JSONValue& appSettingsJSON,
                                const VantorModels::SpecialSettings& specialSettings) {
    JSONValue special;
    try {
        special = JSONValue::fromEncodable(specialSettings);
    } catch (const std::exception&) {
        return JSONValue::null();
    }
    // Checked first because mergingObjects would quietly treat a non-object as empty and hide the
    // mismatch.
    if (!appSettingsJSON.objectValue() || !special.objectValue()) return JSONValue::null();
    return mergingObjects(appSettingsJSON, special);
}

// The returned pointer refers into mirror and lasts only as long as that object stays alive and
// unmodified. Null means that no entry matched.
const JSONValue* mirrorEntry(const JSONValue& mirror, std::string_view key) {
    const JSONValue::Object* object = mirror.objectValue();
    if (!object) platform::fatalError("settings json value should always be an object");
    if (auto it = object->find(std::string(key)); it != object->end()) return &it->second;
    // An ASCII key is settled by the exact lookup. Other keys go on to a linear scan, where "é" as
    // one code point matches "e" followed by a combining accent.
    if (isASCII(key)) return nullptr;
    // Keys are texts: a canonically equivalent spelling names the same entry.
    for (const auto& [candidate, entry] : *object) {
        if (platform::canonicallyEquivalent(candidate, key)) return &entry;
    }
    return nullptr;
}

platform::Data storedSettingsData(const platform::JSONNode& source, const JSONValue& mirror) {
    platform::JSONNode settings = source;
    // A source that is no object is still wrapped under "settings", but without a mirror.
    if (platform::JSONObject* object = settings.objectValue()) {
        object->set(std::string(rawSettingsKey), platform::JSONEncoder().encodeToNode(mirror));
    }
    platform::JSONObject answer;
    answer.set(std::string(settingsKey), std::move(settings));
    return platform::Data::fromString(platform::JSONWriter::write(platform::JSONNode(std::move(answer))));
}

}  // namespace detail
}  // namespace vantor
