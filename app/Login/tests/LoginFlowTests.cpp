// The login flow through its screens: the phone-number screen, the country
// picker, the code screen and the resend overlay, driven by taps and keys
// against the sandbox (the identity provider and the app API).
#include <gtest/gtest.h>
#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <filesystem>
#include <fstream>

#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoLogin/AccountDeletionCoordinator.hpp"
#include "QuorvoLogin/EnterPhoneNumberViewModel.hpp"
#include "QuorvoLogin/EnterCodeViewController.hpp"
#include "QuorvoLogin/EnterPhoneNumberViewController.hpp"
#include "QuorvoLogin/LoginCoordinator.hpp"
#include "QuorvoLogin/ResendCodeViewController.hpp"
#include "QuorvoLogin/SelectCountryCodeViewController.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/uikit/AlertController.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/services/FirebaseAuth.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/AuditLines.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace quorvo::login;
using namespace std::chrono_literals;
using platform::ui::test::byId;
using platform::ui::test::byText;
namespace ui = platform::ui;
namespace managers = quorvo::managers;

namespace {

constexpr const char* boxId = EnterCodeCollectionViewCell::inputIdentifier;

class LoginFlowTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        sandbox.start(world);
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES, bundle, std::filesystem::copy_options::recursive |
                                                                std::filesystem::copy_options::overwrite_existing);
        // The app's own appearance (dark) with the sandbox as its API.
        std::ofstream(bundle / "Info.json", std::ios::trunc)
            << R"({"UIUserInterfaceStyle":"Dark","API URL":")" << sandbox->baseURL() << R"("})";
        platform::Bundle::setMainBundlePath(bundle);
        platform::services::Auth::setEndpoint(sandbox->baseURL());
        useRemoteConfiguration({});
    }
    static void useRemoteConfiguration(managers::RemoteConfiguration configs) {
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding(std::move(configs)));
    }
    void setLocale(std::string identifier, bool uiTesting = false) {
        world.updateProfile([&](platform::DeviceProfile& p) {
            p.localeIdentifier = identifier;
            p.launchArguments.clear();
            if (uiTesting) p.launchArguments.push_back("--uitesting");
        });
    }

    /// The login flow presented over a plain screen, as the onboarding does.
    void open() {
        if (!window) window = show(base);
        login = LoginCoordinator::make("pp-hash", "tos-hash");
        login->onComplete = [this] {
            ++completions;
            completedWhilePresented = base->presentedViewController() != nullptr;
        };
        login->onCancelled = [this] { ++cancellations; };
        base->present(login->start(), false);
        ui.settle();
    }
    bool waitFor(const std::function<bool()>& done) { return quorvo::sdk::test::settleUntil(world, done); }
    std::string sentCode(const std::string& phone) {
        return sandbox->deliveredCode(phone).value_or("");
    }
    /// Types a number and continues until the code screen shows.
    void requestCode(const std::string& national) {
        ui.type(byId("enterPhoneNumberTextField"), national);
        ui.tap(byId("enterPhoneNumberContinueButton"));
        ASSERT_TRUE(waitFor([&] { return ui.exists(byId("EnterCodeCollectionView")); })) << ui.screen();
        ui.settle();
    }
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        auto views = ui.findAll(byId(boxId));
        std::sort(views.begin(), views.end(), [](auto* a, auto* b) { return a->accessibilityFrame().origin.x < b->accessibilityFrame().origin.x; });
        for (auto* view : views) texts.push_back(dynamic_cast<ui::TextField&>(*view).text());
        return texts;
    }
    std::string errorLine(const char* id) {
        auto* label = ui.find(byId(id));
        return label ? ui.text(byId(id)) : std::string("(hidden)");
    }
    /// Codes by the app API's own activation (as for a Chinese carrier) or
    /// by the identity provider; the identity provider's again after the test.
    void useAppApiCodes(bool appApi) {
        quorvo::app::DeveloperModeManager::setDeveloperMode(appApi ? quorvo::app::DeveloperMode::chinese
                                                                   : quorvo::app::DeveloperMode::production);
    }
    void TearDown() override { useAppApiCodes(false); }
    /// The numbers either provider sent a code to (forgotten when `forget`).
    std::vector<std::string> numbersCodesWentTo(bool forget = false) {
        std::vector<std::string> sentTo;
        for (const char* table : {"identity_verifications", "app_activation_codes"}) {
            for (const auto& row : sandbox->database().query(std::string("SELECT phone_number FROM ") + table)) {
                sentTo.push_back(quorvo::sandbox::Database::text(row[0]));
            }
            if (forget) sandbox->database().execute(std::string("DELETE FROM ") + table);
        }
        return sentTo;
    }
    std::vector<std::string> engagementEvents() const {
        std::vector<std::string> names;
        for (const auto& event : platform::services::Leanplum::trackedEvents()) names.push_back(event.name);
        return names;
    }

    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<ui::ViewController> base = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<LoginCoordinator> login;
    int completions = 0;
    int cancellations = 0;
    bool completedWhilePresented = false;
};

TEST_F(LoginFlowTest, TheInitialCountryIsTheUnitedStatesUnderUITestingElseTheDeviceRegion) {
    struct Case {
        const char* locale;
        bool uiTesting;
        const char* dialCode;
    };
    for (const auto& c : {Case{"fr_FR", true, "+1"}, Case{"fr_FR", false, "+33"}, Case{"en_AQ", false, ""}}) {
        setLocale(c.locale, c.uiTesting);
        open();
        EXPECT_EQ(ui.text(byId("enterPhoneNumberCountryCodeLabel")), c.dialCode) << c.locale << " " << c.uiTesting;
        login->navigationController->dismiss(false);
        ui.settle();
    }
}

TEST_F(LoginFlowTest, ContinueNamesAnEmptyNumberAndAMissingCountry) {
    open();
    ui.tap(byId("enterPhoneNumberContinueButton"));
    ui.settle();
    EXPECT_EQ(errorLine("enterPhoneNumberErrorLabel"), "Invalid phone number");
    ui.type(byId("enterPhoneNumberTextField"), "2");
    EXPECT_EQ(errorLine("enterPhoneNumberErrorLabel"), "(hidden)") << "typing hides the error";

    login->navigationController->dismiss(false);
    ui.settle();
    setLocale("en_AQ");
    open();
    ui.type(byId("enterPhoneNumberTextField"), "2015550123");
    ui.tap(byId("enterPhoneNumberContinueButton"));
    ui.settle();
    EXPECT_EQ(errorLine("enterPhoneNumberErrorLabel"), "Country is not selected");
    EXPECT_FALSE(ui.exists(byId("RoundedContinueButtonSpinner"))) << "the loading state ended";
    EXPECT_TRUE(sandbox->receivedRequests().empty()) << "nothing was sent";
}

