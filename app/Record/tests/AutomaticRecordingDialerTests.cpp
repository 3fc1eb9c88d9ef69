// The automatic-recording dialer: its model (the user's dialling code and
// flag, the premium-rate check, the outcomes of the dial-in request, the
// country list) and its screen (the pad and its mask, contacts, the call
// button, the confirmation overlay and the high-rate alert), and the record
// sheet that opens it and dials the DID.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuorvoRecord/AutomaticCallRecordingDialerViewController.hpp"
#include "QuorvoRecord/AutomaticCallRecordingDialerViewModel.hpp"
#include "QuorvoRecord/RecordCoordinator.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "RecordTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/contactsui/ContactPickerViewController.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::record;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;
namespace test = quorvo::record::test;
using Dialer = AutomaticCallRecordingDialerViewController;

namespace {

// Takes the place of the dial-in request. It notes each destination and answers at once, inside
// the call, through exactly one of the four callbacks chosen by answer. Text that matches none of
// the first three forms goes to onFailure.
struct FakeService {
    std::vector<std::string> destinations;
    /// What the next request answers: "did:<n>", "cancel", "406", "fail", "timeout".
    std::string answer = "did:+15555550199";
    void install(AutomaticCallRecordingDialerViewModel& model) {
        // The lambda keeps a pointer to this object, so the service has to live as long as the
        // model may still send requests.
        model.dialInRequest = [this](const std::string& destination, auto onSuccess, auto onCancelled, auto onFailure,
                                     auto onNotAcceptable) {
            destinations.push_back(destination);
            // The first four characters, "did:", are cut off, so "did:+15555550199" hands over
            // "+15555550199".
            if (answer.starts_with("did:")) onSuccess(answer.substr(4));
            else if (answer == "cancel") onCancelled();
            else if (answer == "406") onNotAcceptable();
            else onFailure(quorvo::sdk::makeSDKError("RecordingsService", 0, "error.acr_invalid_number"), answer == "timeout");
        };
    }
};

// Fixture for the model without a screen. It writes the events of five subjects into the one list
// seen, so a test can compare not only which subjects fired but also in what order.
class DialerModel : public ui::test::ScreenTest {
protected:
    // The service is installed before the model is handed out, so no test reaches a real request.
    // The subscriptions live in bag and write to the fixture, so a second model made in the same
    // test adds to the same list.
    std::shared_ptr<AutomaticCallRecordingDialerViewModel> make(std::vector<std::string> codes = {"1", "44"}) {
        auto model = std::make_shared<AutomaticCallRecordingDialerViewModel>();
        model->allowedCountryCodes = std::move(codes);
        service.install(*model);
        model->onEndedActivity.subscribe([this](auto) { seen.push_back("ended"); }).disposed(bag);
        model->onGotDID.subscribe([this](const std::string& did) { seen.push_back("did " + did); }).disposed(bag);
        model->onCallNumber.subscribe([this](const std::string& did) { seen.push_back("call " + did); }).disposed(bag);
        model->onShowError.subscribe([this](const std::string& m) { seen.push_back("error " + m); }).disposed(bag);
        model->onHighRateError.subscribe([this](auto) { seen.push_back("high rate"); }).disposed(bag);
        return model;
    }
    FakeService service;
    std::vector<std::string> seen;
    platform::rx::DisposeBag bag;
};

// The order and the overlaps matter. Canada stands before the United States with the same +1,
// Jersey's "+44 1534" stands before the plain "+44" and must not match the code "44", and two
// countries share "+44" exactly, so the locale has to decide between them.
const std::vector<quorvo::managers::Country> someCountries{
    {"Canada", "CA", "+1"}, {"United States", "US", "+1"}, {"Jersey", "JE", "+44 1534"},
    {"United Kingdom", "GB", "+44"}, {"Guernsey", "GG", "+44"}};

}  // namespace

