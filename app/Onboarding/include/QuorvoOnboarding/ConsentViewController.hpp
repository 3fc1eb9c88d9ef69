#pragma once
// The legal-update consent flow that the consent manager puts over the app:
// `ConsentRootViewController` (the "Consent" storyboard's initial
// controller, a navigation controller with an opaque bar) and its root
// `ConsentViewController`, which says that the documents changed, links to
// both (pushing the document viewer), fetches and hashes both in the
// background (again every 3 s until it has a hash), and hands the two
// hashes to `ConsentManager::submitConsent` when "I consent" is tapped (a
// tap before both hashes exist waits, trying again every second). Only a
// successful submission ends the flow (the manager dismisses it).
//
// Identifiers: "consentUpdateTitle", "consentUpdateDisclaimer",
// "consentUpdateInstructions", "consentUpdateButton". Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoOnboarding/LinkLabel.hpp"
#include "QuorvoUI/ActionButton.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::onboarding {

class ConsentRootViewController : public platform::ui::NavigationController {
public:
    using NavigationController::NavigationController;
    void viewDidLoad() override;
};

class ConsentViewController : public platform::ui::ViewController, public LinkLabelDelegate {
public:
    static constexpr std::string_view privacyPolicyLink = "privacy_policy";
    static constexpr std::string_view termsOfServiceLink = "terms_of_service";
    static constexpr std::string_view titleIdentifier = "consentUpdateTitle";
    static constexpr std::string_view disclaimerIdentifier = "consentUpdateDisclaimer";
    static constexpr std::string_view instructionsIdentifier = "consentUpdateInstructions";
    static constexpr std::string_view buttonIdentifier = "consentUpdateButton";
    static constexpr double fetchRetryDelay = 3.0;
    static constexpr double consentRetryDelay = 1.0;
    static constexpr double spinnerDelay = 1.0;

    std::shared_ptr<platform::ui::Label> instructionsLabel;
    std::shared_ptr<LinkLabel> disclaimerLabel;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<ui::ActionButton> consentButton;
    std::optional<std::string> sha256PrivacyPolicy;
    std::optional<std::string> sha256TermsOfService;
    /// The application's status-bar style (raw value) found at load.
    std::optional<int> previousStatusBarStyle;

    /// With true, the spinner only while the button is disabled; else off.
    virtual void setLoading(bool loading);
    virtual void showPrivacyPolicy();
    virtual void showTermsOfService();
    virtual void fetchDocumentHashes();
    virtual void consent();

    /// "App Name Short", else the bundle name, else "".
    static std::string appShortName();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void linkLabelDidSelectLink(LinkLabel& label, const std::string& url) override;

private:
    enum class Document { privacyPolicy, termsOfService };
    void layOut();
    void resetButton();
    void showDocument(Document document);
    void fetch(Document document);
    void received(Document document, const std::optional<std::string>& body);
    std::optional<std::string>& hashField(Document document);
};

/// Registers the "Consent" storyboard (the flow) unless one is registered.
void registerConsentStoryboard();

}  // namespace quorvo::onboarding