// libphonenumber itself, as the yardstick: its as-you-type formatting of
// the keys typed so far, and its E.164 form of the number.
std::string libraryTyping(const std::string& region, const std::string& keys) {
    using i18n::phonenumbers::PhoneNumberUtil;
    std::unique_ptr<i18n::phonenumbers::AsYouTypeFormatter> typing(
        PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(region));
    std::string shown;
    for (char key : keys) typing->InputDigit(key, &shown);
    return shown;
}

std::string libraryE164(const std::string& region, const std::string& typed) {
    using i18n::phonenumbers::PhoneNumberUtil;
    i18n::phonenumbers::PhoneNumber number;
    if (PhoneNumberUtil::GetInstance()->Parse(typed, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) return "";
    number.clear_extension();
    std::string e164;
    PhoneNumberUtil::GetInstance()->Format(number, PhoneNumberUtil::E164, &e164);
    return e164;
}

// Numbers typed one key at a time with a country picked: after every key the
// field shows what libphonenumber's as-you-type formatter makes of the keys
// typed so far (United States numbers; others stay as typed), and the code
// goes to libphonenumber's E.164 form of the number: the trunk prefix
// dropped, a number written with "+", "00" (or the country's own
// international prefix) in its own country. Where no code can go, the page
// says why and nothing is sent.
TEST_F(LoginFlowTest, TypedKeyByKeyTheCodeGoesToTheNumberTheUserMeant) {
    struct Case {
        const char* locale;
        const char* region;
        std::string keys;
        std::string sentTo;  // empty: refused with `message`
        std::string message = {};
    };
    const std::string extension = "Enter the number without its extension: the code comes by text message.";
    const std::string service =
        "The code goes to a mobile or landline number, not to a toll-free, premium-rate or shared-cost one.";
    const Case cases[] = {
        {"en_US", "US", "6502530000", "+16502530000"},
        {"en_US", "US", "16502530000", "+16502530000"},
        {"en_US", "US", "+16502530000", "+16502530000"},
        {"en_US", "US", "(650) 253-0000", "+16502530000"},
        {"en_US", "US", "011442079460018", "+442079460018"},
        {"en_US", "US", "+1 (555) 555-0100", "+15555550100"},
        {"en_US", "US", "6502530000 ext. 123", "", extension},
        {"en_US", "US", "8002530000", "", service},
        {"en_GB", "GB", "020 7946 0018", "+442079460018"},
        {"en_GB", "GB", "07400 123456", "+447400123456"},
        {"en_GB", "GB", "7400123456", "+447400123456"},
        {"en_GB", "GB", "+44 20 7946 0018", "+442079460018"},
        {"en_GB", "GB", "00 44 0 20 7946 0018", "+442079460018"},
        {"en_GB", "GB", "0800 123 4567", "", service},
        {"de_DE", "DE", "030 123456", "+4930123456"},
        {"de_DE", "DE", "0151 23456789", "+4915123456789"},
        {"de_DE", "DE", "0044 20 7946 0018", "+442079460018"},
        {"fr_FR", "FR", "01 23 45 67 89", "+33123456789"},
        {"fr_FR", "FR", "0612345678", "+33612345678"},
        {"en_IN", "IN", "098765 43210", "+919876543210"},
        {"en_IN", "IN", "011 2345 6789", "+911123456789"},
        {"pt_BR", "BR", "11 98765-4321", "+5511987654321"},
        {"pt_BR", "BR", "011 98765-4321", "+5511987654321"},
        {"ja_JP", "JP", "03-1234-5678", "+81312345678"},
        {"ja_JP", "JP", "090-1234-5678", "+819012345678"},
        {"ja_JP", "JP", "0120-123-456", "", service},
        {"en_AU", "AU", "02 1234 5678", "+61212345678"},
        {"en_AU", "AU", "0412 345 678", "+61412345678"},
        {"de_CH", "CH", "044 668 18 00", "+41446681800"},
        {"de_CH", "CH", "+41 44 668 18 00", "+41446681800"},
        // The region's own international prefix gives the country code
        // after it, the region's own digits and punctuation read as digits.
        // (London numbers of their own: a number takes ten codes a day.)
        {"en_NG", "NG", "009 234 802 123 4567", "+2348021234567"},
        {"en_NG", "NG", "009 44 20 7946 0011", "+442079460011"},
        {"en_AU", "AU", "0011 44 20 7946 0012", "+442079460012"},
        {"en_KE", "KE", "000 44 20 7946 0013", "+442079460013"},
        {"mn_MN", "MN", "001 44 20 7946 0014", "+442079460014"},
        {"ru_RU", "RU", "810 44 20 7946 0015", "+442079460015"},
        {"ja_JP", "JP", "010 44 20 7946 0016", "+442079460016"},
        {"ar_EG", "EG", "٠١٠٠ ١٢٣ ٤٥٦٧", "+201001234567"},
        {"fa_IR", "IR", "۰۹۱۲ ۳۴۵ ۶۷۸۹", "+989123456789"},
        {"hi_IN", "IN", "०८१२३४ ५६७८९", "+918123456789"},
        {"bn_BD", "BD", "০১৮১২-৩৪৫৬৭৮", "+8801812345678"},
        {"ja_JP", "JP", "０９０－１２３４－５６７８", "+819012345678"},
        {"sk_SK", "SK", "02/212 345 67", "+421221234567"},
        // "008" is a prefix of Hong Kong's too: the library reads "+52 2123
        // 4567", no number; the digits after "00" name the one there is.
        {"zh_HK", "HK", "00 852 2123 4567", "+85221234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.keys);
        if (!c.sentTo.empty() && std::string_view(c.region) != "HK") {
            EXPECT_EQ(libraryE164(c.region, c.keys), c.sentTo) << "the table's own E.164";
        }
        setLocale(c.locale);
        open();
        std::string keys;
        for (const auto& key : platform::graphemes(c.keys)) {
            keys += key;
            ui.type(byId("enterPhoneNumberTextField"), key);
            const std::string expected = std::string(c.region) == "US" ? libraryTyping("US", keys) : keys;
            ASSERT_EQ(ui.text(byId("enterPhoneNumberTextField")), expected) << "after " << keys;
        }
        sandbox->clearReceivedRequests();
        ui.tap(byId("enterPhoneNumberContinueButton"));
        if (c.sentTo.empty()) {
            ui.settle();
            EXPECT_EQ(errorLine("enterPhoneNumberErrorLabel"), c.message);
            EXPECT_EQ(ui::test::auditLines(ui, {ui::test::AuditIssue::clipped}), "") << "the reason reads whole";
            EXPECT_TRUE(sandbox->receivedRequests().empty()) << "nothing was sent";
        } else {
            ASSERT_TRUE(waitFor([&] { return ui.exists(byId("EnterCodeCollectionView")); })) << ui.screen();
            ui.settle();
            auto row = sandbox->database().queryOne("SELECT phone_number FROM identity_verifications");
            ASSERT_TRUE(row);
            EXPECT_EQ(quorvo::sandbox::Database::text((*row)[0]), c.sentTo);
            sandbox->database().execute("DELETE FROM identity_verifications");
        }
        login->navigationController->dismiss(false);
        ui.settle();
        // A number takes five codes an hour: the next case comes later.
        ui.advance(12min);
    }
}

// The number typed with its trunk prefix is the one the code, the resend
// and the sign-in go to, by the identity provider and by the app API's own
// codes; the account is made for it.
TEST_F(LoginFlowTest, TheResendAndTheSignInGoToTheNumberTheCodeWentTo) {
    setLocale("en_GB");
    for (const bool appApi : {false, true}) {
        SCOPED_TRACE(appApi ? "the app API's codes" : "the identity provider's codes");
        useAppApiCodes(appApi);
        completions = 0;
        open();
        requestCode("07400 123456");
        EXPECT_EQ(ui.text(byId("EnterCodePromptLabel")), "Enter the 6-digit code we sent to 07400 123456 ");
        sandbox->clearReceivedRequests();
        ui.advance(30s);  // the number's next code goes out 30 s after the first
        ui.tap(byId("NoCodeButton"));
        ui.settle();
        ui.tap(byId("ResendCodeButton"));
        ASSERT_TRUE(waitFor([&] { return !sandbox->receivedRequests().empty(); }));
        ui.settle();
        EXPECT_EQ(numbersCodesWentTo(), std::vector<std::string>{"+447400123456"});
        ui.typeKeys(sentCode("+447400123456"));
        ASSERT_TRUE(waitFor([&] { return completions > 0; })) << ui.screen();
        EXPECT_TRUE(sandbox->database().queryOne("SELECT 1 FROM app_users WHERE phone_number = '+447400123456'"));
        EXPECT_FALSE(sandbox->database().queryOne("SELECT 1 FROM app_users WHERE phone_number = '+4407400123456'"));
        ui.advance(181s);  // the resend's countdown (90 s, then 180 s) runs out and ends its timer
    }
}

// A number typed in the region's own digits, or after its own
// international prefix, reaches the identity provider and the app API's
// codes as the E.164 number the page read, and only that number gets a code.
TEST_F(LoginFlowTest, BothProvidersSendOnlyToTheNumberThePageRead) {
    struct Case {
        const char* locale;
        std::string keys;
        std::string e164;
    };
    const Case cases[] = {
        {"hi_IN", "\u0966\u096E\u0967\u0968\u0969\u096A \u096B\u096C\u096D\u096E\u096F", "+918123456789"},
        {"en_NG", "009 234 802 123 4567", "+2348021234567"},
    };
    for (const bool appApi : {false, true}) {
        useAppApiCodes(appApi);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(appApi ? "the app API: " : "the identity provider: ") + c.keys);
            setLocale(c.locale);
            open();
            sandbox->clearReceivedRequests();
            requestCode(c.keys);
            EXPECT_EQ(numbersCodesWentTo(true), std::vector<std::string>{c.e164});
            EXPECT_FALSE(sentCode(c.e164).empty());
            login->navigationController->dismiss(false);
            ui.settle();
        }
    }
}

