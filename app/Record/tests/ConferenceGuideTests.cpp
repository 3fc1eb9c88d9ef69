// The conference-activation guide presented over a plain screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "QuorvoRecord/ConferenceActivationViewController.hpp"
#include "platform/app/Application.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::record {
namespace {

using platform::ui::test::byId;
using platform::ui::test::byText;

// These tests work the conference-activation guide by taps over a bare root controller. SetUp
// shows the root and presents a new guide; a test then picks a carrier option, goes on through the
// continue or close control, and settles the screen before it checks. Results come from three
// places: the events held by Leanplum, whether the root still presents this guide, and the
// continued counter that the onContinue handler raises. Trips to the background and back are
// played through the shared Application.
class ConferenceGuide : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        root = std::make_shared<platform::ui::ViewController>();
        window = show(root);
        present();
    }
    // Builds a new guide on each call and sets its handler before it is shown. The continued
    // counter is not reset, so a test that presents twice must count on from the earlier value.
    void present() {
        guide = makeConferenceActivationViewController();
        guide->onContinue = [this] { ++continued; };
        guide->modalPresentationStyle = platform::ui::ModalPresentationStyle::overFullScreen;
        root->present(guide, true);
        ui.settle();
    }
    bool continueShown() { return ui.exists(byId("ConferenceActivationContinue")); }
    void pick(const char* option) {
        ui.tap(byId(option));
        ui.settle();
    }
    /// The last report of `name`, as "key=value" texts.
    static std::optional<std::string> reported(const std::string& name) {
        // Later matches overwrite earlier ones, so the newest event wins. An empty optional means
        // the event was never reported, while an empty string means it was reported without
        // parameters.
        std::optional<std::string> found;
        for (const auto& e : platform::services::Leanplum::trackedEvents()) {
            if (e.name != name) continue;
            std::string text;
            for (const auto& [key, value] : e.parameters) {
                // A value that is not a string reads as "?". Pairs are joined without a separator,
                // so exact comparisons suit events with at most one parameter.
                text += key + "=" + (value.stringValue() ? *value.stringValue() : std::string("?"));
            }
            found = text;
        }
        return found;
    }
    // Compares identity: another controller presented by the root, or none, counts as the guide
    // being gone.
    bool onScreen() { return root->presentedViewController() == guide; }

    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<ConferenceActivationViewController> guide;
    int continued = 0;
};

TEST_F(ConferenceGuide, TheContinueButtonWaitsForAnOptionEveryTimeTheGuideShows) {
    EXPECT_EQ(ui.text(byId("ConferenceActivationAttention")), "注意");
    EXPECT_FALSE(continueShown());
    // Called directly, because a button that is not shown cannot be tapped.
    guide->callNowTapped();  // nothing chosen: nothing happens
    ui.settle();
    EXPECT_FALSE(reported("conference_activation_cta"));
    pick("ConferenceActivationOption2");
    EXPECT_TRUE(continueShown());
    EXPECT_TRUE(guide->secondButton->isSelected);
    pick("ConferenceActivationOption1");
    EXPECT_FALSE(guide->secondButton->isSelected) << "one option at a time";
    EXPECT_EQ(guide->selectedPhoneNumber, "10086");

    // The same guide object is shown again with option 1 still chosen from before, so the hidden
    // button proves a reset on each showing and not just on creation.
    guide->dismiss(false);
    ui.settle();
    root->present(guide, false);
    ui.settle();
    EXPECT_FALSE(continueShown()) << "hidden again when shown again";
}

// The guide is in Chinese: its heading is drawn in its ideographs, across
// the two advances each is measured, not as the missing-glyph boxes that
// ideographs no face has (U+2A6D6, of the same width) draw.
TEST_F(ConferenceGuide, ItsChineseHeadingIsDrawnInItsIdeographs) {
    auto& heading = *guide->attentionLabel;
    ASSERT_EQ(heading.text(), "注意");
    // Copies the heading's rectangle out of a picture of the whole screen, row by row. Each pixel
    // takes 4 bytes, so a row starts at (y * width + minX) * 4; points are used as pixel indices.
    const auto drawn = [&] {
        const auto area = heading.convert(heading.bounds(), nullptr);
        const auto picture = platform::screenshot::drawScreen();
        std::vector<std::uint8_t> pixels;
        for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
            const auto* row = &picture.bitmap.rgba[(std::size_t(y) * picture.bitmap.width + int(area.minX())) * 4];
            pixels.insert(pixels.end(), row, row + std::size_t(area.width()) * 4);
        }
        return pixels;
    };
    const auto ideographs = drawn();
    const double measured = platform::ui::TextMetrics::measure("注意", heading.font()).width;
    // Two ideographs at two advances each make 4 advances.
    EXPECT_DOUBLE_EQ(measured, 4 * heading.font().advance());
    // Again two characters of the same width, so the compared area keeps its size and a difference
    // comes from the glyphs drawn.
    heading.setText("\U0002A6D6\U0002A6D6");
    ui.settle();
    EXPECT_NE(ideographs, drawn());
}

