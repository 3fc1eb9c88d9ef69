#pragma once
// The guide to activating conference calling with a Chinese carrier, shown
// (over the full screen) before the first recordings of users placed in
// China. The user picks one of the three carriers (the continue button
// shows once one is picked), then the carrier's activation: China Mobile
// composes the text message "KTDFTH" to 10086, China Telecom and China
// Unicom dial their service line. Closing it, or coming back to the app a
// second time after dialling, dismisses it and then calls `onContinue`.
// All texts are fixed Chinese literals.
//
//   auto guide = makeConferenceActivationViewController();
//   guide->onContinue = [weak] { /* show the merge reminder */ };
//   guide->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
//   navigation->present(guide, true);
//
// Identifiers: "ConferenceActivationPopup", "ConferenceActivationAttention",
// "ConferenceActivationDetails", "ConferenceActivationOption1" to "...3",
// "ConferenceActivationContinue", "ConferenceActivationClose".
// Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoUI/ActionButton.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/MessageComposeViewController.hpp"

namespace quorvo::record {

class ConferenceActivationViewController : public ui::BaseViewController,
                                           public platform::ui::MessageComposeViewControllerDelegate {
public:
    /// One option button's carrier.
    struct Carrier {
        std::string_view optionLabel;
        std::string_view serviceNumber;
        /// The "carrier" value of the analytics events.
        std::string_view analyticsName;
        std::string_view title;
        std::string_view message;
        std::string_view actionLabel;
        /// Text-message activation (else a call).
        bool bySMS;
    };
    static const std::array<Carrier, 3> carriers;
    static constexpr std::string_view activationCode = "KTDFTH";

    std::shared_ptr<platform::ui::View> popupView;
    std::shared_ptr<platform::ui::Label> attentionLabel;
    std::shared_ptr<platform::ui::Label> detailsLabel;
    std::shared_ptr<ui::SelectableBlueButton> firstButton;
    std::shared_ptr<ui::SelectableBlueButton> secondButton;
    std::shared_ptr<ui::SelectableBlueButton> thirdButton;
    std::shared_ptr<platform::ui::Button> ctaButton;
    std::shared_ptr<platform::ui::Button> closeButton;
    /// Activations of the app since the last dial.
    int appStatusChangeCount = 0;
    std::optional<std::string> selectedPhoneNumber;
    std::function<void()> onContinue;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    /// The continue button: the chosen carrier's activation popup.
    void callNowTapped();
    void close();
    /// The app became active.
    void applicationStateChanged();
    void messageComposeViewControllerDidFinish(platform::ui::MessageComposeViewController& controller,
                                               platform::ui::MessageComposeResult result) override;

private:
    void choose(const std::shared_ptr<ui::SelectableBlueButton>& button);
    void activate(const Carrier& carrier);
    void dismissAndContinue();
    void presentWhenFree(std::shared_ptr<platform::ui::ViewController> screen, int attempts);
};

/// Registers the storyboard "ConferenceActivationViewController" (the guide
/// as its initial controller) when it is not registered yet.
void registerConferenceActivationStoryboard();

/// The guide from its storyboard (registered first when needed).
std::shared_ptr<ConferenceActivationViewController> makeConferenceActivationViewController();

}  // namespace quorvo::record
