/*
 * Presents the introduction as full-width pages that scroll sideways, with a row of dots, a
 * forward button and a skip button. The controller builds its views in viewDidLoad, places them on
 * each layout pass and feeds the collection view from the view model's list; each cell lays out
 * its own texts, animation and gradient. Going forward from the last page and skipping both end in
 * the same onNextStep event. Views are made on first use by their accessors, so an accessor has to
 * run before its member pointer is handed to addSubview.
 */
#include "QuorvoOnboarding/OnboardingInfoViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/CollectionViewFlowLayout.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace quorvo::onboarding {

namespace pui = platform::ui;

// --- Page ---------------------------------------------------------------------

OnboardingInfoCollectionViewCell::OnboardingInfoCollectionViewCell(pui::Rect frame) : CollectionViewCell(frame) {
    // Builds the subviews at once, so the later layout and setModel calls find them already
    // stacked in the right order.
    setUpConstraints();
}

// Makes the label on the first call and returns the same one afterwards. Creation also adds it to
// the content view, so the order of first calls decides the stacking. The system bold font stands
// in when the named font can't be found.
pui::Label& OnboardingInfoCollectionViewCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<pui::Label>();
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setTextColor(pui::Color::white());
        titleLabel_->textAlignment = pui::TextAlignment::center;
        titleLabel_->setFont(pui::Font::named("SFProDisplay-Bold", 30).value_or(pui::Font::boldSystemFont(30)));
        titleLabel_->setAccessibilityIdentifier("OnboardingInfoTitle");
        contentView().addSubview(titleLabel_);
    }
    return *titleLabel_;
}

pui::Label& OnboardingInfoCollectionViewCell::descriptionLabel() {
    if (!descriptionLabel_) {
        descriptionLabel_ = std::make_shared<pui::Label>();
        descriptionLabel_->setNumberOfLines(0);
        descriptionLabel_->setTextColor(pui::Color::white());
        descriptionLabel_->textAlignment = pui::TextAlignment::center;
        descriptionLabel_->setFont(pui::Font::named("SFProDisplay-Regular", 18).value_or(pui::Font::systemFont(18)));
        descriptionLabel_->setAccessibilityIdentifier("OnboardingInfoDescription");
        contentView().addSubview(descriptionLabel_);
    }
    return *descriptionLabel_;
}

quorvo::ui::LottieAnimationView& OnboardingInfoCollectionViewCell::animationView() {
    if (!animationView_) {
        animationView_ = std::make_shared<quorvo::ui::LottieAnimationView>();
        animationView_->contentMode = pui::ContentMode::scaleAspectFit;
        animationView_->loopMode = quorvo::ui::LottieAnimationView::LoopMode::loop;
        animationView_->shouldRasterizeWhenIdle = true;
        animationView_->setAccessibilityIdentifier("OnboardingInfoAnimation");
        contentView().addSubview(animationView_);
    }
    return *animationView_;
}

// Holds the place for the gradient layer, which layoutSubviews adds once this view has a size. The
// view itself stays clear, so the animation shows through its upper part.
pui::View& OnboardingInfoCollectionViewCell::gradientView() {
    if (!gradientView_) {
        gradientView_ = std::make_shared<pui::View>();
        gradientView_->setBackgroundColor(pui::Color::clear());
        contentView().addSubview(gradientView_);
    }
    return *gradientView_;
}

// The scene's constraints, kept as frames worked out on each layout pass:
// the description 90 above the bottom (25 in from the sides), the title 20
// above it (20 in), the animation from the top to 165 above the bottom, the
// 150-point gradient on the animation's bottom.
void OnboardingInfoCollectionViewCell::setUpConstraints() {
    // These calls are made for their side effect: each creates its view and adds it on top of the
    // earlier ones. The gradient must come after the animation to cover it, and both labels are
    // then raised so that neither is hidden. From back to front the result is animation, gradient,
    // title, description.
    descriptionLabel();
    titleLabel();
    animationView();
    gradientView();
    contentView().bringSubviewToFront(titleLabel_.get());
    contentView().bringSubviewToFront(descriptionLabel_.get());
}

