/*
 * Presents a controller over the application's main window, which it reaches through a function
 * installed beforehand. The installed function is asked for the window at each presentation, so no
 * window is held here. The result tells a missing function from a missing window or root
 * controller.
 */
#include "QuorvoUI/AppDelegateWindow.hpp"

#include "platform/core/ResettableSetting.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::ui {
namespace {

platform::ResettableSetting<AppDelegateWindow>& installed() {
    static platform::ResettableSetting<AppDelegateWindow> setting("quorvo.ui.appDelegateWindow",
                                                                  [] { return AppDelegateWindow{}; });
    return setting;
}

}  // namespace

void setAppDelegateWindow(AppDelegateWindow window) { installed().set(std::move(window)); }

AppDelegateWindow appDelegateWindow() { return installed().current(); }

Presentation presentOverAppDelegateWindow(const std::shared_ptr<platform::ui::ViewController>& controller,
                                          bool animated, std::function<void()> completion) {
    const auto windowOf = appDelegateWindow();
    // `completion` is dropped unrun on this and the other early returns; only a real presentation
    // passes it on.
    if (!windowOf) return Presentation::noAppDelegate;
    // The main executor carries the presentation out on its next turn: no
    // run-loop wake-up is needed.
    controller->modalPresentationStyle = platform::ui::ModalPresentationStyle::overFullScreen;
    controller->modalTransitionStyle = platform::ui::ModalTransitionStyle::coverVertical;
    const auto window = windowOf();
    if (!window) return Presentation::noWindow;
    auto presenter = window->rootViewController();
    if (!presenter) return Presentation::noWindow;
    // A controller that is already presenting cannot present a second one, so the one it presents
    // takes over.
    if (auto presented = presenter->presentedViewController()) presenter = presented;
    presenter->present(controller, animated, std::move(completion));
    return Presentation::presented;
}

}  // namespace quorvo::ui