// What no code can go to is refused with its reason before anything is
// sent; the field stays usable. What only the identity provider can tell (a
// number no phone has) is its "Invalid phone number".
TEST_F(LoginFlowTest, ANumberNoCodeCanGoToIsRefusedWithItsReason) {
    struct Case {
        std::string typed;
        const char* region;
        std::string error;
    };
    const std::string characters = "A phone number has only digits, spaces and a leading +.";
    const std::string empty = "Enter your phone number.";
    const std::string tooLong = "A phone number has at most 15 digits with its country code.";
    const std::string unknown = "No country has this country code. Check the digits after +.";
    const std::string tooShort = "This number is too short. Check its digits.";
    const std::string extension = "Enter the number without its extension: the code comes by text message.";
    const std::string service =
        "The code goes to a mobile or landline number, not to a toll-free, premium-rate or shared-cost one.";
    const std::string afterPrefix = "Write the country code and the number after the international prefix.";
    const std::string otherPrefix =
        "This number starts with another country's international prefix. Write + and the country code in its place.";
    const std::string mixedScripts = "Write the number in one kind of digits.";
    const std::string ambiguous =
        "After this international prefix the digits read as two different numbers. Write + and the country code in "
        "its place.";
    std::string devanagari200;
    for (int i = 0; i < 200; ++i) devanagari200 += "९";
    const Case cases[] = {
        {"415 CALL NOW", "US", characters},
        {"२०१-५५५-०१२३ x", "US", characters},
        // An international prefix with nothing after it.
        {"00", "DE", afterPrefix},
        {"0011", "AU", afterPrefix},
        {"009 ", "NG", afterPrefix},
        {"＋", "JP", afterPrefix},
        // Another region's prefix: the picked one would read a number of its
        // own that no one has, or none at all.
        {"011 44 20 7946 0018", "GB", otherPrefix},
        {"00 44 20 7946 0018", "US", otherPrefix},
        {"0011 44 20 7946 0018", "NZ", otherPrefix},
        // After Hong Kong's "001" a Belgian number, after its "00" one of
        // Florida's: which one is meant is the user's to write.
        {"001 32 1234 5678", "HK", ambiguous},
        // Two scripts in one number, or more digits than any number has.
        {"٠١٠٠ 123 4567", "EG", mixedScripts},
        {"०८१२३४ ৫৬৭৮৯", "IN", mixedScripts},
        {"٠١٠٠ ۱۲۳ ۴۵۶۷", "EG", mixedScripts},
        {devanagari200, "IN", tooLong},
        {"415 555 0100 \xF0\x9F\x93\x9E", "US", characters},
        {"+44+20 7946", "US", characters},
        {std::string(200, '5'), "US", tooLong},
        {"+" + std::string(16, '4'), "US", tooLong},
        {"+", "US", afterPrefix},
        {" ( ) ", "US", empty},
        {"+999 123", "US", unknown},
        {"0", "GB", tooShort},
        {"650 253 0000 ext. 123", "US", extension},
        {"0901 234 5678", "GB", service},
        {"+1 900 253 0000", "GB", service},
    };
    for (const auto& c : cases) {
        const managers::Country country{"", c.region, ""};
        auto composed = EnterPhoneNumberViewModel::composedNumber(c.typed, country);
        ASSERT_FALSE(composed) << c.typed << " -> " << composed.value_or("");
        EXPECT_EQ(composed.error(), c.error) << c.typed;
    }
    // A country the library has no rules for goes by its dial code.
    EXPECT_EQ(EnterPhoneNumberViewModel::composedNumber("20 7946 0018", {"", "QQ", "+44"}).value_or(""), "+442079460018");
    // On the screen: the reason shows, nothing is sent, the field is usable.
    open();
    ui.type(byId("enterPhoneNumberTextField"), "+999 123");
    ui.tap(byId("enterPhoneNumberContinueButton"));
    ui.settle();
    EXPECT_EQ(errorLine("enterPhoneNumberErrorLabel"), unknown);
    EXPECT_TRUE(sandbox->receivedRequests().empty());
    EXPECT_TRUE(ui.element(byId("enterPhoneNumberTextField")).isUserInteractionEnabled());
    EXPECT_FALSE(ui.exists(byId("RoundedContinueButtonSpinner")));
    // A number of another country typed without its country code reads as
    // a number of the picked one, which no phone has: the provider says so,
    // and nothing is sent or made.
    login->navigationController->dismiss(false);
    ui.settle();
    setLocale("en_GB");
    open();
    ui.type(byId("enterPhoneNumberTextField"), "650 253 0000");
    ui.tap(byId("enterPhoneNumberContinueButton"));
    ASSERT_TRUE(waitFor([&] { return errorLine("enterPhoneNumberErrorLabel") != "(hidden)"; })) << ui.screen();
    EXPECT_EQ(errorLine("enterPhoneNumberErrorLabel"), "Invalid phone number");
    EXPECT_FALSE(sandbox->database().queryOne("SELECT 1 FROM identity_verifications"));
}