// The code is found first and the flag from it. For "+44 20 7946 0913" with the codes "1" and
// "44", "1" is not a prefix, "44" is, and en_GB then picks Flag.GB. Without a matching code, or
// without a country for that code, the flag is Flag.US.
TEST_F(DialerModel, TheCodeIsTheFirstListedPrefixAndTheFlagFollowsTheCountryList) {
    struct Case {
        std::optional<std::string> account;
        std::vector<std::string> codes;
        std::vector<quorvo::managers::Country> countries;
        std::string locale;
        std::string code;
        std::string flag;
    } cases[] = {
        {std::nullopt, {"1", "44"}, someCountries, "en_US", "", "Flag.US"},
        {"+1 (555) 555-0100", {"1", "44"}, someCountries, "en_US", "1", "Flag.US"},
        {"+1 (555) 555-0100", {"1", "44"}, someCountries, "ca_ES", "1", "Flag.CA"},
        {"+1 (555) 555-0100", {"1", "44"}, {}, "ca_ES", "1", "Flag.US"},
        {"+44 20 7946 0913", {"1", "44"}, someCountries, "en_GB", "44", "Flag.GB"},  // digits exactly "44"
        {"+44 20 7946 0913", {"4", "44"}, someCountries, "en_GB", "4", "Flag.US"},   // a shorter code listed first wins
        {"+33 1 55 55 01 47", {"1", "44"}, someCountries, "en_US", "", "Flag.US"},
        {"+44 20 7946 0913", {}, someCountries, "en_US", "", "Flag.US"},
    };
    for (const auto& c : cases) {
        // The account is shared between the cases, so each one either sets its number or clears
        // the info; otherwise the first case's missing account could not be told from a leftover
        // one.
        if (c.account) test::setAccountNumber(*c.account);
        else quorvo::sdk::AccountManager::shared()->info = nullptr;
        world.updateProfile([&](platform::DeviceProfile& p) { p.localeIdentifier = c.locale; });
        auto model = make(c.codes);
        model->countries = c.countries;
        EXPECT_EQ(model->userCountryCode(), c.code) << c.account.value_or("-");
        EXPECT_EQ(model->userCountryFlagName(), c.flag) << c.account.value_or("-") << " " << c.locale;
    }
}

// The check both returns true and publishes the high-rate event, so a caller only has to stop.
// Empty or unreadable input returns false and publishes nothing, which lets the call go on to the
// request.
TEST_F(DialerModel, PremiumRateNumbersStopBeforeAnyRequestAndUnparsableOnesGoOn) {
    auto model = make();
    EXPECT_TRUE(model->isHighRateNumber("19002345678"));  // the US premium-rate example
    EXPECT_EQ(seen, std::vector<std::string>{"high rate"});
    seen.clear();
    EXPECT_FALSE(model->isHighRateNumber("14155550100"));
    EXPECT_FALSE(model->isHighRateNumber(""));
    EXPECT_FALSE(model->isHighRateNumber("abc"));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(world.console().contains("number")) << "the parse error is printed";
}

TEST_F(DialerModel, EachOutcomeOfTheRequestReachesItsSubjects) {
    auto model = make();
    model->requestDID("14155550100");
    // A success fires three subjects in this order: the activity ends, the DID is announced, and
    // then it is called.
    EXPECT_EQ(seen, (std::vector<std::string>{"ended", "did +15555550199", "call +15555550199"}));

    struct Case {
        std::string answer;
        std::vector<std::string> seen;
        std::string banner;
    } cases[] = {
        {"cancel", {"error error.acr_cancelled"}, ""},
        {"406", {"high rate"}, ""},
        {"fail", {}, "error.acr_invalid_number"},
    };
    // The lists are compared whole, so these cases also show that a request that did not succeed
    // publishes neither a DID nor a call. A plain failure reaches the user through the banner
    // alone and leaves seen empty.
    for (const auto& c : cases) {
        seen.clear();
        service.answer = c.answer;
        model->requestDID("14155550100");
        EXPECT_EQ(seen, c.seen) << c.answer;
        if (!c.banner.empty()) {
            EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), c.banner);
        }
    }
    // Nothing to call: no request at all.
    seen.clear();
    // The destinations of the earlier requests are still in the list, so the count is compared
    // before and after. "+ -" holds no digit, so nothing is left to dial and the model reports an
    // invalid number itself.
    const auto sent = service.destinations.size();
    model->requestDID("+ -");
    EXPECT_EQ(service.destinations.size(), sent);
    EXPECT_EQ(seen, std::vector<std::string>{"error error.acr_invalid_number"});
}

