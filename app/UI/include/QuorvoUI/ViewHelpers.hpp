#pragma once
// Layout and look shorthands on views, in place of repeated constraint and
// layer code.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/LayoutAnchor.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {
class TextField;
}

namespace quorvo::ui {

/// What `anchor` pins: each anchor with its padding (a positive distance
/// inward on every side), and a width and height (0: none).
struct AnchorSpec {
    std::optional<platform::ui::LayoutYAxisAnchor> top;
    double paddingTop = 0;
    std::optional<platform::ui::LayoutYAxisAnchor> bottom;
    double paddingBottom = 0;
    std::optional<platform::ui::LayoutXAxisAnchor> leading;
    double paddingLeading = 0;
    std::optional<platform::ui::LayoutXAxisAnchor> trailing;
    double paddingTrailing = 0;
    double width = 0;
    double height = 0;
};

/// Turns the autoresizing-mask constraints off, then makes and activates, in
/// this order and only for what is given: top = top + padding, bottom =
/// bottom - padding, leading = leading + padding, trailing = trailing -
/// padding, the height, the width. Returns the constraints made.
platform::ui::Constraints anchor(platform::ui::View& view, const AnchorSpec& spec);

/// Centre X and Y equal to the other view's centre plus the offsets.
platform::ui::Constraints centerInView(platform::ui::View& view, platform::ui::View& other, double x = 0,
                                       double y = 0);

/// `anchor` to the superview's four edges (its safe area's, for the second
/// form) with no padding and no size; nothing when there is no superview.
platform::ui::Constraints fillSuperview(platform::ui::View& view);
platform::ui::Constraints fillSuperviewSafeArea(platform::ui::View& view);

/// The control that a touch at `point` (in `overlay`'s coordinates) would
/// reach among the views behind `overlay` in its superview, or none. An
/// overlay floating over a screen gives such touches to the control under
/// it rather than taking them itself.
platform::ui::View* controlBehind(platform::ui::View& overlay, platform::ui::Point point,
                                  const platform::ui::Event* event);

/// Sets the layer's shadow (after switching `masksToBounds` off), then moves
/// the view's background colour onto the layer.
void addShadow(platform::ui::View& view, const platform::ui::Color& color, platform::ui::Size offset,
               double radius, float opacity);

/// Corner radius half the frame's height, clipped to that shape.
void makeRounded(platform::ui::View& view);

/// A gradient layer below everything else in the view's layer: the width of
/// the superview's frame (the view's own without one), the view's height,
/// the colours and locations given, default (top to bottom) direction.
std::shared_ptr<platform::ui::GradientLayer> addGradient(platform::ui::View& view,
                                                         const std::vector<platform::ui::Color>& colors,
                                                         const std::vector<double>& locations);

/// The layer's corner radius; setting it also clips to bounds exactly when
/// the radius is positive.
double cornerRadius(const platform::ui::View& view);
void setCornerRadius(platform::ui::View& view, double radius);

/// The dark search bar of the library's list screens and the thin line above
/// it, both added to `root`: the bar `paddingTop` below the safe area's top,
/// 16 in from both sides, 40 high, with a cancel button and "done" as its
/// return key; the line (white at 16 %) 6 above the bar, edge to edge, 1 high.
struct DarkSearchBar {
    std::shared_ptr<platform::ui::SearchBar> bar;
    std::shared_ptr<platform::ui::View> separator;
};
DarkSearchBar addDarkSearchBar(platform::ui::View& root, double paddingTop, const std::string& placeholder,
                               const std::string& identifier,
                               std::weak_ptr<platform::ui::SearchBarDelegate> delegate);

/// Shows `text` as the field's placeholder in the light grey (#B3B3B3) the
/// dark screens draw placeholders in: the system's placeholder grey (30 %
/// opaque) is too faint to read on them.
void setLightGreyPlaceholder(platform::ui::TextField& field, const std::string& text);

}  // namespace quorvo::ui
