#pragma once
// The element of streams that carry no value (taps, "activity started").

namespace platform::rx {

struct Unit {
    friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
};

}  // namespace platform::rx
