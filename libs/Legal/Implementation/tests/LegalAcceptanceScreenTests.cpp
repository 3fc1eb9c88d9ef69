// The acceptance decision and the legal screen, driven through the UI test
// driver on virtual time: which screen is due, the send by kind, the flow
// returning only after dismissal (and never hanging), one send per tap
// while a request runs, the long-request text, the failure alert with
// retry, the close of a terms update, the date pattern by region, and the
// view's frames, opacities and links. The texts come from the app's own
// resources, where the app finds the legal bundle.
#include <gtest/gtest.h>

#include "LegalTestSupport.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceDecision.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceScreen.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/ISO8601DateFormatter.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace zntlegal::test {
namespace {

using namespace std::chrono_literals;
using LegalAcceptanceClient::Kind;
using platform::ui::test::byId;
using platform::ui::test::byText;
namespace ui = platform::ui;

ZNTLegal::State legalState(std::optional<std::string> accepted, bool acceptTerms, std::optional<std::string> acknowledged,
                           bool acknowledgePrivacy, std::optional<std::string> message = std::nullopt) {
    return ZNTLegal::State{
        ZNTLegal::TermsOfService{*platform::URL::make("https://legal.example.test/terms"), "2.0", std::move(accepted),
                                 *platform::ISO8601DateFormatter().date("2024-03-05T12:00:00Z"), acceptTerms,
                                 std::move(message)},
        ZNTLegal::PrivacyNotice{*platform::URL::make("https://legal.example.test/privacy"), "3.0",
                                std::move(acknowledged), acknowledgePrivacy}};
}

// The first seven palette colours are black and the eighth is blue, so the link test can tell the
// underline colour from the rest. With no gradient colour the gradient view stays hidden.
LegalAcceptanceStyle screenStyle(bool acceptedBefore = false, std::optional<ui::Color> gradient = std::nullopt) {
    const ui::Color c = ui::Color::black();
    return LegalAcceptanceStyle(LegalAcceptanceStyle::Palette(c, c, c, c, c, c, c, ui::Color(0, 0, 1), gradient),
                                LegalAcceptanceStyle::Fonts(), LegalAcceptanceStyle::Images(), acceptedBefore,
                                LegalAcceptanceStyle::LegalUrlKind::defaultURL(),
                                LegalAcceptanceStyle::LegalUrlKind::defaultURL());
}

// A missing version on either document decides first: with no accepted terms, a notice at 2.9 and
// both flags set, the kind is still a first acceptance of 2.0 and 3.0. Once both versions exist,
// the flags choose between both, notice only, terms only and nothing.
TEST(LegalAcceptanceDecision, RowsInOrderPrivacyNoticeFirst) {
    struct Case {
        const char* name;
        ZNTLegal::State state;
        std::optional<Kind> kind;
    };
    const Case cases[] = {
        {"no acknowledged notice, no flags", legalState("2.0", false, std::nullopt, false), Kind::firstAcceptance("2.0", "3.0")},
        {"no accepted terms, both flags", legalState(std::nullopt, true, "2.9", true), Kind::firstAcceptance("2.0", "3.0")},
        {"both flags", legalState("1.0", true, "2.9", true),
         Kind::privacyPolicyAndTermsOfServicesUpdate("2.9", "3.0", "1.0", "2.0")},
        {"notice only", legalState("2.0", false, "2.9", true), Kind::privacyPolicyUpdate("2.9", "3.0")},
        {"terms only", legalState("1.0", true, "3.0", false), Kind::termsOfServiceUpdate("1.0", "2.0")},
        {"nothing", legalState("2.0", false, "3.0", false), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LegalAcceptanceClient::acceptanceKind(c.state), c.kind) << c.name;
}

TEST(LegalAcceptanceDecision, BothDocumentsSendTermsThenNoticeAndStopAtTheFirstError) {
    platform::test::World world;
    std::vector<std::string> calls;
    auto failTerms = std::make_shared<bool>(false);
    // The inner lambda is a coroutine that reads its captures through the closure object, so the
    // recording must outlive the task it returned. The flag is shared, not copied, so the test can
    // make the terms recording fail after the send function was built.
    auto recording = [&](std::string name, std::shared_ptr<bool> fails) -> LegalAcceptanceClient::Recording {
        return [&calls, name, fails]() -> platform::Task<void> {
            calls.push_back(name);
            if (fails && *fails) throw std::runtime_error(name + " failed");
            co_return;
        };
    };
    const auto send = LegalAcceptanceClient::makeSend(recording("first", nullptr), recording("terms", failTerms),
                                                      recording("notice", nullptr));
    world.run(send(Kind::privacyPolicyAndTermsOfServicesUpdate("a", "b", "c", "d")));
    world.run(send(Kind::firstAcceptance("old", "older")));
    world.run(send(Kind::privacyPolicyUpdate("a", "b")));
    EXPECT_EQ(calls, (std::vector<std::string>{"terms", "notice", "first", "notice"}));
    calls.clear();
    *failTerms = true;
    // The terms recording notes its name and then throws, so the error leaves the send before the
    // notice recording starts.
    EXPECT_THROW(world.run(send(Kind::privacyPolicyAndTermsOfServicesUpdate("a", "b", "c", "d"))), std::runtime_error);
    EXPECT_EQ(calls, std::vector<std::string>{"terms"});
}

// Day 5 and month 3 differ, so swapped fields are caught, and noon UTC is the same calendar day in
// zones from UTC-12 to UTC+11. The one language en gives 03-05-2024 for US and 05-03-2024 for GB
// or no region, so the region decides.
TEST(LegalAcceptanceDates, ThePatternFollowsTheRegionOnly) {
    const auto date = *platform::ISO8601DateFormatter().date("2024-03-05T12:00:00Z");
    EXPECT_EQ(LegalAcceptanceVC::dateText(date, platform::Locale("en_US")), "03-05-2024");
    EXPECT_EQ(LegalAcceptanceVC::dateText(date, platform::Locale("fr_CA")), "2024-03-05");
    EXPECT_EQ(LegalAcceptanceVC::dateText(date, platform::Locale("zh_CN")), "2024-03-05");
    EXPECT_EQ(LegalAcceptanceVC::dateText(date, platform::Locale("en_GB")), "05-03-2024");
    EXPECT_EQ(LegalAcceptanceVC::dateText(date, platform::Locale("en")), "05-03-2024") << "no region";
}

// Runs the decision, the flow and the screen with recordings that answer on virtual time. Tests
// set the fields to choose state, delay and failure, and read back sends, skips and reported
// events. These records add up over several flows in one test, since startFlow replaces the host
// and window but not the records.
class LegalScreen : public ui::test::ScreenTest {
protected:
    /// Shows the host's screen at the given size and starts the flow over it.
    platform::Task<void> startFlow(ZNTLegal::State state, LegalAcceptanceStyle style = screenStyle(),
                                   ui::Size screen = {393, 852}) {
        world.updateProfile([&](platform::DeviceProfile& p) {
            p.screenWidth = screen.width;
            p.screenHeight = screen.height;
        });
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        current = std::move(state);
        host = std::make_shared<ui::ViewController>();
        window = show(host);
        // The flow gets the state through a closure over the field and not as a value, so it sees
        // what the field holds at each read. That is why the field is set first.
        auto flow = LegalAcceptanceClient::computeShowLegalFlowIfNeeded(
            [this] { return current; }, recordingNamed("first"), [this] { ++skips; }, recordingNamed("terms"),
            recordingNamed("notice"), nimbl, tinglet::Tinglet::recording(recorder));
        auto task = platform::startTask([flow, host = host, style] { return flow(host, style); });
        // Settling brings the task to a resting point: the screen is up and the flow waits, or
        // nothing was due and the task is done.
        ui.settle();
        return task;
    }

    LegalAcceptanceClient::Recording recordingNamed(std::string name) {
        return [this, name]() { return respond(this, name); };
    }
    // The name is noted before the wait, so a failed attempt counts as a send too. The failure
    // flag is read after the wait and cleared, so one setting fails one request and must be set
    // again for the next failure.
    static platform::Task<void> respond(LegalScreen* self, std::string name) {
        self->sends.push_back(name);
        co_await platform::Task<>::sleep(self->answerAfter);
        if (self->failNext) {
            self->failNext = false;
            throw platform::Error("Test", 7);
        }
    }

    /// The line of the screen dump that shows the view (hidden ones too).
    std::string lineOf(std::string_view id) {
        const std::string screen = ui.screen();
        // The space after the id keeps a longer id with the same beginning from matching.
        const auto at = screen.find("#" + std::string(id) + " ");
        if (at == std::string::npos) return {};
        // On the first line rfind returns npos, and npos plus one wraps to 0, the start of the
        // text. On the last line the count given to substr runs past the end and is cut there.
        const auto start = screen.rfind('\n', at) + 1;
        return screen.substr(start, screen.find('\n', at) - start);
    }
    // A line without an alpha entry counts as fully opaque, 1.0. An id that is not in the dump
    // fails the test and also returns 1.0, so a wrong opacity may only follow from that failure.
    double alphaOf(std::string_view id) {
        const std::string line = lineOf(id);
        EXPECT_FALSE(line.empty()) << id;
        const auto at = line.find("alpha=");
        return at == std::string::npos ? 1.0 : std::stod(line.substr(at + 6));
    }
    ui::Rect frameOf(std::string_view id) {
        const std::string line = lineOf(id);
        const auto at = line.find("frame=(");
        if (at == std::string::npos) {
            ADD_FAILURE() << id;
            return {};
        }
        double x = 0, y = 0, w = 0, h = 0;
        std::sscanf(line.c_str() + at, "frame=(%lf,%lf,%lf,%lf)", &x, &y, &w, &h);
        return {x, y, w, h};
    }

    std::optional<ZNTLegal::State> current;
    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<KeepingNimbl> nimbl = std::make_shared<KeepingNimbl>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::vector<std::string> sends;
    // Virtual time. One second stays below the two seconds at which the long-request text appears,
    // so a test that wants the text must raise it.
    platform::Clock::duration answerAfter = 1s;
    bool failNext = false;
    int skips = 0;
};

TEST_F(LegalScreen, NothingDueOrNoStateReturnsAtOnceAndShowsNothing) {
    for (auto state : {std::optional<ZNTLegal::State>(legalState("2.0", false, "3.0", false)),
                       std::optional<ZNTLegal::State>()}) {
        auto flow = startFlow(legalState("2.0", false, "3.0", false));
        current = state;
        EXPECT_TRUE(flow.isDone());
        EXPECT_FALSE(host->presentedViewController());
    }
    EXPECT_TRUE(nimbl->actions.empty());
}

// The timeline runs from the tap: no extra text at 1999 ms, the long-request text at 2000 ms, the
// answer at 3000 ms, then the dismissal and the end of the flow.
TEST_F(LegalScreen, AcceptingSendsOnceShowsTheLongRequestTextAndReturnsAfterDismissal) {
    answerAfter = 3s;
    auto flow = startFlow(legalState(std::nullopt, false, std::nullopt, false));
    ASSERT_TRUE(ui.exists(byId("legal.accept")));
    EXPECT_EQ(ui.text(byId("legal.title")), Localizable::LegalScreen::title());
    EXPECT_EQ(ui.text(byId("legal.accept")), Localizable::PrivacyBanner::acceptAndContinue());
    EXPECT_EQ(alphaOf("legal.close"), 0) << "no close for a first acceptance";
    EXPECT_EQ(nimbl->actionNames(), std::vector<std::string>{"legal_screen_displayed"});

    ui.doubleTap(byId("legal.accept"));
    ui.runUntilIdle();
    EXPECT_EQ(sends, std::vector<std::string>{"first"}) << "the second tap sends nothing";
    // A hidden view stays in the screen dump, so its opacity can be read, while exists reports
    // false for it.
    EXPECT_EQ(alphaOf("legal.accept"), 0) << "hidden while the request runs";
    EXPECT_FALSE(ui.exists(byId("legal.accept")));
    EXPECT_EQ(alphaOf("legal.spinner"), 1);

    ui.advance(1999ms);
    EXPECT_EQ(alphaOf("legal.loading"), 0);
    ui.advance(1ms);
    ui.runUntilIdle();
    EXPECT_EQ(alphaOf("legal.loading"), 1) << "two seconds: the long-request text";
    EXPECT_EQ(ui.text(byId("legal.loading")), Localizable::LegalScreen::loadingLabel());
    EXPECT_FALSE(flow.isDone());

    ui.advance(1s);
    ui.settle();
    EXPECT_TRUE(flow.isDone()) << "returned once the screen was dismissed";
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(nimbl->actionNames(), (std::vector<std::string>{"legal_screen_displayed", "legal_screen_accepted"}));
}

// Both documents are due, so each attempt begins with the terms. The first failure is cancelled
// and the second retried, which shows that cancel keeps the flow open and retry starts a new send.
TEST_F(LegalScreen, AFailureOffersRetryAndCancelAndReportsTheError) {
    failNext = true;
    auto flow = startFlow(legalState("1.0", true, "2.9", true));
    ui.tap(byId("legal.accept"));
    ui.advance(1s);
    ui.settle();
    auto* alert = ui.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), Localizable::LegalScreen::Alert::title());
    EXPECT_EQ(alert->message(), Localizable::LegalScreen::Alert::message());
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(nimbl->actions.back().first, "legal_screen_error");
    EXPECT_EQ(nimbl->actions.back().second.size(), 1u);
    EXPECT_EQ(recorder->calls().back().event.severity, tinglet::DebugEvent::Severity::error);
    EXPECT_EQ(sends, std::vector<std::string>{"terms"}) << "the notice is not sent after a failed terms acceptance";

