#pragma once
// The base of a UI test (the PlatformUIKitTesting target): a fresh world,
// the UI driver, and a key window to show a screen in. Screens are found,
// tapped and read through `ui` only; `ui.screen()` dumps the visible windows
// as text for whole-screen assertions.
//
//   class LoginScreenTest : public platform::ui::test::ScreenTest {};
//   TEST_F(LoginScreenTest, SignsIn) {
//       auto window = show(std::make_shared<LoginViewController>());
//       ui.type(byId("phoneField"), "+15555550100");
//       ui.tap(byId("continueButton"));
//       ui.settle();
//       EXPECT_EQ(ui.text(byId("title")), "Welcome");
//   }
#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace platform::ui::test {

class ScreenTest : public ::testing::Test {
protected:
    platform::test::World world;
    Driver ui;

    /// A key window showing `root`, settled. Keep the window while the test runs.
    std::shared_ptr<Window> show(std::shared_ptr<ViewController> root);
};

}  // namespace platform::ui::test
