// The support page, the FAQ screens and the help-bot page through their
// screens: what each row opens under the two build flags, the chat's tags
// and configuration, the FAQ's two sources, its pull to reload and its
// outcomes, HTML answers, and the help bot's address and navigation policy.
#include "SettingsTestSupport.hpp"

#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/SupportService.hpp"
#include "QuorvoSettings/FAQDetailsViewController.hpp"
#include "QuorvoSettings/FAQTableViewController.hpp"
#include "QuorvoSettings/SettingsAdaBotViewController.hpp"
#include "QuorvoSettings/SettingsSupportTableViewController.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/app/Application.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/services/Zendesk.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "platform/webkit/WebView.hpp"

namespace quorvo::settings::test {
namespace {

using namespace std::chrono_literals;
namespace zendesk = platform::services::zendesk;

class SupportScreens : public SettingsFlowTest {
protected:
    // Analytics are cleared last, after the taps that lead here, so a test's `analytics()` holds
    // only what happened on or beyond the support page.
    void openSupport() {
        openSettings();
        ui.tap(byId("SettingsSupportTableViewCell"));
        ui.settle();
        clearAnalytics();
    }
    // Settings must already be presented, so call `openSupport` first. The cast is to a reference,
    // so a presented controller of another kind throws `std::bad_cast` instead of yielding null.
    ui::NavigationController& flow() {
        return dynamic_cast<ui::NavigationController&>(*base->presentedViewController());
    }
    ui::ViewController* top() { return flow().topViewController(); }
    /// The FAQ list, opened from the support page, its first load settled.
    void openFAQ() {
        openSupport();
        ui.tap(byId("SettingsSupportFAQCell"));
        settleNetwork();
    }
    std::vector<std::string> questions() { return rows("FAQTableViewController"); }
    // A running total for the whole test, counting only requests whose path is exactly "/api/".
    // The load done by `openFAQ` is included, so a test that reloads once expects 2, not 1.
    int faqRequests() {
        int n = 0;
        for (const auto& r : sandbox->receivedRequests()) n += r.path == "/api/";
        return n;
    }
    // An empty string means that no banner is showing.
    std::string banner() { return quorvo::ui::AlertManager::shared().currentBannerText(); }
    void setProfile(const std::function<void(platform::DeviceProfile&)>& change) { world.updateProfile(change); }
};

// Rows are compared as whole vectors, so the order counts as well as the texts.
const std::vector<std::string> sandboxQuestions = {
    "How do I record a call?", "Is the other person told that the call is recorded?", "Where are my recordings stored?",
    "How do I get a transcript?", "How do I cancel my subscription?"};

TEST_F(SupportScreens, TheChatGoesWithTheSupportDetailsAndTheVisitorAndAsksForEverything) {
    setProfile([](platform::DeviceProfile& p) {
        p.carriers = {{"Big Tel", "gb", "234", "10"}};
        p.localeIdentifier = "en_GB";
        p.timeZoneIdentifier = "Europe/London";
        p.systemVersion = "16.2";
        p.isSimulator = true;
        p.simulatorModelIdentifier = "iPhone14,5";
    });
    openSupport();
    // The account is put in place after the page has opened, so the visitor details checked below
    // must be read later than that. Only the email and the phone number are filled in, which is
    // why the visitor is expected to have no name.
    auto account = std::make_shared<sdk::AccountInfoObject>();
    account->email = "ada@example.com";
    account->phoneNumber = "+15555550100";
    sdk::AccountManager::shared()->info = account;
    EXPECT_EQ(rows("SettingsSupportTableViewController"),
              (std::vector<std::string>{"Chat", "Frequently asked questions", "Terms of Service", "Privacy Policy"}));
    for (const char* id : {"SettingsSupportChatCell", "SettingsSupportFAQCell", "SettingsSupportTermsCell",
                           "SettingsSupportPrivacyCell"})
        EXPECT_TRUE(ui.exists(byId(id))) << id;

    ui.tap(byId("SettingsSupportChatCell"));
    ui.settle();
    const auto chats = zendesk::Chat::startedChats();
    ASSERT_EQ(chats.size(), 1u);
    // The tags are expected in alphabetical order of their keys. The carrier's country and the
    // locale's region are both Britain here, so this list cannot tell which of them supplies the
    // two country tags; the de_DE case in the next test can.
    EXPECT_EQ(chats[0].tags, (std::vector<std::string>{
                                 "app_name: Quorvo Call Recorder", "app_version: 1.0", "carrier: Big Tel",
                                 "device_country: gb", "device_type: iPhone14,5", "os_name: iOS", "os_version: 16.2",
                                 "sim_country: GB", "timezone: Europe/London"}));
    EXPECT_EQ(int(chats[0].phoneField), 4);
    EXPECT_EQ(int(chats[0].nameField), 4);
    EXPECT_EQ(int(chats[0].emailField), 4);
    EXPECT_EQ(int(chats[0].emailTranscriptAction), 1);
    EXPECT_EQ(zendesk::Chat::visitor().email, "ada@example.com");
    EXPECT_EQ(zendesk::Chat::visitor().phoneNumber, "+15555550100");
    EXPECT_EQ(zendesk::Chat::visitor().name, std::nullopt);
    EXPECT_TRUE(ui.exists(byId(zendesk::Chat::chatScreenIdentifier)));
    EXPECT_EQ(top()->view()->backgroundColor(), ui::Color::black());
    EXPECT_EQ(zendesk::Chat::appearance()["singleLineField.frameErrorBorderColor"], ui::Color::yellow().description());
    EXPECT_EQ(zendesk::Chat::appearance()["multiLineField.frameCornerRadius"], "10");
    EXPECT_TRUE(analytics().empty()) << "the chat row reports nothing";

    // Back on the support page, its bar colours are applied again.
    flow().navigationBar().barTintColor = ui::Color::systemRed();
    // The bar was turned red while the chat was on top, so the palette colour found after going
    // back can only have been set on the return. Without the red, a colour left over from the
    // first opening would pass too.
    ui.tap(byId("BackButton"));
    ui.settle();
    EXPECT_EQ(flow().navigationBar().barTintColor, quorvo::ui::PaletteManager::shared().palette->navigationBarColor);
}

TEST_F(SupportScreens, SupportDetailsLeaveOutWhatIsMissing) {
    struct Case {
        std::vector<platform::Carrier> carriers;
        std::string locale;
        std::vector<std::string> expected;
    };
    // An empty carrier list and a carrier with an empty name both drop the "carrier" tag. "en" has
    // no region, so "device_country" goes as well, yet "sim_country" is still US. In the second
    // case the carrier says "us" but both country tags follow the locale: "de" and "DE".
    const Case cases[] = {
        {{}, "en",
         {"app_name: Quorvo Call Recorder", "app_version: 1.0", "device_type: iPhone15,2", "os_name: iOS",
          "os_version: 17.4", "sim_country: US", "timezone: UTC"}},
        {{{"", "us", "310", "410"}}, "de_DE",
         {"app_name: Quorvo Call Recorder", "app_version: 1.0", "device_country: de", "device_type: iPhone15,2",
          "os_name: iOS", "os_version: 17.4", "sim_country: DE", "timezone: UTC"}},
    };
    for (const auto& c : cases) {
        setProfile([&](platform::DeviceProfile& p) {
            p.carriers = c.carriers;
            p.localeIdentifier = c.locale;
        });
        // Called without any screen, and the profile changes between the calls, so the details
        // have to be worked out afresh each time.
        EXPECT_EQ(SettingsSupportTableViewController::supportDetails(), c.expected) << c.locale;
    }
    // One entry is removed and the other becomes a number, which must count as missing just like
    // the absent one. The two tags they feed sort first, so finding "device_country: de" at the
    // front shows that both are gone. The "de" is left from the last case of the loop.
    info.erase("App Name Long");
    info["CFBundleShortVersionString"] = 3;
    writeInfo();
    const auto details = SettingsSupportTableViewController::supportDetails();
    EXPECT_EQ(details.front(), "device_country: de");
}

TEST_F(SupportScreens, BuildFlagsReadAtTheTapChooseTheHelpBotAndTheHelpCentre) {
    openSupport();
    // Both flags are written after the support page is open. Moved above `openSupport`, they would
    // no longer show that the rows read them at the tap.
    info["SettingsManager.useAdaBot"] = true;
    info["SettingsManager.useZendeskHelpCenter"] = true;
    writeInfo();
    ui.tap(byId("SettingsSupportChatCell"));
    settleNetwork();
    EXPECT_TRUE(ui.exists(byId("SettingsAdaBotWebView")));
    EXPECT_TRUE(zendesk::Chat::startedChats().empty());
    ui.tap(byId("BackButton"));
    ui.settle();

    ui.tap(byId("SettingsSupportFAQCell"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId(zendesk::HelpCenter::overviewScreenIdentifier)));
    EXPECT_EQ(zendesk::HelpCenter::themePrimaryColor(), ui::Color::black().description());
    EXPECT_EQ(ui::SearchBar::appearance().tintColor,
              quorvo::ui::PaletteManager::shared().palette->navigationBarTintColor);
    // The check above reads the shared appearance; this one makes a new search bar to show that
    // the tint really reaches bars created afterwards.
    EXPECT_EQ(std::make_shared<ui::SearchBar>()->tintColor(),
              quorvo::ui::PaletteManager::shared().palette->navigationBarTintColor);
    // The chat row was tapped earlier in this test too, so a single event also shows that opening
    // the help bot reports nothing.
    EXPECT_EQ(analytics(), std::vector<std::string>{"event support_faqs"});
    ui.tap(byId("BackButton"));
    ui.settle();

    // Under UI testing the help centre is never used.
    setProfile([](platform::DeviceProfile& p) { p.launchArguments = {"--uitesting"}; });
    // The help-centre flag is still on from above, so the launch argument alone is what turns this
    // tap to the app's own FAQ list.
    ui.tap(byId("SettingsSupportFAQCell"));
    settleNetwork();
    EXPECT_TRUE(ui.exists(byId("FAQTableViewController")));
}

TEST_F(SupportScreens, TermsAndPrivacyReportAndOpenTheirDocument) {
    std::vector<LegalDocument> opened;
    // The connection is replaced by a plain screen whose title names the document. `opened`
    // records the requests in order, so a swapped or doubled request would show in the final
    // comparison.
    settingsConnections().documentScreen = [&](LegalDocument document) {
        opened.push_back(document);
        auto screen = std::make_shared<ui::ViewController>();
        screen->setTitle(document == LegalDocument::termsOfService ? "Terms" : "Privacy");
        return screen;
    };
    openSupport();
    ui.tap(byId("SettingsSupportTermsCell"));
    ui.settle();
    EXPECT_EQ(top()->title(), "Terms");
    ui.tap(byId("BackButton"));
    ui.settle();
    ui.tap(byId("SettingsSupportPrivacyCell"));
    ui.settle();
    EXPECT_EQ(top()->title(), "Privacy");
    EXPECT_EQ(opened, (std::vector<LegalDocument>{LegalDocument::termsOfService, LegalDocument::privacyPolicy}));
    EXPECT_EQ(analytics(), (std::vector<std::string>{"event support_tos", "event support_pp"}));
}

TEST_F(SupportScreens, WithoutTheHelpCentreTheFAQComesFromTheAppAPIAndOpensAnAnswer) {
    // Zendesk is not initialised in this test, and that is what selects the app API. The
    // help-centre test below initialises it first and then expects no request to "/api/".
    openFAQ();
    EXPECT_EQ(questions(), sandboxQuestions);
    EXPECT_EQ(zendesk::HelpCenterProvider::requests(), 0);
    EXPECT_EQ(faqRequests(), 1);
    ui.tap(byText("How do I get a transcript?"));
    ui.settle();
    EXPECT_EQ(ui.text(byId("FAQQuestionLabel")), "How do I get a transcript?");
    EXPECT_EQ(ui.text(byId("FAQAnswerLabel")), "Open a recording and tap Transcribe.");
}

// The answer stands under its question (not in the middle of the page), at
// the screen's width: a long unbroken word wraps inside it and a long answer
// scrolls to its end.
TEST_F(SupportScreens, TheAnswerStandsUnderItsQuestionAndWrapsInsideTheScreen) {
    openFAQ();
    ui.tap(byText("How do I get a transcript?"));
    ui.settle();
    auto& details = dynamic_cast<FAQDetailsViewController&>(*top());
    // Converting to a null view gives window coordinates, so the question, the answer and the
    // navigation bar can be compared although they may sit in different parents.
    const auto frameOf = [&](const char* id) {
        const auto& v = ui.element(byId(id));
        return v.convert(v.bounds(), nullptr);
    };
    const ui::Rect question = frameOf("FAQQuestionLabel"), answer = frameOf("FAQAnswerLabel");
    EXPECT_NEAR(answer.minY(), question.maxY() + 8, 0.5);
    // The height limit of 1e6 is as good as none, so the label reports the full height of its text
    // at the current width. A label stretched taller than that would show its text away from the
    // question.
    EXPECT_NEAR(answer.height(), details.answerLabel->sizeThatFits({answer.width(), 1e6}).height, 1)
        << "as tall as its text, which starts right under the question";
    const auto& bar = flow().navigationBar();
    EXPECT_GE(question.minY(), bar.convert(bar.bounds(), nullptr).maxY()) << "under the bar, not behind it";

    auto entry = std::make_shared<sdk::FAQObject>();
    entry->question = "Why?";
    std::string answerText = "See " + std::string(400, 'x') + " and then\n";
    for (int k = 0; k < 60; ++k) answerText += "Another line of the answer.\n";
    entry->answer = answerText;
    // The long entry goes into the screen that is already laid out, so the new text must bring a
    // new layout with it: 400 letters with no place to break test the width, and 60 short lines
    // test the height.
    details.setQuestion(entry);
    ui.settle();
    for (const auto& finding : ui.audit()) EXPECT_NE(finding.issue, ui::test::AuditIssue::clipped) << finding.description();
    const ui::Rect wrapped = frameOf("FAQAnswerLabel");
    EXPECT_LE(wrapped.maxX(), ui::Screen::bounds().width() - 16);
    auto& page = dynamic_cast<ui::ScrollView&>(*details.view());
    // The content must reach at least 16 points below the answer: an answer ending at 1500 needs a
    // height of 1516 or more, or its last lines could not be scrolled clear of the edge.
    EXPECT_GE(page.contentSize().height, details.answerLabel->frame().maxY() + 16) << "the page scrolls to its end";
}

TEST_F(SupportScreens, WithTheHelpCentreTheFAQShowsArticlesAsPlainText) {
    // Initialised before the page opens and pointed at the sandbox, so the help centre's articles
    // come from there too.
    zendesk::Zendesk::initialize("app", "client", sandbox->baseURL());
    openFAQ();
    EXPECT_EQ(questions(), (std::vector<std::string>{"How do I record a call?", "Can I record incoming calls?",
                                                     "Where are my recordings kept?"}));
    EXPECT_EQ(faqRequests(), 0);
    ui.tap(byText("How do I record a call?"));
    ui.settle();
    EXPECT_EQ(ui.text(byId("FAQAnswerLabel")),
              "Tap Record, call the recording line and merge the calls.\nThe recording appears in your list when the "
              "call ends.\n");
    ui.tap(byId("BackButton"));
    ui.settle();

    // A help-centre outage: the banner, and the list keeps its entries.
    sandbox->setSetting("support.helpcenter.status", "503");
    // 80 points is past the 70 that a pull needs, so this starts a reload, now against the failing
    // help centre.
    ui.scroll(byId("FAQTableViewController"), {0, -80});
    settleNetwork();
    EXPECT_EQ(banner(), "The help centre answered with status 503.");
    EXPECT_EQ(questions().size(), 3u);
}

TEST_F(SupportScreens, AQuestionOfTwoLinesGrowsItsRowAndIsShownWhole) {
    zendesk::Zendesk::initialize("app", "client", sandbox->baseURL());
    // Set before the list is opened, so the rows are built and measured with the larger text from
    // the start.
    ui::Screen::setPreferredContentSizeCategory("extraExtraLarge");
    openFAQ();
    std::string findings;
    for (const auto& finding : ui.audit())
        if (finding.issue == ui::test::AuditIssue::clipped) findings += finding.description() + "\n";
    EXPECT_EQ(findings, "");
    auto& title = dynamic_cast<ui::Label&>(ui.element(byText("Can I record incoming calls?")));
    // A guard for the test itself: on a single line the title would fit any row, and the height
    // check below would prove nothing.
    ASSERT_GE(title.visibleLines().size(), 2u) << "the larger text needs a second line";
    const auto* row = title.superview();
    ASSERT_TRUE(row);
    // The label's frame is in its parent's coordinates, so its bottom edge can be compared
    // directly with the parent's height.
    EXPECT_LE(title.frame().origin.y + title.frame().size.height, row->bounds().size.height);
}

TEST_F(SupportScreens, APullStrictlyPastSeventyPointsReloadsOncePerDrag) {
    openFAQ();
    // Cleared before both drags, so the single haptic expected later also shows that the drag
    // stopping at 70 gave none.
    platform::ui::UIEffectLog::clear();
    ui.drag(byId("FAQTableViewController"), {{0, 20}, {0, 70}, {0, 40}, {0, 0}});
    settleNetwork();
    EXPECT_EQ(faqRequests(), 1) << "exactly -70 starts nothing";
    // Four positions of this drag (71, 120, 75 and 140) are past the limit, yet the total only
    // goes from 1 to 2: a drag that has started a load starts no other.
    ui.drag(byId("FAQTableViewController"), {{0, 40}, {0, 71}, {0, 120}, {0, 75}, {0, 140}, {0, 0}});
    settleNetwork();
    EXPECT_EQ(faqRequests(), 2);
    EXPECT_EQ(platform::ui::UIEffectLog::records("haptic.impact").size(), 1u);
    ui.drag(byId("FAQTableViewController"), {{0, 100}, {0, 0}});
    settleNetwork();
    EXPECT_EQ(faqRequests(), 3) << "a new drag starts the next load";
    EXPECT_EQ(questions(), sandboxQuestions);
}

TEST_F(SupportScreens, FAQOutcomesKeepTheListAndSayWhyExceptOnCancel) {
    openFAQ();
    ASSERT_EQ(questions().size(), 5u);
    // `banner` is the exact text expected, with three exceptions: empty means no banner at all,
    // and the two values in brackets are markers that the loop turns into checks of their own.
    struct Case {
        platform::net::StubResponse reply;
        std::string banner;
    };
    const Case cases[] = {
        {{200, {}, R"({"status":"fail"})"}, std::string(sdk::SupportService::noStatusMessage)},
        {{200, {}, R"({"status":"fail","error":{"message":"No questions today"}})"}, "No questions today"},
        {{200, {}, "<html>oops</html>"}, "(undecodable)"},
        {{451, {}, "{}"}, ""},
        {{200, {}, R"({"status":"pass"})", 45s}, "(timeout)"},
    };
    for (const auto& c : cases) {
        // Each case swaps in a transport with one canned reply. The list was filled from the
        // sandbox before the loop, so its five questions must survive every reply.
        auto transport = std::make_shared<platform::net::InProcessTransport>();
        transport->route("GET", "/api*", c.reply);
        platform::net::setTransport(transport);
        ui.drag(byId("FAQTableViewController"), {{0, 100}, {0, 0}});
        ui.runUntilIdle();
        // The late reply takes 45 s and the clock moves only 30 s, so the time-out comes first and
        // the "pass" body never arrives.
        if (c.reply.latency > 0s) ui.advance(30s);  // the request's own time-out
        ui.runUntilIdle();
        const auto shown = banner();
        if (c.banner == "(undecodable)") {
            // Only the word "decode" is looked for, so the rest of the message may change without
            // breaking this case.
            EXPECT_NE(shown.find("decode"), std::string::npos) << shown;
        } else if (c.banner == "(timeout)") {
            EXPECT_EQ(shown, "Quorvo is taking too long to answer. Check your Wi-Fi connection and try again.");
        } else if (c.banner.empty()) {
            EXPECT_EQ(shown, "");
        } else {
            EXPECT_EQ(shown, c.banner);
        }
        EXPECT_EQ(questions(), sandboxQuestions) << c.reply.body;
        auto& list = dynamic_cast<FAQTableViewController&>(*top());
        // Checked after each outcome, because a failed load has to end the refresh and stop the
        // indicator just as a good one does.
        EXPECT_FALSE(list.isRefreshing);
        EXPECT_FALSE(list.syncIndicator->isAnimating);
        // Without this wait the next case could read the banner of the one before it, and the 451
        // case, which expects none, would fail.
        ui.advance(10s);  // the banner goes
        ui.settle();
    }
}

TEST_F(SupportScreens, HTMLAnswersBecomePlainTextAndBadHTMLStaysRaw) {
    // The end of a paragraph becomes a line break, inline tags vanish and entities are decoded.
    // Text without any tags also gains a final line break, but empty input stays empty.
    EXPECT_EQ(FAQTableViewController::plainText("<p>Tap <b>Record</b>.</p><p>Then <i>merge</i> &amp; wait.</p>"),
              "Tap Record.\nThen merge & wait.\n");
    EXPECT_EQ(FAQTableViewController::plainText("Just words"), "Just words\n");
    EXPECT_EQ(FAQTableViewController::plainText(""), "");
    std::string deep;
    // 100,000 nested elements, none of them closed. The result must equal the input exactly, tags
    // included and with no line break added.
    for (int i = 0; i < 100000; ++i) deep += "<div>";
    deep += "deep";
    EXPECT_EQ(FAQTableViewController::plainText(deep), deep) << "not readable as a whole: the raw text";
    std::string large;
    while (large.size() < 1024 * 1024) large += "<p>A paragraph of the answer.</p>";
    // The counterpart of the nested case: 33 characters a paragraph makes 31,776 paragraphs to
    // pass 1 MiB, and they are still converted. Size alone must not bring back the raw text.
    const auto text = FAQTableViewController::plainText(large);
    EXPECT_TRUE(text.starts_with("A paragraph of the answer.\nA paragraph"));
}

TEST_F(SupportScreens, TheHelpBotAddressGetsTheCarrierAfterItsOwnItems) {
    // Items are appended, never merged: the address keeps its own carrier=x and gets a second
    // carrier after it. The space becomes %20, and the é becomes its two UTF-8 bytes, %C3%A9.
    // Without a query the first item starts one with "?", and an address that cannot be parsed
    // gives no result.
    EXPECT_EQ(SettingsAdaBotViewController::urlByAddingQueryItems("https://bot.ada.support/chat?lang=en&carrier=x",
                                                                  {{"carrier", "Big Tél"}}),
              "https://bot.ada.support/chat?lang=en&carrier=x&carrier=Big%20T%C3%A9l");
    EXPECT_EQ(SettingsAdaBotViewController::urlByAddingQueryItems("https://bot.ada.support/chat", {{"carrier", "O2"}}),
              "https://bot.ada.support/chat?carrier=O2");
    EXPECT_EQ(SettingsAdaBotViewController::urlByAddingQueryItems("http://[bad", {{"carrier", "O2"}}), std::nullopt);
}

TEST_F(SupportScreens, TheHelpBotPageKeepsItsOwnLinksAndHandsOthersToTheSystem) {
    setProfile([](platform::DeviceProfile& p) { p.carriers = {{"Big Tél", "gb", "234", "10"}}; });
    info["SettingsManager.useAdaBot"] = true;
    writeInfo();
    openSupport();
    ui.tap(byId("SettingsSupportChatCell"));
    settleNetwork();
    auto& web = dynamic_cast<platform::web::WebView&>(ui.element(byId("SettingsAdaBotWebView")));
    EXPECT_EQ(top()->title(), "Chat");
    ASSERT_EQ(web.loadedRequests().size(), 1u);
    EXPECT_EQ(web.loadedRequests()[0].url()->absoluteString(),
              sandbox->baseURL() + "/helpbot/?lang=en&carrier=Big%20T%C3%A9l");
    EXPECT_EQ(web.loadedRequests()[0].timeoutInterval(), 60);
    // The page shows the carrier as the service received it, so this checks the encoding there and
    // back. The é is written as bytes; a hex escape runs on through any hex digits, which works
    // here because "l" is not one.
    EXPECT_NE(web.pageText().find("Carrier: Big T\xC3\xA9l"), std::string::npos) << web.pageText();
    ASSERT_EQ(web.links().size(), 2u);

    web.followLink(web.links()[1]);  // an outside site
    settleNetwork();
    // The outside link takes both halves: the web view must refuse it and the system must be given
    // it. With only the first the tap would do nothing; with only the second the chat page would
    // be lost.
    EXPECT_EQ(web.navigations().back().decision, platform::web::NavigationActionPolicy::cancel);
    ASSERT_EQ(platform::app::Application::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(platform::app::Application::shared()->openedURLs()[0].absoluteString(),
              "https://www.example.com/recording-laws");
    EXPECT_NE(web.pageText().find("Hi! How can I help?"), std::string::npos) << "the page stays";

    web.followLink(web.links()[0]);  // the service's own page
    settleNetwork();
    EXPECT_EQ(web.navigations().back().decision, platform::web::NavigationActionPolicy::allow);
    EXPECT_NE(web.pageText().find("Recording a call"), std::string::npos);
    // Still the one address from the outside link, so the service's own page was not handed to the
    // system as well.
    EXPECT_EQ(platform::app::Application::shared()->openedURLs().size(), 1u);

    web.load(platform::URLRequest(std::nullopt));  // no URL: allowed, nothing loads
    EXPECT_EQ(web.navigations().back().decision, platform::web::NavigationActionPolicy::allow);
}

TEST_F(SupportScreens, WithoutACarrierOrAUsableAddressTheHelpBotLoadsAsGivenOrNothing) {
    struct Case {
        std::string address;
        std::optional<std::string> loaded;
    };
    const std::string page = sandbox->baseURL() + "/helpbot/?lang=en";
    // With no carrier the address must load exactly as configured, without an empty carrier item.
    // Text that is no usable address must start no navigation at all, which `loaded` marks by
    // having no value.
    const Case cases[] = {{page, page}, {"not a url", std::nullopt}};
    for (const auto& c : cases) {
        info["AdaBotURL"] = c.address;
        writeInfo();
        auto bot = std::make_shared<SettingsAdaBotViewController>();
        window = show(bot);
        if (c.loaded) {
            ASSERT_EQ(bot->webView->navigations().size(), 1u) << c.address;
            EXPECT_EQ(bot->webView->navigations()[0].url->absoluteString(), *c.loaded);
        } else {
            EXPECT_TRUE(bot->webView->navigations().empty()) << c.address;
        }
        // Lets go of this case's window before the next one shows a new controller with another
        // address.
        window.reset();
    }
}

TEST_F(SupportScreens, TheHelpBotServiceIsRecognisedWhateverTheLetterCase) {
    auto bot = std::make_shared<SettingsAdaBotViewController>();
    // The configured domain is removed along with the address, so the service below has to be
    // recognised without any help from the settings.
    info.erase("AdaBotDomain");
    info.erase("AdaBotURL");
    writeInfo();
    window = show(bot);
    EXPECT_TRUE(bot->webView->loadedRequests().empty()) << "no address: an empty page";
    // Starts empty so that a handler that was never called fails the check instead of passing as
    // some default decision.
    std::optional<platform::web::NavigationActionPolicy> decided;
    // The policy is asked for directly, with no page load. Nothing is settled before the check, so
    // the answer must come within the call. The host is in mixed case because host names do not
    // depend on letter case.
    bot->decidePolicyForNavigationAction(
        *bot->webView, {platform::URLRequest(platform::URL::make("https://Help.ADA.Support/Answers"))},
        [&](auto policy) { decided = policy; });
    EXPECT_EQ(decided, platform::web::NavigationActionPolicy::allow);
    EXPECT_TRUE(platform::app::Application::shared()->openedURLs().empty());
}

}  // namespace
}  // namespace quorvo::settings::test
