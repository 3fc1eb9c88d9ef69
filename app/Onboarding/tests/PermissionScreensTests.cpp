// The permission steps of the onboarding through their screens: the picture
// of the system alert, the single push and contacts steps, the combined
// step's cards, switches and Continue chain, and the contacts-reason page.
#include <gtest/gtest.h>

#include "OnboardingTestSupport.hpp"
#include "QuorvoOnboarding/OnboardingCombinedPermissionsViewController.hpp"
#include "QuorvoOnboarding/OnboardingContactsReasonViewController.hpp"
#include "QuorvoOnboarding/OnboardingInterfaceFiles.hpp"
#include "QuorvoOnboarding/OnboardingPermissionStepViewController.hpp"
#include "QuorvoOnboarding/PermissionDialogView.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/SystemPermissionAlerts.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/ImageView.hpp"

using namespace quorvo::onboarding;
using namespace std::chrono_literals;
using platform::ui::test::byId;
using platform::ui::test::byText;
namespace ui = platform::ui;
namespace svc = platform::services;

namespace {

class PermissionScreens : public test::OnboardingScreenTest {
protected:
    /// The screen inside a navigation controller, on screen.
    template <class Screen>
    std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen = std::make_shared<Screen>()) {
        navigation = std::make_shared<quorvo::ui::BaseNavigationController>();
        navigation->setViewControllers({screen}, false);
        window = show(navigation);
        screen->onContinue = [this] { ++continues; };
        return screen;
    }
    std::string text(const char* id) { return ui.text(byId(id)); }
    /// The audit's findings on screen, one a line, but for the white title
    /// on the palette's green button (the palette's own colours).
    std::string findings() const {
        std::string found;
        for (const auto& finding : ui.audit()) {
            if (finding.issue == ui::test::AuditIssue::contrast && finding.text == "Continue") continue;
            found += finding.description() + "\n";
        }
        return found;
    }
    bool visible(const char* id) { return ui.exists(byId(id)); }

    std::shared_ptr<quorvo::ui::BaseNavigationController> navigation;
    std::shared_ptr<ui::Window> window;
    int continues = 0;
};

TEST_F(PermissionScreens, TheDialogShowsOneKindsTextsInThePalettesLookAndAllowsOnlyThroughItsClosure) {
    auto host = std::make_shared<ui::ViewController>();
    window = show(host);
    auto dialog = std::make_shared<PermissionDialogView>(ui::Rect{0, 0, 270, 140});
    host->view()->addSubview(dialog);
    dialog->configure(false);
    dialog->configure(true);  // a later kind replaces every text
    ui.runUntilIdle();
    EXPECT_FALSE(visible("PermissionDialogTitle") && !text("PermissionDialogTitle").empty());
    EXPECT_EQ(dialog->label.lock()->hasText(), false);
    EXPECT_EQ(dialog->detailsLabel.lock()->hasText(), false);
    EXPECT_EQ(text("PermissionDialogText"), "Allow Quorvo to read your contacts so it can save its recording line as a contact.");
    EXPECT_EQ(text("PermissionDialogAllow"), "OK");
    EXPECT_EQ(text("PermissionDialogDontAllow"), "Don't Allow");
    // The palette's style is dark (the app's bundle names the dark palette).
    EXPECT_EQ(dialog->view->backgroundColor(), ui::Color::black());
    EXPECT_EQ(dialog->buttonAllow.lock()->backgroundColor(), ui::Color::white());
    EXPECT_EQ(dialog->view->layer().cornerRadius(), 15);
    ui.tap(byId("PermissionDialogAllow"));  // no closure: nothing happens
    int pressed = 0;
    dialog->onPressed = [&] { ++pressed; };
    ui.tap(byId("PermissionDialogAllow"));
    ui.tap(byId("PermissionDialogDontAllow"));  // only the allow button sends the action
    EXPECT_EQ(pressed, 1);
}

