#pragma once
// How many more values a subscriber is ready for: a count or unlimited.
#include <cstddef>
#include <limits>

namespace platform::combine {

class Demand {
public:
    static constexpr Demand unlimited() noexcept { return Demand(kUnlimited); }
    static constexpr Demand max(std::size_t count) noexcept { return Demand(count >= kUnlimited ? kUnlimited - 1 : count); }
    static constexpr Demand none() noexcept { return Demand(0); }

    constexpr bool isUnlimited() const noexcept { return value_ == kUnlimited; }
    constexpr bool isNone() const noexcept { return value_ == 0; }
    /// The count; meaningless when unlimited.
    constexpr std::size_t count() const noexcept { return value_; }

    constexpr Demand& operator+=(Demand other) noexcept {
        if (isUnlimited() || other.isUnlimited() || value_ + other.value_ >= kUnlimited) {
            value_ = kUnlimited;
        } else {
            value_ += other.value_;
        }
        return *this;
    }
    /// One value delivered: unlimited stays unlimited, none stays none.
    constexpr void consumeOne() noexcept {
        if (!isUnlimited() && value_ > 0) --value_;
    }
    constexpr bool operator==(const Demand&) const = default;

private:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
    constexpr explicit Demand(std::size_t v) noexcept : value_(v) {}
    std::size_t value_;
};

}  // namespace platform::combine
