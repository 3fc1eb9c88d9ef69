#pragma once
// ...upper: every value up to and including the upper bound. The bound must
// be ordered (not a floating-point NaN); otherwise the process stops.
#include <utility>

#include "platform/core/Fatal.hpp"

namespace brasko {

template <class Bound>
class PartialRangeThrough {
public:
    using BoundType = Bound;

    explicit PartialRangeThrough(Bound upper) : upper_(std::move(upper)) {
        if (!(upper_ == upper_)) {
            platform::fatalError("Range cannot have an unordered upper bound.");
        }
    }

    const Bound& upperBound() const noexcept { return upper_; }

    bool contains(const Bound& value) const { return value <= upper_; }

    Bound clamp(const Bound& value) const {
        if (value > upper_) return upper_;
        return value;
    }

    friend bool operator==(const PartialRangeThrough&, const PartialRangeThrough&) = default;

private:
    Bound upper_;
};

}  // namespace brasko
