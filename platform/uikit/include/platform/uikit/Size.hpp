#pragma once
// A width and a height in points.
namespace platform::ui {

struct Size {
    double width = 0;
    double height = 0;

    static constexpr Size zero() { return {}; }
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace platform::ui
