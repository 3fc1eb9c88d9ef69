/*
 * Shows a short message panel over a host view, slides or fades it in, and takes it away after a
 * delay, a tap or a drag. show() places the panel at its starting frame and builds two animators;
 * the end of the first starts the second if autoHide is set. A drag takes over the hide animator
 * and drives its progress by hand. Position and size come from frame(), which needs a host: the
 * presenting view if it still exists, else whatever the fallback provider returns. The last
 * position shown is kept for hide() and for placing the triangle.
 */
#include "FrittelElements/HUD.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "FrittelElements/FatalMessages.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/GraphicsImageRenderer.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/Window.hpp"

namespace frittel {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

constexpr double kHideDuration = 0.2;
// Side of the square triangle image as a share of the HUD's width: a width of 300 gives 11.4.
constexpr double kTriangleWidthShare = 0.038;
// Vertical drag distance that counts as the whole hide animation.
constexpr double kDragToDismiss = 100;

std::weak_ptr<HUD> weakHUD(HUD& hud) { return hud.weakAs<HUD>(); }

}  // namespace

// True if either side is smaller, so {1, 5} and {2, 3} are each less than the other. This is no
// sorting order; do not use it for std::sort or as a map key order.
bool operator<(Size a, Size b) { return a.width < b.width || a.height < b.height; }
bool operator>(Size a, Size b) { return b < a; }
bool operator<=(Size a, Size b) { return !(b < a); }
bool operator>=(Size a, Size b) { return !(a < b); }

HUD::HUD(HudType type, ViewProvider fallbackViewProvider)
    : View(Rect{}), type(type), fallbackViewProvider(std::move(fallbackViewProvider)) {
    setup();
}

std::shared_ptr<HUD> HUD::make(HudType type, ViewProvider fallbackViewProvider) {
    return std::make_shared<HUD>(type, std::move(fallbackViewProvider));
}

std::shared_ptr<HUD> HUD::makeInKeyWindow(HudType type) {
    // The key window is looked up when a host is needed, not when the HUD is made, so the HUD
    // follows a change of key window.
    return make(type, []() -> std::shared_ptr<View> {
        auto* window = platform::ui::Window::keyWindow();
        return window ? window->sharedAs<View>() : nullptr;
    });
}

std::shared_ptr<HUD> HUD::make(HudType type, const std::shared_ptr<View>& presentingView) {
    auto hud = make(type, ViewProvider([]() -> std::shared_ptr<View> { return nullptr; }));
    // Read back through lock(), so the HUD does not keep the presenting view alive. Once that view
    // is gone, this HUD has no host, because its fallback returns null.
    hud->presentingView = presentingView;
    return hud;
}

std::shared_ptr<HUD> HUD::fromCoder() { platform::fatalError(kInitCoderMessage); }

// The colour goes to the container, which is the part that fades; the HUD view itself stays
// unpainted by this call.
void HUD::setBackgroundColor(std::optional<platform::ui::Color> color) { container->setBackgroundColor(color); }

void HUD::setup() {
    label->setNumberOfLines(0);
    addSubview(container);
    container->addSubview(imageView);
    container->addSubview(label);
    container->addSubview(button);
    container->addSubview(triangleView);
    dismissalGestureRecognizer = std::make_shared<platform::ui::PanGestureRecognizer>(
        [this](platform::ui::GestureRecognizer& recognizer) { handlePan(recognizer); });
    addGestureRecognizer(dismissalGestureRecognizer);
    // Starts invisible; the show animator raises the alpha to 1.
    container->setAlpha(0);
}

void HUD::applyStyle() {
    auto& layer = container->layer();
    if (dropShadow) {
        // The path is a snapshot of the current bounds, so show() sets the frame before it calls
        // this. Masking has to be off, since a shadow lies outside the layer's bounds and would be
        // clipped.
        layer.shadowPath = platform::ui::BezierPath::roundedRect(bounds(), layer.cornerRadius());
        layer.masksToBounds = false;
        layer.shadowColor = platform::ui::Color::black();
        layer.shadowOffset = {0, 6};
        layer.shadowOpacity = 0.25f;
        layer.shadowRadius = 18;
    } else {
        layer.shadowOpacity = 0;
    }
    triangleView->setAlpha(shouldShowTriangleView ? 1 : 0);
}

