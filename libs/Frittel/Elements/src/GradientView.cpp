/*
 * A view whose own layer is a gradient layer; it applies the stored gradient when that changes or
 * when light and dark switch.
 */
#include "FrittelElements/GradientView.hpp"

namespace frittel {

GradientView::GradientView() : GradientView(platform::ui::Rect{}) {}

GradientView::GradientView(platform::ui::Rect frame)
    : platform::ui::View(frame, std::make_shared<platform::ui::GradientLayer>()) {}

// The cast relies on the constructor, which hands the base view a GradientLayer as its backing
// layer.
platform::ui::GradientLayer& GradientView::gradientLayer() const {
    return static_cast<platform::ui::GradientLayer&>(layer());
}

void GradientView::setGradient(std::optional<Gradient> gradient) {
    // An equal gradient is dropped early, so the layer is not written again.
    if (gradient_ == gradient) return;
    gradient_ = std::move(gradient);
    applyCurrent();
}

void GradientView::applyCurrent() {
    if (gradient_) {
        frittel::apply(gradientLayer(), gradient_->appearance(traitCollection()));
    } else {
        frittel::apply(gradientLayer(), std::nullopt);
    }
}

void GradientView::traitCollectionDidChange(const platform::ui::TraitCollection& previous) {
    platform::ui::View::traitCollectionDidChange(previous);
    if (traitCollection().hasDifferentColorAppearance(previous)) applyCurrent();
}

}  // namespace frittel
