#pragma once
// The what's-new screen: a black page with a title, a date, the text and a
// continue button that dismisses it, all from the localised texts
// "announcement.title", "announcement.date", "announcement.content" and
// "announcement.cta". The views are made on first use.
#include <memory>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::app {

class AnnouncementViewController : public platform::ui::ViewController {
public:
    void viewDidLoad() override;
    void continueButtonTapped();

    platform::ui::ScrollView& scrollView();
    platform::ui::View& contentView();
    platform::ui::Label& titleLabel();
    platform::ui::Label& dateLabel();
    platform::ui::Label& contentLabel();
    platform::ui::Button& continueButton();

private:
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::View> contentView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> dateLabel_;
    std::shared_ptr<platform::ui::Label> contentLabel_;
    std::shared_ptr<platform::ui::Button> continueButton_;
};

}  // namespace quorvo::app
