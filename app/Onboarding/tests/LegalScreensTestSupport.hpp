#pragma once
// What the tests of the legal screens share: a key window and the UI driver,
// the app's strings in the main bundle, the app API pointed at an
// in-process sandbox (which serves the legal documents and answers 451 for a
// user behind on them), and small readers of what the sandbox received.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/ConsentViewController.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "QuorvoUI/AppDelegateWindow.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "sandbox/LegalDocuments.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/FixedReply.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::onboarding::test {

class LegalScreenTest : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        sandbox.start(world);
        bundle = world.containerRoot().parent_path() / "legal-bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES_LEGAL, bundle,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::ofstream(bundle / "Info.json", std::ios::trunc)
            << R"({"API URL":")" << sandbox->baseURL() << apiPath()
            << R"(","App Name Short":"Quorvo","CFBundleName":"Quorvo"})";
        platform::Bundle::setMainBundlePath(bundle);
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding({}));
        registerConsentStoryboard();
        if (!apiPath().empty()) reply = std::make_unique<sandbox::test::FixedReply>(*sandbox, apiPath());
    }

    /// A plain screen in the key window, which is the app delegate's, and the
    /// consent manager observing the refusals, as at launch.
    void showAppWindow() {
        appWindow = show(appRoot);
        ui::setAppDelegateWindow([this] { return appWindow; });
        ConsentManager::shared();
    }

    /// What the app API's base URL adds to the sandbox's: a prefix under
    /// which `reply` answers everything.
    virtual std::string apiPath() const { return {}; }

    bool waitFor(const std::function<bool()>& done) { return sdk::test::settleUntil(world, done); }
    /// Settles, then moves the clock by `seconds` and settles again.
    void after(double seconds) {
        world.runUntilIdle();
        world.advance(platform::Clock::fromSeconds(seconds));
        world.runUntilIdle();
    }

    /// Signs the demo user in with a new session of the sandbox.
    void signIn() {
        const auto user = *sandbox::test::userWithPhoneNumber(*sandbox, std::string(sandbox::test::demoPhoneNumber));
        token = sandbox::test::createSession(*sandbox, user);
        sdk::QuorvoSDK::shared()->sessionService().current = std::make_shared<sdk::SessionObject>(token);
    }
    std::string documentHash(std::string_view kind) { return sandbox::legalDocumentHash(sandbox->database(), kind); }
    /// The requests received whose path is `path`, oldest first.
    std::vector<sandbox::Request> received(const std::string& path) const {
        std::vector<sandbox::Request> found;
        for (auto& request : sandbox->receivedRequests()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }

    sandbox::test::TrustedSandbox sandbox;
    std::unique_ptr<sandbox::test::FixedReply> reply;
    std::filesystem::path bundle;
    std::string token;
    std::shared_ptr<platform::ui::ViewController> appRoot = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::Window> appWindow;
};

}  // namespace quorvo::onboarding::test
