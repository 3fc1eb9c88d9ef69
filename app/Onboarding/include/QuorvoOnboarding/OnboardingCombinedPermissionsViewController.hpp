#pragma once
// The onboarding step that asks for both device permissions on one screen:
// a card each for notifications and contacts, with a switch while the
// permission is undecided and a round mark once decided (green check when
// granted, red cross otherwise: restricted, denied and limited contacts
// included). Continue walks through both system alerts, notifications
// first; a link under the contacts card opens the contacts-reason page.
// The cards follow the screen's width and grow with their texts; when they
// need more height than the screen has, they scroll above Continue.
// When both are decided after an answer, or already as the screen
// appears, `onContinue` runs once, 0.3 s later.
//
// Forced mode (UI tests): while `app::onboardingUITestingDidContinue` is
// false and the launch arguments hold "--uitesting-forcePromptPermissions",
// notifications read as undecided without asking; under "--uitesting" the
// first Continue ends forced mode. Main thread only; callbacks hold the
// screen weakly.
//
//   auto screen = std::make_shared<OnboardingCombinedPermissionsViewController>();
//   screen->onContinue = [] { /* next step */ };
#include <array>
#include <functional>
#include <memory>

#include "QuorvoManagers/AnalyticsVocabulary.hpp"
#include "QuorvoUI/ActionButton.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/Switch.hpp"

namespace quorvo::onboarding {

class OnboardingCombinedPermissionsViewController : public ui::BaseViewController {
public:
    static constexpr double finishDelay = 0.3;

    /// The width of the contacts-info link text (set in code when the text
    /// is wider than three quarters of the screen).
    double contraintLabelContactsInfoWidth = 0;
    std::weak_ptr<platform::ui::Button> buttonContactsInfo;
    std::weak_ptr<ui::ActionButton> buttonContinue;
    std::weak_ptr<platform::ui::ImageView> iconContacts;
    std::weak_ptr<platform::ui::ImageView> iconContactsCircle;
    std::weak_ptr<platform::ui::ImageView> iconContactsFace;
    std::weak_ptr<platform::ui::ImageView> iconPushNotifications;
    std::weak_ptr<platform::ui::ImageView> iconPushCircle;
    std::weak_ptr<platform::ui::ImageView> iconPushFace;
    std::weak_ptr<platform::ui::ImageView> imageContactsInfoArrow;
    std::weak_ptr<platform::ui::Label> labelContactsDetails;
    std::weak_ptr<platform::ui::Label> labelContactsInfo;
    std::weak_ptr<platform::ui::Label> labelContactsTitle;
    std::weak_ptr<platform::ui::Label> labelPushDetails;
    std::weak_ptr<platform::ui::Label> labelPushTitle;
    std::weak_ptr<platform::ui::Switch> switchPush;
    std::weak_ptr<platform::ui::Switch> switchContacts;
    std::weak_ptr<platform::ui::View> viewPushNotifications;
    std::weak_ptr<platform::ui::View> viewContacts;
    std::weak_ptr<platform::ui::View> viewContactsCheckmark;
    std::weak_ptr<platform::ui::View> viewPushCheckmark;
    std::function<void()> onContinue;

    virtual void configureNavigationBar();
    virtual void finishIfAllDecided();
    virtual void requestContactsPermission(std::function<void()> completion);
    virtual void refreshPermissionStates();
    virtual void showContactsReason();
    virtual void continuePressed();
    virtual void pushToggled();
    virtual void contactsToggled();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    ui::AnalyticsScreen analyticsScreen() const override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

    /// The mark colours.
    static platform::ui::Color grantedColor() { return {0.04, 0.70, 0.01, 1}; }
    static platform::ui::Color refusedColor() { return {0.97, 0.18, 0.20, 1}; }

private:
    /// Forced mode: notifications read as undecided.
    static bool forced();
    /// Is the notification permission decided (forced: false at once)?
    void notificationsDecided(std::function<void(bool)> answer);
    void requestNotifications(std::function<void()> completion);
    std::function<void()> afterAnswer(std::function<void()> completion);
    void switchChanged(const std::weak_ptr<platform::ui::Switch>& toggle, std::array<managers::AnalyticsEvent, 3> events,
                       void (OnboardingCombinedPermissionsViewController::*request)(std::function<void()>));
    void showMark(bool push, bool granted);
    /// The cards and the contacts link from the top down, in a scroll view
    /// that ends above Continue, which keeps its place at the bottom.
    void layOut();

    std::weak_ptr<platform::ui::ScrollView> content_;
};

}  // namespace quorvo::onboarding
