// The account pages through their screens: the account page's rows and the
// deletion section, the e-mail screen's check, request and outcomes, the
// account removal, the promotions switch and the beep tones.
#include <algorithm>
#include <functional>

#include "SettingsTestSupport.hpp"

#include <array>
#include <cmath>

#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/SettingsObject.hpp"
#include "QuorvoSDK/SettingsService.hpp"
#include "QuorvoSDK/SupportService.hpp"
#include "QuorvoSettings/SettingsBeepTonesTableViewController.hpp"
#include "QuorvoLogin/RemoveAccountViewController.hpp"
#include "QuorvoSettings/SettingsEmailViewController.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/webkit/SafariViewController.hpp"

namespace quorvo::settings::test {
namespace {

using namespace std::chrono_literals;
using platform::PropertyList;

// The helpers below drive the screens through their identifiers, the way a user's taps would, and
// settle after each tap, so the next lookup sees the finished screen. Tests set remote
// configuration or in-memory values first and open a page afterwards.
class AccountScreens : public SettingsFlowTest {
protected:
    void SetUp() override {
        SettingsFlowTest::SetUp();
        // The account and settings the services fetch at start arrive first.
        auto accounts = sdk::AccountManager::shared();
        // The lines after this dereference the account, so the wait is an ASSERT: a fatal failure
        // in SetUp also keeps the test body from running. Once the fetched data is in, the number
        // and address are overwritten with values the tests can compare literally.
        ASSERT_TRUE(waitFor([&] { return accounts->info && accounts->info->phoneNumber && root->settings->settings; }));
        accounts->info->phoneNumber = "+12125550123";
        accounts->info->email = "old@example.com";
    }
    // Analytics are cleared last, so analytics() begins with what happens after the account page
    // is open. The events of opening the settings never reach a test's expected list.
    void openAccount() {
        openSettings();
        ui.tap(byId("SettingsAccountTableViewCell"));
        ui.settle();
        clearAnalytics();
    }
    // Nothing is cleared after the second tap, which is why a test that starts here finds "screen
    // account_email" as its first event.
    void openEmail() {
        openAccount();
        ui.tap(byId("SettingsAccountEmailTableViewCell"));
        ui.settle();
    }
    // Valid only while the settings are presented: the presented controller is dereferenced
    // unchecked, and the reference cast throws std::bad_cast if it is not a navigation controller.
    ui::NavigationController& flow() { return dynamic_cast<ui::NavigationController&>(*base->presentedViewController()); }
    // Looked up again on each call, so a test that leaves the e-mail screen and reopens it gets
    // the field of the current screen. Do not hold the reference across a successful save, which
    // pops the screen.
    ui::TextField& field() { return dynamic_cast<ui::TextField&>(ui.element(byId("SettingsEmailInput"))); }
    // Counts by path alone, with each comparison adding 0 or 1. The count runs over everything the
    // sandbox has received, so a test either compares it with an earlier reading or relies on
    // having sent nothing before.
    int emailRequests() {
        int n = 0;
        for (const auto& r : sandbox->receivedRequests()) n += r.path == "/v3/email";
        return n;
    }
    // Reads the sandbox's table, not the app's copy of the account. The user is found by the
    // sandbox's own number, +15555550100, and not by the +12125550123 that SetUp writes into the
    // app's account object. The result is empty when the user has no address row.
    std::optional<std::string> storedEmail() {
        auto row = sandbox->database().queryOne("SELECT email FROM app_account_emails WHERE user_id = ?",
                                                {*sandbox::test::userWithPhoneNumber(*sandbox, "+15555550100")});
        return row ? std::optional<std::string>(sandbox::Database::text((*row)[0])) : std::nullopt;
    }
    // Replaces the whole text, taps save and lets the network finish. On success the screen is
    // gone afterwards, so the local reference is not used past the tap.
    void save(const std::string& text) {
        auto& input = field();
        input.setText(text);
        ui.tap(byId("SettingsEmailSaveButton"));
        settleNetwork();
    }
    /// The next screens open on a screen `width` points wide (the settings
    /// opened before are closed).
    void onScreenOfWidth(double width) {
        // Without a window nothing has been opened yet and there is nothing to close. Otherwise
        // the order matters: the settings are dismissed and the dismissal settles while the window
        // still exists, then the window is dropped, and only then does the profile change, so the
        // next opening starts afresh at the new width.
        if (window) {
            base->dismiss(false);
            ui.settle();
            window.reset();
        }
        world.updateProfile([&](platform::DeviceProfile& p) { p.screenWidth = width; });
    }
    std::string banner() { return quorvo::ui::AlertManager::shared().currentBannerText(); }
    // Lets the ten seconds pass in which a banner goes away. Tests call it between cases, because
    // a banner left standing could satisfy the next expectation of the same text or break one of
    // an empty text.
    void clearBanner() {
        ui.advance(10s);
        ui.settle();
    }
};

TEST_F(AccountScreens, TheDeletionSectionNeedsTheBooleanTrue) {
    struct Case {
        std::optional<PropertyList> remote;
        std::size_t sections;
    };
    // Only the boolean true opens the section. The string "true" counts as no permission, just
    // like false or a missing key. The number is not compared with the table's own section count;
    // 2 means that the delete row must be there, 1 that it must not.
    const Case cases[] = {{PropertyList(true), 2}, {PropertyList(false), 1}, {std::nullopt, 1},
                          {PropertyList(std::string("true")), 1}};
    for (const auto& c : cases) {
        managers::RemoteConfiguration configs;
        // An empty optional leaves the key out of the configuration altogether, which is a
        // different case from a stored false.
        if (c.remote) configs["show_account_deletion"] = *c.remote;
        useRemoteConfiguration(configs);
        openAccount();
        EXPECT_EQ(ui.exists(byId("SettingsAccountDeleteTableViewCell")), c.sections == 2);
        EXPECT_TRUE(ui.exists(byText("ACCOUNT INFO"))) << ui.screen();
        // The flow is closed after each case so that the next openAccount() builds the page under
        // the new configuration.
        base->dismiss(false);
        ui.settle();
    }
}

TEST_F(AccountScreens, RowsShowTheStoredNumberFormattedAndTheAddress) {
    openAccount();
    // The stored +12125550123 loses its +1 and is grouped as area code, exchange and line: 212,
    // 555, 0123.
    EXPECT_EQ(ui.text(byId("SettingsAccountPhoneValueLabel")), "(212) 555-0123");
    EXPECT_EQ(ui.text(byId("SettingsAccountEmailValueLabel")), "old@example.com");
    ui.tap(byId("BackButton"));
    ui.settle();
    // A value that is no phone number is shown unchanged. The page is left and opened again around
    // the change, so the new value is read by a fresh visit.
    sdk::AccountManager::shared()->info->phoneNumber = "12ab";
    ui.tap(byId("SettingsAccountTableViewCell"));
    ui.settle();
    EXPECT_EQ(ui.text(byId("SettingsAccountPhoneValueLabel")), "12ab");
    ui.tap(byId("BackButton"));
    ui.settle();
    // With no account at all, the number's label disappears while the e-mail row stays, so the
    // address can still be reached.
    sdk::AccountManager::shared()->info.reset();
    ui.tap(byId("SettingsAccountTableViewCell"));
    ui.settle();
    EXPECT_FALSE(ui.exists(byId("SettingsAccountPhoneValueLabel")));
    EXPECT_TRUE(ui.exists(byId("SettingsAccountEmailTableViewCell")));
}

TEST_F(AccountScreens, ASavedAddressIsTrimmedSentAndShownOnReturnWithOneBackEvent) {
    openEmail();
    EXPECT_EQ(field().text(), "old@example.com");
    // The spaces in front and the newline behind must be gone everywhere the address ends up: in
    // the sandbox's table, in the account page's label and in the app's account object.
    save("  new@example.com\n");
    EXPECT_EQ(storedEmail(), "new@example.com");
    EXPECT_FALSE(ui.exists(byId("SettingsEmailViewController"))) << "it pops itself";
    EXPECT_EQ(ui.text(byId("SettingsAccountEmailValueLabel")), "new@example.com");
    EXPECT_EQ(sdk::AccountManager::shared()->info->email, "new@example.com");
    // The whole list is compared, so the screen popping itself after a save must add no event. The
    // account_back below comes from the tap on the account page's own back button.
    EXPECT_EQ(analytics(), std::vector<std::string>{"screen account_email"});
    ui.tap(byId("BackButton"));
    ui.settle();
    EXPECT_EQ(analytics(),
              (std::vector<std::string>{"screen account_email", "event account_back", "screen screen_settings"}));
}

TEST_F(AccountScreens, TheDeviceCheckRefusesBadAddressesWithoutARequest) {
    openEmail();
    const std::string tld64(64, 'a'), tld65(65, 'a');
    struct Case {
        std::string text;
        bool valid;
    };
    // Besides the lengths, the cases cover a digit in the last part, a letter outside ASCII (the
    // bytes C3 B3 are UTF-8 for an accented o), a space and a second @. The one valid address
    // comes last, because it is the one that leaves the screen.
    const Case cases[] = {{"a@b.c", false},          {"a@b." + tld65, false}, {"a@b.c0m", false},
                          {"a@b.c\xC3\xB3m", false}, {"a b@c.com", false},     {"a@b@c.com", false},
                          {"x@b." + tld64, true}};
    for (const auto& c : cases) {
        const int before = emailRequests();
        save(c.text);
        if (c.valid) {
            EXPECT_EQ(emailRequests(), before + 1) << c.text;
            // A valid address is saved and pops the screen, so the e-mail row is tapped to bring
            // the field back for any case added after it. A refused address leaves the screen open
            // and needs no such step.
            ui.tap(byId("SettingsAccountEmailTableViewCell"));
            ui.settle();
        } else {
            EXPECT_EQ(emailRequests(), before) << c.text;
            EXPECT_EQ(banner(), "Please enter a valid e-mail address.") << c.text;
            EXPECT_TRUE(field().isEnabled());
            // The refused cases expect the same text, so without this a banner left from the
            // previous case would let the next one pass.
            clearBanner();
        }
    }
}

TEST_F(AccountScreens, TheEnvelopeGivesWayOnShortScreensAndTheContentMakesRoomForTheKeyboard) {
    openEmail();
    EXPECT_TRUE(ui.exists(byId("SettingsEmailEnvelope")));
    auto& screen = dynamic_cast<SettingsEmailViewController&>(*flow().topViewController());
    // Opening the screen gives the field the focus and so brings up the keyboard. The content's
    // height is then the view's height less the keyboard's, which keeps the content clear of it.
    EXPECT_EQ(screen.constraintContainerHeight->constant(),
              screen.view()->bounds().size.height - ui::Keyboard::height()) << "the field took the focus";
    base->dismiss(false);
    ui.settle();
    // The window is dropped before the profile changes, so the second openEmail() lays the screen
    // out at the new height instead of reusing the tall one.
    window.reset();
    world.updateProfile([](platform::DeviceProfile& p) { p.screenHeight = 480; });  // a view of less than 560 points
    openEmail();
    EXPECT_FALSE(ui.exists(byId("SettingsEmailEnvelope")));
}

// Drawn for a 375-point screen, the address screen follows the screen's
// width: the texts and the field keep their 24-point margins on both sides
// and the envelope stays in the middle, and a touch at the field's far end
// reaches the field.
TEST_F(AccountScreens, TheAddressScreenKeepsItsMarginsAndItsEnvelopeCentredOnEveryWidth) {
    // One width above the 375 points of the design and one below it, so neither a layout that only
    // stretches nor one that only shrinks would pass.
    for (const double width : {393.0, 320.0}) {
        SCOPED_TRACE(width);
        onScreenOfWidth(width);
        openEmail();
        auto& screen = dynamic_cast<SettingsEmailViewController&>(*flow().topViewController());
        // Converting to a null view gives window coordinates, so views nested at different depths
        // can be compared with the screen's width.
        auto inWindow = [](const ui::View& v) { return v.convert(v.bounds(), nullptr); };
        const std::array<const ui::View*, 3> wides{screen.details.get(), screen.helloLabel.get(),
                                                   screen.textfieldBackground.get()};
        for (const ui::View* wide : wides) {
            const auto frame = inWindow(*wide);
            // At 393 points the wide views run from 24 to 369, at 320 from 24 to 296. The field
            // ends 12 points further in, at 357 and 284.
            EXPECT_EQ(frame.minX(), 24);
            EXPECT_EQ(frame.maxX(), width - 24);
        }
        EXPECT_EQ(inWindow(*screen.textfield).maxX(), width - 24 - 12) << "the field inside its box";
        // The tolerance of a point leaves room for rounding: the middle of a 393-point screen is
        // 196.5.
        EXPECT_NEAR(inWindow(*screen.envelopeImageView).midX(), width / 2, 1);
        // The field has the focus from the moment the screen opens. It must give it up first, or
        // the last expectation would hold without the tap doing anything.
        field().resignFirstResponder();
        ui.settle();
        ASSERT_FALSE(field().isFirstResponder());
        const auto box = inWindow(*screen.textfieldBackground);
        // Twenty points in from the box's right edge is 8 points inside the field, whose edge lies
        // 12 points in from the box. At 393 points the touch lands at x 349.
        ui.tapAt({box.maxX() - 20, box.midY()});
        ui.settle();
        EXPECT_TRUE(field().isFirstResponder()) << "the field's far end takes the touch";
    }
}

TEST_F(AccountScreens, AnEmptyOrBlankFieldFinishesWithoutARequest) {
    openEmail();
    // Spaces, a newline and a tab trim down to nothing, which is treated as leaving without a
    // change: the screen closes, nothing is sent and the old address stays.
    save(" \n\t ");
    EXPECT_EQ(emailRequests(), 0);
    EXPECT_FALSE(ui.exists(byId("SettingsEmailViewController")));
    EXPECT_EQ(sdk::AccountManager::shared()->info->email, "old@example.com");
}

TEST_F(AccountScreens, FailedSavesLeaveTheFieldEditableAndSayWhyExceptOnCancel) {
    openEmail();
    struct Case {
        platform::net::StubResponse reply;
        std::string banner;
    };
    // In order: the server's own text is shown, a reply that is not the expected object gives some
    // message, status 451 counts as a cancel and shows nothing, and a reply slower than the
    // time-out gives the time-out text. "(decoding)" is a marker and not the expected wording;
    // that case only asks for a banner that is not empty.
    const Case cases[] = {
        {{400, {}, "Invalid e-mail address"}, "Invalid e-mail address"},
        {{200, {}, "[]"}, "(decoding)"},
        {{451, {}, "{}"}, ""},
        {{200, {}, R"({"email":"a@b.co"})", 45s}, "Quorvo is taking too long to answer. Check your Wi-Fi connection and try again."},
    };
    for (const auto& c : cases) {
        // A new transport for each case answers only the save, so no reply carries over from the
        // case before.
        auto transport = std::make_shared<platform::net::InProcessTransport>();
        transport->route("PUT", "/v3/email", c.reply);
        platform::net::setTransport(transport);
        field().setText("a@b.co");
        ui.tap(byId("SettingsEmailSaveButton"));
        ui.runUntilIdle();
        // The delayed reply is still pending here, which is the moment to see the field disabled.
        // Thirty seconds then pass, less than the 45 the reply needs, so it is the time-out that
        // ends the request and not the answer.
        if (c.reply.latency > 0s) {
            EXPECT_FALSE(field().isEnabled()) << "disabled while it runs";
            ui.advance(30s);
        }
        ui.runUntilIdle();
        if (c.banner == "(decoding)") {
            EXPECT_FALSE(banner().empty());
        } else {
            EXPECT_EQ(banner(), c.banner) << c.reply.body;
        }
        EXPECT_TRUE(field().isEnabled());
        EXPECT_TRUE(field().isFirstResponder()) << "the keyboard comes back: " << c.reply.body;
        EXPECT_TRUE(ui.exists(byId("SettingsEmailViewController")));
        clearBanner();
    }
    // Holds after all the cases, including the delayed one whose reply would have been a success:
    // a save that fails must not touch the account object.
    EXPECT_EQ(sdk::AccountManager::shared()->info->email, "old@example.com");
}

TEST_F(AccountScreens, AnAddressOfTenThousandCharactersIsCheckedWithoutHarm) {
    openEmail();
    // The 9988 letters and the 12 characters of "@example.com" make 10000. The address must reach
    // the table at full length, neither refused nor cut.
    save(std::string(9988, 'a') + "@example.com");
    EXPECT_EQ(emailRequests(), 1);
    EXPECT_EQ(storedEmail()->size(), 10000u);
}

TEST_F(AccountScreens, RemovalDeletesTheSessionOnlyAfterTheAlert) {
    useRemoteConfiguration({{"show_account_deletion", PropertyList(true)}});
    openAccount();
    ui.tap(byId("SettingsAccountDeleteTableViewCell"));
    ui.settle();
    // Keeping the account must lead back to the account page with its delete row, from which the
    // flow is opened a second time below.
    ui.tap(byId("RemoveAccountKeepButton"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("SettingsAccountDeleteTableViewCell"))) << "keep closes the flow";

    // The transport is swapped only now, so the pages above opened against the sandbox. Reads of
    // the account are answered with an error as well, so no fresh account data arrives while the
    // removal is tried.
    auto transport = std::make_shared<platform::net::InProcessTransport>();
    transport->route("DELETE", "/v3/account", platform::net::StubResponse{500, {}, "{}"});
    transport->route("GET", "/v3/account", platform::net::StubResponse{500, {}, "{}"});
    platform::net::setTransport(transport);
    ui.tap(byId("SettingsAccountDeleteTableViewCell"));
    ui.settle();
    ui.tap(byId("RemoveAccountDeleteButton"));
    settleNetwork();
    EXPECT_EQ(banner(), "500 Error");
    clearBanner();
    // Routing the same method and path again replaces the earlier answer, so one transport takes
    // the removal from an error through a cancel to success. Unlike the e-mail screen, this one
    // does announce a 451.
    transport->route("DELETE", "/v3/account", platform::net::StubResponse{451, {}, "{}"});
    ui.tap(byId("RemoveAccountDeleteButton"));
    settleNetwork();
    EXPECT_EQ(banner(), "The request was cancelled.");
    clearBanner();

    transport->route("DELETE", "/v3/account", platform::net::StubResponse{200, {}, "{}"});
    // The failures above left the removal screen open with its button working, so the third try
    // needs no reopening.
    ui.tap(byId("RemoveAccountDeleteButton"));
    settleNetwork();
    // An ASSERT, because the action pressed below needs an alert. The session is checked on both
    // sides of that press: it is still there while the alert stands and gone once OK is tapped.
    ASSERT_NE(ui.visibleAlert(), nullptr) << ui.screen();
    EXPECT_NE(root->currentSession(), nullptr) << "not before the alert is confirmed";
    ui.alertAction("OK");
    ui.settle();
    EXPECT_EQ(root->currentSession(), nullptr);
}

// The removal screen as the account row presents it: black, the texts of
// the app's tables, the picture, the red remove button and the keep button
// above the safe area's bottom, laid out as designed on the window.
TEST_F(AccountScreens, TheRemovalScreenShowsItsTextsPictureAndButtonsInTheirPlaces) {
    useRemoteConfiguration({{"show_account_deletion", PropertyList(true)}});
    openAccount();
    ui.tap(byId("SettingsAccountDeleteTableViewCell"));
    ui.settle();
    // The front-most presentation: the removal flow's navigation controller.
    auto front = base->presentedViewController();
    while (front && front->presentedViewController()) front = front->presentedViewController();
    // A pointer cast yields null instead of throwing, so the assertion can print the screen when
    // another controller is in front.
    auto* flowNavigation = dynamic_cast<ui::NavigationController*>(front.get());
    ASSERT_NE(flowNavigation, nullptr) << ui.screen();
    auto* screen = dynamic_cast<login::RemoveAccountViewController*>(flowNavigation->topViewController());
    ASSERT_NE(screen, nullptr) << ui.screen();
    EXPECT_TRUE(screen->navigationController()->isNavigationBarHidden());
    EXPECT_EQ(screen->view()->backgroundColor(), ui::Color::black());

    // Frames in the screen's view, whose safe area the layout follows.
    auto& root = *screen->view();
    // The local root is the removal screen's view and hides the fixture's member of the same name
    // until the end of this test. All frames below are in its coordinates.
    const auto onWindow = [&](const char* id) {
        auto& view = ui.element(byId(id));
        return view.convert(view.bounds(), &root);
    };
    const auto size = root.bounds().size;
    const auto safe = root.safeAreaInsets();
    // x, y, width, height (NaN: not checked), to the hundredth of a point.
    const auto expectFrame = [](const ui::Rect& frame, std::array<double, 4> wanted, const char* what) {
        const std::array<double, 4> got{frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
        for (std::size_t i = 0; i < 4; ++i) {
            if (!std::isnan(wanted[i])) {
                EXPECT_NEAR(got[i], wanted[i], 0.01) << what << " [" << i << "]";
            }
        }
    };
    // The labels' heights depend on their text and font, so they are left unchecked. Each later
    // frame starts from the measured bottom of the one above, so a title that wraps moves the
    // expectations along with it.
    const double any = std::nan("");
    const auto title = onWindow("RemoveAccountTitleLabel");
    expectFrame(title, {60, safe.top + 90, size.width - 120, any}, "title");
    const auto icon = onWindow("RemoveAccountIcon");
    // Centred at a fixed size of 80 points: on a view 393 points wide the picture starts at x
    // 156.5.
    expectFrame(icon, {(size.width - 80) / 2, title.maxY() + 53, 80, 80}, "picture");
    const auto confirmation = onWindow("RemoveAccountConfirmationLabel");
    expectFrame(confirmation, {30, icon.maxY() + 42, size.width - 60, any}, "confirmation");
    const auto description = onWindow("RemoveAccountDescriptionLabel");
    expectFrame(description, {30, confirmation.maxY() + 32, size.width - 60, any}, "description");
    const auto keep = onWindow("RemoveAccountKeepButton");
    // The buttons are placed from the bottom upwards. Keep is 50 points high and ends 43 above the
    // safe area, so its top is 93 above it; remove is just as high and ends 15 points above keep.
    expectFrame(keep, {24, size.height - safe.bottom - 43 - 50, size.width - 48, 50}, "keep");
    const auto remove = onWindow("RemoveAccountDeleteButton");
    expectFrame(remove, {24, keep.origin.y - 15 - 50, size.width - 48, 50}, "remove");
    // Taken from the controller and not by identifier, because a stopped spinner is hidden and a
    // lookup would not find it, as the end of this test checks.
    auto& indicator = screen->activityIndicator();
    const auto spinner = indicator.convert(indicator.bounds(), &root);
    EXPECT_NEAR(spinner.midX(), size.width / 2, 0.01);
    EXPECT_NEAR(spinner.midY(), size.height / 2, 0.01);
    // The texts are laid out from the top and the buttons from the bottom, so nothing above would
    // notice the two groups running into each other on a short view.
    EXPECT_LT(description.maxY(), remove.origin.y) << "the texts end above the buttons";

    const auto red = quorvo::ui::colorFromHex("D32E20");
    auto& titleLabel = dynamic_cast<ui::Label&>(ui.element(byId("RemoveAccountTitleLabel")));
    EXPECT_EQ(titleLabel.text(), "Remove my account");
    EXPECT_EQ(titleLabel.font(), ui::Font::systemFont(27, ui::FontWeight::medium));
    EXPECT_EQ(titleLabel.textColor(), ui::Color::white());
    EXPECT_EQ(titleLabel.textAlignment, ui::TextAlignment::center);
    auto& image = dynamic_cast<ui::ImageView&>(ui.element(byId("RemoveAccountIcon")));
    ASSERT_TRUE(image.image());
    EXPECT_EQ(image.image()->name(), "removeAccount");
    EXPECT_EQ(image.contentMode, ui::ContentMode::scaleAspectFit);
    // Only the first "remove" of the confirmation is red; the rest is white
    // in the 17-point regular font.
    auto& confirmationLabel = dynamic_cast<ui::Label&>(ui.element(byId("RemoveAccountConfirmationLabel")));
    const auto text = *confirmationLabel.attributedText();
    EXPECT_EQ(text.string(), "Are you sure you want to remove your account?");
    const auto word = text.range("remove");
    ASSERT_TRUE(word.found());
    // Receives the stretch over which the attributes at that position hold. Its being equal to the
    // word's range shows that the red covers "remove" exactly, with no neighbouring letter
    // coloured too.
    ui::TextRange run;
    EXPECT_EQ(text.attributes(word.location, &run).foregroundColor, red);
    EXPECT_EQ(run, word);
    EXPECT_EQ(text.attributes(0).foregroundColor, ui::Color::white());
    EXPECT_EQ(text.attributes(word.end()).foregroundColor, ui::Color::white());
    EXPECT_EQ(text.attributes(0).font, ui::Font::systemFont(17));
    EXPECT_EQ(ui.text(byId("RemoveAccountDescriptionLabel")),
              "Your recordings, transcripts, lists and calendar link are deleted for good. This cannot be undone.");
    auto& removeButton = dynamic_cast<ui::Button&>(ui.element(byId("RemoveAccountDeleteButton")));
    EXPECT_EQ(removeButton.title(ui::ControlStates::normal), "Remove account");
    EXPECT_EQ(removeButton.backgroundColor(), red);
    EXPECT_EQ(removeButton.layer().cornerRadius(), 10);
    EXPECT_EQ(removeButton.titleLabel().font(), ui::Font::systemFont(17, ui::FontWeight::semibold));
    auto& keepButton = dynamic_cast<ui::Button&>(ui.element(byId("RemoveAccountKeepButton")));
    EXPECT_EQ(keepButton.title(ui::ControlStates::normal), "Keep the account");
    EXPECT_EQ(keepButton.titleLabel().font(), ui::Font::systemFont(16, ui::FontWeight::semibold));
    EXPECT_EQ(keepButton.currentTitleColor(), ui::Color::white());
    EXPECT_FALSE(ui.exists(byId("RemoveAccountSpinner"))) << "hidden while stopped";
}

// A removal whose reply never comes: the request's time-out stops the
// spinner and says so; the account and the session stay, and the user can
// try again.
TEST_F(AccountScreens, ARemovalWithoutAReplyTimesOutAndCanBeTriedAgain) {
    useRemoteConfiguration({{"show_account_deletion", PropertyList(true)}});
    auto transport = std::make_shared<platform::net::InProcessTransport>();
    int deletions = 0;
    transport->route("DELETE", "/v3/account", [&](const platform::URLRequest&) {
        ++deletions;
        // A delay of a day stands for a reply that never comes, as it lies far beyond any time
        // this test lets pass.
        return platform::net::StubResponse{200, {}, "{}", std::chrono::hours(24)};
    });
    transport->route("GET", "/v3/account", platform::net::StubResponse{500, {}, "{}"});
    openAccount();
    platform::net::setTransport(transport);
    ui.tap(byId("SettingsAccountDeleteTableViewCell"));
    ui.settle();
    ui.tap(byId("RemoveAccountDeleteButton"));
    // Runs what is ready and leaves the request pending, so the spinner can be seen while it
    // turns. The spinner is looked up only after the tap because it is hidden while stopped; the
    // reference stays usable since the screen remains open through the failure.
    ui.runUntilIdle();
    auto& spinner = dynamic_cast<ui::ActivityIndicatorView&>(ui.element(byId("RemoveAccountSpinner")));
    EXPECT_TRUE(spinner.isAnimating());
    // The steps of 29 seconds and 1 second pin the time-out to 30: nothing may have happened just
    // before it, and both the spinner and the banner must have changed right after.
    ui.advance(29s);
    EXPECT_TRUE(spinner.isAnimating()) << "still waiting";
    EXPECT_EQ(banner(), "");
    ui.advance(1s);
    ui.runUntilIdle();
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_EQ(banner(), "Request timed out");
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_NE(root->currentSession(), nullptr);
    clearBanner();
    ui.tap(byId("RemoveAccountDeleteButton"));
    ui.runUntilIdle();
    EXPECT_EQ(deletions, 2) << "a second tap sends again";
    EXPECT_TRUE(spinner.isAnimating());
}

TEST_F(AccountScreens, ThePromotionsSwitchStoresABooleanAndSendsTheAttributes) {
    openSettings();
    ui.tap(byText("Send me offers by SMS"));
    ui.settle();
    auto& toggle = dynamic_cast<ui::Switch&>(ui.element(byId("PromotionsOptInSwitch")));
    EXPECT_FALSE(toggle.isOn());
    ui.tap(byId("PromotionsOptInSwitch"));
    ui.settle();
    auto stored = platform::UserDefaults::standard()->object(managers::SettingsManager::keySMSOptIn);
    ASSERT_TRUE(stored);
    // Compared as a property list value, so a number or a string in place of the boolean would
    // fail.
    EXPECT_EQ(*stored, PropertyList(true));
    const auto attributes = platform::services::Leanplum::userAttributes();
    ASSERT_TRUE(attributes.contains("promotional_notifications"));
    EXPECT_EQ(attributes.at("promotional_notifications"), PropertyList(true));
    // Leaving and coming back shows that the switch takes its position from what was stored. It is
    // looked up again because the earlier reference belongs to the screen that was left.
    ui.tap(byId("BackButton"));
    ui.settle();
    ui.tap(byText("Send me offers by SMS"));
    ui.settle();
    EXPECT_TRUE(dynamic_cast<ui::Switch&>(ui.element(byId("PromotionsOptInSwitch"))).isOn());
}

// The pages here depend on whether root->settings->settings holds a beep tone value when the
// screen opens, so each test sets or clears it beforehand.
class BeepTones : public AccountScreens {
protected:
    // Does not settle after the last tap: the polling test has to watch the clock from the moment
    // the screen opens. Tests with a known value settle themselves.
    void openBeepTones() {
        openAccount();
        ui.tap(byId("SettingsAccountBeepTonesTableViewCell"));
        ui.runUntilIdle();
    }
    // The method is checked too, since other requests such as the account's removal use the same
    // path.
    int settingsReads() {
        int n = 0;
        for (const auto& r : sandbox->receivedRequests()) n += r.method == "GET" && r.path == "/v3/account";
        return n;
    }
    ui::Switch& toggle() { return dynamic_cast<ui::Switch&>(ui.element(byId("BeepTonesSwitch"))); }
    // The spinner can be found only while it is shown, so its presence alone tells whether the
    // screen is still waiting.
    bool spinning() { return ui.exists(byId("BeepTonesSpinner")); }
};

TEST_F(BeepTones, AKnownValueShowsWithoutARequest) {
    auto known = std::make_shared<sdk::SettingsObject>();
    known->beepTones = false;
    root->settings->settings = known;
    const int before = settingsReads();
    openBeepTones();
    ui.settle();
    EXPECT_FALSE(toggle().isOn());
    EXPECT_FALSE(spinning());
    EXPECT_EQ(settingsReads(), before);
    EXPECT_NE(ui.screen().find("Quorvo plays a short beep"), std::string::npos);
    // The explanations take the rows they need: each text fits its label on
    // the screen, and each row starts where the one above ends.
    auto& table = ui.element(byId("SettingsBeepTonesTableViewController"));
    std::vector<platform::ui::Rect> rows;
    // A std::function, because the walk calls itself. It stops at each cell, after recording its
    // frame and checking the labels directly in its content view.
    std::function<void(platform::ui::View&)> visit = [&](platform::ui::View& v) {
        if (auto* cell = dynamic_cast<platform::ui::TableViewCell*>(&v)) {
            rows.push_back(cell->frame());
            for (const auto& sub : cell->contentView().subviews()) {
                auto* label = dynamic_cast<platform::ui::Label*>(sub.get());
                if (!label || label->text().empty()) continue;
                const auto frame = label->convert(label->bounds(), nullptr);
                EXPECT_LE(frame.origin.x + frame.size.width, 393) << label->text();
                // Compares the label's height with the height its text needs at the label's
                // present width, so a text that is cut off fails. The 0.01 absorbs rounding.
                EXPECT_GE(frame.size.height + 0.01, label->sizeThatFits({frame.size.width, 0}).height) << label->text();
            }
            return;
        }
        for (const auto& sub : v.subviews()) visit(*sub);
    };
    visit(table);
    // Guards the loop below, which would pass without checking anything if no rows had been found.
    ASSERT_GE(rows.size(), 3u);
    // The order of subviews need not follow the order on the screen, so the rows are sorted from
    // top to bottom before neighbours are compared.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.origin.y < b.origin.y; });
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].origin.y, rows[i - 1].origin.y + rows[i - 1].size.height, 0.01) << i;
    }
}