    ui.alertAction(Localizable::LegalScreen::Alert::cancel());
    ui.settle();
    EXPECT_EQ(alphaOf("legal.accept"), 1) << "the screen stays, ready again";
    EXPECT_FALSE(flow.isDone());

    failNext = true;
    ui.tap(byId("legal.accept"));
    ui.advance(1s);
    ui.settle();
    ASSERT_TRUE(ui.visibleAlert());
    ui.alertAction(Localizable::LegalScreen::Alert::retry());
    ui.settle();  // the alert goes, then its action runs
    EXPECT_EQ(sends.size(), 3u);
    ui.advance(1s);
    ui.settle();
    // The notice is sent once the terms are answered and has its own one-second wait, so a second
    // step is needed before the flow can end.
    ui.advance(1s);
    ui.settle();
    EXPECT_EQ(sends, (std::vector<std::string>{"terms", "terms", "terms", "notice"}));
    EXPECT_TRUE(flow.isDone());
}

// The message given to legalState belongs to the terms: a terms update shows it, a notice update
// must not. Closing counts as a skip, sends nothing and still ends the flow.
TEST_F(LegalScreen, OnlyATermsUpdateCanBeDeclined) {
    auto flow = startFlow(legalState("1.0", true, "3.0", false, "From %@ the <tos>terms</tos> change."));
    EXPECT_EQ(alphaOf("legal.close"), 1);
    EXPECT_EQ(alphaOf("legal.title"), 0) << "update layout";
    EXPECT_EQ(ui.text(byId("legal.accept")), Localizable::PrivacySettings::accept());
    EXPECT_TRUE(ui.text(byId("legal.agreement")).starts_with("From ")) << "the backend's message";
    ui.tap(byId("legal.close"));
    ui.settle();
    EXPECT_EQ(skips, 1);
    EXPECT_TRUE(sends.empty());
    EXPECT_TRUE(flow.isDone());

    auto notice = startFlow(legalState("2.0", false, "2.9", true, "ignored"));
    EXPECT_EQ(alphaOf("legal.close"), 0);
    EXPECT_EQ(ui.text(byId("legal.agreement")).find("ignored"), std::string::npos);
    // This is the centre of the hidden close button: at width 393 its frame starts at 393 - 60 =
    // 333 and is 40 wide, so the middle is 353, and vertically 35 + 20 = 55. The skip count of 1
    // is left from the first half.
    ui.tapAt(ui::Point{393 - 40, 55});
    ui.settle();
    EXPECT_EQ(skips, 1) << "the close action does nothing for a notice update";
    EXPECT_FALSE(notice.isDone());
}

