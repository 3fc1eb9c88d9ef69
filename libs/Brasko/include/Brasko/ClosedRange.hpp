#pragma once
// lower...upper: both bounds included. Building one with lower > upper (or a
// NaN bound) is a broken precondition and stops the process.
#include <concepts>
#include <utility>

#include "platform/core/Fatal.hpp"

namespace brasko {

template <class Bound>
class ClosedRange {
public:
    using BoundType = Bound;

    ClosedRange(Bound lower, Bound upper) : lower_(std::move(lower)), upper_(std::move(upper)) {
        if (!(lower_ <= upper_)) {
            platform::fatalError("Range requires lowerBound <= upperBound");
        }
    }

    const Bound& lowerBound() const noexcept { return lower_; }
    const Bound& upperBound() const noexcept { return upper_; }

    bool contains(const Bound& value) const { return lower_ <= value && value <= upper_; }

    Bound clamp(const Bound& value) const {
        if (value > upper_) return upper_;
        if (value < lower_) return lower_;
        return value;
    }

    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;

private:
    Bound lower_;
    Bound upper_;
};

}  // namespace brasko
