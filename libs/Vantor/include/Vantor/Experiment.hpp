#pragma once
// A backend experiment as the developer endpoints list it, and one of its
// segments. A segment's position in `segments` (from 0) is the number the
// backend uses for it in its experiments maps.
//
//   {"name": "paywall", "description": "...",
//    "segments": [{"name": "control", "weight": 0.5}, ...],
//    "state": "active", "is_compatible": true}      // the last two optional
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Coding.hpp"

namespace vantor {

struct Experiment {
    struct Segment {
        std::string name;
        double weight = 0;

        /// The marker of "in no segment": "NOT_SEGMENTED" with weight 0. Only
        /// a segment equal to it (both members) is the marker.
        static const Segment& notSegmented();

        void encode(platform::Encoder& encoder) const;
        static Segment decode(platform::Decoder& decoder);

        /// Equal names and equal weights (0 and -0 are equal).
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::string name;
    std::string description;
    std::vector<Segment> segments;
    std::optional<std::string> state;
    std::optional<bool> isCompatible;

    void encode(platform::Encoder& encoder) const;
    static Experiment decode(platform::Decoder& decoder);

    friend bool operator==(const Experiment&, const Experiment&) = default;
};

}  // namespace vantor

template <>
struct std::hash<vantor::Experiment::Segment> {
    std::size_t operator()(const vantor::Experiment::Segment& segment) const noexcept;
};

template <>
struct std::hash<vantor::Experiment> {
    std::size_t operator()(const vantor::Experiment& experiment) const noexcept;
};
