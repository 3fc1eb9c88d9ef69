#pragma once
// What the contacts are used for, and what they are never used for: three
// "never" bullets and one "used for" bullet around a divider, opened from
// the contacts-info link of the combined permissions step. Each load sends
// "screen_contacts_reason". The user leaves with the bar's back button.
// Main thread only.
#include <memory>

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::onboarding {

class OnboardingContactsReasonViewController : public platform::ui::ViewController {
public:
    std::weak_ptr<platform::ui::ImageView> imageDoBullet1;
    std::weak_ptr<platform::ui::ImageView> imageDoNotBullet1;
    std::weak_ptr<platform::ui::ImageView> imageDoNotBullet2;
    std::weak_ptr<platform::ui::ImageView> imageDoNotBullet3;
    std::weak_ptr<platform::ui::Label> labelDoNotTitle;
    std::weak_ptr<platform::ui::Label> labelDoNotBullet1;
    std::weak_ptr<platform::ui::Label> labelDoNotBullet2;
    std::weak_ptr<platform::ui::Label> labelDoNotBullet3;
    std::weak_ptr<platform::ui::Label> labelDoTitle;
    std::weak_ptr<platform::ui::Label> labelDoBullet1;
    std::weak_ptr<platform::ui::View> viewDivider;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
};

}  // namespace quorvo::onboarding
