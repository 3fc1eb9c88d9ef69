// The settings hub through its screen: which rows show and what they say,
// what each tap reports and opens, the disclaimer, sharing, logout, close
// and the rebuilds on the two notifications.
#include "SettingsTestSupport.hpp"

#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccessNumberObject.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSettings/SettingsViewController.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/SocialButton.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/testing/AuditLines.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "platform/webkit/SafariViewController.hpp"

namespace quorvo::settings::test {
namespace {

using platform::PropertyList;

// Drives the settings screen end to end against a sandbox backend and compares what it shows,
// opens and reports. A test sets its inputs first (account phone, locale, remote configuration,
// the access-number hook or the bundle's information values), then opens the flow, taps rows by
// identifier or text and lets the interface settle before checking. Rows are read back as "title |
// details" strings, and reports as an ordered list of "event" and "screen" lines. Tests that open
// the flow several times dismiss it and settle in between, because the window and the base screen
// are shared within one test.
class SettingsScreen : public SettingsFlowTest {
protected:
    // Replaces the shared account information with a fresh object holding just this phone number,
    // so nothing from an earlier account carries over. Call it before opening the screen, since
    // the rows are built from the state at that time.
    void setAccountPhone(std::string phone) {
        auto info = std::make_shared<sdk::AccountInfoObject>();
        info->phoneNumber = std::move(phone);
        sdk::AccountManager::shared()->info = info;
    }
    void setLocale(std::string identifier) {
        world.updateProfile([&](platform::DeviceProfile& p) { p.localeIdentifier = std::move(identifier); });
    }
    // Cuts each row at its first " | ", so "Transcription language | English" gives "Transcription
    // language". A row without details has no separator; find then returns npos and substr keeps
    // the whole title.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (auto& row : rows("SettingsTableView")) out.push_back(row.substr(0, row.find(" | ")));
        return out;
    }
    // Matches by prefix and returns the first hit from the top, details included, so a short form
    // such as "How to record" is enough as long as no earlier row begins the same way. A missing
    // row gives "(none)", which reads clearly in a failed comparison.
    std::string rowText(const std::string& title) {
        for (auto& row : rows("SettingsTableView"))
            if (row.starts_with(title)) return row;
        return "(none)";
    }
    /// The screen on top of the test's window (inside a navigation
    /// controller, its visible screen).
    ui::ViewController* top() {
        auto* shown = window->topmostPresentedViewController();
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(shown)) return navigation->visibleViewController();
        return shown;
    }
};

TEST_F(SettingsScreen, TheAutomaticRecordingRowFollowsTheRemoteFlagElseTheAccount) {
    struct Case {
        std::optional<PropertyList> remote;
        const char* phone;
        bool shown;
    };
    // The phone is chosen against the flag where that tells the two sources apart. In the first
    // case the +1 number would qualify by itself, so a hidden row proves that the flag wins; in
    // the second the +44 number would not, so a shown row proves the same the other way round.
    const Case cases[] = {
        {PropertyList(false), "+15555550100", false},  // the account qualifies, the flag says no
        {PropertyList(true), "+445555550100", true},   // the flag says yes for any account
        {std::nullopt, "+15555550100", true},
        {std::nullopt, "+445555550100", false},
        {PropertyList(std::string("true")), "+445555550100", false},  // not a Boolean: the account decides
    };
    for (const auto& c : cases) {
        // The country list is present in every case and admits only US accounts, so without a
        // usable flag the +1 number shows the row and the +44 number does not.
        managers::RemoteConfiguration configs{{"acr_allowed_country_codes", PropertyList(PropertyList::Array{PropertyList(std::string("US"))})}};
        // With nullopt the key is left out altogether rather than set to a null value, which makes
        // the account decide.
        if (c.remote) configs["automatic_call_recording_enabled"] = *c.remote;
        useRemoteConfiguration(configs);
        setAccountPhone(c.phone);
        openSettings();
        const auto shown = titles();
        EXPECT_EQ(std::find(shown.begin(), shown.end(), "Automatic call recording") != shown.end(), c.shown)
            << c.phone << " " << ui.screen();
        // The flow has to be gone before the next round, because openSettings presents a new one
        // over the same base screen and the new configuration must be read by a new screen.
        base->dismiss(false);
        ui.settle();
    }
}