TEST_F(LoginFlowTest, TheNumberFieldRefusesTheTwentyFirstCharacter) {
    setLocale("fr_FR");
    open();
    ui.type(byId("enterPhoneNumberTextField"), "1234567890123456789012345");
    EXPECT_EQ(ui.text(byId("enterPhoneNumberTextField")), "12345678901234567890");
}

TEST_F(LoginFlowTest, TheContinueButtonKeepsItsDistanceAboveTheKeyboard) {
    for (bool optIn : {false, true}) {
        useRemoteConfiguration({{"show_sms_opt_in_option", platform::PropertyList(optIn)}});
        open();
        auto* screen = dynamic_cast<EnterPhoneNumberViewController*>(login->navigationController->viewControllers().front().get());
        ASSERT_TRUE(screen);
        const double rest = optIn ? 118 : 10;
        const double inset = screen->view()->safeAreaInsets().bottom;
        EXPECT_EQ(ui.exists(byId("enterPhoneNumberSmsOptInButton")), optIn);
        ASSERT_TRUE(ui::Keyboard::isVisible()) << "the number field takes the keyboard";
        const double keyboard = ui::Keyboard::height();
        EXPECT_EQ(screen->continueStackViewBottomConstraint.lock()->constant(), keyboard - inset + rest) << optIn;
        const auto frame = ui.element(byId("enterPhoneNumberContinueButton")).accessibilityFrame();
        EXPECT_EQ(frame.maxY(), ui::Keyboard::frame().minY() - rest) << optIn;
        // The opt-in block stands in the band under the button.
        auto* block = optIn ? &ui.element(byId("enterPhoneNumberSmsOptIn")) : nullptr;
        if (block) {
            EXPECT_EQ(block->convert(block->bounds(), nullptr).maxY(), ui::Keyboard::frame().minY() - 10);
        }
        ui.keyboard(false);
        ui.settle();
        EXPECT_EQ(screen->continueStackViewBottomConstraint.lock()->constant(), rest) << optIn;
        if (block) {
            EXPECT_EQ(block->convert(block->bounds(), nullptr).minY(),
                      ui.element(byId("enterPhoneNumberContinueButton")).accessibilityFrame().maxY());
            EXPECT_LE(block->convert(block->bounds(), nullptr).maxY(), ui::Screen::bounds().maxY());
        }
        login->navigationController->dismiss(false);
        ui.settle();
    }
}

