/*
 * Supplies the parts the settings screens are made of: a coloured navigation controller, a text
 * cell, the tutorial cell and the row of social buttons, with builder functions that take the
 * place of nib files. registerSettingsViewFiles makes the builders known by nib name; when a nib
 * is loaded, its builder creates the views and connects their outlets. The tutorial cell turns a
 * selection into onSelected and a long hold into a counted switch to staging. SocialButtonsView
 * builds itself in its constructor, then fits its three buttons again whenever its layout or
 * traits change.
 */
#include "QuorvoSettings/SettingsViews.hpp"

#include <algorithm>
#include <cmath>


#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "SettingsStyle.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::settings {

using namespace platform::ui;
using managers::AnalyticsEvent;

// MARK: - Navigation controller

void SettingsNavigationController::viewDidLoad() {
    BaseNavigationController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    auto& bar = navigationBar();
    bar.barTintColor = palette.navigationBarColor;
    TextAttributes title;
    title.foregroundColor = palette.navigationBarTextColor;
    // The attributes are replaced as a whole, so the bar's title carries the text colour and
    // nothing set earlier.
    bar.titleTextAttributes = title;
}

StatusBarStyle SettingsNavigationController::preferredStatusBarStyle() const {
    return detail::palette().altStatusBarStyle;
}

// MARK: - Text row

void TextTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    // The label has to be connected by now; the textCell builder does that when it creates the
    // cell. The lines below use it without a null check.
    ui::requireOutlet(label, nibName, "label");
    const auto& palette = detail::palette();
    setBackgroundColor(palette.backgroundColor);
    label->setTextColor(palette.cellTitleColor);
    label->setText(std::nullopt);
    label->setFont(Font::preferredFont(TextStyle::body));
    selectionStyle = TableViewCellSelectionStyle::none;
    // The oversized inset pushes the separator out of the row, so no line shows beneath the text.
    separatorInset = EdgeInsets{0, 9999, 0, 0};
}

void TextTableViewCell::traitCollectionDidChange(const TraitCollection& previous) {
    TableViewCell::traitCollectionDidChange(previous);
    // A preferred font has the size in force when it is asked for, so a change of text size needs
    // a new one. The label may still be null if traits change before the outlets are connected.
    if (label) label->setFont(Font::preferredFont(TextStyle::body));
}

// MARK: - Tutorial row

TutorialTableViewCell::~TutorialTableViewCell() {
    // The timer repeats and holds the cell only weakly, so without this it would go on firing for
    // a cell that no longer exists.
    if (timer) timer->invalidate();
}

void TutorialTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    ui::requireOutlet(title, nibName, "title");
    ui::requireOutlet(details, nibName, "details");
    const auto& palette = detail::palette();
    setBackgroundColor(palette.backgroundColor);
    title->setTextColor(palette.cellTitleColor);
    title->setText(ui::localize("text.how_to_record", ui::appShortName()));
    details->setTextColor(palette.cellAltDetailsColor);
    details->setText(ui::localized("label.watch_video"));
    // The recogniser belongs to the cell and goes with it.
    auto press = std::make_shared<LongPressGestureRecognizer>();
    press->addTarget([this](GestureRecognizer& recognizer) { handleLongPress(recognizer); });
    addGestureRecognizer(press);
}

// Left empty, and without a call to the base class, so that touching the row doesn't change its
// look.
void TutorialTableViewCell::setHighlighted(bool, bool) {}

// Replaces the base behaviour: the label colours are restored and the background ends up clear,
// whether the row is being selected or deselected. The null checks cover a cell made without its
// nib.
void TutorialTableViewCell::setSelected(bool selected, bool animated) {
    const auto& palette = detail::palette();
    if (title) title->setTextColor(palette.cellTitleColor);
    if (details) details->setTextColor(palette.cellAltDetailsColor);
    if (animated) {
        View::animate(0.4, [this] { setBackgroundColor(Color::clear()); });
    } else {
        setBackgroundColor(Color::clear());
    }
    // Only becoming selected counts as a tap. The handler may deselect the row from within this
    // call, which comes back here with false and stops.
    if (selected && onSelected) onSelected();
}

