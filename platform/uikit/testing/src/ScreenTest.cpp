/*
 * Gives a test a screen at rest: the root controller goes into a new key window, and the driver
 * settles before returning.
 */
#include "platform/uikit/testing/ScreenTest.hpp"

#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui::test {

std::shared_ptr<Window> ScreenTest::show(std::shared_ptr<ViewController> root) {
    auto window = std::make_shared<Window>();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    ui.settle();
    return window;
}

}  // namespace platform::ui::test