// The switch keeps to the row's trailing edge, 16 points in, on screens of
// any width, and takes its tap there.
TEST_F(BeepTones, TheSwitchKeepsToTheTrailingEdgeOnEveryWidth) {
    for (const double width : {393.0, 320.0}) {
        SCOPED_TRACE(width);
        onScreenOfWidth(width);
        // A new object for each width, because the tap at the end of the previous round turned the
        // switch off and each round has to start with it on.
        auto known = std::make_shared<sdk::SettingsObject>();
        known->beepTones = true;
        root->settings->settings = known;
        openBeepTones();
        ui.settle();
        const auto frame = toggle().convert(toggle().bounds(), nullptr);
        // The right edge lies at 377 on the 393-point screen and at 304 on the 320-point one.
        EXPECT_EQ(frame.maxX(), width - 16);
        ASSERT_TRUE(toggle().isOn());
        ui.tapAt({frame.midX(), frame.midY()});
        ui.settle();
        EXPECT_FALSE(toggle().isOn()) << "the switch takes its tap";
    }
}

TEST_F(BeepTones, WithoutAValueItPollsEveryTwoSecondsAndReportsOneFailurePerVisit) {
    // Without settings there is no value to show, which is what makes the screen wait and ask for
    // one.
    root->settings->settings.reset();
    auto transport = std::make_shared<platform::net::InProcessTransport>();
    int reads = 0;
    transport->route("GET", "/v3/account", [&](const platform::URLRequest&) {
        ++reads;
        return platform::net::StubResponse{503, {}, "busy"};
    });
    platform::net::setTransport(transport);
    openBeepTones();
    EXPECT_TRUE(spinning());
    // Together the two steps make exactly two seconds. The zero in between shows that the first
    // read comes after a full interval and not on opening.
    ui.advance(1900ms);
    EXPECT_EQ(reads, 0);
    ui.advance(100ms);
    ui.runUntilIdle();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(banner(), "503 Error");
    clearBanner();
    ui.advance(2s);
    ui.runUntilIdle();
    // A lower bound and not an exact count, since clearing the banner let ten seconds go by in
    // which further polls could run. The banner must still be empty after those failures.
    EXPECT_GE(reads, 2);
    EXPECT_EQ(banner(), "") << "one banner per visit";
    // A warning tone other than "0" or "1" is no value: still waiting.
    transport->route("GET", "/v3/account", platform::net::StubResponse{
                                               200, {}, R"({"values":{"account_settings":{"warning_tone":"2"}}})"});
    ui.advance(2s);
    ui.runUntilIdle();
    EXPECT_TRUE(spinning());
    // The app API answers with a value: the switch shows it.
    transport->route("GET", "/v3/account", platform::net::StubResponse{
                                               200, {}, R"({"values":{"account_settings":{"warning_tone":"1"}}})"});
    ui.advance(2s);
    ui.settle();
    EXPECT_TRUE(toggle().isOn());
    EXPECT_FALSE(spinning());
}