// Covers two ways for the flow to end without a screen of its own: a host that already presents
// one, and a state that disappears before the metadata is built. Waiting for a dismissal would not
// end in either case.
TEST_F(LegalScreen, AControllerThatCannotPresentDoesNotKeepTheFlowWaiting) {
    auto first = startFlow(legalState(std::nullopt, false, std::nullopt, false));
    ASSERT_TRUE(host->presentedViewController());
    auto flow = LegalAcceptanceClient::computeShowLegalFlowIfNeeded(
        [this] { return current; }, recordingNamed("first"), [] {}, recordingNamed("terms"), recordingNamed("notice"),
        nimbl, tinglet::Tinglet::noop());
    auto second = platform::startTask([flow, host = host] { return flow(host, screenStyle()); });
    ui.settle();
    EXPECT_TRUE(second.isDone()) << "the host already presents the first screen";
    EXPECT_FALSE(first.isDone());

    // The state gone when the metadata reads it: nothing is presented.
    int reads = 0;
    auto vanishing = LegalAcceptanceClient::computeShowLegalFlowIfNeeded(
        [&reads, this]() -> std::optional<ZNTLegal::State> {
            // The first read serves the decision and gets a state; the later ones get nothing. The
            // postfix increment makes read 0 the one that succeeds.
            if (reads++ == 0) return current;
            return std::nullopt;
        },
        recordingNamed("first"), [] {}, recordingNamed("terms"), recordingNamed("notice"), nimbl,
        tinglet::Tinglet::noop());
    auto third = platform::startTask([vanishing, host = std::make_shared<ui::ViewController>()] {
        return vanishing(host, screenStyle());
    });
    ui.settle();
    EXPECT_TRUE(third.isDone());
}