void TutorialTableViewCell::stopTimer() {
    if (timer) timer->invalidate();
    // Dropping the pointer as well makes a second call harmless, for instance when the finger
    // lifts after toggleDeveloperMode has already stopped the count.
    timer.reset();
}

void TutorialTableViewCell::handleLongPress(GestureRecognizer& recognizer) {
    switch (recognizer.state()) {
        case GestureRecognizerState::began: {
            // A press that begins while an earlier count still runs starts over.
            stopTimer();
            longPressCounter = 0;
            std::weak_ptr<TutorialTableViewCell> weak = std::static_pointer_cast<TutorialTableViewCell>(shared_from_this());
            // One tick a second for as long as the press lasts. Counting starts when the press is
            // recognised, not when the finger first touches, and movement during the press falls
            // to the default case and leaves the count alone.
            timer = platform::Timer::scheduledTimer(1.0, true, [weak](platform::Timer&) {
                if (auto self = weak.lock()) self->toggleDeveloperMode();
            });
            break;
        }
        case GestureRecognizerState::ended:
        case GestureRecognizerState::cancelled:
        case GestureRecognizerState::failed:
            // A cancelled or failed press stops counting as an ended one does.
            stopTimer();
            break;
        default: break;
    }
}

void TutorialTableViewCell::toggleDeveloperMode() {
    longPressCounter += 1;
    // Ticks below the threshold only count. If developerSwitchSeconds were 5, the first four would
    // return here and the fifth would make the switch.
    if (longPressCounter < developerSwitchSeconds) return;
    auto manager = app::DeveloperModeManager::make();
    // The mode is set before the API base URL is loaded again, so that the load takes place with
    // staging already chosen.
    app::DeveloperModeManager::setDeveloperMode(app::DeveloperMode::staging);
    if (auto api = sdk::QuorvoSDK::shared()) api->loadAPIBaseURL();
    ui::AlertManager::shared().showSuccessBanner(stagingBanner);
    manager->showDeveloperView();
    // The finger may still be down, and without this each further tick would switch and show the
    // banner again.
    stopTimer();
}

// MARK: - Social buttons

SocialButtonsView::SocialButtonsView() : SocialButtonsView(Rect{0, 0, 375, heightForTextSize()}) {}

double SocialButtonsView::buttonHeightForTextSize() {
    // A button is never lower than 30 points: a body line of 20.3 rounds up to 21 and gives 30,
    // while one of 53.4 gives 54. The whole row adds 15 points above and below, so 60 or 84.
    return std::max(30.0, std::ceil(Font::preferredFont(TextStyle::body).lineHeight()));
}

double SocialButtonsView::heightForTextSize() { return buttonHeightForTextSize() + 30; }

SocialButtonsView::SocialButtonsView(Rect frame) : View(frame) { setup(); }

std::shared_ptr<View> SocialButtonsView::loadViewFromNib() {
    // An empty view is returned when the nib is unknown or gives nothing, so setup has a view to
    // add in any case. The button outlets then stay null.
    if (!Nib::exists(nibName)) return std::make_shared<View>();
    // Passing this as the owner lets the socialButtons builder fill the outlets. That works during
    // construction too, since the object already counts as a SocialButtonsView in its own
    // constructor body.
    auto objects = Nib(nibName).instantiate(this);
    if (objects.empty() || !objects.front()) return std::make_shared<View>();
    return objects.front();
}