TEST_F(PermissionScreens, ThePushStepAsksOnceTappedAndEndsOnAnyAnswer) {
    for (const bool granted : {true, false}) {
        svc::UserNotificationCenter::current().reset();
        svc::UserNotificationCenter::current().scriptAuthorizationAnswer(granted);
        continues = 0;
        auto step = open<OnboardingPushPermissionViewController>();
        EXPECT_EQ(step->title(), "Notifications");
        EXPECT_EQ(text("PermissionDialogAllow"), "Allow");
        EXPECT_EQ(text("OnboardingPermissionInstructions"), "Tap \u201CAllow\u201D in the next message.");
        ui.tap(byId("OnboardingPermissionContinue"));
        auto button = step->continueButton.lock();
        EXPECT_FALSE(button->isEnabled);
        EXPECT_EQ(button->alpha(), 0.5);
        ui.settle();
        EXPECT_EQ(svc::UserNotificationCenter::current().promptsShown(), 1);
        EXPECT_EQ(continues, 1) << (granted ? "granted" : "refused");
    }
}

TEST_F(PermissionScreens, TheContactsStepEndsWhenTheManagerAnswers) {
    auto step = open<OnboardingContactsPermissionViewController>();
    EXPECT_EQ(step->title(), "Contacts");
    EXPECT_EQ(text("OnboardingPermissionInstructions"), "Tap \u201COK\u201D in the next message.");
    ui.tap(byId("PermissionDialogAllow"));
    EXPECT_EQ(contactsRequests, 1);
    EXPECT_EQ(continues, 0) << "not before the answer";
    answerContacts(ContactsAuthorization::denied);
    EXPECT_EQ(continues, 1);
}

// Card states per status: the switch while undecided, else the mark.
TEST_F(PermissionScreens, EachCardShowsASwitchOrAMarkByItsStatus) {
    using Status = svc::AuthorizationStatus;
    const struct Case {
        Status push;
        ContactsAuthorization contacts;
        const char* pushCard;      // "switch", "check" or "cross"
        const char* contactsCard;
    } cases[] = {
        {Status::notDetermined, ContactsAuthorization::notDetermined, "switch", "switch"},
        {Status::provisional, ContactsAuthorization::authorized, "switch", "check"},
        {Status::denied, ContactsAuthorization::authorized, "cross", "check"},
        {Status::authorized, ContactsAuthorization::limited, "check", "cross"},
        {Status::ephemeral, ContactsAuthorization::restricted, "check", "cross"},
        {Status::authorized, ContactsAuthorization::denied, "check", "cross"},
    };
    for (const auto& c : cases) {
        svc::UserNotificationCenter::current().setAuthorizationStatus(c.push);
        contacts = c.contacts;
        auto screen = open<OnboardingCombinedPermissionsViewController>();
        ui.settle();
        auto state = [&](const std::weak_ptr<ui::Switch>& toggle, const std::weak_ptr<ui::View>& mark,
                         const std::weak_ptr<ui::ImageView>& circle) -> std::string {
            if (!toggle.lock()->isHidden()) return mark.lock()->isHidden() ? "switch" : "both";
            if (mark.lock()->isHidden()) return "nothing";
            return circle.lock()->tintColor() == OnboardingCombinedPermissionsViewController::grantedColor() ? "check" : "cross";
        };
        EXPECT_EQ(state(screen->switchPush, screen->viewPushCheckmark, screen->iconPushCircle), c.pushCard);
        EXPECT_EQ(state(screen->switchContacts, screen->viewContactsCheckmark, screen->iconContactsCircle), c.contactsCard);
    }
}

