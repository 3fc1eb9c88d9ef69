#pragma once
// A light-grey disc that swells to `scale` times its size and back (0.7 s
// each way, for ever) behind a control to invite a tap, and reports taps.
// Made from interface files only (the default constructor stands for that).
// The disc and a covering button are made on the first layout; starting
// before that does nothing. The button joins the superview when there is
// one, so that it covers the view and what lies under it; a touch on the
// view itself also runs `onTap`. Main thread only.
#include <functional>
#include <memory>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class PulsingView : public platform::ui::View {
public:
    PulsingView();

    double scale = 1.5;
    std::function<void()> onTap;
    float animationOpacity = 0.75f;
    std::shared_ptr<platform::ui::ShapeLayer> pulsatingLayer;
    std::shared_ptr<platform::ui::Button> button;
    bool isAnimating = false;

    /// Half the frame's width and height, computed on first use, then kept.
    platform::ui::Point viewCenter();
    void startPulsing();

    void layoutSubviews() override;
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

private:
    void setupPulsatingLayer();
    std::optional<platform::ui::Point> viewCenter_;
};

}  // namespace quorvo::ui
