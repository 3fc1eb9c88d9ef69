#pragma once
// The app's own page before the system's tracking-permission alert: a
// title, two bulleted reasons, a privacy-policy button and Continue. Texts,
// look (dark or light) and layout variant come from the remote
// "allow_tracking_screen" value (SettingsManager::allowTrackingScreen), or
// its whole-record fallback. Continue sends "allow_tracking_screen_cta" and,
// on iOS 14.5 or later, asks the system; whatever the answer, the page then
// reports `onDismiss` and dismisses itself. An authorised answer sends
// "allow_tracking_screen_allow_tracking" and turns the social SDK's
// advertiser tracking on; a denied one sends
// "allow_tracking_screen_ask_not_to_track" and turns it off. Main thread
// only.
#include <functional>
#include <memory>

#include "QuorvoManagers/AllowTrackingViewData.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"

namespace quorvo::onboarding {

/// The view model of the page: it holds nothing.
class AllowTrackingViewModel {};

class AllowTrackingViewController : public ui::BaseViewController {
public:
    /// The scrolling page that holds everything on the screen.
    static constexpr const char* contentIdentifier = "AllowTrackingContent";

    explicit AllowTrackingViewController(managers::AllowTrackingVariant layout = managers::AllowTrackingVariant::v3)
        : layout_(layout) {}

    std::weak_ptr<platform::ui::Label> titleTextLabel;
    std::weak_ptr<platform::ui::Label> detailsTextLabel;
    std::weak_ptr<platform::ui::ImageView> allowTrackingImageView;
    std::weak_ptr<platform::ui::Button> privacyButton;
    std::weak_ptr<platform::ui::Button> continueButton;
    std::function<void()> onDismiss;
    AllowTrackingViewModel viewModel;

    managers::AllowTrackingVariant layout() const { return layout_; }

    virtual void applyTexts();
    virtual void confirm();
    virtual void showPrivacyPolicy();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    /// The height the page is drawn for; it scrolls on a shorter screen.
    static constexpr double designHeight = 812;
    void handleTrackingAnswer(unsigned status);
    std::weak_ptr<platform::ui::ScrollView> page_;
    managers::AllowTrackingVariant layout_;
};

}  // namespace quorvo::onboarding