TEST_F(SettingsScreen, RowsInOrderWithoutTranscriptionForAnUnservedLanguage) {
    // The remote configuration is empty here after SetUp, and with this number the automatic
    // recording row stays out of the lists expected below.
    setAccountPhone("+445555550100");
    setLocale("en_US");
    transcriptions::storeSelectedTranscriptionLanguage({"English (United States)", "en-US"});
    openSettings();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Account", "Access number", "Transcription language", "Support",
                                                  "Phone recording laws", "Tell a friend", "Log out",
                                                  "Send me offers by SMS", "How to record calls with Quorvo"}));
    // The stored name "English (United States)" is broken before its parenthesis for display. The
    // space stays in front of the line break, so the expected text needs both.
    EXPECT_EQ(rowText("Transcription language"), "Transcription language | English \n(United States)");
    EXPECT_EQ(rowText("How to record"), "How to record calls with Quorvo | Watch the video");
    base->dismiss(false);
    ui.settle();

    // The stored language from the first half is still in place; the locale alone changes, and
    // that is enough to remove the transcription row while the other rows keep their order.
    setLocale("xx_YY");
    openSettings();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Account", "Access number", "Support", "Phone recording laws",
                                                  "Tell a friend", "Log out", "Send me offers by SMS",
                                                  "How to record calls with Quorvo"}));
    EXPECT_TRUE(ui.exists(byId("CloseSettingsButton")));
    // The log is not cleared in this test, so the two entries also show that opening reports one
    // screen view per visit and nothing else.
    EXPECT_EQ(analytics(), std::vector<std::string>({"screen screen_settings", "screen screen_settings"}));
}

TEST_F(SettingsScreen, TheAccessNumberIsNationalElseInternationalElseRawWithTheCountryBelow) {
    struct Case {
        // The country is used only together with a selected number, since it is set on that
        // number's object; the dial string stands alone.
        std::optional<std::string> dial;
        std::optional<std::string> selected;
        std::optional<std::string> country;
        const char* shown;
    };
    // In the fourth case the two sources are mixed on purpose: the number shown comes from the
    // dial string, +12125550123 as (212) 555-0123, while the line below still takes Germany from
    // the selected number. In the last case "12ab" cannot be formatted as a phone number and
    // appears unchanged.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "Access number"},
        {"+12125550123", std::nullopt, std::nullopt, "Access number | (212) 555-0123"},
        {std::nullopt, "+12125550123", "United States", "Access number | (212) 555-0123\nUnited States"},
        {"+12125550123", "+4930123456", "Germany", "Access number | (212) 555-0123\nGermany"},  // the dial string wins
        {"12ab", std::nullopt, std::nullopt, "Access number | 12ab"},
    };
    for (const auto& c : cases) {
        // The hook holds its own copy of the case, so it does not depend on the loop variable when
        // the screen calls it. It must be installed before the screen opens.
        settingsConnections().accessNumbers = [c] {
            AccessNumberDetails details{c.dial, nullptr};
            if (c.selected) {
                auto number = std::make_shared<sdk::AccessNumberObject>();
                number->phoneNumber = c.selected;
                number->_countryName = c.country;
                details.selected = number;
            }
            return details;
        };
        openSettings();
        EXPECT_EQ(rowText("Access number"), c.shown);
        base->dismiss(false);
        ui.settle();
    }
}

TEST_F(SettingsScreen, TheTwoNotificationsRebuildTheRowsWhileTheScreenShows) {
    std::optional<std::string> dial;
    // Captured by reference, so assigning to dial below changes what the hook answers next time
    // without installing it again. The screen does not notice that by itself; it takes the
    // notification to make it ask.
    settingsConnections().accessNumbers = [&dial] { return AccessNumberDetails{dial, nullptr}; };
    openSettings();
    EXPECT_EQ(rowText("Access number"), "Access number");
    dial = "+12125550123";
    platform::NotificationCenter::defaultCenter()->post(SettingsViewController::accessNumberSelectedNotification);
    EXPECT_EQ(rowText("Access number"), "Access number");  // rebuilt on a later main turn
    ui.settle();
    EXPECT_EQ(rowText("Access number"), "Access number | (212) 555-0123");

    // The configuration is swapped under the open screen, and the row appears without reopening it
    // once the lockdown notification has been handled.
    useRemoteConfiguration({{"automatic_call_recording_enabled", PropertyList(true)}});
    platform::NotificationCenter::defaultCenter()->post(std::string(app::LockdownManager::NotificationLockdownStateChanged));
    ui.settle();
    EXPECT_EQ(rowText("Automatic"), "Automatic call recording");

    // Dismissing, settling and then dropping the test's window come before the last post, so that
    // the notification arrives when the flow is no longer on screen.
    base->dismiss(false);
    ui.settle();
    window.reset();
    // After the screen is gone, a notification changes nothing and does not crash.
    platform::NotificationCenter::defaultCenter()->post(SettingsViewController::accessNumberSelectedNotification);
    ui.settle();
}

