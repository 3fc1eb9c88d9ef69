#pragma once
// The calendar's sign-in information screen: a title, a description and a
// continue button that runs `onContinue` (set by the coordinator). It
// reports "screen_gcal_login" once per load and the screen view
// "screen_calendar_login" at each appearance, and hides the navigation bar
// while shown. Main thread only.
#include <functional>
#include <memory>

#include "QuorvoUI/ActionButton.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::calendar {

class GoogleLoginInfoController : public ui::BaseViewController {
public:
    static constexpr const char* continueIdentifier = "CalendarInfoContinueButton";

    std::function<void()> onContinue;
    std::weak_ptr<ui::ActionButton> continueButtonView;
    std::weak_ptr<platform::ui::Label> titleLabel;
    std::weak_ptr<platform::ui::Label> descriptionLabel;

    ui::AnalyticsScreen analyticsScreen() const override;
    void loadView() override;
    void viewDidLoad() override;
    /// The button grows to hold its title when the text size makes it taller.
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::shared_ptr<platform::ui::LayoutConstraint> continueHeight_;
};

}  // namespace quorvo::calendar
