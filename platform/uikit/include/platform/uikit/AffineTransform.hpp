/*
 * Builds, combines, inverts and applies 2-D affine transforms as plain values. Composition goes
 * through concatenating, and the scaledBy, translatedBy and rotated helpers put the new step
 * before the existing transform.
 */
#pragma once
// A 2-D affine transform [a b 0; c d 0; tx ty 1], applied to row vectors as
// the platform does: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
#include <cmath>

#include "platform/uikit/Point.hpp"

namespace platform::ui {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }

    // Compares exactly, so a rotation by a computed full turn can miss identity through rounding.
    constexpr bool isIdentity() const { return *this == identity(); }
    /// This transform followed by `t`.
    constexpr AffineTransform concatenating(const AffineTransform& t) const {
        return {a * t.a + b * t.c,  a * t.b + b * t.d,  c * t.a + d * t.c,
                c * t.b + d * t.d,  tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // The scale acts first: translation(10, 0).scaledBy(2, 2) takes x = 1 to 2, then to 12.
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    AffineTransform translatedBy(double x, double y) const {
        return translation(x, y).concatenating(*this);
    }
    AffineTransform rotated(double radians) const { return rotation(radians).concatenating(*this); }
    AffineTransform inverted() const {
        const double det = a * d - b * c;
        // A transform that cannot be inverted, such as scale(0, 1), comes back unchanged.
        if (det == 0) return *this;
        // With scale 2 and tx 10, det is 4, a becomes 0.5 and tx -5, so 12 maps back to 1.
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform::ui
