/*
 * Collects helpers for constraints, layer styling, a dark search bar and hit testing. The
 * constraint helpers turn off autoresizing translation, activate what they make and return it, so
 * a caller can change or deactivate it later; both fill helpers and the search bar go through
 * anchor. Views must already share an ancestor when they are constrained to each other.
 */
#include "QuorvoUI/ViewHelpers.hpp"

#include <algorithm>

#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::ui {

using platform::ui::Constraints;
using platform::ui::LayoutConstraint;
using platform::ui::View;

// Makes a constraint only for what the spec sets; a width or height of 0 means none, so a view
// can't be pinned to zero size this way.
Constraints anchor(View& view, const AnchorSpec& spec) {
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    Constraints made;
    if (spec.top) made.push_back(view.topAnchor().constraint(*spec.top, spec.paddingTop));
    // Bottom and trailing paddings are negated so that positive values move inwards on every side:
    // a padding of 10 ends the view 10 above the given anchor.
    if (spec.bottom) made.push_back(view.bottomAnchor().constraint(*spec.bottom, -spec.paddingBottom));
    if (spec.leading) made.push_back(view.leadingAnchor().constraint(*spec.leading, spec.paddingLeading));
    if (spec.trailing) made.push_back(view.trailingAnchor().constraint(*spec.trailing, -spec.paddingTrailing));
    if (spec.height != 0) made.push_back(view.heightAnchor().constraint(spec.height));
    if (spec.width != 0) made.push_back(view.widthAnchor().constraint(spec.width));
    for (const auto& c : made) c->setActive(true);
    return made;
}

Constraints centerInView(View& view, View& other, double x, double y) {
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    Constraints made{view.centerXAnchor().constraint(other.centerXAnchor(), x),
                     view.centerYAnchor().constraint(other.centerYAnchor(), y)};
    LayoutConstraint::activate(made);
    return made;
}

Constraints fillSuperview(View& view) {
    View* superview = view.superview();
    // Without a superview nothing is constrained and the list is empty, so call this after
    // addSubview.
    if (superview == nullptr) return {};
    return anchor(view, {.top = superview->topAnchor(),
                         .bottom = superview->bottomAnchor(),
                         .leading = superview->leadingAnchor(),
                         .trailing = superview->trailingAnchor()});
}

Constraints fillSuperviewSafeArea(View& view) {
    View* superview = view.superview();
    if (superview == nullptr) return {};
    auto& guide = superview->safeAreaLayoutGuide();
    return anchor(view, {.top = guide.topAnchor(),
                         .bottom = guide.bottomAnchor(),
                         .leading = guide.leadingAnchor(),
                         .trailing = guide.trailingAnchor()});
}

void addShadow(View& view, const platform::ui::Color& color, platform::ui::Size offset, double radius,
               float opacity) {
    auto& layer = view.layer();
    // A layer that masks to its bounds would cut off its own shadow.
    layer.masksToBounds = false;
    layer.shadowOffset = offset;
    layer.shadowColor = color;
    layer.shadowRadius = radius;
    layer.shadowOpacity = opacity;
    // Read before the view's colour is cleared, then given to the layer, so the fill stays
    // visible.
    const auto background = view.backgroundColor();
    view.setBackgroundColor(std::nullopt);
    layer.setBackgroundColor(background);
}

void makeRounded(View& view) {
    view.layer().masksToBounds = false;
    // Half of the current height: 40 gives a radius of 20. It does not follow later size changes,
    // so call this after layout, and again after a resize.
    view.layer().setCornerRadius(view.frame().height() / 2);
    view.setClipsToBounds(true);
}