std::shared_ptr<View> HUD::host() const {
    if (auto view = presentingView.lock()) return view;
    return fallbackViewProvider ? fallbackViewProvider() : nullptr;
}

// Computes the resting frame in the host's coordinates. It also adds the HUD to the host, so
// calling it is not a pure query. Without a host the result is an empty rectangle.
Rect HUD::frame(const Position& position) {
    auto hostView = host();
    if (!hostView) return {};
    hostView->addSubview(sharedAs<View>());
    const double h = intrinsicContentSize().height;
    // The narrower limit wins. With a host 400 wide, a readable width of 380 and an outerMargin of
    // 16, w is min(380, 368) = 368, and x is 200 - 184 = 16.
    const double w = std::min(hostView->readableContentGuide().layoutFrame().width(),
                              hostView->bounds().size.width - 2 * outerMargin);
    const double centerX = hostView->bounds().midX();
    double centerY = 0;
    switch (position.kind) {
        case Position::Kind::centerOf: {
            const auto& v = position.view;
            // A view's centre is given in its superview's coordinates, so the conversion starts
            // there; a view without a superview stands in for itself.
            const View* from = v->superview() ? v->superview() : v.get();
            centerY = hostView->convertFrom(v->center(), from).y;
            break;
        }
        case Position::Kind::position:
            // Regular gravity puts the HUD below the point, otherwise it goes above. For y = 100,
            // outerMargin 10 and h = 40, the HUD spans 110 to 150 or 50 to 90, leaving the margin
            // free for the triangle.
            centerY = preferredGravity == Gravity::regular ? position.point.y + outerMargin + h / 2
                                                           : position.point.y - outerMargin - h / 2;
            break;
        // The host's insets: the HUD's own depend on where it happens to be
        // (off-screen while it slides in, which would move its resting place).
        case Position::Kind::top: centerY = hostView->safeAreaInsets().top + outerMargin + h / 2; break;
        case Position::Kind::bottom:
            centerY = hostView->bounds().maxY() - hostView->safeAreaInsets().bottom - h / 2 - outerMargin;
            break;
        case Position::Kind::center: centerY = hostView->bounds().midY(); break;
    }
    return {centerX - w / 2, centerY - h / 2, w, h};
}

// Start and end frame of the slide. Only top and bottom positions move; the other kinds fade in
// place. A top HUD resting at inset + outerMargin goes to inset - height, so its lower edge meets
// the inset line. The size is the same as at rest.
Rect HUD::offscreen(const Position& position) {
    Rect r = frame(position);
    if (position.kind == Position::Kind::top) r.origin.y -= outerMargin + r.size.height;
    if (position.kind == Position::Kind::bottom) r.origin.y += outerMargin + r.size.height;
    return r;
}

void HUD::show(const Position& position, double duration) {
    lastKnownPosition = position;
    // Both earlier animators are stopped before the alpha and frame are reset, or a running one
    // could go on changing them.
    if (showAnimation) showAnimation->stopAnimation(true);
    if (hideAnimation) hideAnimation->stopAnimation(true);
    setUserInteractionEnabled(true);
    container->setAlpha(0);
    setFrame(offscreen(position));
    applyStyle();
    if (auto view = presentingView.lock()) {
        view->addSubview(sharedAs<View>());
    } else if (auto fallback = fallbackViewProvider ? fallbackViewProvider() : nullptr) {
        fallback->addSubview(sharedAs<View>());
    }
    showAnimation = makeShowAnimator(position, duration);
    showAnimation->startAnimation();
}

