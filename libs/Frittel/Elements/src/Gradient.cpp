/*
 * Describes gradients as values and copies them onto a gradient layer. A Gradient pairs a general
 * appearance with an optional dark one, and appearance() picks between them by the interface
 * style. The transforming methods return changed copies and leave the original alone. apply() is
 * the one step that touches a layer.
 */
#include "FrittelElements/Gradient.hpp"

#include <algorithm>

namespace frittel {

// Accepts 0 to 2; another raw value, such as 3 or -1, gives nullopt instead of an invalid enum
// value.
std::optional<GradientAppearance::GradientType> GradientAppearance::gradientType(int rawValue) {
    switch (rawValue) {
        case 0: return GradientType::linear;
        case 1: return GradientType::radial;
        case 2: return GradientType::conic;
        default: return std::nullopt;
    }
}

GradientAppearance::GradientAppearance(std::vector<platform::ui::Color> colors, platform::ui::Point startPoint,
                                       platform::ui::Point endPoint, std::optional<std::vector<double>> locations,
                                       GradientType type)
    : colors(std::move(colors)), startPoint(startPoint), endPoint(endPoint), locations(std::move(locations)),
      type(type) {}

// Unwraps the named points and delegates, so both forms end up with the same stored coordinates.
GradientAppearance::GradientAppearance(std::vector<platform::ui::Color> colors, Point startPoint, Point endPoint,
                                       std::optional<std::vector<double>> locations, GradientType type)
    : GradientAppearance(std::move(colors), startPoint.value, endPoint.value, std::move(locations), type) {}

// The points are in the layer's unit space: x stays at 0.5 while y runs from 0 to 1, which makes
// the gradient vertical.
GradientAppearance GradientAppearance::blackToClear() {
    return GradientAppearance({platform::ui::Color::black(), platform::ui::Color::clear()}, platform::ui::Point{0.5, 0},
                              platform::ui::Point{0.5, 1});
}

GradientAppearance GradientAppearance::swappingPoints() const {
    GradientAppearance copy = *this;
    std::swap(copy.startPoint, copy.endPoint);
    return copy;
}

// Locations stay as they are. Colours A, B, C at 0, 0.2, 1 become C, B, A at 0, 0.2, 1, so B keeps
// its stop.
GradientAppearance GradientAppearance::reversingColors() const {
    GradientAppearance copy = *this;
    std::reverse(copy.colors.begin(), copy.colors.end());
    return copy;
}

Gradient::Gradient(GradientAppearance anyAppearance, std::optional<GradientAppearance> darkAppearance)
    : anyAppearance(std::move(anyAppearance)), darkAppearance(std::move(darkAppearance)) {}

Gradient::Gradient(std::vector<platform::ui::Color> colors, platform::ui::Point startPoint,
                   platform::ui::Point endPoint, std::optional<std::vector<double>> locations,
                   GradientAppearance::GradientType type)
    : anyAppearance(std::move(colors), startPoint, endPoint, std::move(locations), type) {}

Gradient::Gradient(std::vector<platform::ui::Color> colors, GradientAppearance::Point startPoint,
                   GradientAppearance::Point endPoint, std::optional<std::vector<double>> locations,
                   GradientAppearance::GradientType type)
    : anyAppearance(std::move(colors), startPoint, endPoint, std::move(locations), type) {}

Gradient Gradient::blackToClear() { return Gradient(GradientAppearance::blackToClear()); }

// Both appearances are changed, so light and dark stay in step; a missing dark one stays missing.
Gradient Gradient::swappingPoints() const {
    return Gradient(anyAppearance.swappingPoints(),
                    darkAppearance ? std::optional(darkAppearance->swappingPoints()) : std::nullopt);
}

Gradient Gradient::reversingColors() const {
    return Gradient(anyAppearance.reversingColors(),
                    darkAppearance ? std::optional(darkAppearance->reversingColors()) : std::nullopt);
}

// Dark style without a dark appearance falls back to the general one. The result refers to a
// member, so it must not outlive this Gradient.
const GradientAppearance& Gradient::appearance(const platform::ui::TraitCollection& traits) const {
    if (traits.userInterfaceStyle == platform::ui::UserInterfaceStyle::dark && darkAppearance) return *darkAppearance;
    return anyAppearance;
}

void apply(platform::ui::GradientLayer& layer, const std::optional<GradientAppearance>& appearance) {
    if (!appearance) {
        // Clearing the colours is enough to empty the layer's gradient. Points, locations and type
        // keep their old values until the next appearance overwrites them.
        layer.colors.clear();
        return;
    }
    layer.colors = appearance->colors;
    layer.startPoint = appearance->startPoint;
    layer.endPoint = appearance->endPoint;
    // Missing locations are written as an empty list, so stops from an earlier gradient do not
    // linger on the layer.
    layer.locations = appearance->locations.value_or(std::vector<double>{});
    switch (appearance->type) {
        case GradientAppearance::GradientType::linear: layer.type = platform::ui::GradientType::axial; break;
        case GradientAppearance::GradientType::radial: layer.type = platform::ui::GradientType::radial; break;
        case GradientAppearance::GradientType::conic: layer.type = platform::ui::GradientType::conic; break;
    }
}

}  // namespace frittel