TEST_F(LoginFlowTest, TheOptInIsStoredFalseUnlessTheRemoteFlagShowsIt) {
    struct Case {
        const char* what;
        std::optional<bool> flag;
        bool untick;
        bool stored;
    };
    const Case cases[] = {
        {"flag absent", std::nullopt, false, false},
        {"flag shown, ticked", true, false, true},
        {"flag shown, unticked", true, true, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        managers::RemoteConfiguration configs;
        if (c.flag) configs.emplace("show_sms_opt_in_option", platform::PropertyList(*c.flag));
        useRemoteConfiguration(configs);
        platform::UserDefaults::standard()->removeObject(managers::SettingsManager::keySMSOptIn);
        open();
        if (c.untick) ui.tap(byId("enterPhoneNumberSmsOptInButton"));
        requestCode("20155501" + std::to_string(10 + number++));
        const auto stored = platform::UserDefaults::standard()->object(managers::SettingsManager::keySMSOptIn);
        ASSERT_TRUE(stored && stored->get_if<bool>()) << c.what << ": a Boolean is stored";
        EXPECT_EQ(*stored->get_if<bool>(), c.stored) << c.what;
        login->navigationController->dismiss(false);
        ui.settle();
    }
}

TEST_F(LoginFlowTest, TheCountryPickerIsPushedAndPoppedWithTheChoice) {
    open();
    ui.tap(byId("enterPhoneNumberCountryCodeView"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("CountryCodeTable")));
    EXPECT_EQ(login->navigationController->viewControllers().size(), 2u);
    auto* picker = dynamic_cast<SelectCountryCodeViewController*>(login->navigationController->topViewController());
    ASSERT_TRUE(picker);
    const auto keys = picker->viewModel->sectionKeys();
    const long section = std::find(keys.begin(), keys.end(), "F") - keys.begin();
    long row = 0;
    while (picker->viewModel->country({section, row})->name != "France") ++row;
    ui.tapRow({section, row});
    ui.settle();
    EXPECT_EQ(login->navigationController->viewControllers().size(), 1u);
    EXPECT_EQ(ui.text(byId("enterPhoneNumberCountryCodeLabel")), "+33");
    EXPECT_EQ(engagementEvents(), (std::vector<std::string>{"enter_phone_number_country_selector"}));
}

TEST_F(LoginFlowTest, SixDigitsFromTheSandboxSignInAndCloseTheFlowAfterOnComplete) {
    open();
    requestCode("2015550123");
    EXPECT_EQ(ui.text(byId("EnterCodePromptLabel")), "Enter the 6-digit code we sent to (201) 555-0123 ");
    const auto code = sentCode("+12015550123");
    ASSERT_EQ(code.size(), 6u);
    ui.typeKeys(code.substr(0, 5));
    EXPECT_EQ(boxes(), (std::vector<std::string>{code.substr(0, 1), code.substr(1, 1), code.substr(2, 1),
                                                 code.substr(3, 1), code.substr(4, 1), ""}));
    ui.typeKeys(code.substr(5));
    ASSERT_TRUE(waitFor([&] { return completions > 0; })) << ui.screen();
    ui.settle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(completedWhilePresented) << "onComplete runs before the dismissal";
    EXPECT_FALSE(base->presentedViewController());
    EXPECT_TRUE(quorvo::sdk::QuorvoSDK::shared()->currentSession());
    EXPECT_FALSE(ui::Keyboard::isVisible());
}

TEST_F(LoginFlowTest, AWrongCodeEmptiesTheBoxesShowsTheHintAndLeavesTheButtonEnabled) {
    open();
    requestCode("2015550124");
    ui.typeKeys("000000");
    ASSERT_TRUE(waitFor([&] { return errorLine("EnterCodeErrorLabel") != "(hidden)"; })) << ui.screen();
    ui.settle();
    EXPECT_EQ(errorLine("EnterCodeErrorLabel"), "Invalid verification code");
    EXPECT_EQ(boxes(), std::vector<std::string>(6, ""));
    auto& prompt = dynamic_cast<ui::Label&>(ui.element(byId("EnterCodePromptLabel")));
    ASSERT_TRUE(prompt.attributedText());
    const auto hint = prompt.attributedText()->range("Did you enter the correct number?");
    ASSERT_NE(hint.location, ui::TextRange::notFound);
    EXPECT_EQ(prompt.attributedText()->attributes(hint.location).foregroundColor, ui::Color::systemRed());
    auto* screen = dynamic_cast<EnterCodeViewController*>(login->navigationController->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->continueButtonView.lock()->isEnabled);
    EXPECT_EQ(completions, 0);
    // Each box fills its cell, a square of 345 / 7.5 points on the 393-point
    // screen, and a tap on a box after the wrong code lands in it and takes
    // the typing again.
    auto all = ui.findAll(byId(boxId));
    ASSERT_EQ(all.size(), 6u);
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->accessibilityFrame().origin.x < b->accessibilityFrame().origin.x; });
    for (auto* box : all) EXPECT_EQ(box->frame(), ui::Rect(0, 0, 46, 46));
    const ui::Rect third = all[2]->convert(all[2]->bounds(), nullptr);
    ui.tapAt({third.origin.x + third.size.width / 2, third.origin.y + third.size.height / 2});
    EXPECT_TRUE(all[2]->isFirstResponder());
    ui.typeKeys("1");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"", "", "1", "", "", ""}));
}

// The sign-in pages as the user sees them on the 393-point screen in the
// app's dark appearance: dark texts on the white pages under a transparent
// bar, boxes and links big enough to tap, no text cut off.
TEST_F(LoginFlowTest, EveryPageOfTheSignInReadsAndTapsAsDrawn) {
    auto expectClean = [&](const char* page) {
        std::string found;
        for (const auto& finding : ui.audit()) {
            // The hint after a wrong code is in the platform's red by design.
            if (finding.identifier == "EnterCodePromptLabel" && finding.detail.starts_with("3.55:1, rgba(1,0.23,0.19,1)")) continue;
            found += finding.description() + "\n";
        }
        EXPECT_EQ(found, "") << page << "\n" << ui.screen();
    };
    // The rows and the continue button keep 24 points from the edges of the
    // 393-point screen.
    auto expectAtTheEdges = [&](const char* row, const char* button) {
        const auto rowFrame = ui.element(byId(row)).accessibilityFrame();
        EXPECT_EQ(rowFrame.origin.x, 24) << row;
        EXPECT_EQ(rowFrame.size.width, 345) << row;
        const auto buttonFrame = ui.element(byId(button)).accessibilityFrame();
        EXPECT_EQ(buttonFrame.origin.x + buttonFrame.size.width, 369) << button;
    };
    open();
    expectClean("phone number");
    expectAtTheEdges("enterPhoneNumberView", "enterPhoneNumberContinueButton");
    ui.tap(byId("enterPhoneNumberCountryCodeView"));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("CountryCodeTable")));
    expectClean("country picker");
    ui.tap(byId("SelectCountryBackButton"));
    ui.settle();
    requestCode("2015550128");
    expectClean("code");
    expectAtTheEdges("EnterCodeCollectionView", "EnterCodeSubmitButton");
    ui.typeKeys("000000");
    ASSERT_TRUE(waitFor([&] { return errorLine("EnterCodeErrorLabel") != "(hidden)"; })) << ui.screen();
    ui.settle();
    expectClean("wrong code");
    ui.tap(byId("NoCodeButton"));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("ResendCancelButton")));
    expectClean("resend");
}