TEST_F(BeepTones, AFlipIsSentAndARefusalSpringsBackWithABannerEveryTime) {
    auto known = std::make_shared<sdk::SettingsObject>();
    known->beepTones = true;
    root->settings->settings = known;
    openBeepTones();
    ui.settle();
    ui.tap(byId("BeepTonesSwitch"));
    settleNetwork();
    // The first flip is answered by the sandbox and leaves false as the stored value. That is the
    // position both refusals below must return to.
    EXPECT_FALSE(toggle().isOn()) << "the sandbox confirmed the change";
    EXPECT_EQ(root->settings->settings->beepTones, false);

    auto transport = std::make_shared<platform::net::InProcessTransport>();
    platform::net::setTransport(transport);
    // Both refusals arrive with status 200, so the failure has to be read from the body. A refusal
    // without a message falls back on the SDK's fixed text; one with a message shows that message.
    const std::pair<const char*, std::string> refusals[] = {
        {R"({"status":"fail"})", std::string(sdk::SupportService::noStatusMessage)},
        {R"({"status":"fail","error":{"code":2,"message":"Not now"}})", "Not now"},
    };
    for (const auto& [reply, text] : refusals) {
        transport->route("GET", "/api*", platform::net::StubResponse{200, {}, reply});
        // Each round starts from off, since the refusal before it put the switch back, so the tap
        // always asks for on.
        ui.tap(byId("BeepTonesSwitch"));
        settleNetwork();
        EXPECT_FALSE(toggle().isOn()) << "back to the stored value";
        EXPECT_EQ(banner(), text) << "a banner every time";
        clearBanner();
    }
}

TEST_F(BeepTones, TheLawsLinkNeedsTheDisclaimerAccepted) {
    auto known = std::make_shared<sdk::SettingsObject>();
    known->beepTones = true;
    root->settings->settings = known;
    openBeepTones();
    ui.settle();
    ui.tap(byId("SettingsBeepTonesLawsCell"));
    ui.settle();
    ui.alertAction("Cancel");
    ui.settle();
    // The pointer cast gives null for any other controller, so this holds whichever screen is on
    // top as long as it is not the browser.
    EXPECT_FALSE(dynamic_cast<platform::web::SafariViewController*>(flow().topmostPresented()));
    // Cancelling must not use up the link: the same row brings the alert again, and only agreeing
    // to it opens the page.
    ui.tap(byId("SettingsBeepTonesLawsCell"));
    ui.settle();
    ui.alertAction("I agree");
    ui.settle();
    EXPECT_TRUE(ui.exists(byId(platform::web::SafariViewController::doneButtonIdentifier)));
}

}  // namespace
}  // namespace quorvo::settings::test