TEST_F(SettingsScreen, TheNewTagStaysUntilAutomaticRecordingWasTurnedOn) {
    useRemoteConfiguration({{"automatic_call_recording_enabled", PropertyList(true)}});
    openSettings();
    // Looks the cell up afresh on each call, because the rows are rebuilt between the two checks
    // and a cell kept from before could be a stale one. Index 2 is the automatic recording row,
    // after Account and Access number; a row inserted above it would shift the index here and
    // below.
    auto tag = [&] {
        auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
        auto cell = std::dynamic_pointer_cast<quorvo::ui::DefaultTableViewCell>(table.visibleCells()[2]);
        return cell->tagLabel->isHidden() ? std::string("(hidden)") : cell->tagLabel->attributedText()->string();
    };
    EXPECT_EQ(tag(), "NEW");
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
    auto cell = std::dynamic_pointer_cast<quorvo::ui::DefaultTableViewCell>(table.visibleCells()[2]);
    // The indent is part of the attributed text's paragraph style, so comparing the plain string
    // "NEW" would not notice its loss.
    EXPECT_EQ(cell->tagLabel->attributedText()->attributes(0).paragraphStyle->firstLineHeadIndent, 10);

    // Writing the stored key does not refresh the open screen, so the test has to leave and come
    // back before the tag can change.
    platform::UserDefaults::standard()->set(PropertyList(true), managers::SettingsManager::keyUserActivatedAutomaticCallRecording);
    ui.tap(byId("SettingsAccountTableViewCell"));  // away and back: the rows are rebuilt on appearing
    ui.settle();
    ui.tap(byId("BackButton"));
    ui.settle();
    EXPECT_EQ(tag(), "(hidden)");
}

TEST_F(SettingsScreen, PushingRowsReportFirstAndOpenWhatIsThere) {
    openSettings();
    // Drops the screen view logged by opening, so that the list compared below starts with the
    // first tap.
    clearAnalytics();
    ui.tap(byId("SettingsAccountTableViewCell"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("SettingsAccountPhoneTableViewCell")));
    ui.tap(byId("BackButton"));
    ui.settle();
    // No access-number picker in this build: the event is reported, nothing opens.
    auto* settings = top();
    ui.tap(byText("Access number"));
    ui.settle();
    // The same pointer on top before and after the tap shows that no screen was pushed or
    // presented.
    EXPECT_EQ(top(), settings);
    ui.tap(byId("SettingsSupportTableViewCell"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("SettingsSupportTableViewController")));
    // The row's own report comes before that of the screen it opens: "settings_account" precedes
    // "account_settings", and "settings_support" precedes "screen_support". Going back logs the
    // back event and then a new view of the settings screen, because it appears again. The list is
    // compared before the offers row is tapped, so that tap is not part of it.
    EXPECT_EQ(analytics(), (std::vector<std::string>{"screen settings_account", "screen account_settings",
                                                     "event account_back", "screen screen_settings",
                                                     "event settings_access_number",
                                                     "screen settings_support", "screen screen_support"}));
    ui.tap(byId("BackButton"));
    ui.settle();
    ui.tap(byText("Send me offers by SMS"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("PromotionsOptInSwitch")));
}

