/*
 * Keeps one record of user data in secret storage and offers reading, merging, removal and small
 * repairs of single values. A change reads the whole record, edits it and writes it back under the
 * store's lock. If no record can be read, userInfo() converts the legacy archive and saves the
 * result, so even a read may write. These functions call one another with the lock held, so
 * withStoreLock() must allow nested use on the same thread.
 */
#include "Nimbl/UserInfo.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

// Legacy keys with this prefix are gathered into a single "experiment" object during migration.
constexpr std::string_view experimentPrefix = "experiment_";

// Works recursively and gives nothing for a value without a JSON form. Such values are dropped
// from their container, so an array can come out shorter: [1, bytes, 2] becomes [1, 2]. Dates turn
// into seconds since 1970.
std::optional<JSONValue> convertLegacy(const platform::ArchiveValue& value) {
    if (value.isNull()) return JSONValue::null();
    if (const auto* flag = value.get_if<bool>()) return JSONValue::bool_(*flag);
    if (const auto* integer = value.get_if<std::int64_t>()) return JSONValue::int_(*integer);
    if (const auto* number = value.get_if<double>()) {
        const double n = *number;
        // Whole numbers stored as doubles become integers: 3.0 gives 3, while 2.5 and 1e19 stay
        // doubles. The upper bound is exclusive because 2^63 does not fit into a signed 64-bit
        // integer, and casting it would be undefined behavior.
        if (std::isfinite(n) && std::trunc(n) == n && n >= -9223372036854775808.0 && n < 9223372036854775808.0) {
            return JSONValue::int_(static_cast<std::int64_t>(n));
        }
        return JSONValue::double_(n);
    }
    if (const auto* text = value.get_if<std::string>()) return JSONValue::string(*text);
    if (const auto* date = value.get_if<platform::Date>()) return JSONValue::double_(date->timeIntervalSince1970());
    if (const auto* array = value.get_if<platform::ArchiveValue::Array>()) {
        JSONValue::Array elements;
        for (const auto& element : *array) {
            if (auto converted = convertLegacy(element)) elements.push_back(std::move(*converted));
        }
        return JSONValue::array(std::move(elements));
    }
    if (const auto* dictionary = value.get_if<platform::ArchiveValue::Dictionary>()) {
        JSONValue::Object members;
        for (const auto& [key, member] : *dictionary) {
            if (auto converted = convertLegacy(member)) members.insert_or_assign(key, std::move(*converted));
        }
        return JSONValue::object(std::move(members));
    }
    return std::nullopt;  // bytes and archived objects have no JSON form here
}

/// The shortest text that reads back as the same double, always with a
/// fraction part or an exponent (2 gives "2.0").
std::string doubleText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars() adds no terminator, so the text has to be cut at the returned end. On an error
    // the text is empty.
    std::string text(buffer, error == std::errc{} ? end : buffer);
    // Without the finite check, infinity and NaN would turn into "inf.0" and "nan.0".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// The record read last and the bytes it was decoded from: the launch reads
// the record back many times (each event, each merge), mostly unchanged, and
// what the bytes decode to depends on the bytes alone.
struct DecodedRecord {
    platform::Data bytes;
    UserInfo record;
};

std::optional<UserInfo> readRecord(storages::SecretsStorage& store) {
    auto bytes = store.data(UserInfo::key().dataKey());
    if (!bytes) return std::nullopt;
    // One cached record serves all stores. A hit requires equal bytes, so after a write that
    // changes them the next read decodes again.
    static std::mutex mutex;
    static std::optional<DecodedRecord> last;
    {
        std::lock_guard lock(mutex);
        if (last && last->bytes == *bytes) return last->record;
    }
    // Bytes that fail to decode give the same result as no bytes at all, so userInfo() goes on to
    // the migration.
    try {
        auto record = platform::JSONDecoder{}.decode<UserInfo>(*bytes);
        std::lock_guard lock(mutex);
        last = DecodedRecord{std::move(*bytes), record};
        return record;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeRecord(storages::SecretsStorage& store, const UserInfo& record) { store.setEncoded(record, UserInfo::key()); }

}  // namespace

void UserInfo::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("data", data);
}

UserInfo UserInfo::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return UserInfo{c.decode<JSONDictionary>("data")};
}

const storages::SecretsStorageKey<UserInfo>& UserInfo::key() {
    static const storages::SecretsStorageKey<UserInfo> key("Nimbl-User-Info");
    return key;
}

