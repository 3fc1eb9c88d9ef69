#include "QuorvoUI/RootShowable.hpp"

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/Console.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Screen.hpp"

namespace quorvo::ui {

using platform::ui::ViewController;
using platform::ui::Window;

Window* currentWindow(ViewController& controller) {
    if (Window* window = controller.view()->window()) return window;
    const auto windows = Window::allWindows();
    return windows.empty() ? nullptr : windows.front();
}

void showAsRoot(const std::shared_ptr<ViewController>& controller) {
    Window* window = currentWindow(*controller);
    if (window == nullptr) {
        platform::console::print("WARNING: no window!");
        return;
    }
    if (window->rootViewController()) {
        switchRootViewController(*window, controller, true);
    } else {
        window->setRootViewController(controller);
    }
    window->makeKeyAndVisible();
}

void switchRootViewController(Window& window, std::shared_ptr<ViewController> controller, bool animated,
                              std::function<void()> completion) {
    auto snapshot = std::make_shared<platform::ui::ImageView>(snapshotImage(window));
    snapshot->setFrame(window.bounds());
    window.addSubview(snapshot);

    // The window is held weakly: a window that ends meanwhile ends the switch.
    std::weak_ptr<Window> weakWindow = window.weakAs<Window>();
    auto finish = [weakWindow, controller = std::move(controller), snapshot, animated,
                   completion = std::move(completion)]() mutable {
        auto window = weakWindow.lock();
        if (!window) return;
        window->setRootViewController(controller);
        window->bringSubviewToFront(snapshot.get());
        if (!animated) {
            snapshot->removeFromSuperview();
            if (completion) completion();
            return;
        }
        platform::ui::View::animate(
            rootSwitchFadeDuration, [snapshot] { snapshot->setAlpha(0); },
            [snapshot, completion = std::move(completion)](bool) {
                snapshot->removeFromSuperview();
                if (completion) completion();
            });
    };
    dismissPresentedThen(weakWindow, std::move(finish));
}

namespace {

/// Whether a controller of the chain that `root` presents is being
/// presented or dismissed (a dismissal asked for then would be refused).
bool isPresentationMoving(const ViewController& root) {
    for (auto shown = root.presentedViewController(); shown; shown = shown->presentedViewController()) {
        if (shown->isBeingPresented() || shown->isBeingDismissed()) return true;
    }
    return false;
}

}  // namespace

void dismissPresentedThen(const std::weak_ptr<Window>& weakWindow, std::function<void()> then) {
    auto window = weakWindow.lock();
    if (!window) return;
    auto root = window->rootViewController();
    if (!root || !root->presentedViewController()) return then();
    if (isPresentationMoving(*root)) {
        // Another presentation or dismissal is on its way (a logout asks to
        // dismiss the settings, then to show the login): look again once it
        // has ended, rather than lose the switch.
        platform::DispatchQueue::main().asyncAfter(
            platform::DispatchTime::now() + presentationRetryDelay,
            [weakWindow, then = std::move(then)]() mutable { dismissPresentedThen(weakWindow, std::move(then)); });
        return;
    }
    root->dismiss(false, std::move(then));
}

platform::ui::Image snapshotImage(const platform::ui::View& view) {
    const platform::ui::Size size = view.bounds().size;
    if (!(size.width > 0 && size.height > 0)) return platform::ui::Image();
    return platform::ui::Image("", size, platform::ui::Screen::scale());
}

}  // namespace quorvo::ui
