#pragma once
// The persisted user info: the analytics user properties, one keychain item
// "Nimbl-User-Info" holding {"data": {...}} (sorted-keys JSON), so that it
// survives a reinstallation. The first read when there is no record (or an
// undecodable one) migrates the keyed-archive dictionary of earlier versions
// ("USUserInfo"): entries convert one by one ("experiment_" keys fold into
// the object "experiment"; Booleans stay Booleans; a whole number such as
// 3.0 becomes an int; dates become seconds since 1970; bytes and archived
// objects are left out) and the result, empty without legacy data, is
// written, so the migration runs once per keychain.
//
// Threading: every read-change-write holds the monitor of the store object
// (a recursive lock per instance); `withStoreLock` takes the same monitor
// for callers that read several times.
#include <string>

#include "Nimbl/NimblValue.hpp"
#include "Storages/SecretsStorage.hpp"
#include "platform/concurrency/ObjcSync.hpp"
#include "platform/foundation/ArchiveValue.hpp"
#include "platform/foundation/Coding.hpp"

namespace nimbl {

struct UserInfo {
    JSONDictionary data;

    friend bool operator==(const UserInfo&, const UserInfo&) = default;
    void encode(platform::Encoder& encoder) const;
    static UserInfo decode(platform::Decoder& decoder);

    /// "Nimbl-User-Info"
    static const storages::SecretsStorageKey<UserInfo>& key();
    /// "USUserInfo"
    static const storages::SecretsStorageKey<platform::Data>& legacyKey();
};

template <class F>
auto withStoreLock(storages::SecretsStorage& store, F&& body) {
    return platform::synchronized(&store, std::forward<F>(body));
}

/// The stored record, migrating the legacy one when there is none.
UserInfo userInfo(storages::SecretsStorage& store);
/// Sets every given entry over the stored data (a value replaces the whole
/// value under its key), stores it, and returns the data read back.
JSONDictionary mergeUserInfo(storages::SecretsStorage& store, const JSONDictionary& values);
void removeUserInfoValue(storages::SecretsStorage& store, const std::string& key);
/// Removes "device_name", and "name" inside the object "device".
void removeDeviceName(storages::SecretsStorage& store);
/// Makes "bundle_version" text when it is a number (2 -> "2", 2.0 -> "2.0").
void normalizeBundleVersion(storages::SecretsStorage& store);
UserInfo migrateLegacyUserInfo(storages::SecretsStorage& store);
/// The legacy keyed-archive dictionary; empty when there is none or it does
/// not unarchive as a dictionary.
platform::ArchiveValue::Dictionary legacyUserInfo(storages::SecretsStorage& store);

}  // namespace nimbl
