// The tracking pre-prompt: its remote content and variant, the events of
// each answer to the system's tracking alert, the social SDK's flag, and
// the page closing itself after any answer.
#include <gtest/gtest.h>

#include <array>

#include "OnboardingTestSupport.hpp"
#include "QuorvoOnboarding/AllowTrackingCoordinator.hpp"
#include "QuorvoOnboarding/AllowTrackingViewController.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/services/FirebaseAnalytics.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/services/FacebookSettings.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/SystemPermissionAlerts.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/Window.hpp"

using namespace quorvo::onboarding;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;
using platform::PropertyList;
using Status = platform::system::TrackingAuthorizationStatus;
using quorvo::managers::AllowTrackingVariant;

namespace {

// Builds a complete record, light and with its own title; tests copy it and change or erase single
// entries. The first details text is a catalogue key, while "Your data" and "Second" are plain
// texts, so one record covers both ways of finding a text.
PropertyList::Dictionary record(long variation) {
    return {{"show", PropertyList(true)},           {"variation", PropertyList(variation)},
            {"title_text", PropertyList("Your data")}, {"details1_text", PropertyList("label.att_details_experience")},
            {"details2_text", PropertyList("Second")},  {"use_dark_mode", PropertyList(false)}};
}

// Drives the page through its real coordinator. A test sends its remote record first, then calls
// open(), and reads the outcome from the events, the dismissal count and what the base screen
// still presents.
class TrackingPrePrompt : public test::OnboardingScreenTest {
protected:
    /// The pre-prompt presented over a plain screen, as the onboarding does.
    void open() {
        // A fresh base screen, window and coordinator on each call let a loop open the page again
        // for its next case.
        base = std::make_shared<ui::ViewController>();
        window = show(base);
        // The settings are read here, once, so remote() has to run before open(). Without any
        // content the third variant is used.
        const auto content = quorvo::managers::SettingsManager::shared()->allowTrackingScreen();
        coordinator = std::make_shared<AllowTrackingCoordinator>(std::make_shared<quorvo::ui::BaseNavigationController>(),
                                                                 content ? content->variant : AllowTrackingVariant::v3);
        // Besides counting, the closure notes whether the base screen still presents something at
        // the moment of the report. That is how a test can tell a report made before the dismissal
        // from one made after it.
        coordinator->onDismissed = [this] {
            ++dismissed;
            dismissedWhilePresented = base->presentedViewController() != nullptr;
        };
        base->present(coordinator->start(), true);
        ui.settle();
    }
    std::vector<std::string> firebaseEvents() const {
        std::vector<std::string> names;
        for (const auto& e : platform::services::FirebaseAnalytics::loggedEvents()) names.push_back(e.name);
        return names;
    }

