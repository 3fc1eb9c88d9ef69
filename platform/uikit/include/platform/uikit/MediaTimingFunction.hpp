#pragma once
// A timing curve of layer animations: a named curve or control points.
#include <string>

namespace platform::ui {

struct MediaTimingFunction {
    enum class Name { linear, easeIn, easeOut, easeInEaseOut, defaultCurve, custom };
    Name name = Name::defaultCurve;
    double c1x = 0, c1y = 0, c2x = 1, c2y = 1;

    static MediaTimingFunction named(Name n) { return {n}; }
    static MediaTimingFunction controlPoints(double x1, double y1, double x2, double y2) {
        return {Name::custom, x1, y1, x2, y2};
    }
    friend bool operator==(const MediaTimingFunction&, const MediaTimingFunction&) = default;
};

}  // namespace platform::ui
