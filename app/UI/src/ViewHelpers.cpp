#include "QuorvoUI/ViewHelpers.hpp"

#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::ui {

using platform::ui::Constraints;
using platform::ui::LayoutConstraint;
using platform::ui::View;

Constraints anchor(View& view, const AnchorSpec& spec) {
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    Constraints made;
    if (spec.top) made.push_back(view.topAnchor().constraint(*spec.top, spec.paddingTop));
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
    layer.masksToBounds = false;
    layer.shadowOffset = offset;
    layer.shadowColor = color;
    layer.shadowRadius = radius;
    layer.shadowOpacity = opacity;
    const auto background = view.backgroundColor();
    view.setBackgroundColor(std::nullopt);
    layer.setBackgroundColor(background);
}

void makeRounded(View& view) {
    view.layer().masksToBounds = false;
    view.layer().setCornerRadius(view.frame().height() / 2);
    view.setClipsToBounds(true);
}

std::shared_ptr<platform::ui::GradientLayer> addGradient(View& view, const std::vector<platform::ui::Color>& colors,
                                                         const std::vector<double>& locations) {
    auto gradient = std::make_shared<platform::ui::GradientLayer>();
    const double width = view.superview() ? view.superview()->frame().size.width : view.frame().size.width;
    gradient->setFrame({0, 0, width, view.frame().size.height});
    gradient->colors = colors;
    gradient->locations = locations;
    view.layer().insertSublayer(gradient, std::size_t{0});
    return gradient;
}

double cornerRadius(const View& view) { return view.layer().cornerRadius(); }

void setCornerRadius(View& view, double radius) {
    view.layer().setCornerRadius(radius);
    view.layer().masksToBounds = radius > 0;
}

}  // namespace quorvo::ui