// The panel sits centred on the screen, inside it down to 320 points wide;
// its close control is a touch target, and a chosen option's name reads
// white on its blue.
TEST_F(ConferenceGuide, ThePanelIsCentredAndItsControlsReadAndCanBeHit) {
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    for (double width : {393.0, 320.0}) {
        // The width changes before the new window and guide are made, so both are laid out for it.
        world.updateProfile([&](platform::DeviceProfile& p) { p.screenWidth = width; });
        // Dismissed directly and not through the close control, so continued stays 0 until the
        // single tap after the loop makes it 1.
        guide->dismiss(false);
        ui.settle();
        root = std::make_shared<platform::ui::ViewController>();
        window = show(root);
        present();
        auto& panel = ui.element(byId("ConferenceActivationPopup"));
        const auto onScreen = panel.convert(panel.bounds(), nullptr);
        const auto screen = platform::ui::Screen::bounds();
        EXPECT_NEAR(onScreen.midX(), screen.midX(), 0.5) << width;
        EXPECT_NEAR(onScreen.midY(), screen.midY(), 0.5) << width;
        // With a centred panel, 16 points on the left at width 320 leave it about 288 points at
        // most.
        EXPECT_GE(onScreen.minX(), 16) << width;
        pick("ConferenceActivationOption3");
        for (const auto& finding : ui.audit()) {
            // Only findings on the close control, on the chosen option's name, or about clipped
            // content fail the test; other audit findings are let through.
            if (finding.identifier == "ConferenceActivationClose" || finding.text.starts_with("联通") ||
                finding.issue == platform::ui::test::AuditIssue::clipped)
                ADD_FAILURE() << width << ": " << finding.description();
        }
    }
    ui.tap(byId("ConferenceActivationClose"));
    ui.settle();
    EXPECT_EQ(continued, 1);
}

TEST_F(ConferenceGuide, CallingTheCarrierDialsItsLineAndTheSecondReturnToTheAppContinuesOnce) {
    pick("ConferenceActivationOption3");
    ui.tap(byId("ConferenceActivationContinue"));
    ui.settle();
    // Continue does not dial by itself: it asks first, and the prompt's own action places the
    // call.
    ASSERT_TRUE(ui.exists(byText("请联系您的运营商客服（免费开通，无需任何费用）"))) << ui.screen();
    ui.tap(byText("现在拨打"));
    ui.settle();
    EXPECT_EQ(reported("conference_activation_cta"), "carrier=China Unicorn");
    EXPECT_EQ(platform::app::Application::shared()->openedURLs().back().absoluteString(), "tel://10010");

    auto app = platform::app::Application::shared();
    // A background and foreground pair plays one trip out of the app. The first return is the one
    // from the call and must leave the guide up.
    app->enterBackground();
    app->enterForeground();
    ui.settle();
    EXPECT_TRUE(onScreen()) << "the first return leaves the guide";
    app->enterBackground();
    app->enterForeground();
    ui.settle();
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(continued, 1);
    // One more activation after the guide has gone must not run the handler again.
    app->enterForeground();
    ui.settle();
    EXPECT_EQ(continued, 1) << "continues once";
}

TEST_F(ConferenceGuide, TwoActivationsWithoutDiallingAlsoDismissIt) {
    auto app = platform::app::Application::shared();
    // No option is picked and nothing is dialled, so returns count from the moment the guide is
    // shown.
    for (int i = 0; i < 2; ++i) {
        app->enterBackground();
        app->enterForeground();
    }
    ui.settle();
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(continued, 1);
}

TEST_F(ConferenceGuide, ChinaMobileComposesTheActivationTextAndTheGuideStays) {
    pick("ConferenceActivationOption1");
    ui.tap(byId("ConferenceActivationContinue"));
    ui.settle();
    ui.tap(byText("短信开通"));
    ui.settle();
    EXPECT_EQ(reported("conference_activation_cta"), "carrier=China Mobile");
    EXPECT_EQ(ui.text(byId("messageCompose.body")), "KTDFTH");
    EXPECT_EQ(ui.text(byId("messageCompose.recipients")), "10086");
    ui.tap(byId("messageCompose.send"));
    ui.settle();
    EXPECT_EQ(reported("conference_activation_by_sms"), "status=sent");
    EXPECT_FALSE(ui.exists(byId("messageCompose.body")));
    // Sending the text closes the composer only; unlike the second return to the app, it neither
    // dismisses the guide nor continues.
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(continued, 0);

    // A device without text messaging: the report, and nothing else.
    platform::ui::MessageComposeViewController::setCanSendText(false);
    // Option 1 is still chosen on the guide that stayed, so continue can be tapped without picking
    // again.
    ui.tap(byId("ConferenceActivationContinue"));
    ui.settle();
    ui.tap(byText("短信开通"));
    ui.settle();
    EXPECT_FALSE(ui.exists(byId("messageCompose.body")));
}

TEST_F(ConferenceGuide, ClosingReportsAndContinuesAndWithoutAHandlerOnlyGoesAway) {
    ui.tap(byId("ConferenceActivationClose"));
    ui.settle();
    // The empty string means the event arrived without parameters; a missing event would be an
    // empty optional and fail.
    EXPECT_EQ(reported("conference_activation_close"), "");
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(continued, 1);
    // The second guide starts with continued at 1 and loses its handler, so a final 1 shows that
    // closing it added nothing.
    present();
    guide->onContinue = nullptr;
    ui.tap(byId("ConferenceActivationClose"));
    ui.settle();
    EXPECT_FALSE(onScreen());
    EXPECT_EQ(continued, 1);
}

}  // namespace
}  // namespace quorvo::record