// On the smallest screen the description wraps to two lines inside its
// frame, and the number still goes through to the code page.
TEST_F(LoginFlowTest, OnANarrowScreenThePhoneNumberPageReadsWholeAndContinues) {
    using ui::test::AuditIssue;
    ui::test::useScreenSize(world, ui::test::smallestScreen);
    open();
    EXPECT_EQ(ui::test::auditLines(ui, {AuditIssue::clipped}), "") << ui.screen();
    auto& description = dynamic_cast<ui::Label&>(ui.element(byId("enterPhoneNumberDescLabel")));
    EXPECT_EQ(description.visibleLines().size(), 2u) << ui.screen();
    EXPECT_LE(description.frame().maxY(), ui.element(byId("enterPhoneNumberView")).frame().minY());
    // A reason longer than the row wraps under the number instead of being cut.
    ui.type(byId("enterPhoneNumberTextField"), "011");
    ui.tap(byId("enterPhoneNumberContinueButton"));
    ui.settle();
    ASSERT_NE(errorLine("enterPhoneNumberErrorLabel"), "(hidden)");
    EXPECT_EQ(ui::test::auditLines(ui, {AuditIssue::clipped}), "") << ui.screen();
    ui.deleteBackward(byId("enterPhoneNumberTextField"), 8);
    ASSERT_EQ(ui.text(byId("enterPhoneNumberTextField")), "");
    requestCode("2015550128");
}

// On the smallest screen with the keyboard up, the continue button keeps
// its place 10 points above the keyboard and the rows move up so that the
// whole number field stands above it, under the navigation bar: a tap on
// the field's end edits the number instead of pressing Continue. With the
// keyboard down the rows are back in their place.
TEST_F(LoginFlowTest, OnTheSmallestScreenTheKeyboardsContinueButtonLeavesTheNumberFieldWhole) {
    using ui::test::AuditIssue;
    ui::test::useScreenSize(world, ui::test::smallestScreen);
    open();
    ui.keyboard(false);
    ui.settle();
    auto& field = ui.element(byId("enterPhoneNumberTextField"));
    auto& number = ui.element(byId("enterPhoneNumberView"));
    auto& title = ui.element(byId("enterPhoneNumberTitleLabel"));
    auto& continueButton = ui.element(byId("enterPhoneNumberContinueButton"));
    const auto onScreen = [](ui::View& view) { return view.convert(view.bounds(), nullptr); };
    const double restingTop = onScreen(number).minY();
    ui.keyboard(true);
    ui.settle();
    const auto button = onScreen(continueButton);
    EXPECT_EQ(button.maxY(), ui::Keyboard::frame().minY() - 10) << "the button keeps its place";
    const auto box = onScreen(number);
    EXPECT_LE(box.maxY(), button.minY()) << ui.screen();
    EXPECT_LT(box.minY(), restingTop);
    EXPECT_GE(onScreen(title).minY(), onScreen(login->navigationController->navigationBar()).maxY())
        << "the title stays under the navigation bar";
    EXPECT_EQ(ui::test::auditLines(ui, {AuditIssue::covered, AuditIssue::clipped}), "") << ui.screen();
    ui.type(byId("enterPhoneNumberTextField"), "2015550128");
    const auto end = onScreen(field);
    ui.tapAt({end.maxX() - 4, end.midY()});
    ui.settle();
    EXPECT_TRUE(sandbox->receivedRequests().empty()) << "the tap on the field pressed Continue";
    EXPECT_TRUE(field.isFirstResponder());
    ui.keyboard(false);
    ui.settle();
    EXPECT_EQ(onScreen(number).minY(), restingTop);
    ui.tap(byId("enterPhoneNumberContinueButton"));
    EXPECT_TRUE(waitFor([&] { return ui.exists(byId("EnterCodeCollectionView")); })) << ui.screen();
}

// The code page on the smallest screen with its keyboard up: every box, the
// continue button and "Didn't receive the code?" take a tap at their centre
// (the sixth box not under the round button, the button for the resend not
// under the keys), and a tap on the last box reaches it.
TEST_F(LoginFlowTest, OnTheSmallestScreenTheCodePageKeepsEveryControlClearOfTheKeysAndOfEachOther) {
    using ui::test::AuditIssue;
    ui::test::useScreenSize(world, ui::test::smallestScreen);
    open();
    requestCode("2015550123");
    ui.settle();
    ASSERT_TRUE(ui::Keyboard::isVisible());
    EXPECT_EQ(ui::test::auditLines(ui, {AuditIssue::covered, AuditIssue::clipped, AuditIssue::overlap}), "")
        << ui.screen();
    const auto& noCode = ui.element(byId("NoCodeButton"));
    EXPECT_LE(noCode.convert(noCode.bounds(), nullptr).maxY(), ui::Keyboard::frame().minY());
    ui.typeKeys("12345");
    auto& collection = dynamic_cast<ui::CollectionView&>(ui.element(byId("EnterCodeCollectionView")));
    auto last = collection.cellForItem(ui::IndexPath::forItem(5, 0));
    ASSERT_TRUE(last);
    const auto box = last->convert(last->bounds(), nullptr);
    ui.tapAt(box.center());
    ui.settle();
    EXPECT_FALSE(login->navigationController->presentedViewController()) << "the tap did not open anything";
}