void SocialButtonsView::setup() {
    // A repeated setup replaces the earlier content instead of stacking a second copy on it.
    if (view) view->removeFromSuperview();
    view = loadViewFromNib();
    view->setFrame(bounds());
    view->setClipsToBounds(false);
    view->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    addSubview(view);
    // Without all three buttons configured_ stays false, and updateLayout returns before it can
    // touch a null one.
    if (!facebookButton || !twitterButton || !rateButton) return;
    const auto& palette = detail::palette();
    struct Spec {
        ui::SocialButton* button;
        const char* labelKey;
        const char* icon;
        const char* identifier;
        void (SocialButtonsView::*tap)();
    };
    const Spec specs[] = {
        {facebookButton.get(), "label.like", "Icon.Facebook_Small", "SocialFacebookButton", &SocialButtonsView::openFacebook},
        {twitterButton.get(), "label.follow", "Icon.Twitter_Small", "SocialTwitterButton", &SocialButtonsView::openTwitter},
        {rateButton.get(), "label.rate", "Icon.Star_Small", "SocialRateButton", &SocialButtonsView::rate},
    };
    // The handlers reach the view only while it lives (its token), so a tap
    // on a button that outlived it does nothing.
    for (const auto& spec : specs) {
        auto* button = spec.button;
        button->label->setText(ui::localized(spec.labelKey));
        // A title wider than its button at the largest text sizes shrinks
        // rather than running into the next one.
        button->label->adjustsFontSizeToFitWidth = true;
        button->label->minimumScaleFactor = 0.5;
        button->label->setTextColor(palette.cellTitleColor);
        button->imageView->setTintColor(palette.cellTitleColor);
        // If the asset isn't found, an image of the same name, 20 by 20 points, keeps the icon's
        // place. Template rendering makes the icon take the tint colour set above.
        button->imageView->setImage(Image::named(spec.icon)
                                        .value_or(Image(spec.icon, {20, 20}))
                                        .withRenderingMode(ImageRenderingMode::alwaysTemplate));
        // Setup runs in the constructor, where shared_from_this can't be used yet, so the handler
        // carries a raw pointer and checks the alive_ token before using it.
        button->onPressed = [owner = this, tap = spec.tap, token = std::weak_ptr<bool>(alive_)] {
            if (token.lock()) (owner->*tap)();
        };
        button->setAccessibilityIdentifier(spec.identifier);
    }
    // This handler captures nothing of the view, so it needs no token.
    rateButton->onLongPress = [] { resetReviewState(); };
    // Set last, so that a layout pass during setup finds the row unconfigured and leaves it alone.
    configured_ = true;
}

void SocialButtonsView::layoutSubviews() {
    View::layoutSubviews();
    updateLayout();
}

void SocialButtonsView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    updateLayout();
}

void SocialButtonsView::updateLayout() {
    if (!configured_) return;
    // A button fits into its third of the row inside the margins, less the
    // gap that keeps it apart from its neighbours.
    const double width = std::max(0.0, (bounds().width() - 2 * rowMargin) / 3 - buttonGap);
    ui::SocialButton* buttons[] = {facebookButton.get(), twitterButton.get(), rateButton.get()};
    for (auto* button : buttons) button->updateLayout(true, width);
    // If one button had to hide its icon at this width, all three are laid out again without, so
    // that the row shows either three icons or none.
    bool anyHidden = false;
    for (auto* button : buttons) anyHidden |= button->imageView->isHidden();
    if (anyHidden) {
        for (auto* button : buttons) button->updateLayout(false, width);
    }
    // A title too wide for its button shrinks, and the others with it to
    // the same size, so that the row reads in one type.
    double scale = 1;
    // The tightest title decides. At a width of 110, titles needing 100, 125 and 137.5 points ask
    // for no shrinking, 0.88 and 0.8, so all get 0.8. The division can't be by zero, because
    // needed is greater than a width of at least 0.
    for (auto* button : buttons) {
        const double needed = button->label->intrinsicContentSize().width;
        if (needed > width) scale = std::min(scale, width / needed);
    }
    if (scale < 1) {
        // The scale doesn't go below the labels' minimum. Setup gives the three labels the same
        // minimum, so reading one is enough. The pass after it keeps the icon choice made above.
        scale = std::max(scale, facebookButton->label->minimumScaleFactor);
        for (auto* button : buttons) button->updateLayout(!anyHidden, width, scale);
    }
    // The constraints start at 100 points, so the widths just worked out are written back to them;
    // otherwise the next constraint pass would return the buttons to the old size.
    if (constraintFacebookButtonWidth) constraintFacebookButtonWidth->setConstant(facebookButton->frame().width());
    if (constraintTwitterButtonWidth) constraintTwitterButtonWidth->setConstant(twitterButton->frame().width());
    if (constraintRateButtonWidth) constraintRateButtonWidth->setConstant(rateButton->frame().width());
}

