#pragma once
// What the calendar's tests share: a key window over a plain screen, the
// sandbox as the app API and as the calendar provider, the demo user (or
// another) signed in to the app API, and the provider's sign-in sheet
// driven through its web page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuorvoCalendar/CalendarManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/GoogleSignIn.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "platform/webkit/WebView.hpp"
#include "QuorvoUI/ErrorCode.hpp"
#include "platform/rx/Observable.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::calendar::test {

namespace accounts = quorvo::sandbox::test;
using platform::ui::test::byId;
using platform::ui::test::byText;

class CalendarTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        platform::runResetHooks();
        // A fixed app day (mid-month, mid-day): the sandbox dates its
        // meetings by the world's clock, so no run depends on the real date.
        world.setWallTime(std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours(12));
        sandbox.start(world);
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES, bundle, std::filesystem::copy_options::recursive |
                                                                std::filesystem::copy_options::overwrite_existing);
        // The app's dark appearance, and its backend the sandbox.
        std::ofstream(bundle / "Info.json", std::ios::trunc)
            << R"({"UIUserInterfaceStyle":"Dark","API URL":")" << sandbox->baseURL() << R"("})";
        platform::Bundle::setMainBundlePath(bundle);
        auto& client = platform::services::GIDSignIn::sharedInstance();
        client.setEndpoint(sandbox->baseURL());
        client.clientID = "quorvo.apps";
        client.serverClientID = "quorvo.server.apps";
        client.scopes = {"https://www.googleapis.com/auth/drive.file"};
        signInAs(std::string(accounts::demoPhoneNumber));
        manager = CalendarManager::shared();
    }

    /// The app API session of the user with that phone (made when new).
    void signInAs(const std::string& phone) {
        auto user = accounts::userWithPhoneNumber(*sandbox, phone);
        if (!user) user = accounts::createUser(*sandbox, phone);
        sdk::QuorvoSDK::shared()->session->current =
            std::make_shared<sdk::SessionObject>(accounts::createSession(*sandbox, *user));
    }

    bool settleUntil(const std::function<bool()>& done) { return sdk::test::settleUntil(world, done); }

    /// The provider's sign-in sheet's web view, once its page is shown.
    platform::web::WebView* signInPage() {
        platform::web::WebView* page = nullptr;
        ui.settle();  // the sheet's presentation ends
        settleUntil([&] {
            page = dynamic_cast<platform::web::WebView*>(
                ui.find(byId(std::string(platform::services::GIDSignIn::webViewIdentifier))));
            return page && !page->isLoading() && !page->links().empty();
        });
        return page;
    }
    /// Follows the page's link with that text ("Allow", "Cancel") and lets
    /// the sheet close.
    bool follow(const std::string& text) {
        auto* page = signInPage();
        if (!page) return false;
        for (const auto& link : page->links()) {
            if (link.text == text) {
                page->followLink(link);
                // The sheet goes away (animated) before the outcome.
                ui.settle();
                return true;
            }
        }
        return false;
    }

    /// Links the calendar as a finished sign-in would, without the sheet.
    void linkCalendar() {
        manager->exchangeServerAuthCode(accounts::issueCalendarServerCode(*sandbox));
        ASSERT_TRUE(settleUntil([&] { return manager->calendarName().has_value(); }));
    }

    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<CalendarManager> manager;
};

/// Everything a stream of meeting lists delivered.
struct Seen {
    std::vector<std::vector<sdk::CalendarEvent>> lists;
    std::vector<std::string> errors;
    platform::rx::Disposable subscription;

    void watch(const platform::rx::Observable<std::vector<sdk::CalendarEvent>>& stream) {
        subscription = stream.subscribe([this](const auto& list) { lists.push_back(list); },
                                        [this](std::exception_ptr e) {
                                            errors.push_back(quorvo::ui::localizedDescription(e));
                                        });
    }
};

}  // namespace quorvo::calendar::test
