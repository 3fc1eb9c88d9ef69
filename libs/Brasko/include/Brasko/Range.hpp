#pragma once
// lower..<upper: the lower bound included, the upper one excluded. Building
// one with lower > upper (or a NaN bound) stops the process.
#include <utility>

#include "platform/core/Fatal.hpp"

namespace brasko {

template <class Bound>
class Range {
public:
    using BoundType = Bound;

    Range(Bound lower, Bound upper) : lower_(std::move(lower)), upper_(std::move(upper)) {
        if (!(lower_ <= upper_)) {
            platform::fatalError("Range requires lowerBound <= upperBound");
        }
    }

    const Bound& lowerBound() const noexcept { return lower_; }
    const Bound& upperBound() const noexcept { return upper_; }

    bool isEmpty() const { return lower_ == upper_; }
    bool contains(const Bound& value) const { return lower_ <= value && value < upper_; }

    friend bool operator==(const Range&, const Range&) = default;

private:
    Bound lower_;
    Bound upper_;
};

}  // namespace brasko
