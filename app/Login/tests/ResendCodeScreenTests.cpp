// The resend rule (level and moment in user defaults, waits of 90, 180 and
// 360 s, the last level disabling) and the resend overlay counting down on
// virtual time.
#include <gtest/gtest.h>

#include <chrono>

#include "QuorvoLogin/ResendCodeViewController.hpp"
#include "QuorvoLogin/ResendCodeViewModel.hpp"
#include "QuorvoLogin/SelectCountryCodeViewController.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/RecordedScreenViews.hpp"
#include "QuorvoUI/ScreenViewTracking.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/FirebaseAuth.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace quorvo::login;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;

namespace {

using Model = ResendCodeViewModel;

// Fixture for the resend rule and its overlay. The level and its timestamp live in the standard
// user defaults, so separate models in one test share them, and tests seed or read them through
// `store` and `stored`. Time is virtual and moves through `advance`, which keeps `now()` in step
// with it.
class ResendCodeTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        registerLoginInterfaceFiles();
        // Pins the wall clock to the same literal that `now()` starts from; change both together,
        // or the timestamp checks fail.
        world.setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)));
    }
    // A running countdown holds its model; stop those this test started.
    void TearDown() override {
        for (const auto& model : models) {
            // The timer is empty for a model whose countdown never started or has already ended.
            if (model->smsTimer) model->smsTimer->invalidate();
        }
    }
    // Keeps each model in `models` so that `TearDown` can reach its timer; `emplace_back` returns
    // the new element, which is copied out to the caller.
    std::shared_ptr<Model> makeModel() { return models.emplace_back(std::make_shared<Model>("+12015550123")); }
    static std::int64_t stored(std::string_view key) { return platform::UserDefaults::standard()->integer(key); }
    static void store(std::string_view key, std::int64_t value) {
        platform::UserDefaults::standard()->set(platform::PropertyList(value), key);
    }
    // Counts only the time moved through `advance`; a direct `ui.advance` would leave this value
    // behind the clock.
    std::int64_t now() const { return 1'800'000'000 + elapsed; }
    void advance(std::chrono::seconds by) {
        ui.advance(by);
        elapsed += by.count();
    }

    /// The overlay shown over a plain screen, as the code screen shows it.
    std::shared_ptr<ResendCodeViewController> openOverlay() {
        // A second call in the same test reuses the window and `base`, so the earlier overlay must
        // have closed first.
        if (!window) window = show(base);
        auto overlay = quorvo::ui::instantiate<ResendCodeViewController>();
        // Set before `present`, so the overlay already has its model when it appears.
        overlay->viewModel = makeModel();
        base->present(overlay, false);
        ui.settle();
        return overlay;
    }
    // Looks the element up afresh on each call; the reference cast throws `std::bad_cast` if it is
    // not a button.
    const ui::Button& button() { return dynamic_cast<const ui::Button&>(ui.element(byId("ResendCodeButton"))); }

    std::shared_ptr<ui::ViewController> base = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    std::int64_t elapsed = 0;
    std::vector<std::shared_ptr<Model>> models;
};

TEST_F(ResendCodeTest, EachSuccessRaisesTheLevelAndTheWaitUntilTheLastDisablesForGood) {
    auto model = makeModel();
    EXPECT_EQ(model->smsButtonState(), (Model::ButtonState{"Send SMS", true})) << "a fresh installation";
    const std::int64_t waits[] = {90, 180, 360};
    for (int level = 1; level <= 3; ++level) {
        // A null error stands for success. Level 1 waits `waits[0]` = 90 s, level 2 waits 180 s
        // and level 3 waits 360 s.
        model->handleResendResult(nullptr);
        EXPECT_EQ(Model::retryLevel(), level);
        EXPECT_EQ(stored(Model::timestampKey), now());
        EXPECT_EQ(model->remainingSeconds(), waits[level - 1]);
        EXPECT_EQ(model->smsButtonState(),
                  (Model::ButtonState{"Send SMS again in " + std::to_string(waits[level - 1]) + " s", false}));
        // Advances by exactly the wait, which pins the boundary: the button is enabled at zero
        // seconds left, not one second later.
        advance(std::chrono::seconds(waits[level - 1]));
        EXPECT_EQ(model->smsButtonState(), (Model::ButtonState{"Send SMS", true}));
    }
    model->handleResendResult(nullptr);
    EXPECT_EQ(Model::retryLevel(), 4);
    // Far longer than the longest wait of 360 s, so the disabled button comes from level 4 itself
    // and not from a countdown.
    advance(1000s);
    EXPECT_EQ(model->smsButtonState(), (Model::ButtonState{"Send SMS", false}));
    model->handleResendResult(nullptr);
    EXPECT_EQ(Model::retryLevel(), 0) << "the level after the last";
}