TEST_F(SettingsScreen, TheLawsDisclaimerCancelsOrOpensTheLawsPage) {
    openSettings();
    clearAnalytics();
    ui.tap(byId("SettingsLawsTableViewCell"));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("PhoneRecordingLawsDisclaimerAlert"))) << ui.screen();
    ui.alertAction("Cancel");
    ui.settle();
    // This reference is used again after the browser has opened, which works because the settings
    // screen stays in place beneath it.
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
    EXPECT_FALSE(table.indexPathForSelectedRow());

    ui.tap(byId("SettingsLawsTableViewCell"));
    ui.settle();
    ui.alertAction("I agree");
    ui.settle();
    auto* browser = dynamic_cast<platform::web::SafariViewController*>(top());
    ASSERT_TRUE(browser) << ui.screen();
    EXPECT_EQ(browser->url().absoluteString(), "https://laws.example.com/recording");
    EXPECT_EQ(browser->preferredBarTintColor, ui::Color::black());
    EXPECT_TRUE(ui.exists(byId("PhoneRecordingLawsWebView")));
    EXPECT_FALSE(table.indexPathForSelectedRow());
    // Two full rounds in order: tap, disclaimer, cancel, then tap, disclaimer, agree. The tap is
    // reported before the alert's screen view, and the answer comes last.
    EXPECT_EQ(analytics(), (std::vector<std::string>{
                               "event settings_phone_rec_laws", "screen screen_phone_recording_disclaimer",
                               "event recording_disclaimer_cancel", "event settings_phone_rec_laws",
                               "screen screen_phone_recording_disclaimer", "event recording_disclaimer_agree"}));
    ui.tap(byId("SafariDoneButton"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("SettingsViewController")));

    // A malformed address: agreeing still reports, and nothing opens.
    info["Recording Laws URL"] = "not a url";
    writeInfo();
    ui.tap(byId("SettingsLawsTableViewCell"));
    ui.settle();
    ui.alertAction("I agree");
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("SettingsViewController")));
    EXPECT_FALSE(dynamic_cast<platform::web::SafariViewController*>(top()));
}

TEST_F(SettingsScreen, SharingNeedsAShareAddress) {
    openSettings();
    clearAnalytics();
    ui.tap(byId("SettingsTellAFriendTableViewCell"));
    ui.settle();
    auto* sheet = dynamic_cast<ui::ActivityViewController*>(top());
    ASSERT_TRUE(sheet) << ui.screen();
    // The sheet receives a single string with the share address at its end, not a separate link
    // item.
    EXPECT_EQ(sheet->activityItems(),
              std::vector<std::string>{"I record my calls with this app, try it: https://quorvo.example.com/get"});
    EXPECT_TRUE(ui.exists(byId("ShareActivityController")));
    // Closes the sheet with no activity chosen, as when the user cancels.
    sheet->finish(std::nullopt);
    ui.settle();
    EXPECT_EQ(analytics(), std::vector<std::string>{"event settings_app_referral"});

    info.erase("Share URL");
    writeInfo();
    ui.tap(byId("SettingsTellAFriendTableViewCell"));
    ui.settle();
    EXPECT_FALSE(dynamic_cast<ui::ActivityViewController*>(top()));
    // Still the one event from the first tap. Without an address the tap is not reported, unlike
    // the laws row, which reports even when its page cannot open.
    EXPECT_EQ(analytics(), std::vector<std::string>{"event settings_app_referral"});
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
    EXPECT_TRUE(table.indexPathForSelectedRow());  // stays selected
}

TEST_F(SettingsScreen, LogoutAsksNothingAndLeavesTheScreenWhereItIs) {
    int deleted = 0;
    // The observer counts into a local variable by reference, so it is removed by its token at the
    // end of the test, before the counter goes out of scope.
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string("QuorvoSDK.NotificationSessionDeleted"), nullptr, [&](const platform::Notification&) { ++deleted; });
    openSettings();
    clearAnalytics();
    ui.tap(byId("SettingsLogoutTableViewCell"));
    ui.settle();
    // The session is cleared on the shared root and one deletion is announced, yet the screen does
    // not close itself. Leaving it is up to whoever handles the notification.
    EXPECT_EQ(root->currentSession(), nullptr);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_TRUE(ui.exists(byId("SettingsViewController")));
    EXPECT_EQ(analytics(), std::vector<std::string>{"event settings_logout"});
    // Signed out already: only the event.
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
    // Logging out leaves the row selected. The selection is cleared by hand before the second tap,
    // and the dereference relies on it being there.
    table.deselectRow(*table.indexPathForSelectedRow(), false);
    ui.tap(byId("SettingsLogoutTableViewCell"));
    ui.settle();
    EXPECT_EQ(deleted, 1);
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(SettingsScreen, TheTutorialRowIsDeselectedAndCloseReportsAndDismisses) {
    auto tutorial = std::make_shared<ui::ViewController>();
    // The factory hands out the same object each time, so the screen found on top can be compared
    // by pointer. It refers to the local variable, hence the unregister call at the end of the
    // test.
    platform::ui::Storyboard::registerStoryboard("Tutorial", nullptr, {{"tutorial", [&] { return tutorial; }}});
    openSettings();
    clearAnalytics();
    ui.tap(byId("SettingsTutorialTableViewCell"));
    ui.settle();
    EXPECT_EQ(top(), tutorial.get());
    EXPECT_EQ(tutorial->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
    tutorial->dismiss(false);
    ui.settle();
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
    EXPECT_FALSE(table.indexPathForSelectedRow());
    ui.tap(byId("CloseSettingsButton"));
    ui.settle();
    // The base screen presenting nothing means that the whole flow has gone, not just its top
    // screen.
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(analytics(), (std::vector<std::string>{"event settings_call_tutorial", "event settings_close"}));
    platform::ui::Storyboard::unregister("Tutorial");
}

TEST_F(SettingsScreen, InsideATabBarControllerThereIsNoCloseButton) {
    // The screen is built from its storyboard here instead of through openSettings, so the
    // interface files have to be registered first.
    registerSettingsInterfaceFiles();
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({platform::ui::Storyboard("SettingsViewController").instantiateInitialViewController()});
    window = show(tabs);
    EXPECT_TRUE(ui.exists(byId("SettingsViewController")));
    EXPECT_FALSE(ui.exists(byId("CloseSettingsButton")));
}

}  // namespace
}  // namespace quorvo::settings::test