TEST_F(PermissionScreens, SwitchesSendTheToggleThenOneAnswerEventAndAskOnlyWhenTurnedOn) {
    svc::UserNotificationCenter::current().scriptAuthorizationAnswer(false);
    auto screen = open<OnboardingCombinedPermissionsViewController>();
    ui.settle();
    ui.tap(byId("OnboardingCombinedPermissionsContactsSwitch"));  // on
    ui.tap(byId("OnboardingCombinedPermissionsContactsSwitch"));  // off again: asks nothing more
    EXPECT_EQ(contactsRequests, 1);
    ui.tap(byId("OnboardingCombinedPermissionsPushSwitch"));
    ui.settle();
    EXPECT_EQ(svc::UserNotificationCenter::current().promptsShown(), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"set_permissions_contacts_toggle", "set_permissions_contacts_allow",
                                                  "set_permissions_contacts_toggle", "set_permissions_contacts_deny",
                                                  "set_permissions_push_toggle", "set_permissions_push_allow"}));
    EXPECT_FALSE(screen->viewPushCheckmark.lock()->isHidden()) << "the refused push shows its cross";
    EXPECT_EQ(continues, 0) << "contacts are still undecided";
}

// Continue: the notification alert, then (Continue again) the contacts
// alert; both answered: the step ends 0.3 s later, once.
TEST_F(PermissionScreens, ContinueAsksForNotificationsThenContactsAndEndsOnce) {
    ui::SystemPermissionAlerts::install();
    auto screen = open<OnboardingCombinedPermissionsViewController>();
    ui.settle();
    ui.tap(byId("OnboardingCombinedPermissionsButtonContinue"));
    ui.settle();
    EXPECT_FALSE(screen->buttonContinue.lock()->isEnabled);
    ASSERT_TRUE(ui.exists(byId("SystemPermissionAlert.notifications"))) << ui.screen();
    EXPECT_EQ(contactsRequests, 0) << "notifications come first";
    ui.alertAction("Allow");
    ui.settle();
    EXPECT_EQ(contactsRequests, 1) << "the answer ran Continue again";
    // The contacts answer comes twice within 0.3 s (the switch's request too).
    ui.tap(byId("OnboardingCombinedPermissionsContactsSwitch"));
    answerContacts(ContactsAuthorization::authorized);
    answerContacts(ContactsAuthorization::authorized);
    ui.advance(299ms);
    EXPECT_EQ(continues, 0);
    ui.advance(10ms);
    EXPECT_EQ(continues, 1);
    ui.advance(1s);
    EXPECT_EQ(continues, 1) << "two pending finishes, one ending";
    EXPECT_FALSE(screen->viewPushCheckmark.lock()->isHidden());
    EXPECT_FALSE(screen->viewContactsCheckmark.lock()->isHidden());
}

// Both permissions decided before the step appears: nothing is left to ask,
// so the step ends by itself 0.3 s after it appears, once, and a Continue
// tapped meanwhile asks nothing.
TEST_F(PermissionScreens, WhenBothAreDecidedBeforeTheStepAppearsItEndsByItself) {
    using Status = svc::AuthorizationStatus;
    const std::pair<Status, ContactsAuthorization> cases[] = {
        {Status::denied, ContactsAuthorization::authorized},
        {Status::authorized, ContactsAuthorization::limited},
    };
    for (const auto& [push, contactsStatus] : cases) {
        svc::UserNotificationCenter::current().setAuthorizationStatus(push);
        contacts = contactsStatus;
        continues = 0;
        auto screen = open<OnboardingCombinedPermissionsViewController>();
        ui.settle();
        EXPECT_FALSE(screen->viewPushCheckmark.lock()->isHidden());
        EXPECT_FALSE(screen->viewContactsCheckmark.lock()->isHidden());
        ui.tap(byId("OnboardingCombinedPermissionsButtonContinue"));
        ui.advance(400ms);
        EXPECT_EQ(continues, 1) << ui.screen();
        ui.advance(1s);
        EXPECT_EQ(continues, 1);
        EXPECT_EQ(svc::UserNotificationCenter::current().promptsShown(), 0);
        EXPECT_EQ(contactsRequests, 0);
        window.reset();
        world.runUntilIdle();
    }
}

