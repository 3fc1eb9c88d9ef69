#pragma once
// The one-time introduction to automatic call recording: a dark bottom
// sheet (title, illustration, explore button) that slides up over a
// translucent backdrop when the screen has appeared, and marks itself shown
// ("SettingsManager.DidShowExploreAutomaticCallRecording") at that moment.
// The explore button emits `onContinue` (the record coordinator pushes the
// automatic-recording settings and sets `didShowSettings`); the handle at
// the top slides the sheet away and then emits `onDismiss` once. Coming back
// from the settings screen disables the explore button and slides the sheet
// away the same way. Main thread only.
//
//   auto model = std::make_shared<ExploreAutomaticRecordingViewModel>();
//   auto screen = std::make_shared<ExploreAutomaticRecordingViewController>();
//   screen->viewModel = model;      // before the view loads
//   navigation->setViewControllers({screen});
#include <memory>
#include <string_view>

#include "QuorvoUI/BaseViewController.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::record {

/// What the introduction reports to its coordinator.
struct ExploreAutomaticRecordingViewModel {
    platform::rx::PublishSubject<platform::rx::Unit> onDismiss;
    platform::rx::PublishSubject<platform::rx::Unit> onContinue;
    /// Set by the coordinator when it opens the settings screen.
    bool didShowSettings = false;
};

class ExploreAutomaticRecordingViewController : public ui::BaseViewController {
public:
    static constexpr double sheetHeight = 467;
    static constexpr double slideDuration = 0.3;
    static constexpr std::string_view sheetIdentifier = "ExploreAutomaticRecordingSheet";
    static constexpr std::string_view dismissIdentifier = "ExploreAutomaticRecordingDismissButton";
    static constexpr std::string_view exploreIdentifier = "ExploreAutomaticRecordingExploreButton";

    /// Required; set before the view loads.
    std::shared_ptr<ExploreAutomaticRecordingViewModel> viewModel;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    /// The handle: slide the sheet away, then one `onDismiss`.
    virtual void dismissTapped();
    /// Sets the sheet's offset below the screen's bottom and lays the root view out.
    virtual void setSheetOffset(double offset);

    // Made on first use and added to their parent then.
    std::shared_ptr<platform::ui::View> backgroundView();
    std::shared_ptr<platform::ui::Button> dismissButton();
    std::shared_ptr<platform::ui::Label> titleLabel();
    std::shared_ptr<platform::ui::View> animationBackgroundView();
    std::shared_ptr<platform::ui::ImageView> introductoryImageView();
    std::shared_ptr<platform::ui::Button> exploreButton();
    /// The sheet's bottom below the root view's bottom: 467 hidden, 0 shown.
    std::shared_ptr<platform::ui::LayoutConstraint> viewConstraint();

private:
    void setupLayout();
    /// Slides the sheet out, then emits one `onDismiss`.
    void slideOut();
    std::shared_ptr<platform::ui::View> backgroundView_;
    std::shared_ptr<platform::ui::Button> dismissButton_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::View> animationBackgroundView_;
    std::shared_ptr<platform::ui::ImageView> introductoryImageView_;
    std::shared_ptr<platform::ui::Button> exploreButton_;
    std::shared_ptr<platform::ui::LayoutConstraint> viewConstraint_;
};

}  // namespace quorvo::record
