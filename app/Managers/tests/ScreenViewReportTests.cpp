// Screens report their declared analytics screen to the analytics manager
// each time they appear; a screen that declares none reports nothing.
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/services/FirebaseAnalytics.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::managers {
namespace {

// A minimal screen that declares whichever analytics screen it is given. The managers' enumeration
// is turned into its raw value, because the UI layer has an AnalyticsScreen type of its own.
class DeclaredScreen : public ui::BaseViewController {
public:
    explicit DeclaredScreen(AnalyticsScreen screen) : screen_(screen) {}
    ui::AnalyticsScreen analyticsScreen() const override { return ui::AnalyticsScreen(rawValue(screen_)); }

private:
    AnalyticsScreen screen_;
};

class ScreenViewReports : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        // The configuration is installed before the manager is first asked for. The second call
        // drops its result: it is made so that the shared manager exists before a screen appears.
        CorvaneManager::setShared(CorvaneManager::holding({}));
        AnalyticsManager::shared();
    }
    static std::vector<std::string> states() {
        std::vector<std::string> names;
        for (const auto& state : platform::services::Leanplum::advancedStates()) names.push_back(state.name);
        return names;
    }
};

TEST_F(ScreenViewReports, EveryAppearanceOfADeclaredScreenIsReportedAndAnEmptyOneNever) {
    auto settings = std::make_shared<DeclaredScreen>(AnalyticsScreen::settingsScreen);
    auto navigation = std::make_shared<platform::ui::NavigationController>(settings);
    auto window = show(navigation);
    // The settings screen has appeared once by now. The empty screen adds no report, and going
    // back makes the settings screen appear a second time, hence two states.
    navigation->pushViewController(std::make_shared<DeclaredScreen>(AnalyticsScreen::empty), false);
    ui.settle();
    ui.tap(platform::ui::test::byId("BackButton"));
    ui.settle();
    EXPECT_EQ(states(), (std::vector<std::string>{"screen_settings", "screen_settings"}));
    const auto firebase = platform::services::FirebaseAnalytics::loggedEvents();
    ASSERT_EQ(firebase.size(), 2u);
    // Here the event has one general name, while the states above carry the screen's own.
    EXPECT_EQ(firebase[1].name, "screen_view");
}

}  // namespace
}  // namespace quorvo::managers