std::shared_ptr<platform::ui::PropertyAnimator> HUD::makeShowAnimator(const Position& position, double duration) {
    // The duration is split into six parts: one to appear, four to stay, one to hide. For 3
    // seconds that is 0.5 in, 2.0 of waiting and 0.5 out.
    const double step = duration / 6;
    auto weak = weakHUD(*this);
    auto animator = std::make_shared<platform::ui::PropertyAnimator>(
        step, platform::ui::AnimationCurve::easeInOut, [weak, position] {
            if (auto self = weak.lock()) {
                self->setFrame(self->frame(position));
                self->container->setAlpha(1);
            }
        });
    // The hide animator is looked up when this runs, not captured, so it may be created below. The
    // weak pointer lets the HUD be destroyed while an animation is pending.
    animator->addCompletion([weak, rest = duration - 2 * step](platform::ui::AnimatingPosition) {
        auto self = weak.lock();
        if (self && self->autoHide && self->hideAnimation) self->hideAnimation->startAnimation(rest);
    });
    hideAnimation = makeHideAnimator(position, step);
    return animator;
}

std::shared_ptr<platform::ui::PropertyAnimator> HUD::makeHideAnimator(const Position& position, double duration) {
    auto weak = weakHUD(*this);
    auto animator = std::make_shared<platform::ui::PropertyAnimator>(
        duration, platform::ui::AnimationCurve::easeInOut, [weak, position] {
            if (auto self = weak.lock()) {
                self->container->setAlpha(0);
                self->setFrame(self->offscreen(position));
            }
        });
    // The HUD leaves its host only when the hide animation completes, so it stays in the view tree
    // while fading.
    animator->addCompletion([weak](platform::ui::AnimatingPosition) {
        if (auto self = weak.lock()) self->removeFromSuperview();
    });
    return animator;
}

void HUD::hide() {
    if (showAnimation) showAnimation->stopAnimation(true);
    if (hideAnimation) hideAnimation->stopAnimation(true);
    // Builds a fresh animator, with its own short duration, in place of the one just stopped. A
    // HUD that was never shown uses the centre, where offscreen() adds no movement.
    hideAnimation = makeHideAnimator(lastKnownPosition.value_or(Position::center()), kHideDuration);
    hideAnimation->startAnimation();
}

void HUD::layoutSubviews() {
    View::layoutSubviews();
    const double W = bounds().size.width, H = bounds().size.height;
    container->setFrame(bounds());
    const Size imageSize = hasImage() ? imageView->intrinsicContentSize() : Size{};
    const Size buttonSize = hasButton() ? button->intrinsicContentSize() : Size{};
    imageView->setFrame({innerMargin, (H - imageSize.height) / 2, imageSize.width, imageSize.height});

    double labelX = innerMargin;
    if (imageSize.width > 0 || imageSize.height > 0) labelX += imageSize.width + innerMargin;
    // Counts the margins right of the label: one without a button, two with it. For W = 300,
    // innerMargin 10, an image 20 wide and a button 50 wide, labelX is 40 and the label gets 300 -
    // 40 - 50 - 20 = 190. It ends at 230, and the button starts at 240.
    const double k = buttonSize == Size{} ? 1 : 2;
    const double labelWidth = W - labelX - buttonSize.width - k * innerMargin;
    platform::ui::TextAttributes attributes;
    attributes.font = label->font();
    // Measures the wrapped height at the label's width, with no limit on height, so the text can
    // be centred vertically. The width is held at 0 or more, because a narrow HUD can make it
    // negative.
    const double textHeight =
        platform::ui::AttributedString(label->text(), attributes)
            .boundingRect({std::max(labelWidth, 0.0), std::numeric_limits<double>::infinity()})
            .size.height;
    label->setFrame({labelX, (H - textHeight) / 2, labelWidth, textHeight});
    button->setFrame({W - buttonSize.width - innerMargin, (H - buttonSize.height) / 2, buttonSize.width,
                      buttonSize.height});

    if (lastKnownPosition && lastKnownPosition->kind == Position::Kind::position) {
        const double s = W * kTriangleWidthShare;
        triangleView->setImage(makeTriangleImage(preferredGravity, {s, s}));
        auto hostView = host();
        // The stored point is in the host's coordinates and must be converted to the HUD's own, so
        // the triangle points at the target even where the HUD is not centred on it.
        const View* from = hostView ? hostView.get() : this;
        const double x = convertFrom(lastKnownPosition->point, from).x;
        // The triangle sits outside the HUD's bounds: below the lower edge for inverted gravity,
        // above the upper edge otherwise.
        triangleView->setFrame({x - s / 2, preferredGravity == Gravity::inverted ? H : -s, s, s});
    }
}