// With the opt-in shown, its block stands under the continue button: on the
// smallest screen it shows whole, below the number field, its texts clear of
// the button, and its checkbox takes a tap; with the keyboard up it never
// covers the number field.
TEST_F(LoginFlowTest, TheOptInBlockShowsUnderTheContinueButtonOnTheSmallestScreen) {
    using ui::test::AuditIssue;
    useRemoteConfiguration({{"show_sms_opt_in_option", platform::PropertyList(true)}});
    const auto onScreen = [](ui::View& view) { return view.convert(view.bounds(), nullptr); };
    ui::test::useScreenSize(world, ui::test::smallestScreen);
    open();
    ui.keyboard(false);
    ui.settle();
    const auto block = onScreen(ui.element(byId("enterPhoneNumberSmsOptIn")));
    const auto button = onScreen(ui.element(byId("enterPhoneNumberContinueButton")));
    EXPECT_LE(block.maxY(), 568) << ui.screen();
    EXPECT_GE(block.minY(), onScreen(ui.element(byId("enterPhoneNumberView"))).maxY()) << ui.screen();
    for (const char* part : {"enterPhoneNumberSmsOptInTitle", "enterPhoneNumberSmsOptInSubtitle",
                             "enterPhoneNumberSmsOptInButton"}) {
        const auto frame = onScreen(ui.element(byId(part)));
        EXPECT_FALSE(frame.intersects(button)) << part << " " << ui.screen();
        EXPECT_LE(frame.maxY(), 568) << part;
    }
    EXPECT_EQ(ui::test::auditLines(ui, {AuditIssue::clipped, AuditIssue::covered, AuditIssue::overlap}), "")
        << ui.screen();
    ui.tap(byId("enterPhoneNumberSmsOptInButton"));
    auto* screen = dynamic_cast<EnterPhoneNumberViewController*>(login->navigationController->viewControllers().front().get());
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->smsOptIn) << "the tap unticks the box";
    // The keyboard leaves no room for the block above it here: it stays
    // under the rows, its end behind the keyboard.
    ui.keyboard(true);
    ui.settle();
    EXPECT_GE(onScreen(ui.element(byId("enterPhoneNumberSmsOptIn"))).minY(),
              onScreen(ui.element(byId("enterPhoneNumberView"))).maxY())
        << ui.screen();
}

// A code typed more than ten minutes after it was sent (by the sandbox's
// clock) says so on the code screen, not that it is wrong.
TEST_F(LoginFlowTest, AnExpiredCodeSaysItExpired) {
    open();
    requestCode("2015550126");
    const auto code = sentCode("+12015550126");
    ASSERT_EQ(code.size(), 6u);
    sandbox->database().execute("UPDATE identity_verifications SET sent_at = sent_at - 600");
    ui.typeKeys(code);
    ASSERT_TRUE(waitFor([&] { return errorLine("EnterCodeErrorLabel") != "(hidden)"; })) << ui.screen();
    ui.settle();
    EXPECT_EQ(errorLine("EnterCodeErrorLabel"), "The code has expired. Please request a new code");
    EXPECT_EQ(completions, 0);
}

TEST_F(LoginFlowTest, BoxesTakeOneDigitEachRefusePastesAndMoveBackOnDelete) {
    open();
    requestCode("2015550125");
    ui.typeKeys("x");
    ui.paste("1234567");
    EXPECT_EQ(boxes(), std::vector<std::string>(6, "")) << "a letter or a paste fills nothing";
    ui.typeKeys("123");
    ui.deleteKey();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"1", "2", "", "", "", ""})) << "delete in an empty box empties the one before";
    ui.typeKeys("9");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"1", "2", "9", "", "", ""}));
    ui.paste("12");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"1", "2", "9", "", "", ""}));
    for (const auto& request : sandbox->receivedRequests()) {
        EXPECT_EQ(request.path.find("signInWithPhoneNumber"), std::string::npos) << "nothing was submitted";
    }
}

TEST_F(LoginFlowTest, TheLoadingStateEndsFourSecondsAfterASubmissionEvenWithoutAnAnswer) {
    open();
    requestCode("2015550126");
    // From now on the identity provider takes ten seconds to answer.
    auto slow = std::make_shared<platform::net::InProcessTransport>();
    slow->route("POST", "/identitytoolkit/v1/accounts:signInWithPhoneNumber",
                platform::net::StubResponse{503, {}, "busy", 10s});
    platform::net::setTransport(slow);
    ui.typeKeys("123456");
    ui.runUntilIdle();
    EXPECT_TRUE(ui.exists(byId("RoundedContinueButtonSpinner")));
    ui.advance(3900ms);
    EXPECT_TRUE(ui.exists(byId("RoundedContinueButtonSpinner")));
    ui.advance(100ms);
    EXPECT_FALSE(ui.exists(byId("RoundedContinueButtonSpinner")));
    auto* screen = dynamic_cast<EnterCodeViewController*>(login->navigationController->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->continueButtonView.lock()->isEnabled);
}

TEST_F(LoginFlowTest, BackFromTheCodeScreenIsCountedAndTheResendOverlayCrossDissolves) {
    open();
    requestCode("2015550127");
    ui.tap(byId("NoCodeButton"));
    ui.settle();
    auto overlay = std::dynamic_pointer_cast<ResendCodeViewController>(login->navigationController->presentedViewController());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->modalTransitionStyle, ui::ModalTransitionStyle::crossDissolve);
    EXPECT_EQ(overlay->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
    ui.tap(byId("ResendCancelButton"));
    ui.settle();
    EXPECT_EQ(engagementEvents(), (std::vector<std::string>{"enter_sms_verification_code_not_received"}))
        << "being covered by the overlay is not leaving";
    ui.tap(byId("EnterCodeBackButton"));
    ui.settle();
    EXPECT_TRUE(ui.exists(byId("enterPhoneNumberTextField")));
    EXPECT_EQ(engagementEvents(), (std::vector<std::string>{"enter_sms_verification_code_not_received",
                                                            "enter_sms_verification_code_back"}));
    ui.tap(byId("enterPhoneNumberBackButton"));
    ui.settle();
    EXPECT_EQ(cancellations, 1);
    EXPECT_FALSE(base->presentedViewController());
}

}  // namespace

namespace {

// The deletion flow over a signed-in session of the sandbox.
class AccountDeletionTest : public LoginFlowTest {
protected:
    void signIn() {
        auto manager = managers::PhoneAuthManager::shared();
        bool sent = false, verified = false;
        manager->sendCode("+12015550199", [&](bool ok, auto) { sent = ok; });
        ASSERT_TRUE(waitFor([&] { return sent; }));
        manager->verifyCode(sentCode("+12015550199"), "pp", "tos", [&](bool ok, auto) { verified = ok; });
        ASSERT_TRUE(waitFor([&] { return verified; }));
        ASSERT_TRUE(quorvo::sdk::QuorvoSDK::shared()->currentSession());
    }
    void openDeletion() {
        if (!window) window = show(base);
        deletion = std::make_shared<AccountDeletionCoordinator>();
        base->present(deletion->start(), true);
        ui.settle();
    }
    std::string banner() const { return quorvo::ui::AlertManager::shared().currentBannerText(); }

