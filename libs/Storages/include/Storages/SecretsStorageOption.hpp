/*
 * A small value type pairing a kind with a group name, built through two factories so that a
 * device-only option carries no group. Sets of these options configure a storage, and the hash
 * serves unordered containers.
 */
#pragma once
// Options of a SecretsStorage: an access group, or "this device only".
#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace storages {

class SecretsStorageOption {
public:
    enum class Kind { accessGroup, thisDeviceOnly };

    static SecretsStorageOption accessGroup(std::string group) {
        return SecretsStorageOption(Kind::accessGroup, std::move(group));
    }
    static SecretsStorageOption thisDeviceOnly() { return SecretsStorageOption(Kind::thisDeviceOnly, {}); }

    Kind kind() const noexcept { return kind_; }
    /// The access group (empty for thisDeviceOnly).
    const std::string& group() const noexcept { return group_; }

    // Compares kind_ first and group_ second, so two access groups with different names are
    // distinct set elements and can sit side by side.
    auto operator<=>(const SecretsStorageOption&) const = default;

private:
    SecretsStorageOption(Kind kind, std::string group) : kind_(kind), group_(std::move(group)) {}
    Kind kind_;
    std::string group_;
};

}  // namespace storages

template <>
struct std::hash<storages::SecretsStorageOption> {
    std::size_t operator()(const storages::SecretsStorageOption& o) const noexcept {
        return std::hash<std::string>{}(o.group()) * 31 + static_cast<std::size_t>(o.kind());
    }
};
