#pragma once
// lower...: every value from the lower bound on. The bound must be ordered
// (not a floating-point NaN); otherwise the process stops.
#include <utility>

#include "platform/core/Fatal.hpp"

namespace brasko {

template <class Bound>
class PartialRangeFrom {
public:
    using BoundType = Bound;

    explicit PartialRangeFrom(Bound lower) : lower_(std::move(lower)) {
        if (!(lower_ == lower_)) {
            platform::fatalError("Range cannot have an unordered lower bound.");
        }
    }

    const Bound& lowerBound() const noexcept { return lower_; }

    bool contains(const Bound& value) const { return lower_ <= value; }

    Bound clamp(const Bound& value) const {
        if (value < lower_) return lower_;
        return value;
    }

    friend bool operator==(const PartialRangeFrom&, const PartialRangeFrom&) = default;

private:
    Bound lower_;
};

}  // namespace brasko
