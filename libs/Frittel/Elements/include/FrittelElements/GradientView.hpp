#pragma once
// A view whose backing layer is a gradient layer showing `gradient`, in the
// appearance of its current interface style; it switches appearance when
// the style changes. Setting an equal gradient again leaves the layer
// alone; setting none clears the colours. Main thread only.
#include <optional>

#include "FrittelElements/Gradient.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/View.hpp"

namespace frittel {

class GradientView : public platform::ui::View {
public:
    GradientView();
    explicit GradientView(platform::ui::Rect frame);

    const std::optional<Gradient>& gradient() const { return gradient_; }
    virtual void setGradient(std::optional<Gradient> gradient);
    platform::ui::GradientLayer& gradientLayer() const;

    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;

private:
    void applyCurrent();
    std::optional<Gradient> gradient_;
};

}  // namespace frittel