TEST_F(ResendCodeTest, AFailedResendShowsItsTextAndChangesNothing) {
    auto window = show(base);
    // Starts from level 2, stamped 10 s ago, so that a raised level or a rewritten timestamp would
    // show in the checks below.
    store(Model::durationKey, 2);
    store(Model::timestampKey, now() - 10);
    auto model = makeModel();
    int enabled = 0;
    model->onEnableSMSButton = [&] { ++enabled; };
    model->handleResendResult(std::make_shared<quorvo::sdk::ApiError>(quorvo::sdk::ApiError::failure("Invalid phone number")));
    ui.runUntilIdle();
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Invalid phone number");
    EXPECT_EQ(Model::retryLevel(), 2);
    EXPECT_EQ(stored(Model::timestampKey), now() - 10);
    EXPECT_FALSE(model->smsTimer) << "no countdown starts";
}

TEST_F(ResendCodeTest, StoredLevelsOutsideTheRangeReadAsZeroAndAClockSetBackLengthensTheWait) {
    // Levels 0 to 4 are in use, so 5 is the first value past the top and -1 the first below the
    // bottom.
    for (std::int64_t bad : {7, -1, 5}) {
        store(Model::durationKey, bad);
        EXPECT_EQ(Model::retryLevel(), 0) << bad;
    }
    store(Model::durationKey, 1);
    store(Model::timestampKey, now() + 600);  // the clock went back ten minutes
    // Elapsed time is -600 s here, so the level 1 wait becomes 90 + 600 = 690 s; it is not capped
    // at 90.
    EXPECT_EQ(Model(std::string()).remainingSeconds(), 690);
}

TEST_F(ResendCodeTest, TheOverlayCountsDownOnVirtualTimeAndStopsWhenTheWaitIsOver) {
    // This model becomes `models.front()` and runs its own countdown. The overlay gets a different
    // model, which finds the 90 s wait through the stored level and timestamp.
    makeModel()->handleResendResult(nullptr);  // an earlier overlay's resend
    auto overlay = openOverlay();
    EXPECT_EQ(ui.text(byId("ResendCodeButton")), "Send SMS again in 90 s");
    EXPECT_FALSE(button().isEnabled());
    EXPECT_EQ(ui.text(byId("ResendCodeLabel")), "We'll send a new code to (201) 555-0123");
    EXPECT_EQ(ui.text(byId("ResendCancelButton")), "Cancel");
    ASSERT_TRUE(overlay->viewModel->smsTimer) << "the overlay starts the countdown";
    advance(1s);
    EXPECT_EQ(ui.text(byId("ResendCodeButton")), "Send SMS again in 89 s");
    // 1 + 88 s leaves one second of the 90, the last text before the button is enabled again.
    advance(88s);
    EXPECT_EQ(ui.text(byId("ResendCodeButton")), "Send SMS again in 1 s");
    advance(1s);
    EXPECT_EQ(ui.text(byId("ResendCodeButton")), "Send SMS");
    EXPECT_TRUE(button().isEnabled());
    EXPECT_FALSE(overlay->viewModel->smsTimer);
    EXPECT_FALSE(models.front()->smsTimer) << "the earlier overlay's countdown ended itself";
    // The cast gives null unless the shared tracker is the recording one, hence the assertion
    // before its names are read.
    auto views = std::dynamic_pointer_cast<quorvo::ui::RecordedScreenViews>(quorvo::ui::ScreenViewTracking::shared());
    ASSERT_TRUE(views);
    EXPECT_EQ(views->names(), (std::vector<std::string>{"screen_resend_sms"}));
}

TEST_F(ResendCodeTest, CancelClosesTheOverlay) {
    openOverlay();
    ui.tap(byId("ResendCancelButton"));
    // Lets the dismissal finish before `presentedViewController` is checked.
    ui.settle();
    EXPECT_FALSE(base->presentedViewController());
}

TEST_F(ResendCodeTest, AResendClosesAtOnceAndAFailureLeavesTheRule) {
    openOverlay();
    ui.tap(byId("ResendCodeButton"));  // the provider has no endpoint: no network
    ui.runUntilIdle();
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Network error, Please try again later");
    // No success was recorded, so a new overlay would start without a wait.
    EXPECT_EQ(Model::retryLevel(), 0);
    ui.settle();
    EXPECT_FALSE(base->presentedViewController());
}

TEST_F(ResendCodeTest, AResendThroughTheSandboxStartsTheWaitAcrossOverlays) {
    quorvo::sandbox::test::TrustedSandbox sandbox(world);
    // Set before the tap, so that the resend request goes to the sandbox, which stays alive until
    // the test ends.
    platform::services::Auth::setEndpoint(sandbox->baseURL());
    openOverlay();
    ui.tap(byId("ResendCodeButton"));
    // The reply arrives asynchronously, so the test runs the world until the success has stored
    // level 1; tapping alone proves nothing yet.
    ASSERT_TRUE(quorvo::sdk::test::settleUntil(world, [] { return Model::retryLevel() == 1; }));
    EXPECT_EQ(quorvo::managers::PhoneAuthManager::shared()->normalizedPhoneNumber, "12015550123");
    // Lets the first overlay finish closing before `base` presents another.
    ui.settle();
    // This overlay has a new model, so its 90 s wait can come only from the stored state.
    openOverlay();
    EXPECT_FALSE(button().isEnabled());
    EXPECT_EQ(ui.text(byId("ResendCodeButton")), "Send SMS again in 90 s");
}

}  // namespace