std::shared_ptr<platform::ui::GradientLayer> addGradient(View& view, const std::vector<platform::ui::Color>& colors,
                                                         const std::vector<double>& locations) {
    auto gradient = std::make_shared<platform::ui::GradientLayer>();
    // Takes the superview's width when there is one, as the view's own may not be laid out yet.
    // The frame is fixed here, so a later resize needs the returned layer's frame set again.
    const double width = view.superview() ? view.superview()->frame().size.width : view.frame().size.width;
    gradient->setFrame({0, 0, width, view.frame().size.height});
    gradient->colors = colors;
    gradient->locations = locations;
    // Index 0 puts the gradient behind the view's other sublayers.
    view.layer().insertSublayer(gradient, std::size_t{0});
    return gradient;
}

double cornerRadius(const View& view) { return view.layer().cornerRadius(); }

void setCornerRadius(View& view, double radius) {
    view.layer().setCornerRadius(radius);
    // Masking clips content to the rounded corners; a radius of 0 turns it off again.
    view.layer().masksToBounds = radius > 0;
}

DarkSearchBar addDarkSearchBar(View& root, double paddingTop, const std::string& placeholder,
                               const std::string& identifier,
                               std::weak_ptr<platform::ui::SearchBarDelegate> delegate) {
    namespace pui = platform::ui;
    const auto dark = colorFromHex("1C1C1E");
    auto bar = std::make_shared<pui::SearchBar>();
    // Added to root before anchor runs, because constraints between views without a common
    // ancestor can't be activated.
    root.addSubview(bar);
    bar->barTintColor = dark;
    bar->setBackgroundColor(dark);
    bar->delegate = std::move(delegate);
    setLightGreyPlaceholder(bar->searchTextField(), placeholder);
    bar->setShowsCancelButton(true);
    bar->setTintColor(pui::Color::white());
    bar->backgroundImage = pui::Image();
    bar->searchTextField().traits.returnKeyType = pui::ReturnKeyType::done;
    bar->setAccessibilityIdentifier(identifier);
    auto& safe = root.safeAreaLayoutGuide();
    anchor(*bar, {.top = safe.topAnchor(),
                  .paddingTop = paddingTop,
                  .leading = root.leadingAnchor(),
                  .paddingLeading = 16,
                  .trailing = root.trailingAnchor(),
                  .paddingTrailing = 16,
                  .height = 40});

    auto separator = std::make_shared<pui::View>();
    root.addSubview(separator);
    separator->setBackgroundColor(pui::Color::white().withAlphaComponent(0.16));
    anchor(*separator, {.top = bar->topAnchor(),
                        .paddingTop = -6,
                        .leading = root.leadingAnchor(),
                        .trailing = root.trailingAnchor(),
                        .height = 1});
    return {std::move(bar), std::move(separator)};
}

void setLightGreyPlaceholder(platform::ui::TextField& field, const std::string& text) {
    platform::ui::TextAttributes grey;
    grey.foregroundColor = colorFromHex("B3B3B3");
    field.setAttributedPlaceholder(platform::ui::AttributedString(text, grey));
}

// Finds the control that would get a touch at point, given in the overlay's coordinates, if the
// overlay weren't there. The overlay must be among its parent's subviews; without a parent the
// result is null.
View* controlBehind(View& overlay, platform::ui::Point point, const platform::ui::Event* event) {
    View* parent = overlay.superview();
    if (!parent) return nullptr;
    const auto& siblings = parent->subviews();
    // Later subviews lie in front, so the reverse walk meets them front to back, and stepping past
    // the overlay leaves just the siblings behind it.
    auto it = std::find_if(siblings.rbegin(), siblings.rend(), [&](const auto& v) { return v.get() == &overlay; });
    for (++it; it < siblings.rend(); ++it) {
        View* hit = (*it)->hitTest((*it)->convertFrom(point, &overlay), event);
        if (!hit) continue;
        // The hit may be a part of a control, such as a label inside a button, so the walk climbs
        // until it finds the control or reaches the parent.
        for (View* v = hit; v && v != parent; v = v->superview()) {
            if (dynamic_cast<platform::ui::Control*>(v)) return v;
        }
        // The frontmost view hit covers what lies further back, so the search ends even though it
        // belongs to no control.
        return nullptr;
    }
    return nullptr;
}

}  // namespace quorvo::ui