// Works from the bottom up, because the title's place depends on the height of the description. In
// a cell 375 wide and 600 high with a 44-point description and a 36-point title, the description
// starts at 600 - 90 - 44 = 466 and the title at 466 - 20 - 36 = 410. The animation is 435 high
// and the gradient runs from 285 to 435.
void OnboardingInfoCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const auto size = contentView().bounds().size;
    const double descriptionWidth = std::max(0.0, size.width - 50);
    // The height offered is far larger than any page, so the label reports what its wrapped text
    // needs at this width.
    const double descriptionHeight = descriptionLabel().sizeThatFits({descriptionWidth, 1e6}).height;
    const double descriptionTop = size.height - 90 - descriptionHeight;
    descriptionLabel().setFrame({25, descriptionTop, descriptionWidth, descriptionHeight});
    const double titleWidth = std::max(0.0, size.width - 40);
    const double titleHeight = titleLabel().sizeThatFits({titleWidth, 1e6}).height;
    titleLabel().setFrame({20, descriptionTop - 20 - titleHeight, titleWidth, titleHeight});
    const double animationHeight = std::max(0.0, size.height - 165);
    animationView().setFrame({0, 0, size.width, animationHeight});
    gradientView().setFrame({0, animationHeight - 150, size.width, 150});
    // The layer takes its frame from the view's bounds, so it waits for a pass where these aren't
    // empty. The flag keeps later passes from stacking a further gradient on top and darkening the
    // page.
    if (!didAddGRadient && !gradientView().bounds().isEmpty()) {
        auto gradient = std::make_shared<pui::GradientLayer>();
        gradient->setFrame(gradientView().bounds());
        gradient->colors = {pui::Color::clear(), pui::Color::black().withAlphaComponent(0.5), pui::Color::black()};
        gradient->locations = {0, 0.7, 1};
        gradientView().layer().insertSublayer(gradient, std::size_t{0});
        didAddGRadient = true;
    }
}

// Shows the texts at once but loads the animation only after animationDelay. The old animation is
// stopped first, so a reused cell doesn't keep playing the previous page's animation during the
// wait.
void OnboardingInfoCollectionViewCell::setModel(OnboardingInfoModel model) {
    model_ = std::move(model);
    titleLabel().setText(model_.title);
    descriptionLabel().setText(model_.description);
    animationView().stop();
    // Each call takes a new number, and the delayed block goes on only if its number is still the
    // latest. If a cell is given page 1 as number 1 and page 2 as number 2 before the delay ends,
    // the first block finds 2 instead of 1 and returns. The model read in the block is therefore
    // the one it was scheduled for.
    const unsigned generation = ++generation_;
    // The block holds the cell weakly, so a pending animation doesn't keep a discarded cell alive.
    std::weak_ptr<OnboardingInfoCollectionViewCell> weak = weakAs<OnboardingInfoCollectionViewCell>();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + animationDelay, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->animationView().load(self->model_.animation, *platform::Bundle::main());
        self->animationView().play();
    });
}

// --- Screen -------------------------------------------------------------------

pui::ActivityIndicatorView& OnboardingInfoViewController::activityIndicator() {
    if (!activityIndicator_) {
        activityIndicator_ = std::make_shared<pui::ActivityIndicatorView>(pui::ActivityIndicatorViewStyle::large);
        activityIndicator_->setTintColor(pui::Color::white());
        activityIndicator_->setHidesWhenStopped(true);
        activityIndicator_->setAccessibilityIdentifier("OnboardingInfoActivityIndicator");
    }
    return *activityIndicator_;
}

pui::View& OnboardingInfoViewController::bottomView() {
    if (!bottomView_) {
        bottomView_ = std::make_shared<pui::View>();
        bottomView_->setBackgroundColor(pui::Color::clear());
    }
    return *bottomView_;
}

pui::CollectionView& OnboardingInfoViewController::collectionView() {
    if (!collectionView_) {
        auto layout = std::make_shared<pui::CollectionViewFlowLayout>();
        layout->scrollDirection = pui::CollectionViewScrollDirection::horizontal;
        collectionView_ = std::make_shared<pui::CollectionView>(pui::Rect{}, layout);
        collectionView_->setAccessibilityIdentifier("OnboardingInfoPages");
    }
    return *collectionView_;
}

pui::Button& OnboardingInfoViewController::nextButton() {
    if (!nextButton_) {
        nextButton_ = std::make_shared<pui::Button>();
        nextButton_->setAccessibilityIdentifier("OnboardingInfoNextButton");
    }
    return *nextButton_;
}

