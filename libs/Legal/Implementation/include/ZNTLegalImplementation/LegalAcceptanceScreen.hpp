#pragma once
// The legal acceptance screen, presented full screen by the acceptance
// decision. It picks its texts and layout from the kind and the style, sends
// the acceptance through `sendLegalAcceptance` (one request at a time: taps
// while one runs are ignored), shows the loading text once a request has run
// for two seconds, reports "legal_screen_displayed", "legal_screen_accepted"
// and "legal_screen_error", offers retry and cancel after a failure, lets the
// user decline a terms update (close), and calls `onDismissal` once it has
// been dismissed. Main thread only; make it with std::make_shared.
//
// The error alert's actions: "legal_screen.alert.retry" runs the accept
// action again, "legal_screen.alert.cancel" only closes the alert.
#include <functional>
#include <memory>
#include <string>

#include "Nimbl/NimblManager.hpp"
#include "Tinglet/Tinglet.hpp"
#include "ZNTLegal/LegalAcceptanceStyle.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceKinds.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceView.hpp"
#include "ZNTLegalImplementation/LegalEvents.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/uikit/ViewController.hpp"

namespace zntlegal {

class LegalAcceptanceVC : public platform::ui::ViewController {
public:
    using Send = std::function<platform::Task<void>(LegalAcceptanceClient::Kind)>;

    LegalAcceptanceVC(LegalAcceptanceClient::LegalAcceptance legalAcceptance, Send sendLegalAcceptance,
                      std::function<void()> skipTermsOfServiceAcceptance, LegalAcceptanceStyle style,
                      std::shared_ptr<nimbl::NimblManager> nimbl, tinglet::Tinglet tinglet,
                      std::function<void()> onDismissal);

    const LegalAcceptanceClient::LegalAcceptance legalAcceptance;
    const Send sendLegalAcceptance;
    const std::function<void()> skipTermsOfServiceAcceptance;
    const LegalAcceptanceStyle style;
    const std::shared_ptr<nimbl::NimblManager> nimbl;
    const tinglet::Tinglet tinglet;
    const std::function<void()> onDismissal;

    const LegalRequestStatus& requestStatus() const { return requestStatus_; }
    /// Every assignment updates the view (on the main actor, animated).
    void setRequestStatus(LegalRequestStatus status);

    void loadView() override;
    void viewDidLoad() override;

    /// The accept button's and the retry's action.
    void accept();
    /// The close button's action: declines a terms update.
    void close();
    void trackLegalEvent(const LegalAcceptanceClient::Event& event);

    /// The effective date as the screen writes it: "MM-dd-yyyy" in the US,
    /// "yyyy-MM-dd" in China and Canada, "dd-MM-yyyy" elsewhere.
    static std::string dateText(platform::Date date, const platform::Locale& locale);
    /// The acceptance text for the kind and style (effective date in the locale's pattern).
    static std::string acceptanceText(const LegalAcceptanceClient::LegalAcceptance& acceptance,
                                      const LegalAcceptanceStyle& style, const platform::Locale& locale);

private:
    std::weak_ptr<LegalAcceptanceVC> weakSelf();
    void applyStatus();
    void sent(std::exception_ptr error);

    LegalRequestStatus requestStatus_;
};

}  // namespace zntlegal