namespace {

void openInfoURL(const char* key, AnalyticsEvent event) {
    const auto text = detail::infoText(key);
    if (!text) return;
    const auto url = platform::URL::make(*text);
    // A missing or malformed address ends the tap quietly, and the event is tracked only when
    // there is a URL to open.
    if (!url) return;
    managers::AnalyticsManager::shared()->trackEvent(event);
    platform::app::Application::shared()->open(*url);
}

}  // namespace

void SocialButtonsView::openFacebook() { openInfoURL("Facebook Like URL", AnalyticsEvent::settingsFacebook); }

void SocialButtonsView::openTwitter() { openInfoURL("Twitter Follow URL", AnalyticsEvent::settingsTwitter); }

void SocialButtonsView::rate() {
    managers::AnalyticsManager::shared()->trackEvent(AnalyticsEvent::settingsRate);
    managers::ReviewManager::shared()->requestReview(true, "social buttons");
}

void SocialButtonsView::resetReviewState() {
    // The heavy tap is the only sign the user gets that the long press worked, as nothing on
    // screen changes.
    ImpactFeedbackGenerator(ImpactFeedbackStyle::heavy).impactOccurred();
    auto defaults = platform::UserDefaults::standard();
    defaults->removeObject(managers::ReviewManager::keyLastReviewedVersion);
    defaults->removeObject(managers::QvoReviewManager::keyAppLaunchCount);
}

// MARK: - Interface files