pui::StackView& OnboardingInfoViewController::pageControlStackView() {
    if (!pageControlStackView_) {
        pageControlStackView_ = std::make_shared<pui::StackView>();
        pageControlStackView_->setAccessibilityIdentifier("OnboardingInfoDots");
    }
    return *pageControlStackView_;
}

void OnboardingInfoViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(pui::Color::black());
    // The layout comes first so that the indicator is already in the view tree when it starts to
    // turn.
    setupLayout();
    activityIndicator().startAnimating();
}

// Builds the tree once, without frames, which viewDidLayoutSubviews supplies. The number of dots
// is fixed here from the view model, so the model has to be set before the view loads; without one
// there are no dots.
void OnboardingInfoViewController::setupLayout() {
    const long pages = viewModel ? static_cast<long>(viewModel->models.size()) : 0;
    auto& pagesView = collectionView();
    pagesView.setBackgroundColor(pui::Color::clear());
    pagesView.isPagingEnabled = true;
    pagesView.showsHorizontalScrollIndicator = false;
    pagesView.bounces = false;
    pagesView.registerCell<OnboardingInfoCollectionViewCell>(OnboardingInfoCollectionViewCell::reuseIdentifier);
    pagesView.setDelegate(sharedAs<pui::CollectionViewDelegate>());
    pagesView.setDataSource(sharedAs<pui::CollectionViewDataSource>());
    view()->addSubview(collectionView_);
    // Called only to create the view, since the next line passes the member pointer and that would
    // otherwise be null.
    bottomView();
    view()->addSubview(bottomView_);
    auto& dots = pageControlStackView();
    dots.setAxis(pui::LayoutAxis::horizontal);
    dots.setDistribution(pui::StackViewDistribution::fillEqually);
    dots.setAlignment(pui::StackViewAlignment::fill);
    dots.setSpacing(10);
    bottomView().addSubview(pageControlStackView_);
    auto& next = nextButton();
    next.setImage(pui::Image::named("iconArrowForward")
                      .value_or(pui::Image("iconArrowForward", {30, 30}))
                      .withRenderingMode(pui::ImageRenderingMode::alwaysOriginal));
    // Insets of 5 on each side leave 30 x 30 for the picture inside the 40 x 40 button.
    next.setImageEdgeInsets({5, 5, 5, 5});
    // The controller owns the button and the button owns its handler, so a strong pointer in the
    // handler would form a cycle and keep the controller alive. The skip handler uses the same
    // weak pointer.
    std::weak_ptr<OnboardingInfoViewController> weak = weakAs<OnboardingInfoViewController>();
    next.addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->nextButtonTapped();
        },
        pui::ControlEvent::touchUpInside);
    bottomView().addSubview(nextButton_);
    for (long i = 0; i < pages; ++i) {
        auto dot = std::make_shared<pui::View>(pui::Rect{0, 0, 15, 15});
        // Half of the 15-point side turns the square into a circle.
        dot->layer().setCornerRadius(7.5);
        dot->setClipsToBounds(true);
        dot->setBackgroundColor(quorvo::ui::colorFromHex(i == 0 ? litDot : darkDot));
        dot->setAccessibilityIdentifier("OnboardingInfoDot" + std::to_string(i + 1));
        dots.addArrangedSubview(dot);
    }
    auto skip = pui::BarButtonItem::withTitle(quorvo::ui::localized("label.skip"), pui::BarButtonItemStyle::plain, [weak] {
        if (auto self = weak.lock()) self->skipTapped();
    });
    skip->setTintColor(quorvo::ui::colorFromHex(litDot));
    skip->setAccessibilityIdentifier("OnboardingInfoSkipButton");
    navigationItem().setRightBarButtonItem(skip);
    activityIndicator();
    view()->addSubview(activityIndicator_);
}

void OnboardingInfoViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // The scene's constraints, as frames: the pages fill the safe area; the
    // 100-point bottom bar sits on the safe area's bottom; the dots are
    // centred in it (25 per page less 10, 15 high); the 40 x 40 forward
    // button 40 in from its trailing edge; the indicator in the middle.
    const auto safe = view()->safeAreaLayoutGuide().layoutFrame();
    const auto bounds = view()->bounds();
    collectionView().setFrame(safe);
    bottomView().setFrame({0, safe.origin.y + safe.size.height - 100, bounds.size.width, 100});
    // Each dot takes 15 points plus a gap of 10, less the gap after the last one: five pages give
    // 25 * 5 - 10 = 115, which starts at x 130 on a 375-point screen. With no pages the sum is
    // -10, which the lower bound turns into 0.
    const double dotsWidth = std::max(0.0, 25.0 * static_cast<double>(pageControlStackView().arrangedSubviews().size()) - 10);
    pageControlStackView().setFrame({(bounds.size.width - dotsWidth) / 2, 42.5, dotsWidth, 15});
    nextButton().setFrame({bounds.size.width - 40 - 40, 30, 40, 40});
    const auto indicator = activityIndicator().intrinsicContentSize();
    activityIndicator().setFrame({(bounds.size.width - indicator.width) / 2, (bounds.size.height - indicator.height) / 2,
                                  indicator.width, indicator.height});
    // Item sizes come from bounds that are settled only now, so the pages are asked for again.
    // Cells handed out anew pass through setModel, which starts their wait for the animation
    // again.
    collectionView().reloadData();
    std::weak_ptr<OnboardingInfoViewController> weak = weakAs<OnboardingInfoViewController>();
    // Each layout pass schedules its own stop. The indicator is started only in viewDidLoad, so
    // the first of these blocks to run hides it and later ones find it stopped.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + indicatorDelay, [weak] {
        if (auto self = weak.lock()) self->activityIndicator().stopAnimating();
    });
}

long OnboardingInfoViewController::numberOfItems(pui::CollectionView&, long) {
    return viewModel ? static_cast<long>(viewModel->models.size()) : 0;
}

// Reads viewModel without a check, relying on numberOfItems to report 0 when there is none. A cell
// of another type is replaced by a blank one, and a row outside the list makes at() throw.
std::shared_ptr<pui::CollectionViewCell> OnboardingInfoViewController::cellForItem(pui::CollectionView& view,
                                                                                   pui::IndexPath indexPath) {
    auto cell = view.dequeueReusableCell(OnboardingInfoCollectionViewCell::reuseIdentifier, indexPath);
    auto page = std::dynamic_pointer_cast<OnboardingInfoCollectionViewCell>(cell);
    if (!page) return std::make_shared<pui::CollectionViewCell>();
    page->setModel(viewModel->models.at(static_cast<std::size_t>(indexPath.row)));
    return page;
}

std::optional<pui::Size> OnboardingInfoViewController::sizeForItem(pui::CollectionView& view, pui::IndexPath) {
    // The parameter hides the method of the same name, hence this->view() for the screen's own
    // view.
    return pui::Size{this->view()->bounds().size.width, view.bounds().size.height};
}

// Moves one page on, or ends the introduction from the last page. With five pages the rows run
// from 0 to 4: a tap on row 1 scrolls to row 2 and lights three dots, while a tap on row 4 sends
// onNextStep. Nothing happens while no page is visible.
void OnboardingInfoViewController::nextButtonTapped() {
    const auto visible = collectionView().indexPathsForVisibleItems();
    if (visible.empty() || !viewModel) return;
    const auto current = visible.front();
    const long pages = static_cast<long>(viewModel->models.size());
    if (current.row >= pages - 1) {
        viewModel->onNextStep.onNext(platform::rx::Unit{});
        return;
    }
    collectionView().scrollToItem({current.section, current.row + 1}, pui::CollectionViewScrollPosition::left, true);
    // The dots change with the tap, without waiting for the animated scroll to finish.
    colourDots(current.row + 1);
}

void OnboardingInfoViewController::skipTapped() {
    if (viewModel) viewModel->onNextStep.onNext(platform::rx::Unit{});
}

void OnboardingInfoViewController::scrollViewDidEndDecelerating(pui::ScrollView& scrollView) {
    const double width = scrollView.bounds().size.width;
    // A view without width has no pages to count and would make the division below meaningless.
    if (width == 0) return;
    // The offset divided by the page width gives a row counted from 0, with any fraction dropped:
    // 750 / 375 is page 2.
    colourDots(static_cast<long>(scrollView.contentOffset().x / width));
}

// Lights the dots up to and including the given page, so they show progress and not just the
// current place. Page 2 of five lights the first three and darkens the other two.
void OnboardingInfoViewController::colourDots(long page) {
    const auto& dots = pageControlStackView().arrangedSubviews();
    for (std::size_t i = 0; i < dots.size(); ++i) {
        dots[i]->setBackgroundColor(quorvo::ui::colorFromHex(static_cast<long>(i) <= page ? litDot : darkDot));
    }
}

}  // namespace quorvo::onboarding
