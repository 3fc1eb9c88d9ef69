#pragma once
// A view that shows a two-colour gradient, set up in interface files through
// its three properties. Writing any of them redraws the gradient; a new
// view draws none until then (its colours start clear, horizontal).
//
// The gradient layer lies below the view's content, at the view's bounds
// (the view's layer stays a plain layer in this view layer).
#include <memory>

#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class GradientView : public platform::ui::View {
public:
    GradientView();
    explicit GradientView(platform::ui::Rect frame);

    const platform::ui::Color& start() const { return start_; }
    void setStart(platform::ui::Color color);
    const platform::ui::Color& end() const { return end_; }
    void setEnd(platform::ui::Color color);
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool horizontal);

    /// Colours [start, end]; left to right ((0, 0.5) to (1, 0.5)) when
    /// horizontal, else top to bottom ((0.5, 0) to (0.5, 1)).
    void updateGradient();
    platform::ui::GradientLayer& gradientLayer() const { return *gradient_; }

    void layoutSubviews() override;

private:
    platform::ui::Color start_ = platform::ui::Color::clear();
    platform::ui::Color end_ = platform::ui::Color::clear();
    bool horizontal_ = true;
    std::shared_ptr<platform::ui::GradientLayer> gradient_;
};

}  // namespace quorvo::ui