// Notifications granted but the registration for remote notifications
// fails: Continue still moves on to the contacts alert, whose answer ends
// the step.
TEST_F(PermissionScreens, AFailedRegistrationStillLeadsContinueOnToContactsAndTheEnd) {
    ui::SystemPermissionAlerts::install();
    svc::PushRegistration::shared().scriptFailure(platform::Error("push", 3010, {}));
    auto screen = open<OnboardingCombinedPermissionsViewController>();
    ui.settle();
    ui.tap(byId("OnboardingCombinedPermissionsButtonContinue"));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("SystemPermissionAlert.notifications"))) << ui.screen();
    ui.alertAction("Allow");
    ui.settle();
    EXPECT_EQ(svc::PushRegistration::shared().registrations(), 1);
    EXPECT_FALSE(screen->viewPushCheckmark.lock()->isHidden()) << "the granted permission shows its check";
    ASSERT_EQ(contactsRequests, 1) << "Continue went on to contacts";
    answerContacts(ContactsAuthorization::denied);
    ui.advance(400ms);
    EXPECT_EQ(continues, 1);
}

TEST_F(PermissionScreens, ForcedModeShowsTheSwitchUntilTheFirstContinueUnderUITesting) {
    quorvo::app::onboardingUITestingDidContinue = false;
    launchArguments({"--uitesting", "--uitesting-forcePromptPermissions"});
    svc::UserNotificationCenter::current().setAuthorizationStatus(svc::AuthorizationStatus::denied);
    contacts = ContactsAuthorization::authorized;
    auto screen = open<OnboardingCombinedPermissionsViewController>();
    ui.settle();
    EXPECT_FALSE(screen->switchPush.lock()->isHidden()) << "forced: undecided without asking";
    ui.tap(byId("OnboardingCombinedPermissionsButtonContinue"));
    EXPECT_TRUE(screen->buttonContinue.lock()->isEnabled) << "re-enabled under UI testing";
    EXPECT_TRUE(quorvo::app::onboardingUITestingDidContinue.load());
    ui.settle();
    EXPECT_EQ(svc::UserNotificationCenter::current().authorizationRequests().size(), 1U);
    EXPECT_FALSE(screen->viewPushCheckmark.lock()->isHidden()) << "the system's stored answer shows";
    ui.advance(400ms);
    EXPECT_EQ(continues, 1);
    quorvo::app::onboardingUITestingDidContinue = false;
}

// The permission pages as drawn on the 393-point screen: every icon and
// bullet drawn from the catalogue, the alert's picture with room for its
// texts, the contacts link a full touch target.
TEST_F(PermissionScreens, EveryPermissionPageIsDrawnWholeAndTappable) {
    open<OnboardingPushPermissionViewController>();
    ui.settle();
    EXPECT_EQ(findings(), "") << ui.screen();
    open<OnboardingContactsPermissionViewController>();
    ui.settle();
    EXPECT_EQ(findings(), "") << ui.screen();
    open<OnboardingCombinedPermissionsViewController>();
    ui.settle();
    EXPECT_EQ(findings(), "") << ui.screen();
    ui.tap(byId("OnboardingCombinedPermissionsButtonContactsInfo"));
    ui.settle();
    ASSERT_TRUE(visible("OnboardingContactsReasonLabel"));
    EXPECT_EQ(findings(), "") << ui.screen();
}

TEST_F(PermissionScreens, TheContactsLinkOpensTheReasonPageWhichReportsEachOpening) {
    auto screen = open<OnboardingCombinedPermissionsViewController>();
    ui.settle();
    EXPECT_EQ(screen->title(), "Permissions");
    for (int opened = 1; opened <= 2; ++opened) {
        ui.tap(byId("OnboardingCombinedPermissionsButtonContactsInfo"));
        ui.settle();
        EXPECT_EQ(ui.text(byId("OnboardingContactsReasonLabel")), "We never use your contacts to:");
        const auto sent = events();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("screen_contacts_reason")), opened);
        navigation->popViewController(false);
        ui.settle();
    }
}


