/*
 * Floats a round button over the app in a window of its own and turns gestures on it into movement
 * and callbacks. A tap or a long press travels from the container view through its controller to
 * the visibility manager, which runs its own callback if one is set. Each step holds its target
 * weakly, so a gesture that arrives after the target has gone does nothing. The window and the
 * container view both accept touches only inside the button's frame, which leaves the rest of the
 * screen to the windows below.
 */
#include "SecretMenuImplementation/FloatingMenuButton.hpp"

#include "Brasko/ClampingInterval.hpp"
#include "Brasko/TargetActionable.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Screen.hpp"

namespace secretmenu {

namespace ui = platform::ui;

namespace {
constexpr double fabSize = 50;
}  // namespace

std::shared_ptr<SecretMenuFABContainerView> SecretMenuFABContainerView::fromArchive() {
    platform::fatalError("init(coder:) has not been implemented");
}

// `position` is the button's centre, not its corner. In a 390 by 844 frame at the origin it starts
// at (310, 724), so the 50-point button's frame begins at (285, 699).
SecretMenuFABContainerView::SecretMenuFABContainerView(ui::Rect frame)
    : ui::View(frame), position{frame.maxX() - 80, frame.maxY() - 120}, fab(std::make_shared<ui::Button>()) {
    addSubview(fab);
    fab->setUserInteractionEnabled(true);
    setBackgroundColor(ui::Color::clear());
    fab->setTitle("⚙️");
    fab->setAccessibilityIdentifier("secretMenu.fab");
    fab->setBackgroundColor(ui::Color::black());
    fab->layer().borderWidth = 5;
    fab->layer().borderColor = ui::Color::white().withAlphaComponent(0.3);
    fab->layer().shadowOpacity = 1.0F;
    fab->layer().shadowRadius = 5;
    fab->layer().shadowOffset = {3, 5};
    fab->layer().shadowColor = ui::Color::black().withAlphaComponent(0.5);
    fab->setFrame({position.x - fabSize / 2, position.y - fabSize / 2, fabSize, fabSize});
    fab->layer().setCornerRadius(fabSize / 2);
}

// `weak_from_this` is empty until a shared pointer owns the view, so the gestures are attached in
// this second step. A view constructed directly shows the button but does not react to it.
std::shared_ptr<SecretMenuFABContainerView> SecretMenuFABContainerView::make(ui::Rect frame) {
    auto view = std::make_shared<SecretMenuFABContainerView>(frame);
    view->attachRecognizers();
    return view;
}

void SecretMenuFABContainerView::attachRecognizers() {
    // Made after construction: the recognisers' actions hold the view weakly.
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<SecretMenuFABContainerView>(weak.lock()); };
    auto pan = std::make_shared<ui::PanGestureRecognizer>([self](ui::GestureRecognizer& r) {
        if (auto view = self()) view->move(static_cast<ui::PanGestureRecognizer&>(r));
    });
    pan->minimumNumberOfTouches = 1;
    pan->maximumNumberOfTouches = 1;
    fab->addGestureRecognizer(pan);
    brasko::setAction<ui::Button>(*fab, ui::ControlEvent::touchUpInside, [self](ui::Button&) {
        if (auto view = self(); view && view->didToggleSecretMenuVisibility) view->didToggleSecretMenuVisibility();
    });
    fab->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>([self](ui::GestureRecognizer& r) {
        if (auto view = self()) view->onFABLongPress(r);
    }));
}

// The recogniser reports several states during one press. Acting on the end alone gives one toggle
// per press, when the finger lifts, and none for a cancelled press.
void SecretMenuFABContainerView::onFABLongPress(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizerState::ended) return;
    if (didToggleFABVisibility) didToggleFABVisibility();
}

