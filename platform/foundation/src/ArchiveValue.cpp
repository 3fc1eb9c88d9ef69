/*
 * Wraps a value of one of several kinds (flag, number, text, bytes, date, array, dictionary,
 * object) in a single storage member. Each converting constructor decides which alternative the
 * storage holds, and equality then compares two storages through a shared helper.
 */
#include "platform/foundation/ArchiveValue.hpp"

#include "VariantEquality.hpp"

namespace platform {

ArchiveValue::ArchiveValue() noexcept {
    // The moves are declared noexcept: the storage's own must be.
    static_assert(std::is_nothrow_move_constructible_v<Storage> && std::is_nothrow_move_assignable_v<Storage>);
}
ArchiveValue::ArchiveValue(std::nullptr_t) noexcept {}
ArchiveValue::ArchiveValue(bool v) noexcept : v_(v) {}
ArchiveValue::ArchiveValue(int v) noexcept : v_(static_cast<std::int64_t>(v)) {}
ArchiveValue::ArchiveValue(long v) noexcept : v_(static_cast<std::int64_t>(v)) {}
ArchiveValue::ArchiveValue(long long v) noexcept : v_(static_cast<std::int64_t>(v)) {}
ArchiveValue::ArchiveValue(double v) noexcept : v_(v) {}
ArchiveValue::ArchiveValue(std::string v) : v_(std::move(v)) {}
ArchiveValue::ArchiveValue(std::string_view v) : v_(std::string(v)) {}
// Without this overload a string literal would become a bool, because pointer to bool outranks a
// conversion to std::string. The pointer must not be null.
ArchiveValue::ArchiveValue(const char* v) : v_(std::string(v)) {}
ArchiveValue::ArchiveValue(Data v) : v_(std::move(v)) {}
ArchiveValue::ArchiveValue(Date v) noexcept : v_(v) {}
ArchiveValue::ArchiveValue(Array v) : v_(std::move(v)) {}
ArchiveValue::ArchiveValue(Dictionary v) : v_(std::move(v)) {}
ArchiveValue::ArchiveValue(ObjectTag, Object object) noexcept : v_(std::move(object)) {}
ArchiveValue::ArchiveValue(const ArchiveValue&) = default;
ArchiveValue::ArchiveValue(ArchiveValue&&) noexcept = default;
ArchiveValue& ArchiveValue::operator=(const ArchiveValue&) = default;
ArchiveValue& ArchiveValue::operator=(ArchiveValue&&) noexcept = default;
ArchiveValue::~ArchiveValue() = default;

bool operator==(const ArchiveValue& a, const ArchiveValue& b) {
    return detail::sameAlternativeAndValue(a.v_, b.v_);
}

}  // namespace platform
