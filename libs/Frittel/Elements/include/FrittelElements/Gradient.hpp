#pragma once
// A gradient as a value: one appearance for every interface style and an
// optional second one for dark mode, written into a gradient layer with
// `apply`.
//
//   auto fade = frittel::Gradient(colors, frittel::GradientAppearance::Point::top(),
//                                 frittel::GradientAppearance::Point::bottom());
//   frittel::apply(layer, fade.appearance(view.traitCollection()));
#include <optional>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/Point.hpp"
#include "platform/uikit/TraitCollection.hpp"

namespace frittel {

struct GradientAppearance {
    /// Linear (0), radial (1), conic (2); the layer types axial, radial, conic.
    enum class GradientType { linear = 0, radial = 1, conic = 2 };
    /// The type of a raw value; none for any other value.
    static std::optional<GradientType> gradientType(int rawValue);

    /// A named position in the unit square ((0, 0) top left), or a custom one.
    struct Point {
        platform::ui::Point value;
        static Point custom(platform::ui::Point p) { return {p}; }
        static Point top() { return {{0.5, 0.0}}; }
        static Point bottom() { return {{0.5, 1.0}}; }
        static Point left() { return {{0.0, 0.5}}; }
        static Point right() { return {{1.0, 0.5}}; }
        static Point topLeft() { return {{0.0, 0.0}}; }
        static Point topRight() { return {{1.0, 0.0}}; }
        static Point bottomLeft() { return {{0.0, 1.0}}; }
        static Point bottomRight() { return {{1.0, 1.0}}; }
        static Point center() { return {{0.5, 0.5}}; }
    };

    GradientAppearance(std::vector<platform::ui::Color> colors, platform::ui::Point startPoint,
                       platform::ui::Point endPoint, std::optional<std::vector<double>> locations = std::nullopt,
                       GradientType type = GradientType::linear);
    GradientAppearance(std::vector<platform::ui::Color> colors, Point startPoint, Point endPoint,
                       std::optional<std::vector<double>> locations = std::nullopt,
                       GradientType type = GradientType::linear);

    /// Black to clear, top to bottom, linear.
    static GradientAppearance blackToClear();
    /// Start and end exchanged.
    GradientAppearance swappingPoints() const;
    /// The colours in reverse order.
    GradientAppearance reversingColors() const;

    std::vector<platform::ui::Color> colors;
    platform::ui::Point startPoint;
    platform::ui::Point endPoint;
    std::optional<std::vector<double>> locations;
    GradientType type;

    friend bool operator==(const GradientAppearance&, const GradientAppearance&) = default;
};

struct Gradient {
    Gradient(GradientAppearance anyAppearance, std::optional<GradientAppearance> darkAppearance = std::nullopt);
    Gradient(std::vector<platform::ui::Color> colors, platform::ui::Point startPoint, platform::ui::Point endPoint,
             std::optional<std::vector<double>> locations = std::nullopt,
             GradientAppearance::GradientType type = GradientAppearance::GradientType::linear);
    Gradient(std::vector<platform::ui::Color> colors, GradientAppearance::Point startPoint,
             GradientAppearance::Point endPoint, std::optional<std::vector<double>> locations = std::nullopt,
             GradientAppearance::GradientType type = GradientAppearance::GradientType::linear);

    static Gradient blackToClear();
    Gradient swappingPoints() const;
    Gradient reversingColors() const;
    /// The dark appearance in dark mode when there is one, else the any one.
    const GradientAppearance& appearance(const platform::ui::TraitCollection& traits) const;

    GradientAppearance anyAppearance;
    std::optional<GradientAppearance> darkAppearance;

    friend bool operator==(const Gradient&, const Gradient&) = default;
};

/// Writes the appearance into the layer: colours, points, locations (none:
/// spread evenly) and type. No appearance clears the colours only.
void apply(platform::ui::GradientLayer& layer, const std::optional<GradientAppearance>& appearance);

}  // namespace frittel