// Goes through three states of the same file: absent, malformed and valid. Only the valid one
// replaces the list, and only the malformed one prints the line, which is why the console is
// checked for its absence before the bad file is written.
TEST_F(DialerModel, AMissingCountryListChangesNothingAndAMalformedOneSaysSo) {
    const auto bundle = world.containerRoot().parent_path() / "bundle";
    std::filesystem::create_directories(bundle);
    platform::Bundle::setMainBundlePath(bundle);
    auto model = make();
    model->countries = someCountries;
    model->loadCountries();
    EXPECT_EQ(model->countries.size(), someCountries.size()) << "no file: kept";
    EXPECT_FALSE(world.console().contains("Can't parse Countries.json"));
    // The entry has no dialCode, which is enough to reject the file and keep all the earlier
    // countries. The stream is a temporary, so the file is written and closed before loadCountries
    // reads it.
    std::ofstream(bundle / "Countries.json") << R"([{"name":"X","code":"XX"}])";
    model->loadCountries();
    EXPECT_EQ(model->countries.size(), someCountries.size());
    EXPECT_TRUE(world.console().contains("Can't parse Countries.json"));
    std::ofstream(bundle / "Countries.json") << R"([{"name":"Italy","code":"IT","dialCode":"+39"}])";
    model->loadCountries();
    ASSERT_EQ(model->countries.size(), 1u);
    EXPECT_EQ(model->countries[0].code, "IT");
}

namespace {

// Adds the real screen on top of the model fixture, with the same fake service and event list, so
// a tap on the pad can be followed down to the destination that was asked for.
class DialerScreen : public DialerModel {
protected:
    // The account is set before the model is made, and the model is given to the screen before the
    // window shows it, so that the first layout already has the right code. The default account
    // leads to the code "1". Calling it again replaces the earlier screen.
    void open(const std::string& account = "+1 (555) 555-0100") {
        test::setAccountNumber(account);
        model = make();
        screen = std::make_shared<Dialer>();
        screen->viewModel = model;
        navigation = std::make_shared<ui::NavigationController>(screen);
        window = show(navigation);
    }
    void type(const std::string& keys) {
        // Taps one key per character, so the text may hold only characters that have a key on the
        // pad.
        for (char k : keys) ui.tap(byId(Dialer::keyIdentifier(std::string(1, k))));
        ui.settle();
    }
    std::string shown() { return ui.text(byId(std::string(Dialer::numberIdentifier))); }

    std::shared_ptr<AutomaticCallRecordingDialerViewModel> model;
    std::shared_ptr<Dialer> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::Window> window;
};

}  // namespace

// Ten digits fill the mask as "(415) 555 - 0100". Typing "12" then adds the "1" as the eleventh
// character and drops the "2"; the extra digit is shown at the end, as "01001".
TEST_F(DialerScreen, ThePadTakesElevenCharactersThroughTheMaskOfTheCode) {
    open();
    EXPECT_EQ(ui.text(byId(std::string(Dialer::countryCodeIdentifier))), "+1");
    EXPECT_TRUE(screen->deleteButton()->isHidden());
    type("4155550100");
    EXPECT_EQ(shown(), "(415) 555 - 0100");
    // A name is put in by hand so that the tap on the blank key has something to clear; the number
    // itself has to stay as it was.
    screen->contactNameLabel()->setText("Ann");
    ui.tap(byId("DialerKeyBlank"));
    EXPECT_EQ(screen->phoneNumber, "4155550100") << "the blank key adds nothing";
    EXPECT_EQ(screen->contactNameLabel()->text(), "");
    type("12");
    EXPECT_EQ(screen->phoneNumber, "41555501001") << "at most 11 characters";
    EXPECT_EQ(shown(), "(415) 555 - 01001");
    EXPECT_FALSE(screen->deleteButton()->isHidden());
    ui.tap(byId(std::string(Dialer::deleteIdentifier)));
    EXPECT_EQ(screen->phoneNumber, "4155550100");
    ui.tap(byId(std::string(Dialer::clearIdentifier)));
    EXPECT_EQ(screen->phoneNumber, "");
    EXPECT_TRUE(screen->deleteButton()->isHidden());
    // The delete button is hidden by now, so its handler is called directly to show that deleting
    // from an empty number changes nothing.
    screen->deleteTapped();
    EXPECT_EQ(screen->phoneNumber, "");
}