TEST_F(LegalScreen, FramesFontsAndOpacitiesFollowTheScreenAndTheStyle) {
    // Update layout on a short, narrow screen: w = 320 - 48, gap 20, 13-point text.
    auto small = startFlow(legalState("1.0", true, "3.0", false), screenStyle(), {320, 740});
    // The button is centred: (320 - 272) / 2 = 24. Its bottom edge sits 32 points above the safe
    // area, and the agreement text ends 20 points above its top.
    const auto accept = frameOf("legal.accept");
    EXPECT_EQ(accept.width(), 272);
    EXPECT_EQ(accept.height(), 56);
    EXPECT_EQ(accept.minX(), 24);
    EXPECT_EQ(accept.maxY(), 740 - 32 - window->safeAreaInsets().bottom);
    const auto agreement = frameOf("legal.agreement");
    EXPECT_EQ(agreement.maxY() + 20, accept.minY());
    auto* text = dynamic_cast<ui::TextView*>(&ui.element(byId("legal.agreement")));
    ASSERT_TRUE(text && text->attributedText());
    EXPECT_EQ(text->attributedText()->attributes(0).font, LegalAcceptanceStyle::Fonts().r13);
    EXPECT_EQ(alphaOf("legal.gradient"), 0) << "no gradient colour";
    EXPECT_EQ(alphaOf("legal.background"), 0) << "no background image";
    host->dismiss(false);
    ui.settle();

    // Tall and wide: w capped at 342, gap 60, 16-point text, gradient shown.
    auto tall = startFlow(legalState("1.0", true, "3.0", false), screenStyle(false, ui::Color::white()), {414, 896});
    // Without the cap the width would be 414 - 48 = 366.
    EXPECT_EQ(frameOf("legal.accept").width(), 342);
    EXPECT_EQ(frameOf("legal.agreement").maxY() + 60, frameOf("legal.accept").minY());
    text = dynamic_cast<ui::TextView*>(&ui.element(byId("legal.agreement")));
    EXPECT_EQ(text->attributedText()->attributes(0).font, LegalAcceptanceStyle::Fonts().r16);
    EXPECT_EQ(alphaOf("legal.gradient"), 1);
    // A square as wide as the screen, resting on the bottom edge: it starts at 896 - 414 = 482.
    EXPECT_EQ(frameOf("legal.gradient"), (ui::Rect{0, 896 - 414, 414, 414}));
    EXPECT_EQ(frameOf("legal.close"), (ui::Rect{414 - 60, 35, 40, 40}));
    host->dismiss(false);
    ui.settle();

    // Introduction layout: title above the button, 13-point text whatever the height.
    auto intro = startFlow(legalState(std::nullopt, false, std::nullopt, false), screenStyle(), {414, 896});
    EXPECT_EQ(alphaOf("legal.title"), 1);
    // Here the agreement lies below the button, not above it as in the update layout, with 32
    // points on either side of the button.
    EXPECT_EQ(frameOf("legal.title").maxY() + 32, frameOf("legal.accept").minY());
    EXPECT_EQ(frameOf("legal.accept").maxY() + 32, frameOf("legal.agreement").minY());
    text = dynamic_cast<ui::TextView*>(&ui.element(byId("legal.agreement")));
    EXPECT_EQ(text->attributedText()->attributes(0).font, LegalAcceptanceStyle::Fonts().r13);
}