void SecretMenuFABContainerView::move(ui::PanGestureRecognizer& recognizer) {
    const ui::Point translation = recognizer.translation(this);
    // The translation accumulates over a drag, so it is zeroed after each reading to leave only
    // the new distance. Without this, reports of 10 and then 15 points in total would move the
    // button by 25.
    recognizer.setTranslation({0, 0}, this);
    const ui::Size size = fab->bounds().size;
    const ui::Rect area = bounds();
    // The limits keep the whole button inside the view: with a width of 390 and a 50-point button,
    // the centre's x stays between 25 and 365.
    const ui::Point next{brasko::clamped(position.x + translation.x, size.width / 2, area.width() - size.width / 2),
                         brasko::clamped(position.y + translation.y, size.height / 2, area.height() - size.height / 2)};
    const bool moved = next != position;
    position = next;
    if (moved) fab->setCenter(position);
}

// Null outside the button means that this transparent, screen-sized view does not take touches
// itself.
ui::View* SecretMenuFABContainerView::hitTest(ui::Point point, const ui::Event*) {
    return fab->frame().contains(point) ? fab.get() : nullptr;
}

void SecretMenuFABContainerView::layoutSubviews() {
    ui::View::layoutSubviews();
    fab->setBounds({0, 0, fabSize, fabSize});
    // Layout restores the centre from `position`, so a button that was dragged stays where it was
    // left.
    fab->setCenter(position);
    fab->layer().setCornerRadius(fab->bounds().height() / 2);
}

// Swaps the loaded view for the container, using the loaded view's frame. The controller must
// already be owned by a shared pointer, otherwise the weak references made here are empty and the
// gestures go nowhere.
void SecretMenuFABViewController::viewDidLoad() {
    fabContainer = SecretMenuFABContainerView::make(view()->frame());
    setView(fabContainer);
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<SecretMenuFABViewController>(weak.lock()); };
    fabContainer->didToggleSecretMenuVisibility = [self] {
        if (auto c = self(); c && c->didToggleSecretMenuVisibility) c->didToggleSecretMenuVisibility();
    };
    fabContainer->didToggleFABVisibility = [self] {
        if (auto c = self(); c && c->didToggleFABVisibility) c->didToggleFABVisibility();
    };
}

SecretMenuFABContainerWindow::SecretMenuFABContainerWindow(ui::Rect frame) : ui::Window(frame) {
    setBackgroundColor(ui::Color::clear());
    setWindowLevel(ui::WindowLevels::alert);
}

bool SecretMenuFABContainerWindow::pointInside(ui::Point point, const ui::Event*) const {
    auto* controller = dynamic_cast<SecretMenuFABViewController*>(rootViewController().get());
    if (!controller || !controller->fabContainer) return false;
    const auto& container = controller->fabContainer;
    // The point arrives in the window's coordinates and the button's frame is in the container's,
    // hence the conversion before the comparison.
    return container->fab->frame().contains(container->convertFrom(point, this));
}

// Creates the window on the first call and returns the same one afterwards. The manager must be
// owned by a shared pointer by then, because the callbacks keep only a weak reference to it.
const std::shared_ptr<SecretMenuFABContainerWindow>& FABVisibilityManager::window() {
    if (window_) return window_;
    window_ = std::make_shared<SecretMenuFABContainerWindow>(ui::Screen::bounds());
    auto controller = std::make_shared<SecretMenuFABViewController>();
    std::weak_ptr<FABVisibilityManager> weak = weak_from_this();
    controller->didToggleSecretMenuVisibility = [weak] {
        if (auto m = weak.lock(); m && m->didToggleSecretMenuVisibility) m->didToggleSecretMenuVisibility();
    };
    controller->didToggleFABVisibility = [weak] {
        if (auto m = weak.lock(); m && m->didToggleFABVisibility) m->didToggleFABVisibility();
    };
    window_->setRootViewController(controller);
    // The new window stays hidden until a caller shows it.
    window_->setHidden(true);
    return window_;
}

}  // namespace secretmenu
