#pragma once
// The keyed coder one object of an archive is written into and read from.
// Reads of a missing key or of another kind answer nothing (or zero / false
// for the scalar reads, as the platform does).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/ArchiveValue.hpp"
#include "platform/foundation/NSCoding.hpp"

namespace platform {

class NSCoder {
public:
    NSCoder() = default;
    explicit NSCoder(ArchiveValue::Dictionary members) : members_(std::move(members)) {}

    void encode(ArchiveValue value, std::string_view key) { members_.insert_or_assign(std::string(key), std::move(value)); }

    bool containsValue(std::string_view key) const { return members_.find(key) != members_.end(); }
    std::optional<ArchiveValue> decodeObject(std::string_view key) const;
    /// The archived object under `key` when it is of class T.
    template <class T>
    std::shared_ptr<const T> decodeObject(std::string_view key) const {
        auto v = decodeObject(key);
        return v ? v->template object<T>() : nullptr;
    }
    std::optional<std::string> decodeString(std::string_view key) const;
    std::optional<Data> decodeData(std::string_view key) const;
    std::optional<Date> decodeDate(std::string_view key) const;
    /// An integer, or a whole double; 0 otherwise.
    std::int64_t decodeInteger(std::string_view key) const;
    /// A Boolean or a number (non-zero is true); false otherwise.
    bool decodeBool(std::string_view key) const;
    /// A number as a double; 0 otherwise.
    double decodeDouble(std::string_view key) const;

    const ArchiveValue::Dictionary& members() const noexcept { return members_; }

private:
    ArchiveValue::Dictionary members_;
};

}  // namespace platform