const storages::SecretsStorageKey<platform::Data>& UserInfo::legacyKey() {
    static const storages::SecretsStorageKey<platform::Data> key("USUserInfo");
    return key;
}

UserInfo userInfo(storages::SecretsStorage& store) {
    return withStoreLock(store, [&] {
        if (auto record = readRecord(store)) return std::move(*record);
        return migrateLegacyUserInfo(store);
    });
}

// Replaces top-level keys as a whole and does not merge nested objects: a new "device" object
// takes the place of the old one with all its members. The result is read back from the store
// after the write, so it shows what was really kept.
JSONDictionary mergeUserInfo(storages::SecretsStorage& store, const JSONDictionary& values) {
    return withStoreLock(store, [&] {
        UserInfo record = userInfo(store);
        for (const auto& [key, value] : values) record.data.insert_or_assign(key, value);
        writeRecord(store, record);
        return userInfo(store).data;
    });
}

void removeUserInfoValue(storages::SecretsStorage& store, const std::string& key) {
    withStoreLock(store, [&] {
        UserInfo record = userInfo(store);
        record.data.erase(key);
        writeRecord(store, record);
    });
}

// The name can sit in two places, under the top-level key "device_name" and as "name" inside the
// "device" object. Each is removed in its own locked step, and the second writes nothing if
// "device" is missing or not an object.
void removeDeviceName(storages::SecretsStorage& store) {
    removeUserInfoValue(store, "device_name");
    withStoreLock(store, [&] {
        UserInfo record = userInfo(store);
        auto device = record.data.find("device");
        if (device == record.data.end() || !device->second.objectValue()) return;
        JSONValue::Object members = *device->second.objectValue();
        members.erase("name");
        device->second = JSONValue::object(std::move(members));
        writeRecord(store, record);
    });
}

// Turns a numeric "bundle_version" into text, so 42 becomes "42" and 2.5 becomes "2.5". A value of
// another kind stays as it is, and the record is written back in either case.
void normalizeBundleVersion(storages::SecretsStorage& store) {
    withStoreLock(store, [&] {
        UserInfo record = userInfo(store);
        auto version = record.data.find("bundle_version");
        if (version != record.data.end()) {
            // The kind is checked as well as the value, so that a double goes to the second branch
            // and 2.0 becomes "2.0", not "2".
            if (auto integer = version->second.intValue(); integer && version->second.kind() == JSONValue::Kind::int_) {
                version->second = JSONValue::string(std::to_string(*integer));
            } else if (version->second.kind() == JSONValue::Kind::double_) {
                version->second = JSONValue::string(doubleText(*version->second.doubleValue()));
            }
        }
        writeRecord(store, record);
    });
}

// Missing bytes, an archive that yields no object and a root that is not a dictionary all give an
// empty dictionary, from which the migration makes an empty record.
platform::ArchiveValue::Dictionary legacyUserInfo(storages::SecretsStorage& store) {
    auto bytes = store.data(UserInfo::legacyKey());
    if (!bytes) return {};
    auto root = platform::NSKeyedUnarchiver::unarchiveObject(*bytes);
    if (!root) return {};
    if (const auto* dictionary = root->get_if<platform::ArchiveValue::Dictionary>()) return *dictionary;
    return {};
}

UserInfo migrateLegacyUserInfo(storages::SecretsStorage& store) {
    return withStoreLock(store, [&] {
        UserInfo record;
        for (const auto& [key, value] : legacyUserInfo(store)) {
            auto converted = convertLegacy(value);
            if (!converted) continue;
            if (!key.starts_with(experimentPrefix)) {
                record.data.insert_or_assign(key, std::move(*converted));
                continue;
            }
            // The rest of the key becomes a member name: "experiment_color" = "red" and
            // "experiment_size" = 2 end up as "experiment": {"color": "red", "size": 2}.
            const std::string name = key.substr(experimentPrefix.size());
            auto experiment = record.data.find("experiment");
            if (experiment != record.data.end() && experiment->second.objectValue()) {
                JSONValue::Object members = *experiment->second.objectValue();
                members.insert_or_assign(name, std::move(*converted));
                experiment->second = JSONValue::object(std::move(members));
            } else {
                // Starts the object for the first such key, and also replaces an "experiment"
                // value that is not an object.
                record.data.insert_or_assign("experiment", JSONValue::object({{name, std::move(*converted)}}));
            }
        }
        // Written even if the legacy data was empty, so that later reads find a record and do not
        // go through the migration again.
        writeRecord(store, record);
        return record;
    });
}

}  // namespace nimbl