    std::shared_ptr<AccountDeletionCoordinator> deletion;
};

TEST_F(AccountDeletionTest, AConfirmedDeletionSignsOutOnceTheAlertIsAcknowledged) {
    signIn();
    const auto token = quorvo::sdk::QuorvoSDK::shared()->currentSession()->token.value_or("");
    openDeletion();
    quorvo::sdk::test::NotificationCounter deleted(quorvo::sdk::NotificationSessionDeleted);
    ui.tap(byId("RemoveAccountDeleteButton"));
    ASSERT_TRUE(waitFor([&] { return ui.visibleAlert() != nullptr; })) << ui.screen();
    ui.settle();
    EXPECT_FALSE(ui.exists(byId("RemoveAccountSpinner")));
    EXPECT_EQ(ui.visibleAlert()->message(), "Your account has been deleted.");
    EXPECT_EQ(deleted.count, 0) << "the session stays until the alert is acknowledged";
    EXPECT_TRUE(quorvo::sdk::QuorvoSDK::shared()->currentSession());
    ui.alertAction("OK");
    ui.settle();
    EXPECT_EQ(deleted.count, 1);
    EXPECT_FALSE(quorvo::sdk::QuorvoSDK::shared()->currentSession());
    quorvo::sandbox::Request account;
    account.method = "GET";
    account.target = account.path = "/v3/account";
    account.query = {{"token", token}};
    EXPECT_EQ(sandbox->handle(account).status, 401) << "the sandbox forgot the session with the account";
}

TEST_F(AccountDeletionTest, ARefusalOrCancellationShowsItsTextAndARetrySendsAgain) {
    signIn();
    auto transport = std::make_shared<platform::net::InProcessTransport>();
    transport->route("DELETE", "/v3/account", platform::net::StubResponse{500, {}, "down"});
    platform::net::setTransport(transport);
    openDeletion();
    ui.tap(byId("RemoveAccountDeleteButton"));
    ui.settle();
    EXPECT_EQ(banner(), "500 Error");
    EXPECT_FALSE(ui.exists(byId("RemoveAccountSpinner")));
    ui.advance(10s);
    ui.tap(byId("RemoveAccountDeleteButton"));
    ui.settle();
    EXPECT_EQ(transport->requests().size(), 2u) << "a second confirmation sends a second DELETE";
    EXPECT_TRUE(quorvo::sdk::QuorvoSDK::shared()->currentSession()) << "the session is untouched";

    transport->route("DELETE", "/v3/account", platform::net::StubResponse{0, {}, "", 0s, -999});
    ui.advance(10s);
    ui.tap(byId("RemoveAccountDeleteButton"));
    ui.settle();
    EXPECT_EQ(banner(), "The request was cancelled.");
}

TEST_F(AccountDeletionTest, KeepingTheAccountClosesTheFlowWithoutARequest) {
    signIn();
    sandbox->clearReceivedRequests();
    openDeletion();
    ui.tap(byId("RemoveAccountKeepButton"));
    ui.settle();
    EXPECT_FALSE(base->presentedViewController());
    EXPECT_TRUE(sandbox->receivedRequests().empty());
    EXPECT_TRUE(quorvo::sdk::QuorvoSDK::shared()->currentSession());
}

// A limited sign-in reads as what it is, on the screens: a resend refused by
// the number's limit shows the wait (and the code of the first text still
// signs in); a code spent by five wrong ones says to ask for a new one.
TEST_F(LoginFlowTest, ALimitedResendOrSignInSaysSoAndHowLongToWait) {
    open();
    requestCode("2015550124");
    const auto first = sentCode("+12015550124");
    ui.advance(10s);
    ui.tap(byId("NoCodeButton"));
    ui.settle();
    ui.tap(byId("ResendCodeButton"));
    ASSERT_TRUE(waitFor([&] { return !quorvo::ui::AlertManager::shared().currentBannerText().empty(); }))
        << ui.screen();
    // The wait left of the number's 30 s (the overlay's own animations take
    // a moment of the clock too).
    const auto banner = quorvo::ui::AlertManager::shared().currentBannerText();
    const std::string prefix = "Too many attempts, try again in ";
    ASSERT_TRUE(banner.starts_with(prefix) && banner.ends_with(" seconds")) << banner;
    const int wait = std::stoi(banner.substr(prefix.size()));
    EXPECT_TRUE(wait > 0 && wait <= 20) << banner;
    EXPECT_EQ(sentCode("+12015550124"), first) << "the refused resend sent nothing";
    ui.settle();
    // The boxes take the typing again from a tap on the first.
    auto typeCode = [&](const std::string& code) {
        auto all = ui.findAll(byId(boxId));
        ASSERT_EQ(all.size(), 6u);
        auto* leftmost = *std::min_element(all.begin(), all.end(), [](auto* a, auto* b) {
            return a->accessibilityFrame().origin.x < b->accessibilityFrame().origin.x;
        });
        const ui::Rect box = leftmost->convert(leftmost->bounds(), nullptr);
        ui.tapAt({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
        ui.typeKeys(code);
    };
    auto checks = [&] {
        auto row = sandbox->database().queryOne("SELECT checks FROM identity_verifications");
        return row ? quorvo::sandbox::Database::integer((*row)[0]) : -1;
    };
    for (int i = 0; i < 5; ++i) {
        typeCode(first == "000000" ? "000001" : "000000");
        ASSERT_TRUE(waitFor([&] { return checks() == i + 1; })) << ui.screen();
        ui.settle();
        EXPECT_EQ(errorLine("EnterCodeErrorLabel"), "Invalid verification code");
    }
    typeCode(first);
    ASSERT_TRUE(waitFor([&] { return errorLine("EnterCodeErrorLabel") == "Too many attempts, try again later"; }))
        << ui.screen();
    EXPECT_EQ(completions, 0);
}

}  // namespace