    std::shared_ptr<ui::ViewController> base;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<AllowTrackingCoordinator> coordinator;
    // open() leaves this count alone, so a test that loops over answers sets it back to zero
    // itself.
    int dismissed = 0;
    bool dismissedWhilePresented = false;
};

TEST_F(TrackingPrePrompt, TheRemoteVariationPicksTheSceneAndSevenMeansTheThird) {
    // Only 1 and 2 lead away from the third scene: 7, 0 and -1 land there just as 3 does.
    const std::pair<long, AllowTrackingVariant> cases[] = {
        {1, AllowTrackingVariant::v1}, {2, AllowTrackingVariant::v2}, {3, AllowTrackingVariant::v3},
        {7, AllowTrackingVariant::v3}, {0, AllowTrackingVariant::v3}, {-1, AllowTrackingVariant::v3}};
    for (const auto& [variation, variant] : cases) {
        remote({{"allow_tracking_screen", PropertyList(record(variation))}});
        open();
        auto* page = dynamic_cast<AllowTrackingViewController*>(coordinator->navigationController->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->layout(), variant) << variation;
        EXPECT_EQ(ui.text(byId("AllowTrackingTitle")), "Your data") << "a text that is no key shows as it is";
        // The key has become its catalogue sentence, while "Second" stays as sent. Each item is a
        // bullet, a tab, its text and a newline, the last item included, which is why the expected
        // text ends in a newline.
        EXPECT_EQ(page->detailsTextLabel.lock()->text(),
                  "\u2022\tWe use depersonalised data to make Quorvo better for you.\n\u2022\tSecond\n");
        EXPECT_EQ(page->overrideUserInterfaceStyle, ui::UserInterfaceStyle::light);
        EXPECT_TRUE(coordinator->navigationController->isNavigationBarHidden());
        // The page is taken down without animation before the next case presents its own.
        base->dismiss(false);
        ui.settle();
    }
}

// Every scene in both looks on the 393-point screen: the illustration drawn,
// the reasons in the catalogue's label colour for the page's appearance over
// the system background, nothing cut off and the privacy link a full touch
// target.
TEST_F(TrackingPrePrompt, EverySceneReadsInBothLooks) {
    for (const bool dark : {true, false}) {
        for (const long variation : {1, 2, 3}) {
            // Both details get sentences long enough to wrap, so the audit also sees the page with
            // more text than the short record gives it.
            auto content = record(variation);
            content["use_dark_mode"] = PropertyList(dark);
            content["details1_text"] = PropertyList("We’ll use your depersonalized data to create a better Quorvo product experience.");
            content["details2_text"] = PropertyList("We'll use bug reports, chrashes and analytics to constantly improve the Quorvo.");
            remote({{"allow_tracking_screen", PropertyList(content)}});
            open();
            // The findings are joined into one text and compared with an empty one, so a failure
            // prints each of them instead of a bare count.
            std::string found;
            for (const auto& finding : ui.audit()) found += finding.description() + "\n";
            EXPECT_EQ(found, "") << (dark ? "dark " : "light ") << variation << "\n" << ui.screen();
            auto* page = dynamic_cast<AllowTrackingViewController*>(coordinator->navigationController->topViewController());
            ASSERT_TRUE(page);
            // Index 0 is the first bullet, so this reads the colour the list starts with.
            EXPECT_EQ(page->detailsTextLabel.lock()->attributedText()->attributes(0).foregroundColor,
                      dark ? ui::Color::white() : ui::Color::black());
            base->dismiss(false);
            ui.settle();
        }
    }
}

// Continue is drawn as a filled, rounded button with its white title on
// it, in either look, not as bare text on the page.
TEST_F(TrackingPrePrompt, ContinueIsAFilledButtonWithItsTitleOnIt) {
    for (const bool dark : {true, false}) {
        auto content = record(3);
        content["use_dark_mode"] = PropertyList(dark);
        remote({{"allow_tracking_screen", PropertyList(content)}});
        open();
        auto& button = ui.element(byId("AllowTrackingContinueButton"));
        // Converting to no particular view gives positions on the screen, which is what the
        // picture of the whole screen is indexed by.
        const ui::Rect frame = button.convert(button.bounds(), nullptr);
        const auto picture = platform::screenshot::drawScreen();
        const ui::Color fill{0x11 / 255.0, 0x73 / 255.0, 0xF8 / 255.0, 1};
        // Frames are in points and the bitmap in pixels. At three pixels a point, for example, x =
        // 100 would be read from column 300.
        const auto scale = picture.bitmap.width / ui::Screen::bounds().width();
        const auto pixel = [&](double x, double y) {
            // The bitmap is stored row by row with four bytes a pixel. Both coordinates are cut to
            // whole pixels before the row is multiplied by the width, otherwise a fraction of a
            // row would shift the column. The fourth byte is left out of the comparison.
            const auto* p = &picture.bitmap.rgba[(std::size_t(y * scale) * std::size_t(picture.bitmap.width) +
                                                  std::size_t(x * scale)) * 4];
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        SCOPED_TRACE(dark ? "dark" : "light");
        // Above the title, inside the rounded corners: the fill.
        for (const double x : {frame.minX() + 16, frame.midX(), frame.maxX() - 16})
            EXPECT_EQ(pixel(x, frame.minY() + 6), (std::array<int, 3>{0x11, 0x73, 0xF8}));
        // The inset leaves the middle third of the button, 16 points off its top and bottom: a
        // button 345 points wide is searched over 115. This keeps the rounded corners, which show
        // the page, from being counted as title.
        EXPECT_GT(platform::screenshot::pixelsUnlike(picture, frame.insetBy(frame.width() / 3, 16), fill), 20)
            << "the white title is drawn on the fill";
        // The corner's own pixel is the page's: rounded.
        EXPECT_EQ(pixel(frame.minX(), frame.minY()), (dark ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{255, 255, 255}));
        for (const auto& finding : ui.audit()) EXPECT_NE(finding.issue, ui::test::AuditIssue::contrast) << finding.description();
        base->dismiss(false);
        ui.settle();
    }
}

// On the smallest screen (320 x 568) and at the largest text size the page,
// drawn 812 points high, scrolls: dragged to its end, Continue stands whole
// on the screen and takes the tap that asks the system; every scene.
TEST_F(TrackingPrePrompt, OnASmallScreenOrWithLargeTextContinueCanBeReachedAndTapped) {
    const struct Case {
        double width, height;
        const char* textSize;
    } cases[] = {{320, 568, "large"}, {320, 568, "accessibilityExtraExtraExtraLarge"},
                 {393, 852, "accessibilityExtraExtraExtraLarge"}};
    for (const auto& c : cases) {
        for (const long variation : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(c.width) + " " + c.textSize + " v" + std::to_string(variation));
            // The framework runs SetUp once for the whole test, but here each of the nine pairs of
            // size and scene needs a clean start, as the one before ends with the system alert
            // still open. The hooks run first so that SetUp prepares the cleared state.
            platform::runResetHooks();
            SetUp();
            // Screen and text size are set before the page opens, so that it is laid out for them
            // from the start.
            world.updateProfile([&](platform::DeviceProfile& p) {
                p.screenWidth = c.width;
                p.screenHeight = c.height;
            });
            ASSERT_TRUE(ui::Screen::setPreferredContentSizeCategory(c.textSize));
            ui::SystemPermissionAlerts::install();
            remote({{"allow_tracking_screen", PropertyList(record(variation))}});
            open();
            // The offset is the part of the 812-point page that the screen can't show: 812 - 568 =
            // 244 on the small one. The 852-point screen is left unscrolled.
            if (c.height < 812) ui.scroll(byId(AllowTrackingViewController::contentIdentifier), {0, 812 - c.height});
            ui.settle();
            auto& button = ui.element(byId("AllowTrackingContinueButton"));
            const auto frame = button.convert(button.bounds(), nullptr);
            EXPECT_GE(frame.minY(), 0);
            EXPECT_LE(frame.maxY(), c.height - window->safeAreaInsets().bottom) << ui.screen();
            EXPECT_EQ(frame.minX(), 24);
            EXPECT_EQ(frame.maxX(), c.width - 24);
            // The tap goes to a point, not to the button by its identifier, so it also shows that
            // the button is what lies there. The alert below is the proof that the tap arrived.
            ui.tapAt({frame.midX(), frame.midY()});
            ui.settle();
            EXPECT_TRUE(ui.exists(byId("SystemPermissionAlert.tracking"))) << ui.screen();
        }
    }
}

// The page comes up on its own, over whatever the user was doing: a search
// being typed under it ends, so the keyboard leaves Continue free to tap.
TEST_F(TrackingPrePrompt, ASearchBeingTypedUnderThePageEndsAndItsKeyboardLeavesContinueFree) {
    remote({{"allow_tracking_screen", PropertyList(record(3))}});
    ui::SystemPermissionAlerts::install();
    // The steps of open() are repeated by hand because the search field has to be typing before
    // the page is presented.
    base = std::make_shared<ui::ViewController>();
    window = show(base);
    auto search = std::make_shared<ui::SearchBar>();
    search->setFrame({0, 100, 393, 56});
    base->view()->addSubview(search);
    // Both conditions stop the test if they fail: without a keyboard up at the start, its absence
    // later would prove nothing.
    ASSERT_TRUE(search->becomeFirstResponder());
    ASSERT_TRUE(ui::Keyboard::isVisible());
    coordinator = std::make_shared<AllowTrackingCoordinator>(std::make_shared<quorvo::ui::BaseNavigationController>(),
                                                             AllowTrackingVariant::v3);
    base->present(coordinator->start(), true);
    ui.settle();

    EXPECT_FALSE(search->searchTextField().isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::isVisible());
    auto& button = ui.element(byId("AllowTrackingContinueButton"));
    const auto frame = button.convert(button.bounds(), nullptr);
    EXPECT_LE(frame.maxY(), ui::Keyboard::frame().minY()) << "the keyboard has gone below the screen";
    ui.tapAt({frame.midX(), frame.midY()});
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("SystemPermissionAlert.tracking"))) << ui.screen();
}

