#pragma once
// The root view of the legal acceptance screen: background image or colour,
// an optional bottom gradient, the close button (terms updates only), the
// title (introduction mode), the acceptance text with its two document
// links, the accept button, and a spinner with a loading text. Frames are
// computed by hand in layoutSubviews. It knows nothing of requests: the
// controller sets `requestStatus` and runs `updateForRequestStatus()`.
//
// Accessibility identifiers: "legal.background", "legal.close",
// "legal.gradient", "legal.title", "legal.accept", "legal.agreement",
// "legal.loading", "legal.spinner". Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "FrittelElements/GradientView.hpp"
#include "ZNTLegal/LegalAcceptanceStyle.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceKinds.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/View.hpp"

namespace zntlegal {

/// The state of the acceptance request.
struct LegalRequestStatus {
    struct Ongoing {
        bool longRequestTimerExpired = false;
        friend bool operator==(const Ongoing&, const Ongoing&) = default;
    };
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Success {
        friend bool operator==(const Success&, const Success&) = default;
    };
    struct Failure {
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    std::variant<Ongoing, Idle, Success, Failure> value = Idle{};

    static LegalRequestStatus ongoing(bool longRequestTimerExpired) { return {Ongoing{longRequestTimerExpired}}; }
    static LegalRequestStatus idle() { return {Idle{}}; }
    static LegalRequestStatus success() { return {Success{}}; }
    static LegalRequestStatus failure() { return {Failure{}}; }

    bool isOngoing() const { return std::holds_alternative<Ongoing>(value); }
    /// Idle or failure: the user may act.
    bool isOpen() const { return std::holds_alternative<Idle>(value) || std::holds_alternative<Failure>(value); }
    friend bool operator==(const LegalRequestStatus&, const LegalRequestStatus&) = default;
};

class LegalAcceptanceView : public platform::ui::View {
public:
    /// The view with its button actions, which hold it weakly (arguments as
    /// the constructor's).
    template <class... A>
    static std::shared_ptr<LegalAcceptanceView> make(A&&... arguments) {
        auto view = std::make_shared<LegalAcceptanceView>(std::forward<A>(arguments)...);
        view->installActions();
        return view;
    }

    /// Builds and styles the subviews; `make` also installs the actions.
    LegalAcceptanceView(std::function<void()> handleAcceptTap, std::function<void()> handleCloseTap,
                        platform::URL privacyPolicyURL, platform::URL termsOfServiceURL,
                        LegalAcceptanceClient::Kind acceptanceKind, std::string acceptanceText,
                        std::string acceptButtonText, LegalRequestStatus requestStatus, LegalAcceptanceStyle legalStyle,
                        bool shouldShowAgreementLabelOnTop);

    std::function<void()> handleCloseTap;
    std::function<void()> handleAcceptTap;
    platform::URL privacyPolicyURL;
    platform::URL termsOfServiceURL;
    LegalAcceptanceClient::Kind acceptanceKind;
    LegalAcceptanceStyle legalStyle;
    std::string acceptanceText;
    std::string acceptButtonText;
    bool shouldShowAgreementLabelOnTop;
    LegalRequestStatus requestStatus;

    const std::shared_ptr<platform::ui::ImageView> backgroundImageView;
    const std::shared_ptr<platform::ui::Button> closeButton;
    const std::shared_ptr<frittel::GradientView> gradientView;
    const std::shared_ptr<platform::ui::Label> title;
    const std::shared_ptr<platform::ui::Button> acceptButton;
    const std::shared_ptr<platform::ui::TextView> agreementLabel;
    const std::shared_ptr<platform::ui::Label> loadingLabel;
    const std::shared_ptr<platform::ui::ActivityIndicatorView> loadingSpinner;

    /// The opacities of the status (see the screen).
    void updateForRequestStatus();
    void layoutSubviews() override;

    /// The attributed acceptance text for a view of height `height`: the
    /// "tos" and "pp" elements become underlined links; a text with
    /// malformed markers is shown without links.
    platform::ui::AttributedString styledAcceptanceText(double height) const;

private:
    void setup();
    void style();
    void installActions();
    bool closeButtonVisible() const;
};

}  // namespace zntlegal
