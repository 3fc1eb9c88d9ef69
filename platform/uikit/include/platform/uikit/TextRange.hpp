#pragma once
// A range of text in UTF-16 code units, as the platform's text ranges count.
#include <climits>

namespace platform::ui {

struct TextRange {
    static constexpr long notFound = LONG_MAX;

    long location = 0;
    long length = 0;

    constexpr long end() const { return location + length; }
    constexpr bool found() const { return location != notFound; }
    constexpr bool contains(long index) const { return index >= location && index < end(); }
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace platform::ui