// The single permission pages under their opaque navigation bar, on the
// 393-point screen: Continue stands whole on the screen, with the texts
// across the width at their margins and the alert's picture centred, and
// Continue takes its tap.
TEST_F(PermissionScreens, ASinglePermissionPageKeepsContinueOnTheScreenAndItsPartsCentred) {
    auto screen = open<OnboardingPushPermissionViewController>();
    ui.settle();
    const auto onScreen = [&](const char* id) {
        auto& view = ui.element(byId(id));
        return view.convert(view.bounds(), nullptr);
    };
    const double width = window->bounds().width();
    const double height = window->bounds().height();
    ASSERT_GT(onScreen("OnboardingPermissionDescription").minY(), navigation->navigationBar().frame().maxY() - 1)
        << "the page lies under the bar";
    const auto button = onScreen("OnboardingPermissionContinue");
    EXPECT_LE(button.maxY(), height - window->safeAreaInsets().bottom) << "Continue on the screen, above its bottom edge";
    EXPECT_GE(button.height(), 56);
    for (const char* id : {"OnboardingPermissionContinue", "OnboardingPermissionDescription", "OnboardingPermissionInstructions"}) {
        EXPECT_EQ(onScreen(id).minX(), 24) << id;
        EXPECT_EQ(onScreen(id).maxX(), width - 24) << id;
    }
    EXPECT_NEAR(onScreen("OnboardingPermissionDialog").midX(), width / 2, 1);
    EXPECT_GT(onScreen("OnboardingPermissionContinue").minY(), onScreen("OnboardingPermissionInstructions").maxY());
    EXPECT_EQ(findings(), "") << ui.screen();
    ui.tapAt({button.midX(), button.midY()});
    ui.settle();
    EXPECT_FALSE(screen->continueButton.lock()->isEnabled) << "Continue took the tap and asks";
}

// The contacts reasons page, drawn for a 375-point screen, on the 393- and
// 320-point ones: its texts and divider keep their 24-point margins, and in
// the picture each bullet stands on the middle of its reason's first line,
// whether the reason takes one line or two.
TEST_F(PermissionScreens, TheContactsReasonsKeepTheirMarginsAndEachBulletSitsOnItsFirstLine) {
    for (const double width : {393.0, 320.0}) {
        SCOPED_TRACE(width);
        world.updateProfile([&](platform::DeviceProfile& p) { p.screenWidth = width; });
        auto screen = std::make_shared<OnboardingContactsReasonViewController>();
        navigation = std::make_shared<quorvo::ui::BaseNavigationController>();
        navigation->setViewControllers({screen}, false);
        window = show(navigation);
        ui.settle();
        const auto onScreen = [](const ui::View& v) { return v.convert(v.bounds(), nullptr); };
        EXPECT_EQ(onScreen(*screen->viewDivider.lock()).maxX(), width - 24);
        const auto picture = platform::screenshot::drawScreen();
        // The first and last rows holding light pixels in `area`, from its top
        // down to the first row without any after some.
        const auto firstInkBand = [&](const ui::Rect& area) {
            int first = -1, last = -1;
            for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
                bool inked = false;
                for (int x = int(area.minX()); x < int(area.maxX()) && !inked; ++x) {
                    const auto* p = &picture.bitmap.rgba[(std::size_t(y) * std::size_t(picture.bitmap.width) + std::size_t(x)) * 4];
                    inked = p[0] + p[1] + p[2] > 3 * 60;
                }
                if (inked && first < 0) first = y;
                if (inked) last = y;
                if (!inked && first >= 0) break;
            }
            return std::pair{first, last};
        };
        bool twoLines = false;
        const std::pair<std::weak_ptr<ui::ImageView>, std::weak_ptr<ui::Label>> reasons[] = {
            {screen->imageDoNotBullet1, screen->labelDoNotBullet1}, {screen->imageDoNotBullet2, screen->labelDoNotBullet2},
            {screen->imageDoNotBullet3, screen->labelDoNotBullet3}, {screen->imageDoBullet1, screen->labelDoBullet1}};
        for (const auto& [weakBullet, weakLabel] : reasons) {
            auto label = weakLabel.lock();
            SCOPED_TRACE(label->text());
            const auto text = onScreen(*label);
            EXPECT_EQ(text.maxX(), width - 24);
            twoLines = twoLines || label->sizeThatFits({text.width(), 10000}).height > label->font().lineHeight() * 1.5;
            const auto [bulletTop, bulletBottom] = firstInkBand(onScreen(*weakBullet.lock()));
            const auto [lineTop, lineBottom] = firstInkBand(text);
            ASSERT_GE(bulletTop, 0) << "the bullet is drawn";
            ASSERT_GE(lineTop, 0) << "the reason is drawn";
            EXPECT_NEAR((bulletTop + bulletBottom) / 2.0, (lineTop + lineBottom) / 2.0, 3) << "beside its first line";
        }
        if (width < 375) {
            EXPECT_TRUE(twoLines) << "a reason wraps on the narrow screen";
        }
    }
}

