#pragma once
// ..<upper: every value below the upper bound, which is excluded. The bound
// must be ordered (not a floating-point NaN); otherwise the process stops.
#include <utility>

#include "platform/core/Fatal.hpp"

namespace brasko {

template <class Bound>
class PartialRangeUpTo {
public:
    using BoundType = Bound;

    explicit PartialRangeUpTo(Bound upper) : upper_(std::move(upper)) {
        if (!(upper_ == upper_)) {
            platform::fatalError("Range cannot have an unordered upper bound.");
        }
    }

    const Bound& upperBound() const noexcept { return upper_; }

    bool contains(const Bound& value) const { return value < upper_; }

    friend bool operator==(const PartialRangeUpTo&, const PartialRangeUpTo&) = default;

private:
    Bound upper_;
};

}  // namespace brasko
