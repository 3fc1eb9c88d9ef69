// The browser sheet as the user sees it: its bar under the status bar in
// the colour the app prefers, "Done" and the address readable on it and
// within reach, and "Done" closing the sheet.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScreenAudit.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "platform/webkit/SafariViewController.hpp"

namespace platform::web {
namespace {

using ui::test::byId;

class SafariSheet : public ui::test::ScreenTest {};

TEST_F(SafariSheet, ItsBarSitsUnderTheStatusBarWithDoneAndTheAddressReadableOnIt) {
    const struct Case {
        const char* name;
        std::optional<ui::Color> bar;
        std::optional<ui::Color> controls;
    } cases[] = {{"the app's black bar", ui::Color::black(), ui::Color::white()}, {"the system's bar", {}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto base = std::make_shared<ui::ViewController>();
        auto window = show(base);
        auto browser = std::make_shared<SafariViewController>(*URL::make("https://www.quorvo.app/recording-laws"));
        browser->preferredBarTintColor = c.bar;
        browser->preferredControlTintColor = c.controls;
        base->present(browser, false);
        ui.settle();
        const double safeTop = window->safeAreaInsets().top;
        ASSERT_GT(safeTop, 0);
        auto& done = ui.element(byId(SafariViewController::doneButtonIdentifier));
        auto& address = ui.element(byId("SafariAddress"));
        auto& bar = ui.element(byId("SafariBar"));
        const auto onScreen = [](const ui::View& v) { return v.convert(v.bounds(), nullptr); };
        EXPECT_EQ(onScreen(bar).minY(), 0);
        EXPECT_EQ(onScreen(bar).maxY(), safeTop + 44);
        if (c.bar) {
            EXPECT_EQ(bar.backgroundColor(), *c.bar);
        }
        EXPECT_GE(onScreen(done).minY(), safeTop) << "not under the status bar";
        EXPECT_GE(onScreen(done).height(), 44);
        EXPECT_EQ(onScreen(address).maxX(), window->bounds().width() - 16);
        // Nothing the audit finds on "Done" or the address: readable on the
        // bar, whole, large enough to touch.
        std::string found;
        for (const auto& finding : ui.audit()) {
            if (finding.identifier == "SafariAddress" || finding.identifier == SafariViewController::doneButtonIdentifier)
                found += finding.description() + "\n";
        }
        EXPECT_EQ(found, "");
        ui.tap(byId(SafariViewController::doneButtonIdentifier));
        ui.settle();
        EXPECT_EQ(base->presentedViewController(), nullptr) << "Done closes the sheet";
    }
}

}  // namespace
}  // namespace platform::web