// Widths add up and heights take the largest. With innerMargin 10, text of 100x20 and an image of
// 30x40, the width is 120 + 40 = 160 and the height max(40, 60) = 60. layoutSubviews() uses the
// same margins, so change both together.
Size HUD::intrinsicContentSize() const {
    const Size text = label->intrinsicContentSize();
    double width = 2 * innerMargin + text.width;
    double height = 2 * innerMargin + text.height;
    if (hasImage()) {
        const Size image = imageView->intrinsicContentSize();
        width += image.width + innerMargin;
        height = std::max(height, 2 * innerMargin + image.height);
    }
    if (hasButton()) {
        const Size b = button->intrinsicContentSize();
        width += b.width + innerMargin;
        height = std::max(height, 2 * innerMargin + b.height);
    }
    return {width, height};
}

platform::ui::Image HUD::makeTriangleImage(Gravity gravity, Size size) {
    const double w = size.width, h = size.height;
    platform::ui::BezierPath path;
    // The two outlines mirror each other: 0.3578 is 1 - 0.6422, and 0.4141 is 1 - 0.5859. The
    // curve rounds the tip, and the wide side faces the HUD.
    if (gravity == Gravity::inverted) {
        path.move({0.3871 * w, 0.3578 * h});
        path.addCurve({0.6129 * w, 0.3578 * h}, {0.4481 * w, 0.4141 * h}, {0.5519 * w, 0.4141 * h});
        path.addLine({w, 0});
        path.addLine({0, 0});
    } else {
        path.move({0.3871 * w, 0.6422 * h});
        path.addCurve({0.6129 * w, 0.6422 * h}, {0.4481 * w, 0.5859 * h}, {0.5519 * w, 0.5859 * h});
        path.addLine({w, h + 1});
        path.addLine({0, h + 1});
    }
    // The first element is the move, so its last point is where the outline began.
    path.addLine(path.elements().front().points.back());
    path.close();

    const platform::ui::Color fill = backgroundColor().value_or(platform::ui::Color::clear());
    platform::ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    return platform::ui::GraphicsImageRenderer(size, format).image(
        [&](platform::ui::GraphicsImageRendererContext& context) { context.fill(path, fill); });
}

void HUD::touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) {
    View::touchesEnded(touches, event);
    // During an active drag the pan handler controls the hide animation, so a lifted finger must
    // not count as a tap as well.
    if (dismissalGestureRecognizer &&
        dismissalGestureRecognizer->state() == platform::ui::GestureRecognizerState::changed)
        return;
    if (didTap) didTap();
    hide();
}

void HUD::handlePan(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    // There is no hide animator before the first show() or hide(), so a drag has nothing to drive.
    if (!hideAnimation) return;
    switch (recognizer.state()) {
        // Pausing lets the drag set the progress directly instead of competing with the running
        // animation.
        case State::began: hideAnimation->pauseAnimation(); break;
        case State::changed: {
            auto* pan = dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer);
            if (!pan) break;
            auto hostView = host();
            const double dy = pan->translation(hostView ? hostView.get() : this).y;
            // Direction does not matter: 50 points up or down both give 0.5.
            hideAnimation->setFractionComplete(std::abs(dy) / kDragToDismiss);
            break;
        }
        case State::ended:
        case State::cancelled:
        case State::failed: {
            // Releasing the finger carries on with hiding however short the drag was; cancelled
            // and failed gestures do the same.
            hideAnimation->continueAnimation(0);
            auto weak = weakHUD(*this);
            // didDismiss is attached only here, so hiding by timeout or by tap does not call it.
            hideAnimation->addCompletion([weak](platform::ui::AnimatingPosition) {
                if (auto self = weak.lock())
                    if (self->didDismiss) self->didDismiss();
            });
            break;
        }
        default: break;
    }
}

}  // namespace frittel