namespace quorvo::settings::test {
namespace {

// Adds nothing to the fixture; the separate name puts the layout tests into a suite of their own.
class SettingsScreenLook : public SettingsScreen {};

TEST_F(SettingsScreenLook, TwoLineDetailsTheTutorialRowAndTheSocialButtonsAreWhollyShown) {
    // No dial string is given, so the selected number and its country fill the two lines that the
    // layout checks need.
    settingsConnections().accessNumbers = [] {
        auto number = std::make_shared<sdk::AccessNumberObject>();
        number->phoneNumber = "+12125550187";
        number->_countryName = "United States";
        return AccessNumberDetails{std::nullopt, number};
    };
    openSettings();
    std::string findings;
    // Findings are joined into one string, so a failure prints them all at once and an empty
    // string means there were none.
    for (const auto& finding : ui.audit()) findings += finding.description() + "\n";
    EXPECT_EQ(findings, "");
    // The number and its country each on a line of their own, the row grown
    // for the second line and the next row below it.
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
    auto& details = ui.element(byText("(212) 555-0187\nUnited States"));
    const auto* row = details.superview();
    ASSERT_TRUE(row);
    // One line of text is about one line height, so more than 1.5 proves that the second line has
    // room. The next check compares the label's bottom edge with the row's height, which is valid
    // because a frame is given in its superview's coordinates.
    EXPECT_GT(details.frame().size.height, 1.5 * dynamic_cast<ui::Label&>(details).font().lineHeight());
    EXPECT_LE(details.frame().origin.y + details.frame().size.height, row->bounds().size.height);
    // Row 1 is the access number and must grow past the 60 points that row 0, Account, keeps with
    // its single line.
    EXPECT_GT(table.rectForRow({0, 1}).size.height, 60);
    EXPECT_EQ(table.rectForRow({0, 0}).size.height, 60);
    base->dismiss(false);
    ui.settle();

    // At the largest text size before the accessibility sizes, titles and
    // details still show whole, the rows growing for them.
    ui::Screen::setPreferredContentSizeCategory("extraExtraExtraLarge");
    openSettings();
    findings.clear();
    for (const auto& finding : ui.audit())
        if (finding.issue == ui::test::AuditIssue::clipped) findings += finding.description() + "\n";
    EXPECT_EQ(findings, "");
    // A tap on each social button's label reaches the button.
    for (const char* text : {"Like", "Follow", "Rate"}) {
        SCOPED_TRACE(text);
        auto& label = ui.element(byText(text));
        // Converting to a nil view gives window coordinates, which the window's hit test expects.
        const auto centre = label.convert(ui::Point{label.bounds().size.width / 2, label.bounds().size.height / 2}, nullptr);
        auto* hit = window->hitTest(centre, nullptr);
        ASSERT_TRUE(hit);
        bool inButton = false;
        // The hit view may lie inside the button, so the test climbs through its superviews; one
        // SocialButton on the way up is enough.
        for (auto* v = hit; v; v = v->superview()) inButton |= dynamic_cast<quorvo::ui::SocialButton*>(v) != nullptr;
        EXPECT_TRUE(inButton);
    }
}

// On the smallest screen and at the largest text size every row, the header
// and the social row show whole and take their taps, at the top of the table
// and scrolled to its end: the header grows with its title, the social row
// with its buttons' text (a word too wide for its third shrinks), and the
// tutorial row's title wraps.
TEST_F(SettingsScreenLook, OnASmallScreenAndAtTheLargestTextEveryRowHeaderAndButtonShowsWhole) {
    using ui::test::AuditIssue;
    for (const auto& c : ui::test::extremeSizes) {
        SCOPED_TRACE(c.name);
        ui::test::useScreenSize(world, c);
        openSettings();
        // Runs twice, at the top and at the end of the table, since the audit has to see the lower
        // rows after they have been scrolled into view.
        const auto layoutFindings = [&] {
            return ui::test::auditLines(
                ui, {AuditIssue::clipped, AuditIssue::overlap, AuditIssue::covered, AuditIssue::unlabelled});
        };
        EXPECT_EQ(layoutFindings(), "") << ui.screen();
        auto& title = ui.element(byText("Settings"));
        // The header must leave at least 7 points below its title; the 0.01 absorbs rounding in
        // the layout.
        EXPECT_LE(title.frame().maxY(), title.superview()->bounds().height() - 7 + 0.01);
        auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("SettingsTableView")));
        for (int pass = 0; pass < 2; ++pass) {  // rows grow as they come into view
            ui.scroll(byId("SettingsTableView"),
                      {0, std::max(0.0, table.contentSize().height - table.bounds().height())});
            ui.settle();
        }
        EXPECT_EQ(layoutFindings(), "") << ui.screen();
        auto& tutorial = dynamic_cast<ui::Label&>(ui.element(byText("How to record calls with Quorvo")));
        if (c.width == 320) {
            EXPECT_EQ(tutorial.visibleLines().size(), 2u) << ui.screen();
        }
        for (const char* id : {"SocialFacebookButton", "SocialTwitterButton", "SocialRateButton"}) {
            SCOPED_TRACE(id);
            auto& button = ui.element(byId(id));
            const auto frame = button.convert(button.bounds(), nullptr);
            auto* hit = window->hitTest(frame.center(), nullptr);
            // A hit on the button or on something inside it counts; another view lying over its
            // centre would fail.
            EXPECT_TRUE(hit && (hit == &button || hit->isDescendant(&button)));
        }
        // The three stand inside the screen's margins, apart from each
        // other, and their titles too ("Like Follow Rate", never
        // "LikeFollowRate"; a title too wide shrinks, the audit above finds
        // one cut).
        std::vector<ui::Rect> frames, texts;
        std::vector<double> typeSizes;
        for (const char* id : {"SocialFacebookButton", "SocialTwitterButton", "SocialRateButton"}) {
            auto& button = dynamic_cast<quorvo::ui::SocialButton&>(ui.element(byId(id)));
            frames.push_back(button.convert(button.bounds(), nullptr));
            texts.push_back(button.label->convert(button.label->bounds(), nullptr));
            // Each title fits its label in its own font: none shrinks on its own.
            EXPECT_LE(button.label->intrinsicContentSize().width, button.label->bounds().width() + 0.5) << id;
            typeSizes.push_back(button.label->font().pointSize());
        }
        // Where one title shrinks to fit, the others shrink with it.
        EXPECT_EQ(typeSizes[0], typeSizes[1]);
        EXPECT_EQ(typeSizes[1], typeSizes[2]);
        // The outer edges are measured against the margins: with a margin of 16 on a 320-point
        // screen, for example, the buttons would have to lie between 16 and 304.
        EXPECT_GE(frames.front().minX(), SocialButtonsView::rowMargin - 0.01);
        EXPECT_LE(frames.back().maxX(), c.width - SocialButtonsView::rowMargin + 0.01);
        for (std::size_t k = 1; k < frames.size(); ++k) {
            EXPECT_GE(frames[k].minX() - frames[k - 1].maxX(), SocialButtonsView::buttonGap - 0.01);
            EXPECT_GE(texts[k].minX() - texts[k - 1].maxX(), SocialButtonsView::buttonGap - 0.01);
        }
        base->dismiss(false);
        ui.settle();
        // openSettings makes a window only when there is none, so without this the next round
        // would reuse a window made for the previous screen size.
        window.reset();
        world.runUntilIdle();
    }
}

}  // namespace
}  // namespace quorvo::settings::test