// The combined step on the smallest screen and at the largest text size:
// the cards follow the width with their margins and grow with their texts,
// the contacts link scrolls into reach above a Continue that stays on the
// screen and takes its tap, and the audit finds nothing.
TEST_F(PermissionScreens, OnASmallScreenAndAtTheLargestTextTheCardsFitAndContinueStaysOnScreen) {
    ui::SystemPermissionAlerts::install();
    for (const auto& size : ui::test::extremeSizes) {
        SCOPED_TRACE(size.name);
        ui::test::useScreenSize(world, size);
        auto screen = open<OnboardingCombinedPermissionsViewController>();
        ui.settle();
        EXPECT_EQ(findings(), "") << ui.screen();
        const auto onScreen = [&](const char* id) {
            auto& view = ui.element(byId(id));
            return view.convert(view.bounds(), nullptr);
        };
        for (const char* card : {"OnboardingCombinedPermissionsPushCard", "OnboardingCombinedPermissionsContactsCard"}) {
            SCOPED_TRACE(card);
            const auto frame = onScreen(card);
            EXPECT_NEAR(frame.minX(), 16, 0.01);
            EXPECT_NEAR(frame.maxX(), size.width - 16, 0.01);
        }
        for (const char* details : {"OnboardingCombinedPermissionsPushDetails", "OnboardingCombinedPermissionsContactsDetails"}) {
            auto& label = ui.element(byId(details));
            EXPECT_LE(label.sizeThatFits({label.bounds().size.width, 0}).height, label.bounds().size.height + 0.01)
                << details << " holds its whole text";
        }
        const auto button = onScreen("OnboardingCombinedPermissionsButtonContinue");
        EXPECT_GE(button.minX(), 0);
        EXPECT_LE(button.maxX(), size.width + 0.01);
        EXPECT_LE(button.maxY(), size.height + 0.01) << ui.screen();
        EXPECT_GE(button.height(), 56);
        // The link under the contacts card is reached by scrolling when the
        // cards take the height, and opens its page.
        ui.scroll(byId("OnboardingCombinedPermissionsButtonContactsInfo"), {0, 10000});
        ui.settle();
        EXPECT_EQ(findings(), "") << ui.screen();
        ui.tap(byId("OnboardingCombinedPermissionsButtonContactsInfo"));
        ui.settle();
        ASSERT_TRUE(visible("OnboardingContactsReasonLabel")) << ui.screen();
        navigation->popViewController(false);
        ui.settle();
        // Continue asks: for notifications, or for contacts once the first
        // size's alert has decided notifications.
        const int asked = contactsRequests;
        ui.tap(byId("OnboardingCombinedPermissionsButtonContinue"));
        ui.settle();
        EXPECT_FALSE(screen->buttonContinue.lock()->isEnabled) << "Continue took its tap";
        const bool alert = ui.exists(byId("SystemPermissionAlert.notifications"));
        EXPECT_TRUE(alert || contactsRequests > asked) << ui.screen();
        if (alert) ui.alertAction("Allow");
        ui.settle();
        window.reset();
        world.runUntilIdle();
    }
}

}  // namespace
