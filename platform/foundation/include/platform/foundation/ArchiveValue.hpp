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

    // The constructors, copies, moves and the destructor are defined with
    // the storage in ArchiveValue.cpp: its variant code is then generated
    // once instead of in each source that holds a value.
    ArchiveValue() noexcept;  // NSNull
    ArchiveValue(std::nullptr_t) noexcept;
    ArchiveValue(bool v) noexcept;
    ArchiveValue(int v) noexcept;
    ArchiveValue(long v) noexcept;
    ArchiveValue(long long v) noexcept;
    ArchiveValue(double v) noexcept;
    ArchiveValue(std::string v);
    ArchiveValue(std::string_view v);
    ArchiveValue(const char* v);
    ArchiveValue(Data v);
    ArchiveValue(Date v) noexcept;
    ArchiveValue(Array v);
    ArchiveValue(Dictionary v);
    template <class T>
        requires std::is_base_of_v<NSCoding, T>
    ArchiveValue(std::shared_ptr<T> object) : ArchiveValue(ObjectTag{}, Object(std::move(object))) {}
    ArchiveValue(const ArchiveValue&);
    ArchiveValue(ArchiveValue&&) noexcept;
    ArchiveValue& operator=(const ArchiveValue&);
    ArchiveValue& operator=(ArchiveValue&&) noexcept;
    ~ArchiveValue();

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
    friend bool operator==(const ArchiveValue&, const ArchiveValue&);

private:
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary, Object>;
    struct ObjectTag {};
    ArchiveValue(ObjectTag, Object object) noexcept;

    Storage v_;
};

}  // namespace platform
