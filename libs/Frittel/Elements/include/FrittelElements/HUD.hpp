#pragma once
// The floating hint bubble: a rounded panel with an optional image on the
// left, a multi-line text and an optional button on the right. It slides in
// at the top or the bottom of its host, fades in at the centre, on another
// view's centre line, or below or above a point (then with a small pointer
// aimed at the point), rests, and leaves again. A tap calls `didTap` and
// hides it; a vertical drag scrubs the disappearance (100 points complete
// it) and, released, lets it finish and calls `didDismiss`.
//
//   auto hud = frittel::HUD::make(frittel::HUD::HudType::imageText, hostView);
//   hud->label->setText("Saved");
//   hud->show(frittel::HUD::Position::top(), 3.0);  // 0.5 s in, 2 s resting, 0.5 s out
//
// The host is `presentingView` while it exists, else the view the fallback
// provider returns. Without a host the frame is zero and the HUD is attached
// nowhere. Timing runs on the platform clock (property animators). Main
// thread only.
#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/PropertyAnimator.hpp"
#include "platform/uikit/View.hpp"

namespace frittel {

class HUD : public platform::ui::View {
public:
    enum class HudType { imageText, textButton, imageTextButton };
    enum class Gravity { regular, inverted };

    struct Position {
        enum class Kind { centerOf, position, top, bottom, center };
        Kind kind = Kind::center;
        std::shared_ptr<platform::ui::View> view;  // centerOf: held strongly
        platform::ui::Point point;                 // position: in the host's coordinates

        static Position centerOf(std::shared_ptr<platform::ui::View> view) { return {Kind::centerOf, std::move(view), {}}; }
        static Position at(platform::ui::Point point) { return {Kind::position, nullptr, point}; }
        static Position top() { return {Kind::top, nullptr, {}}; }
        static Position bottom() { return {Kind::bottom, nullptr, {}}; }
        static Position center() { return {Kind::center, nullptr, {}}; }
    };

    using ViewProvider = std::function<std::shared_ptr<platform::ui::View>()>;

    /// Use `make` (the HUD wires its gesture to itself once owned).
    HUD(HudType type, ViewProvider fallbackViewProvider);
    static std::shared_ptr<HUD> make(HudType type, ViewProvider fallbackViewProvider);
    /// Hosted by the key window.
    static std::shared_ptr<HUD> makeInKeyWindow(HudType type);
    /// Hosted by `presentingView` (held weakly).
    static std::shared_ptr<HUD> make(HudType type, const std::shared_ptr<platform::ui::View>& presentingView);
    /// Creation from an archive is not supported: stops the process.
    [[noreturn]] static std::shared_ptr<HUD> fromCoder();

    const std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>();
    const std::shared_ptr<platform::ui::ImageView> imageView = std::make_shared<platform::ui::ImageView>();
    const std::shared_ptr<platform::ui::Label> label = std::make_shared<platform::ui::Label>();
    const std::shared_ptr<platform::ui::Button> button =
        std::make_shared<platform::ui::Button>(platform::ui::ButtonType::custom);
    const std::shared_ptr<platform::ui::ImageView> triangleView = std::make_shared<platform::ui::ImageView>();

    bool shouldShowTriangleView = true;
    double innerMargin = 10;
    double outerMargin = 20;
    /// Kept for the caller; the HUD does not read it.
    Position preferredPosition = Position::top();
    Gravity preferredGravity = Gravity::regular;
    HudType type;
    bool autoHide = true;
    bool dropShadow = true;
    std::weak_ptr<platform::ui::View> presentingView;
    ViewProvider fallbackViewProvider;
    std::shared_ptr<platform::ui::PropertyAnimator> showAnimation;
    std::shared_ptr<platform::ui::PropertyAnimator> hideAnimation;
    std::shared_ptr<platform::ui::PanGestureRecognizer> dismissalGestureRecognizer;
    std::optional<Position> lastKnownPosition;
    std::function<void()> didTap;
    std::function<void()> didDismiss;

    /// The bubble's colour (the HUD itself stays transparent).
    std::optional<platform::ui::Color> backgroundColor() const { return container->backgroundColor(); }
    void setBackgroundColor(std::optional<platform::ui::Color> color) override;
    double cornerRadius() const { return container->layer().cornerRadius(); }
    void setCornerRadius(double radius) { container->layer().setCornerRadius(radius); }

    virtual void setup();
    virtual void applyStyle();
    /// Shows at the position for `duration` seconds in all (with auto hide).
    virtual void show(const Position& position, double duration);
    virtual std::shared_ptr<platform::ui::PropertyAnimator> makeShowAnimator(const Position& position, double duration);
    virtual std::shared_ptr<platform::ui::PropertyAnimator> makeHideAnimator(const Position& position, double duration);
    virtual platform::ui::Image makeTriangleImage(Gravity gravity, platform::ui::Size size);
    /// Hides at once (0.2 s toward the last position, or in place).
    virtual void hide();
    /// The resting frame for the position in the host's coordinates; attaches
    /// the HUD to the host (zero without a host).
    virtual platform::ui::Rect frame(const Position& position);
    using platform::ui::View::frame;

    void layoutSubviews() override;
    platform::ui::Size intrinsicContentSize() const override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void handlePan(platform::ui::GestureRecognizer& recognizer);

private:
    std::shared_ptr<platform::ui::View> host() const;
    platform::ui::Rect offscreen(const Position& position);
    bool hasImage() const { return type == HudType::imageText || type == HudType::imageTextButton; }
    bool hasButton() const { return type == HudType::textButton || type == HudType::imageTextButton; }
};

/// Sizes compared as the HUD compares them: a < b when a is narrower or
/// shorter (not an ordering: both a < b and b < a can hold).
bool operator<(platform::ui::Size a, platform::ui::Size b);
bool operator>(platform::ui::Size a, platform::ui::Size b);
bool operator<=(platform::ui::Size a, platform::ui::Size b);
bool operator>=(platform::ui::Size a, platform::ui::Size b);

}  // namespace frittel
