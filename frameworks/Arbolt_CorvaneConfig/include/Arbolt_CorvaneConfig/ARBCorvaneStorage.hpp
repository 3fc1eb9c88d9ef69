#pragma once
// Where the configuration client keeps its values. Configurations and the
// missed-reason record (JSON objects) live in the standard user defaults;
// identifiers (track id, sub track id) are written to the user defaults,
// the iCloud key-value store and the keychain at once, so that one survives
// a reinstall when iCloud or the keychain still hold it. A group hands every
// write to all its members (nothing included, which removes the value) and
// reads the first member that has one. No store reports errors. Used from
// the main thread; no lock.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/JSONNode.hpp"

namespace arbolt {

using ARBConfig = platform::JSONObject;

/// A store of one configuration (or any JSON object).
class IARBCorvaneStorage {
public:
    virtual ~IARBCorvaneStorage() = default;
    /// Nothing removes the value.
    virtual void saveConfig(const std::optional<ARBConfig>& config) = 0;
    virtual std::optional<ARBConfig> savedConfig() const = 0;
};

/// A store of one identifier.
class IARBCorvaneTrackStorage {
public:
    virtual ~IARBCorvaneTrackStorage() = default;
    /// Nothing removes the value.
    virtual void saveTrackId(const std::optional<std::string>& trackId) = 0;
    virtual std::optional<std::string> savedTrackId() const = 0;
};

/// The standard user defaults. A configuration is kept as its JSON text, so
/// JSON null and the exact numbers survive; a dictionary stored by an
/// earlier version is still read.
class ARBCorvaneStorageUserDefaults final : public IARBCorvaneStorage, public IARBCorvaneTrackStorage {
public:
    static std::shared_ptr<ARBCorvaneStorageUserDefaults> storageWithKey(std::string key);
    static std::shared_ptr<ARBCorvaneStorageUserDefaults> trackStorageWithKey(std::string key);

    void saveConfig(const std::optional<ARBConfig>& config) override;
    std::optional<ARBConfig> savedConfig() const override;
    void saveTrackId(const std::optional<std::string>& trackId) override;
    std::optional<std::string> savedTrackId() const override;

    const std::string& storageKey() const noexcept { return storageKey_; }
    const std::string& storageTrackIdKey() const noexcept { return storageTrackIdKey_; }

private:
    std::string storageKey_;
    std::string storageTrackIdKey_;
};

/// The iCloud key-value store. Every instance answers the one key
/// "ARBCorvaneConfigCloudKey", whatever key it was made with, so the track
/// id and the sub track id share that entry.
class ARBCorvaneStorageIcloud final : public IARBCorvaneTrackStorage {
public:
    static constexpr std::string_view kCloudKey = "ARBCorvaneConfigCloudKey";
    static std::shared_ptr<ARBCorvaneStorageIcloud> trackStorageWithKey(std::string key);
    explicit ARBCorvaneStorageIcloud(std::string key) : madeWithKey_(std::move(key)) {}

    void saveTrackId(const std::optional<std::string>& trackId) override;
    std::optional<std::string> savedTrackId() const override;
    std::string storageKey() const { return std::string(kCloudKey); }

private:
    std::string madeWithKey_;
};

/// A generic-password item of the app's keychain (service: the bundle
/// identifier, account: the key). An item that is not UTF-8 text reads as
/// nothing.
class ARBCorvaneStorageKeychain final : public IARBCorvaneTrackStorage {
public:
    static std::shared_ptr<ARBCorvaneStorageKeychain> trackStorageWithKey(std::string key);
    explicit ARBCorvaneStorageKeychain(std::string key) : storageKey_(std::move(key)) {}

    void saveTrackId(const std::optional<std::string>& trackId) override;
    std::optional<std::string> savedTrackId() const override;
    const std::string& storageKey() const noexcept { return storageKey_; }

private:
    std::string storageKey_;
};

class ARBCorvaneStorageGroup final : public IARBCorvaneStorage, public IARBCorvaneTrackStorage {
public:
    static std::shared_ptr<ARBCorvaneStorageGroup> storageWithArray(
        std::vector<std::shared_ptr<IARBCorvaneStorage>> storages);
    static std::shared_ptr<ARBCorvaneStorageGroup> trackStorageWithArray(
        std::vector<std::shared_ptr<IARBCorvaneTrackStorage>> storages);

    void saveConfig(const std::optional<ARBConfig>& config) override;
    std::optional<ARBConfig> savedConfig() const override;
    void saveTrackId(const std::optional<std::string>& trackId) override;
    std::optional<std::string> savedTrackId() const override;

    const std::vector<std::shared_ptr<IARBCorvaneTrackStorage>>& trackStorageArray() const noexcept {
        return trackStorageArray_;
    }
    const std::vector<std::shared_ptr<IARBCorvaneStorage>>& storageArray() const noexcept { return storageArray_; }

private:
    std::vector<std::shared_ptr<IARBCorvaneTrackStorage>> trackStorageArray_;
    std::vector<std::shared_ptr<IARBCorvaneStorage>> storageArray_;
};

class ARBStorageService {
public:
    /// User defaults, iCloud and keychain storages of one identifier key.
    static std::vector<std::shared_ptr<IARBCorvaneTrackStorage>> storagesWith(const std::string& key);
    ARBStorageService() = delete;
};

}  // namespace arbolt