// The details are a bullet list: each bullet stands at the label's edge, the
// lines an item wraps onto start under the item's text, at the list's
// indent, and the items stand apart by the list's paragraph spacing, where
// the layout measured them.
TEST_F(TrackingPrePrompt, TheBulletsWrappedLinesStartUnderTheirText) {
    auto content = record(3);
    content["details1_text"] = PropertyList("We’ll use your depersonalized data to create a better Quorvo product experience.");
    content["details2_text"] = PropertyList("We'll use bug reports, chrashes and analytics to constantly improve the Quorvo.");
    remote({{"allow_tracking_screen", PropertyList(content)}});
    open();
    auto* page = dynamic_cast<AllowTrackingViewController*>(coordinator->navigationController->topViewController());
    ASSERT_TRUE(page);
    const auto label = page->detailsTextLabel.lock();
    const auto text = *label->attributedText();
    const double indent = text.attributes(0).paragraphStyle->headIndent;
    // The strip searched for bullets below is one point narrower than the indent, so the indent
    // has to leave it some width.
    ASSERT_GT(indent, 2);
    const ui::Rect b = label->convert(label->bounds(), nullptr);
    // The text is measured again with the label's own font, width, line limit and break mode, so
    // that the lines found here are the ones the label draws.
    const auto layout =
        ui::TextMetrics::layout(text, label->font(), {b.width(), label->numberOfLines(), label->lineBreakMode()});
    const auto picture = platform::screenshot::drawScreen();
    const auto& pixels = picture.bitmap;
    // The page's colour is sampled at the right end of the label's top row, not assumed. Points
    // serve directly as pixel positions here, which needs a picture of one pixel a point.
    const auto* corner = &pixels.rgba[(std::size_t(b.minY()) * std::size_t(pixels.width) + std::size_t(b.maxX() - 1)) * 4];
    const ui::Color paper(corner[0] / 255.0, corner[1] / 255.0, corner[2] / 255.0, 1);
    // The lines where the layout put them, centred in the label.
    const double lineHeight = text.attributes(0).font->lineHeight();
    const double spacing = text.attributes(0).paragraphStyle->paragraphSpacing;
    // The strip checked between two items is the spacing less 4 points, so a smaller spacing would
    // leave nothing to check.
    ASSERT_GT(spacing, 4);
    int wrapped = 0;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        SCOPED_TRACE(layout.lines[i]);
        // Half of the height the text leaves over lies above it: in a label 120 points high, a
        // text of 100 starts 10 points down.
        const double top = b.minY() + (b.height() - layout.size.height) / 2 + layout.lineTops[i];
        if (layout.lines[i].empty()) continue;  // after the list's last newline
        // One point is left off above and below, and one before the indent, so that ink from a
        // neighbouring line or from the item's own text isn't taken for a bullet.
        const ui::Rect margin{{b.minX(), top + 1}, {indent - 1, lineHeight - 2}};
        const ui::Rect start{{b.minX() + indent, top + 1}, {8, lineHeight - 2}};
        // A line without indent begins an item and must show its bullet; one with an indent
        // continues the item above and must leave the margin empty.
        if (layout.lineIndents[i] == 0) {
            EXPECT_GT(platform::screenshot::pixelsUnlike(picture, margin, paper), 0) << "the bullet";
            if (i > 0) {
                // With a spacing of 8 the strip runs from 6 to 2 points above the line. The first
                // item has nothing above it and is skipped.
                const ui::Rect gap{{b.minX(), top - spacing + 2}, {b.width(), spacing - 4}};
                EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, gap, paper), 0) << "the item above comes too close";
            }
            continue;
        }
        ++wrapped;
        EXPECT_EQ(layout.lineIndents[i], indent);
        EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, margin, paper), 0) << "drawn left of its item's text";
        EXPECT_GT(platform::screenshot::pixelsUnlike(picture, start, paper), 0) << "its first letter";
    }
    // Without wrapped lines the checks on them would pass unrun, so at least two are required.
    EXPECT_GE(wrapped, 2) << ui.screen();
}