// An opening marker with its closing one turns the enclosed text into a link to the terms URL.
// With the closing one missing, the text is shown with no link at all.
TEST_F(LegalScreen, TheDocumentsAreUnderlinedLinksUnlessTheMarkersAreMalformed) {
    auto linked = startFlow(legalState("1.0", true, "3.0", false, "Read the <tos>new terms</tos> (%@)."));
    auto* text = dynamic_cast<ui::TextView*>(&ui.element(byId("legal.agreement")));
    ASSERT_TRUE(text);
    const auto shown = *text->attributedText();
    EXPECT_EQ(shown.string().find('<'), std::string::npos) << "markers do not show";
    // The text before the match is plain ASCII, so the byte offset, 9, is also the character
    // index.
    const auto at = static_cast<long>(shown.string().find("new terms"));
    EXPECT_EQ(shown.attributes(at).link, "https://legal.example.test/terms");
    EXPECT_EQ(shown.attributes(at).underlineStyle, ui::UnderlineStyle::single);
    EXPECT_EQ(shown.attributes(at).underlineColor, ui::Color(0, 0, 1));
    EXPECT_FALSE(shown.attributes(0).link);
    EXPECT_TRUE(text->tapLink("https://legal.example.test/terms"));
    host->dismiss(false);
    ui.settle();

    auto malformed = startFlow(legalState("1.0", true, "3.0", false, "Read the <tos>new terms (%@)."));
    text = dynamic_cast<ui::TextView*>(&ui.element(byId("legal.agreement")));
    const auto plain = *text->attributedText();
    for (const auto& run : plain.runs()) EXPECT_FALSE(run.attributes.link);
}

}  // namespace
}  // namespace zntlegal::test