// The clear area over the contacts icon says what it opens; only the blank
// key shows nothing, as the pad is drawn.
TEST_F(DialerScreen, EveryButtonSaysWhatItDoes) {
    // The app's own resources are needed here, and before the screen opens, because the test
    // expects the real word "Contacts" and not the key of a string.
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    open();
    EXPECT_EQ(ui.element(byId(std::string(Dialer::contactsIdentifier))).accessibilityLabel(), "Contacts");
    for (const auto& finding : ui.audit()) {
        if (finding.issue == platform::ui::test::AuditIssue::unlabelled && finding.identifier != "DialerKeyBlank")
            ADD_FAILURE() << finding.description();
    }
}

// The code "1" and the typed "4155550100" are joined into the destination "14155550100". The
// overlay then shows both the number to call and the DID to dial, and it hides the navigation bar.
TEST_F(DialerScreen, ACallAsksForTheDIDOfCodeAndNumberAndShowsTheOverlayUntilTheAppIsBack) {
    open();
    type("4155550100");
    ui.tap(byId(std::string(Dialer::callIdentifier)));
    ui.settle();
    EXPECT_EQ(service.destinations, std::vector<std::string>{"14155550100"});
    EXPECT_EQ(test::countOf(test::trackedEvents(), "Call_Now_and_Record"), 1);
    EXPECT_FALSE(screen->clarificationView()->isHidden());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(ui.text(byId(std::string(Dialer::clarificationDestinationIdentifier))), "1 (415) 555 - 0100");
    EXPECT_EQ(ui.text(byId(std::string(Dialer::clarificationDIDIdentifier))), "(555) 555-0199");
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());

    // The dialer closes by being dismissed, which can only be seen when something presents it. So
    // the navigation controller is first replaced as the window's root and then presented from the
    // new one.
    auto presenter = std::make_shared<ui::ViewController>();
    window->setRootViewController(presenter);
    presenter->present(navigation, false);
    ui.settle();
    platform::app::Application::shared()->enterForeground();
    ui.settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr) << "the next active event closes the dialer";
}

TEST_F(DialerScreen, WithoutAnAllowedCodeNothingIsAskedAndAPremiumNumberOffersTheAccessNumber) {
    // A French number starts with neither "1" nor "44", so there is no code. The call stops with a
    // banner, before the request and before the event is tracked.
    open("+33 1 55 55 01 47");
    type("4155550100");
    ui.tap(byId(std::string(Dialer::callIdentifier)));
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "error.acr_invalid_country");
    EXPECT_TRUE(service.destinations.empty());
    EXPECT_EQ(test::countOf(test::trackedEvents(), "Call_Now_and_Record"), 0);

    // The second half starts over with an account that has a code. The destinations are never
    // cleared, so the later check that they are empty covers both halves.
    open();
    int dials = 0;
    test::countDials(dials);
    // Together with the code this is 19002345678, the premium-rate number of the model test. The
    // check comes before the request, and the alert's action places one ordinary call instead.
    type("9002345678");
    ui.tap(byId(std::string(Dialer::callIdentifier)));
    ui.settle();
    EXPECT_TRUE(service.destinations.empty());
    EXPECT_EQ(test::countOf(test::trackedEvents(), "Automatic_Call_Recording_High_Rate"), 1);
    ASSERT_NE(ui.visibleAlert(), nullptr);
    ui.alertAction("cta.make_a_call");
    ui.settle();
    EXPECT_EQ(dials, 1);
}