TEST_F(TrackingPrePrompt, AnIncompleteRemoteRecordShowsTheDefaultsWhole) {
    auto partial = record(1);
    // One missing entry discards the whole record: its title, first variation and light look all
    // give way to the defaults, not just the erased text.
    partial.erase("details2_text");
    remote({{"allow_tracking_screen", PropertyList(partial)}});
    open();
    auto* page = dynamic_cast<AllowTrackingViewController*>(coordinator->navigationController->topViewController());
    EXPECT_EQ(page->layout(), AllowTrackingVariant::v3);
    EXPECT_EQ(ui.text(byId("AllowTrackingTitle")), "Take control of your data");
    EXPECT_EQ(page->overrideUserInterfaceStyle, ui::UserInterfaceStyle::dark);
    EXPECT_EQ(firebaseEvents(), std::vector<std::string>{"screen_view"}) << "the screen view";
}

// Each answer: its events, the social SDK's flag, then the report and the
// page's own dismissal.
TEST_F(TrackingPrePrompt, EveryAnswerClosesThePageAfterItsEvents) {
    const struct Case {
        Status status;                 // the device's status before
        // No answer means that no alert is expected, and the prompt count at the end is checked
        // against that.
        std::optional<Status> answer;  // the user's answer to the alert
        std::vector<std::string> events;
        // Empty means the flag was not set at all, which is different from false, the result of a
        // refusal.
        std::optional<bool> advertiserTracking;
    } cases[] = {
        {Status::notDetermined, Status::authorized,
         {"allow_tracking_screen_cta", "allow_tracking_screen_allow_tracking"}, true},
        {Status::notDetermined, Status::denied, {"allow_tracking_screen_cta", "allow_tracking_screen_ask_not_to_track"}, false},
        {Status::restricted, std::nullopt, {"allow_tracking_screen_cta"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Events, prompt counts and the flag are compared exactly, so nothing may carry over from
        // the case before.
        platform::runResetHooks();
        SetUp();
        remote({{"allow_tracking_screen", PropertyList(record(2))}});
        platform::system::TrackingManager::setTrackingAuthorizationStatus(c.status);
        // A scripted answer replies in place of the user, so the tap on Continue runs through to
        // the dismissal without an alert to press.
        if (c.answer) platform::system::TrackingManager::scriptPromptAnswer(*c.answer);
        dismissed = 0;
        open();
        ui.tap(byId("AllowTrackingContinueButton"));
        ui.settle();
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(platform::services::FacebookSettings::advertiserTrackingEnabled(), c.advertiserTracking);
        EXPECT_EQ(dismissed, 1);
        EXPECT_TRUE(dismissedWhilePresented) << "the report comes before the dismissal";
        EXPECT_FALSE(base->presentedViewController()) << "the page closed itself";
        EXPECT_EQ(platform::system::TrackingManager::promptsShown(), c.answer ? 1 : 0);
    }
}

TEST_F(TrackingPrePrompt, TheSystemAlertWaitsForTheUsersTap) {
    // With the alerts installed, the question stays on screen until one of its buttons is pressed,
    // so the state in between can be checked.
    ui::SystemPermissionAlerts::install();
    open();
    ui.tap(byId("AllowTrackingContinueButton"));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("SystemPermissionAlert.tracking"))) << ui.screen();
    EXPECT_EQ(dismissed, 0);
    ui.alertAction("Ask App Not to Track");
    ui.settle();
    EXPECT_EQ(platform::system::TrackingManager::trackingAuthorizationStatus(), Status::denied);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(ui.exists(byId("SystemPermissionAlert.tracking")));
}

TEST_F(TrackingPrePrompt, BeforeFourteenFiveContinueOnlyReportsTheTap) {
    // The version is set before the page opens. Below 14.5 Continue sends its event but neither
    // asks the system nor closes the page.
    platform::system::setOperatingSystemVersion("14.4");
    open();
    ui.tap(byId("AllowTrackingContinueButton"));
    ui.settle();
    EXPECT_EQ(events(), std::vector<std::string>{"allow_tracking_screen_cta"});
    EXPECT_EQ(platform::system::TrackingManager::promptsShown(), 0);
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(base->presentedViewController()) << "the page stays";
    // The page that stayed still has to work: its privacy link pushes the document onto the
    // coordinator's own navigation controller.
    ui.tap(byId("PrivacyPolicy"));
    ui.settle();
    EXPECT_TRUE(dynamic_cast<DocumentViewController*>(coordinator->navigationController->topViewController()))
        << "the privacy policy opens on top";
}

}  // namespace
