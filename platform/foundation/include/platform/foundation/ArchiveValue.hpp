#pragma once
// A value inside a keyed archive: NSNull, a Boolean (kept apart from
// numbers), an integer, a double, a text, bytes, a date, an array, a
// text-keyed dictionary, or an archived object of a registered class.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"

namespace platform {

class NSCoding;

class ArchiveValue {
public:
    using Array = std::vector<ArchiveValue>;
    using Dictionary = std::map<std::string, ArchiveValue, std::less<>>;
    using Object = std::shared_ptr<const NSCoding>;

    ArchiveValue() = default;  // NSNull
    ArchiveValue(std::nullptr_t) {}
    ArchiveValue(bool v) : v_(v) {}
    ArchiveValue(int v) : v_(static_cast<std::int64_t>(v)) {}
    ArchiveValue(long v) : v_(static_cast<std::int64_t>(v)) {}
    ArchiveValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
    ArchiveValue(double v) : v_(v) {}
    ArchiveValue(std::string v) : v_(std::move(v)) {}
    ArchiveValue(std::string_view v) : v_(std::string(v)) {}
    ArchiveValue(const char* v) : v_(std::string(v)) {}
    ArchiveValue(Data v) : v_(std::move(v)) {}
    ArchiveValue(Date v) : v_(v) {}
    ArchiveValue(Array v) : v_(std::move(v)) {}
    ArchiveValue(Dictionary v) : v_(std::move(v)) {}
    template <class T>
        requires std::is_base_of_v<NSCoding, T>
    ArchiveValue(std::shared_ptr<T> object) : v_(Object(std::move(object))) {}

    bool isNull() const noexcept { return std::holds_alternative<std::monostate>(v_); }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v_);
    }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(v_);
    }
    /// The archived object when it is of class T.
    template <class T>
    std::shared_ptr<const T> object() const {
        const auto* o = get_if<Object>();
        return o ? std::dynamic_pointer_cast<const T>(*o) : nullptr;
    }

    /// Equal kinds of equal value; objects compare by identity.
    friend bool operator==(const ArchiveValue&, const ArchiveValue&) = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary, Object> v_;
};

}  // namespace platform
