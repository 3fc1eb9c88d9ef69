#pragma once
// The onboarding's introduction: pages scrolled sideways, each playing a
// vector animation over its title and description; progress dots and a
// forward button below; a skip button in the navigation bar. Forward on the
// last page, or skip, sends one event on the view model's `onNextStep`. The
// dots light up to the current page. Every layout pass reloads the pages
// (each page starts its animation 0.5 s after it is given its model) and
// stops the activity indicator 0.5 s later. The view model is set right
// after creation, before the view loads. Main thread only.
//
//   auto info = std::make_shared<OnboardingInfoViewController>();
//   info->viewModel = std::make_shared<OnboardingInfoViewModel>();
#include <memory>

#include "QuorvoOnboarding/OnboardingInfoViewModel.hpp"
#include "QuorvoUI/LottieAnimationView.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/CollectionViewCell.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::onboarding {

/// One page: the animation above the title and description, with a
/// gradient darkening the animation's lower part.
class OnboardingInfoCollectionViewCell : public platform::ui::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "OnboardingInfoCollectionViewCell";
    static constexpr double animationDelay = 0.5;

    explicit OnboardingInfoCollectionViewCell(platform::ui::Rect frame = {});

    bool didAddGRadient = false;
    platform::ui::Label& titleLabel();
    ui::LottieAnimationView& animationView();
    platform::ui::View& gradientView();
    platform::ui::Label& descriptionLabel();

    const OnboardingInfoModel& model() const { return model_; }
    /// Shows the texts, stops the animation and, 0.5 s later, loads and
    /// plays the named one.
    void setModel(OnboardingInfoModel model);

    void layoutSubviews() override;

private:
    void setUpConstraints();
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<ui::LottieAnimationView> animationView_;
    std::shared_ptr<platform::ui::View> gradientView_;
    std::shared_ptr<platform::ui::Label> descriptionLabel_;
    OnboardingInfoModel model_;
    /// Which model a pending animation load belongs to.
    unsigned generation_ = 0;
};

class OnboardingInfoViewController : public platform::ui::ViewController,
                                     public platform::ui::CollectionViewDataSource,
                                     public platform::ui::CollectionViewDelegate {
public:
    static constexpr double indicatorDelay = 0.5;
    static constexpr const char* litDot = "C4C4C4";
    static constexpr const char* darkDot = "4A4949";

    std::shared_ptr<OnboardingInfoViewModel> viewModel;

    platform::ui::ActivityIndicatorView& activityIndicator();
    platform::ui::View& bottomView();
    platform::ui::CollectionView& collectionView();
    platform::ui::Button& nextButton();
    platform::ui::StackView& pageControlStackView();

    virtual void setupLayout();
    virtual void nextButtonTapped();
    virtual void skipTapped();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    long numberOfItems(platform::ui::CollectionView&, long section) override;
    std::shared_ptr<platform::ui::CollectionViewCell> cellForItem(platform::ui::CollectionView&,
                                                                  platform::ui::IndexPath indexPath) override;
    std::optional<platform::ui::Size> sizeForItem(platform::ui::CollectionView&, platform::ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(platform::ui::CollectionView&, long) override { return 0.0; }
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

private:
    /// Dots up to `page` lit, the later ones dark.
    void colourDots(long page);
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::ui::View> bottomView_;
    std::shared_ptr<platform::ui::CollectionView> collectionView_;
    std::shared_ptr<platform::ui::Button> nextButton_;
    std::shared_ptr<platform::ui::StackView> pageControlStackView_;
};

}  // namespace quorvo::onboarding