namespace {

std::vector<std::shared_ptr<View>> textCell(Responder*) {
    auto cell = std::make_shared<TextTableViewCell>(TableViewCellStyle::defaultStyle, "text");
    // The label's frame leaves 8 points above and below and 16 at the sides: 44 - 16 = 28 high and
    // 375 - 32 = 343 wide. Zero lines below means no limit, so long text wraps.
    cell->setFrame({0, 0, 375, 44});
    // Pinned to the content's edges: the row grows with the text.
    cell->label = ui::addChild<Label>(cell->contentView(), {16, 8, 343, 28},
                                      AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    cell->label->setNumberOfLines(0);
    return {cell};
}

std::vector<std::shared_ptr<View>> tutorialCell(Responder*) {
    auto cell = std::make_shared<TutorialTableViewCell>(TableViewCellStyle::defaultStyle,
                                                        TutorialTableViewCell::reuseIdentifier);
    cell->setFrame({0, 0, 375, 80});
    auto& content = cell->contentView();
    // The thumbnail keeps a fixed frame: 10 points above and below its 60 fill the 80-point row,
    // and it ends at 76, 12 points before the labels start at 88.
    cell->thumbnail = ui::addChild<ImageView>(content, {16, 10, 60, 60});
    cell->thumbnail->setImage(Image::named("Tutorial.Thumbnail").value_or(Image("Tutorial.Thumbnail", {60, 60})));
    // The title wraps on a narrow screen and the row grows with it: the
    // labels are placed by constraints, each at least its one line high.
    cell->title = std::make_shared<Label>();
    cell->details = std::make_shared<Label>();
    cell->title->setNumberOfLines(0);
    for (const auto& label : {cell->title, cell->details}) {
        // The labels have no frame of their own. Left on, this setting would turn their empty
        // frames into constraints that conflict with those below. They are also added to the
        // content first, since constraints need a common ancestor when activated.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        content.addSubview(label);
    }
    cell->constraintTitleHeight = cell->title->heightAnchor().constraintGreaterThanOrEqual(24.0);
    cell->constraintDetailsHeight = cell->details->heightAnchor().constraintGreaterThanOrEqual(20.0);
    // With one-line labels the column needs 14 + 24 + 4 + 20 + 10 = 72 points, so the minimum of
    // 80 holds. A title of 48 points brings it to 96 and the row grows.
    LayoutConstraint::activate({
        content.heightAnchor().constraintGreaterThanOrEqual(80.0),
        cell->title->topAnchor().constraint(content.topAnchor(), 14.0),
        cell->title->leadingAnchor().constraint(content.leadingAnchor(), 88.0),
        cell->title->trailingAnchor().constraint(content.trailingAnchor(), -16.0),
        cell->constraintTitleHeight,
        cell->details->topAnchor().constraint(cell->title->bottomAnchor(), 4.0),
        cell->details->leadingAnchor().constraint(cell->title->leadingAnchor()),
        cell->details->trailingAnchor().constraint(cell->title->trailingAnchor()),
        cell->constraintDetailsHeight,
        cell->details->bottomAnchor().constraintLessThanOrEqual(content.bottomAnchor(), -10.0),
    });
    return {cell};
}

std::vector<std::shared_ptr<View>> socialButtons(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 60});
    auto stack = std::vector<std::shared_ptr<ui::SocialButton>>{};
    std::vector<std::shared_ptr<LayoutConstraint>> widths;
    std::shared_ptr<LayoutGuide> previous;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    for (int i = 0; i < 3; ++i) {
        // Made at the size the constraints start it at, so that the button's
        // content follows it from there.
        auto button = std::make_shared<ui::SocialButton>(Rect{0, 0, 100, SocialButtonsView::buttonHeightForTextSize()});
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(button);
        // Kept apart from the other constraints as well, because updateLayout later changes its
        // constant through the owner's outlet.
        auto width = button->widthAnchor().constraint(100.0);
        widths.push_back(width);
        // Each button is centred in its third of the row inside the
        // screen's margins.
        auto third = std::make_shared<LayoutGuide>();
        content->addLayoutGuide(third);
        // A third is a third of the content less its share of both margins. With a margin of 15 in
        // 375 points that is 125 - 10 = 115, and three of them fill the 345 points between the
        // margins.
        constraints.push_back(third->widthAnchor().constraint(content->widthAnchor(), 1.0 / 3,
                                                              -2 * SocialButtonsView::rowMargin / 3));
        // The guides form a chain: the first starts at the left margin, each later one where the
        // previous one ends.
        constraints.push_back(previous ? third->leadingAnchor().constraint(previous->trailingAnchor())
                                       : third->leadingAnchor().constraint(content->leadingAnchor(),
                                                                           SocialButtonsView::rowMargin));
        constraints.push_back(button->centerXAnchor().constraint(third->centerXAnchor()));
        constraints.push_back(button->centerYAnchor().constraint(content->centerYAnchor()));
        constraints.push_back(button->heightAnchor().constraint(SocialButtonsView::buttonHeightForTextSize()));
        constraints.push_back(width);
        previous = third;
        stack.push_back(button);
    }
    LayoutConstraint::activate(constraints);
    // The outlets are filled by position, so this order has to match the order of the loop and the
    // meaning setup gives each button. For another kind of owner, or none, the views are still
    // returned, without outlets.
    if (auto* o = dynamic_cast<SocialButtonsView*>(owner)) {
        o->facebookButton = stack[0];
        o->twitterButton = stack[1];
        o->rateButton = stack[2];
        o->constraintFacebookButtonWidth = widths[0];
        o->constraintTwitterButtonWidth = widths[1];
        o->constraintRateButtonWidth = widths[2];
    }
    return {content};
}

}  // namespace

void registerSettingsViewFiles() {
    // Registering only what is absent makes repeated calls harmless; the settings screen calls
    // this from both loadView and viewDidLoad.
    ui::registerInterfaceFileIfAbsent(TextTableViewCell::nibName, textCell);
    ui::registerInterfaceFileIfAbsent(TutorialTableViewCell::nibName, tutorialCell);
    ui::registerInterfaceFileIfAbsent(SocialButtonsView::nibName, socialButtons);
}

}  // namespace quorvo::settings
