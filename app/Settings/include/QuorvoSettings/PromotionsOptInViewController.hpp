#pragma once
// The promotions opt-in: one switch (on when "SettingsManager.SMSOptIn" is
// stored true) with its title and a description, on black. Flipping it
// stores the Boolean and sends the user's attributes, with
// "promotional_notifications", to the engagement service; no app-API
// request. Built in code; the settings screen pushes it.
//
// Identifiers: "PromotionsOptInSwitch", "PromotionsOptInLabel",
// "PromotionsDescriptionLabel". Main thread only.
#include <memory>

#include "platform/uikit/Label.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

class PromotionsOptInViewController : public platform::ui::ViewController {
public:
    platform::ui::Switch& switchView();
    platform::ui::Label& optionLabel();
    platform::ui::Label& descriptionLabel();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void switchValueChanged(platform::ui::Switch& control);

private:
    void layoutPromotionsScreen();
    std::shared_ptr<platform::ui::Switch> switch_;
    std::shared_ptr<platform::ui::Label> option_;
    std::shared_ptr<platform::ui::Label> description_;
};

}  // namespace quorvo::settings