// The account's code is "44". Ann's "+44 20 7946 0913" loses the plus and the code, Bob's "020
// 7946 0913" loses its zero, and both end as "2079460913".
TEST_F(DialerScreen, APickedContactLosesThePlusTheCodeOrALeadingZero) {
    using platform::system::Contact;
    // Ann's second number, "1", is there to show that the first one of a contact is taken.
    platform::system::ContactStore::seed(Contact{"", "Ann", "Lee", {{"mobile", "+44 20 7946 0913"}, {"home", "1"}}, {}});
    platform::system::ContactStore::seed(Contact{"", "Bob", "", {{"home", "020 7946 0913"}}, {}});
    platform::system::ContactStore::seed(Contact{"", "Cy", "", {}, {}});
    open("+44 7700 900123");
    // Picks a contact by its place in the picker and checks the tabs on the way: the contacts icon
    // is green while the picker is open, the keypad icon once it has closed.
    auto pick = [&](int index) {
        ui.tap(byId(std::string(Dialer::contactsIdentifier)));
        ui.settle();
        EXPECT_EQ(screen->contactsImageView()->tintColor(), quorvo::ui::colorFromHex("2BDD55"));
        ui.tap(byId(std::string(platform::contactsui::ContactPickerViewController::contactIdentifierPrefix) +
                    std::to_string(index)));
        ui.settle();
        EXPECT_EQ(screen->keypadImageView()->tintColor(), quorvo::ui::colorFromHex("2BDD55"));
    };
    pick(0);
    EXPECT_EQ(screen->phoneNumber, "2079460913");
    EXPECT_EQ(shown(), "207 946 0913");
    EXPECT_EQ(ui.text(byId(std::string(Dialer::contactNameIdentifier))), "Ann Lee");
    pick(1);
    EXPECT_EQ(screen->phoneNumber, "2079460913");
    // First and last name are joined with a space even when the last name is empty, hence the
    // space at the end.
    EXPECT_EQ(ui.text(byId(std::string(Dialer::contactNameIdentifier))), "Bob ");
    // A contact without a number closes the picker too, but it raises a banner and leaves the
    // number from the previous pick in place.
    pick(2);
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "alert.number_fetch_error");
    EXPECT_EQ(screen->phoneNumber, "2079460913");
    EXPECT_EQ(dynamic_cast<platform::contactsui::ContactPickerViewController*>(ui.topViewController()), nullptr);

    // Cancelling the picker closes it and gives the keypad tab its green back.
    ui.tap(byId(std::string(Dialer::contactsIdentifier)));
    ui.settle();
    ASSERT_NE(dynamic_cast<platform::contactsui::ContactPickerViewController*>(ui.topViewController()), nullptr);
    ui.tap(byId(platform::contactsui::ContactPickerViewController::cancelIdentifier));
    ui.settle();
    EXPECT_EQ(dynamic_cast<platform::contactsui::ContactPickerViewController*>(ui.topViewController()), nullptr);
    EXPECT_EQ(screen->keypadImageView()->tintColor(), quorvo::ui::colorFromHex("2BDD55"));
    EXPECT_EQ(screen->contactsImageView()->tintColor(), ui::Color::white());
    EXPECT_EQ(screen->phoneNumber, "2079460913");
}

TEST_F(DialerScreen, TheRecordSheetOpensTheDialerAndDialsEveryDID) {
    test::setAccountNumber("+1 (555) 555-0100");
    std::vector<std::string> dialled;
    // Replaces the action that places calls, so the numbers are gathered here and nothing is
    // dialled.
    callNumberAction() = [&](const std::string& number) {
        dialled.push_back(number);
        return true;
    };
    auto coordinator = std::make_shared<RecordCoordinator>(std::make_shared<ui::NavigationController>());
    window = show(coordinator->makeRecordChoiceFlow());
    auto* choice = coordinator->navigationController->viewControllers().front().get();
    ASSERT_NE(choice, nullptr);
    coordinator->showAutomaticCallRecordingDialer();
    ui.settle();
    auto* dialer = dynamic_cast<Dialer*>(coordinator->navigationController->topViewController());
    ASSERT_NE(dialer, nullptr);
    // The coordinator makes the dialer's view model itself, so the fake service can only be
    // installed once the dialer is on screen, and it must be there before the call is tapped.
    service.install(*dialer->viewModel);
    dialer->phoneNumber = "4155550100";
    dialer->callTapped();
    ui.settle();
    EXPECT_EQ(dialled, std::vector<std::string>{"+15555550199"});
}
