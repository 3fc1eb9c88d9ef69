/*
 * Builds a settings screen with a switch for automatic call recording, two pictures that mirror
 * the setting, a tappable tutorial strip and a popup that explains either way of recording step by
 * step. Accessors make the views on first use and store them; setupLayout, called from
 * viewDidLoad, calls them and ties the views together with constraints. One popup serves both
 * explanations: a tap sets selectedInfoType, and the table callbacks, texts and box height follow
 * it. The pictures take their first state from SettingsManager and later ones from the switch.
 */
#include "QuorvoRecord/AutomaticRecordingSettingsViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "RecordPalette.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::record {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::SettingsManager;

namespace {

// Height of a picture per point of width. On content 375 points wide the two 25-point insets leave
// 325, which gives a height of 190.
constexpr double pictureRatio = 0.5846153846153846;

// The title is localized when the row is built, so the rows keep the language that was current
// when the controller was constructed. An empty second name leaves the second icon blank, and last
// hides the arrow under the step.
RecordingInfo row(std::string_view key, std::string first, std::string second = {}, bool last = false) {
    return {ui::localized(key), std::move(first), std::move(second), last};
}

// Makes a view, switches it to constraint layout and adds it to its parent at once. Adding it here
// matters twice: constraints can only be activated between views in one hierarchy, and among
// siblings the one added later is drawn on top.
template <class V>
std::shared_ptr<V> settingsPart(View& parent) {
    auto view = std::make_shared<V>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(view);
    return view;
}

std::shared_ptr<Label> whiteLabel(View& parent, std::string_view key, Font font, long lines = 1) {
    auto label = settingsPart<Label>(parent);
    label->setText(ui::localized(key));
    label->setTextColor(Color::white());
    label->setFont(std::move(font));
    // Zero lifts the limit, so the text wraps onto as many lines as it needs.
    label->setNumberOfLines(lines);
    return label;
}

/// The picture of an image asset; without the asset, an empty image that keeps the name.
Image picture(std::string_view name) { return Image::named(name).value_or(Image(std::string(name), {0, 0})); }

/// A part of the tutorial strip: vertically centred in its 42 points,
/// following the strip's width by its resizing mask.
void stripPart(View& part, Rect frame, unsigned mask) {
    // settingsPart has switched these views to constraint layout, so the mask is turned on again
    // here; without it the frame below would not hold. The frame is measured in a strip 343 points
    // wide, so the strip must have that size when the part is placed.
    part.setTranslatesAutoresizingMaskIntoConstraints(true);
    part.autoresizingMask = mask;
    part.setFrame(frame);
}

void trackRecordingSettings(AnalyticsEvent event) { managers::AnalyticsManager::shared()->trackEvent(event); }

}  // namespace

// Each list is shown from top to bottom, and its final row carries the flag that hides the arrow.
// A step added at the end has to take that flag over from the row before it. The closing merge row
// is written out instead of going through row() because its title is capitalized after it is
// localized.
AutomaticRecordingSettingsViewController::AutomaticRecordingSettingsViewController()
    : automaticInfo{row("label.tap_record_button", "recordButtonTab"),
                    row("label.choose_automatic_call", "recordOutgoingCallButton"),
                    row("label.dial_or_choose_contact", "contactsInfoIcon", "keypadInfoIcon"),
                    row("button.call_and_record", "button.Call", {}, true)},
      mergeInfo{row("label.tap_record_button", "recordButtonTab"),
                row("label.choose_call", "recordCallButton"),
                row("label.call_recording_line", "callInfoIcon"),
                row("label.choose_add_call", "addInfoIcon"),
                row("label.dial_or_choose_contact", "contactsInfoIcon", "keypadInfoIcon"),
                {platform::capitalized(ui::localized("label.merge_call")), "mergeInfoIcon", {}, true}} {}

// --- Views -------------------------------------------------------------------

std::shared_ptr<ScrollView> AutomaticRecordingSettingsViewController::scrollView() {
    // The accessors below share this pattern: return the stored view, or create and store it.
    // Repeated calls therefore never add a second copy. Each one reaches its parent through the
    // parent's own accessor, so asking for a child first also creates the views above it.
    if (scrollView_) return scrollView_;
    scrollView_ = settingsPart<ScrollView>(*view());
    scrollView_->setBackgroundColor(Color::clear());
    return scrollView_;
}

std::shared_ptr<View> AutomaticRecordingSettingsViewController::contentView() {
    if (contentView_) return contentView_;
    contentView_ = settingsPart<View>(*scrollView());
    contentView_->setBackgroundColor(Color::clear());
    return contentView_;
}

std::shared_ptr<Switch> AutomaticRecordingSettingsViewController::switchView() {
    if (switchView_) return switchView_;
    switchView_ = settingsPart<Switch>(*contentView());
    // The position is set before the target is attached, so building the switch cannot run
    // switchValueChanged and write the setting back.
    switchView_->setOn(SettingsManager::shared()->isAutomaticCallRecordingOn());
    switchView_->onTintColor = ui::colorFromHex("35C759");
    switchView_->setAccessibilityIdentifier(std::string(switchIdentifier));
    // The controller owns the switch and the switch keeps this closure. A shared_ptr captured here
    // would close a cycle and keep both alive, so the closure holds the controller weakly. The
    // same holds for the other callbacks below.
    std::weak_ptr<AutomaticRecordingSettingsViewController> weak = weakAs<AutomaticRecordingSettingsViewController>();
    switchView_->addTarget(
        [weak](Control& control) {
            auto self = weak.lock();
            if (auto* sender = dynamic_cast<Switch*>(&control); self && sender) self->switchValueChanged(*sender);
        },
        ControlEvent::valueChanged);
    return switchView_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::optionLabel() {
    if (!optionLabel_) optionLabel_ = whiteLabel(*contentView(), "label.acr_title", Font::systemFont(17));
    return optionLabel_;
}

std::shared_ptr<View> AutomaticRecordingSettingsViewController::separatorView() {
    if (separatorView_) return separatorView_;
    separatorView_ = settingsPart<View>(*contentView());
    separatorView_->setBackgroundColor(Color::white().withAlphaComponent(0.2));
    return separatorView_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::descriptionLabel() {
    if (!descriptionLabel_) {
        // If the named font is not available, the system font is used at the same size, 15.
        descriptionLabel_ = whiteLabel(*contentView(), "label.acr_description",
                                       Font::named("SFProDisplay-Regular", 15).value_or(Font::systemFont(15)), 0);
    }
    return descriptionLabel_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::automaticRecordingLabel() {
    if (!automaticRecordingLabel_) {
        automaticRecordingLabel_ =
            whiteLabel(*contentView(), "label.acr_three_steps", Font::systemFont(16, FontWeight::medium), 0);
    }
    return automaticRecordingLabel_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::mergeRecordingLabel() {
    if (!mergeRecordingLabel_) {
        mergeRecordingLabel_ =
            whiteLabel(*contentView(), "label.acr_five_steps", Font::systemFont(16, FontWeight::medium), 0);
    }
    return mergeRecordingLabel_;
}

std::shared_ptr<ImageView> AutomaticRecordingSettingsViewController::acrImageView() {
    if (acrImageView_) return acrImageView_;
    acrImageView_ = settingsPart<ImageView>(*contentView());
    acrImageView_->contentMode = ContentMode::scaleAspectFit;
    // The two pictures are opposites. With the setting on, this one shows acrEnabled and the other
    // noAcrDisabled; with it off, acrDisabled and noAcrEnabled. applyPictures repeats the pairing
    // for later changes, so a renamed asset has to be changed there as well.
    acrImageView_->setImage(picture(SettingsManager::shared()->isAutomaticCallRecordingOn() ? "acrEnabled" : "acrDisabled"));
    return acrImageView_;
}

std::shared_ptr<ImageView> AutomaticRecordingSettingsViewController::noAcrImageView() {
    if (noAcrImageView_) return noAcrImageView_;
    noAcrImageView_ = settingsPart<ImageView>(*contentView());
    noAcrImageView_->contentMode = ContentMode::scaleAspectFit;
    noAcrImageView_->setImage(
        picture(SettingsManager::shared()->isAutomaticCallRecordingOn() ? "noAcrDisabled" : "noAcrEnabled"));
    return noAcrImageView_;
}

// Shared by the two info buttons, which differ only in the member function to run and the
// identifier. It stores nothing and adds a new button on each call, so the accessors that use it
// must keep the result.
std::shared_ptr<Button> AutomaticRecordingSettingsViewController::infoButton(
    void (AutomaticRecordingSettingsViewController::*action)(), std::string_view identifier) {
    auto button = settingsPart<Button>(*contentView());
    button->setBackgroundColor(Color::clear());
    const auto image = Image::named("button.Info").value_or(Image("button.Info", {16, 16}));
    // Template rendering drops the picture's own colours and draws its shape in the tint colour
    // set below.
    button->setImage(image.withRenderingMode(ImageRenderingMode::alwaysTemplate));
    button->setTintColor(ui::colorFromHex("007AFF"));
    // The button is 40 points square to give a larger touch area. Insets of 12 on each side leave
    // 16 by 16 for the icon, the same as the fallback image size.
    button->setImageEdgeInsets({12, 12, 12, 12});
    button->setAccessibilityIdentifier(std::string(identifier));
    LayoutConstraint::activate({button->widthAnchor().constraint(40), button->heightAnchor().constraint(40)});
    std::weak_ptr<AutomaticRecordingSettingsViewController> weak = weakAs<AutomaticRecordingSettingsViewController>();
    button->addTarget(
        [weak, action](Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        },
        ControlEvent::touchUpInside);
    return button;
}

std::shared_ptr<Button> AutomaticRecordingSettingsViewController::automaticInfoButton() {
    if (!automaticInfoButton_) {
        automaticInfoButton_ =
            infoButton(&AutomaticRecordingSettingsViewController::automaticInfoTapped, automaticInfoIdentifier);
    }
    return automaticInfoButton_;
}

std::shared_ptr<Button> AutomaticRecordingSettingsViewController::mergeInfoButton() {
    if (!mergeInfoButton_) {
        mergeInfoButton_ = infoButton(&AutomaticRecordingSettingsViewController::mergeInfoTapped, mergeInfoIdentifier);
    }
    return mergeInfoButton_;
}

// Added to the root view and not to the scrolling content, so it stays in place while the content
// scrolls. The whole popup sits inside it, so hiding or showing this one view does the same for
// the box, its texts, the table and the button.
std::shared_ptr<View> AutomaticRecordingSettingsViewController::overlayView() {
    if (overlayView_) return overlayView_;
    overlayView_ = settingsPart<View>(*view());
    overlayView_->setBackgroundColor(Color::black().withAlphaComponent(0.75));
    overlayView_->setHidden(true);
    overlayView_->setAccessibilityIdentifier(std::string(overlayIdentifier));
    return overlayView_;
}

std::shared_ptr<View> AutomaticRecordingSettingsViewController::infoView() {
    if (infoView_) return infoView_;
    infoView_ = settingsPart<View>(*overlayView());
    infoView_->setBackgroundColor(ui::colorFromHex("131A22"));
    infoView_->layer().setCornerRadius(10);
    return infoView_;
}

std::shared_ptr<LayoutConstraint> AutomaticRecordingSettingsViewController::infoViewHeightConstraint() {
    // A single constraint is kept and reused. The info taps change its constant; activating a
    // second height constraint for the other explanation would conflict with this one.
    if (!infoViewHeightConstraint_) infoViewHeightConstraint_ = infoView()->heightAnchor().constraint(automaticInfoHeight);
    return infoViewHeightConstraint_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::infoTitleLabel() {
    if (infoTitleLabel_) return infoTitleLabel_;
    // The type selected at creation picks the first text. The info taps replace it each time the
    // popup opens.
    infoTitleLabel_ = whiteLabel(*infoView(),
                                 selectedInfoType == SelectedInfoType::merge ? "label.merge_info_title"
                                                                             : "label.acr_info_title",
                                 Font::systemFont(19, FontWeight::medium), 2);
    infoTitleLabel_->adjustsFontSizeToFitWidth = true;
    infoTitleLabel_->minimumScaleFactor = 0.5;
    infoTitleLabel_->textAlignment = TextAlignment::center;
    return infoTitleLabel_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::infoSubtitleLabel() {
    if (infoSubtitleLabel_) return infoSubtitleLabel_;
    infoSubtitleLabel_ = whiteLabel(*infoView(), "label.merge_info_subtitle", Font::systemFont(14, FontWeight::medium));
    // whiteLabel has already filled in the merge subtitle. The automatic explanation has none, so
    // the text is emptied while the label stays in the layout.
    if (selectedInfoType != SelectedInfoType::merge) infoSubtitleLabel_->setText(std::string());
    infoSubtitleLabel_->adjustsFontSizeToFitWidth = true;
    infoSubtitleLabel_->minimumScaleFactor = 0.5;
    infoSubtitleLabel_->textAlignment = TextAlignment::center;
    return infoSubtitleLabel_;
}

std::shared_ptr<TableView> AutomaticRecordingSettingsViewController::infoTableView() {
    if (infoTableView_) return infoTableView_;
    infoTableView_ = settingsPart<TableView>(*infoView());
    infoTableView_->setBackgroundColor(Color::clear());
    // An empty footer stops the table from filling the space below its last row with blank rows.
    infoTableView_->setTableFooterView(std::make_shared<View>());
    infoTableView_->separatorStyle = TableViewSeparatorStyle::none;
    // With scrolling off, rows that do not fit in the table cannot be reached, so the height of
    // the popup box has to leave room for all of them.
    infoTableView_->setScrollEnabled(false);
    infoTableView_->setAccessibilityIdentifier(std::string(infoTableIdentifier));
    infoTableView_->registerCell<AutomaticRecordingInfoTableViewCell>(
        std::string(AutomaticRecordingInfoTableViewCell::cellIdentifier));
    infoTableView_->setDataSource(weakAs<AutomaticRecordingSettingsViewController>());
    infoTableView_->setDelegate(weakAs<AutomaticRecordingSettingsViewController>());
    return infoTableView_;
}

std::shared_ptr<Button> AutomaticRecordingSettingsViewController::infoConfirmButton() {
    if (infoConfirmButton_) return infoConfirmButton_;
    infoConfirmButton_ = settingsPart<Button>(*infoView());
    infoConfirmButton_->layer().setCornerRadius(8);
    infoConfirmButton_->setBackgroundColor(ui::colorFromHex("737374"));
    infoConfirmButton_->setTitle(ui::localized("button.ok_got_it"));
    infoConfirmButton_->titleLabel().setFont(Font::boldSystemFont(17));
    infoConfirmButton_->setTitleColor(Color::white());
    infoConfirmButton_->setAccessibilityIdentifier(std::string(confirmIdentifier));
    std::weak_ptr<AutomaticRecordingSettingsViewController> weak = weakAs<AutomaticRecordingSettingsViewController>();
    infoConfirmButton_->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->infoConfirmationTapped();
        },
        ControlEvent::touchUpInside);
    return infoConfirmButton_;
}

// The starting frame has to be set before any part is added: the parts are placed by fixed numbers
// within 343 by 42. When constraints later give the strip its real width, the resizing masks pass
// the difference on to the parts.
std::shared_ptr<View> AutomaticRecordingSettingsViewController::tutorialView() {
    if (tutorialView_) return tutorialView_;
    tutorialView_ = settingsPart<View>(*contentView());
    // Its three parts follow its size (placed in `placeStripParts`).
    tutorialView_->setFrame({0, 0, 343, 42});
    tutorialView_->setBackgroundColor(ui::colorFromHex("35C759"));
    tutorialView_->setUserInteractionEnabled(true);
    tutorialView_->setAccessibilityIdentifier(std::string(tutorialIdentifier));
    std::weak_ptr<AutomaticRecordingSettingsViewController> weak = weakAs<AutomaticRecordingSettingsViewController>();
    tutorialView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->tutorialTapped();
    }));
    return tutorialView_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::tutorialLeanMoreLabel() {
    if (tutorialLeanMoreLabel_) return tutorialLeanMoreLabel_;
    tutorialLeanMoreLabel_ = whiteLabel(*tutorialView(), "label.learn_more", Font::systemFont(16, FontWeight::semibold));
    // The width of 281 is the strip's 343 less 16 at each side, 20 for the play icon and 10
    // between text and icon. The label thus ends at 297 and the icon starts at 307. If the strip
    // becomes 325 wide, the label shrinks by the same 18 points to 263.
    stripPart(*tutorialLeanMoreLabel_, {16, 0, 343 - 16 - 16 - 20 - 10, 42}, AutoresizingMask::flexibleWidth);
    // Replaces the text whiteLabel has just set with its uppercase form.
    tutorialLeanMoreLabel_->setText(platform::uppercased(ui::localized("label.learn_more")));
    return tutorialLeanMoreLabel_;
}

std::shared_ptr<Label> AutomaticRecordingSettingsViewController::tutorialInteractiveLabel() {
    if (tutorialInteractiveLabel_) return tutorialInteractiveLabel_;
    tutorialInteractiveLabel_ =
        whiteLabel(*tutorialView(), "label.interactive_tutorial", Font::systemFont(12, FontWeight::semibold));
    tutorialInteractiveLabel_->textAlignment = TextAlignment::right;
    // Uses the same rectangle as the learn-more label. The right alignment puts this text at the
    // end next to the icon, so the two texts share one line and a long translation can make them
    // meet.
    stripPart(*tutorialInteractiveLabel_, {16, 0, 343 - 16 - 16 - 20 - 10, 42}, AutoresizingMask::flexibleWidth);
    return tutorialInteractiveLabel_;
}

std::shared_ptr<ImageView> AutomaticRecordingSettingsViewController::tutorialPlayIcon() {
    if (tutorialPlayIcon_) return tutorialPlayIcon_;
    tutorialPlayIcon_ = settingsPart<ImageView>(*tutorialView());
    // Only the left margin is flexible, so the icon keeps its size and its 16 points to the right
    // edge: in a strip 325 wide it moves from x 307 to 289. The y of 11 centres 20 points in 42.
    stripPart(*tutorialPlayIcon_, {343 - 16 - 20, 11, 20, 20}, AutoresizingMask::flexibleLeftMargin);
    tutorialPlayIcon_->setImage(Image::named("Tutorial.PlayButton"));
    tutorialPlayIcon_->contentMode = ContentMode::scaleAspectFit;
    return tutorialPlayIcon_;
}

// --- Layout and life cycle -----------------------------------------------------

void AutomaticRecordingSettingsViewController::setupLayout() {
    auto& root = *view();
    // These calls create the views, and their order sets what is drawn on top. The overlay joins
    // the root view after the scroll view, so it covers the settings when shown; move it up and
    // the content would be drawn over the popup.
    auto scroll = scrollView();
    auto content = contentView();
    auto toggle = switchView();
    auto option = optionLabel();
    auto separator = separatorView();
    auto description = descriptionLabel();
    auto acr = acrImageView();
    auto tutorial = tutorialView();
    // The results are not needed: the strip's parts are placed by frame and resizing mask and take
    // no constraints, but they have to be created here to appear at all.
    tutorialLeanMoreLabel();
    tutorialPlayIcon();
    tutorialInteractiveLabel();
    auto noAcr = noAcrImageView();
    auto automaticLabel = automaticRecordingLabel();
    auto mergeLabel = mergeRecordingLabel();
    auto automaticInfo = automaticInfoButton();
    auto mergeInfo = mergeInfoButton();
    auto overlay = overlayView();
    auto info = infoView();
    auto title = infoTitleLabel();
    auto subtitle = infoSubtitleLabel();
    auto confirm = infoConfirmButton();
    auto table = infoTableView();
    // The strip overlaps the bottom of the automatic picture and is drawn above it.
    content->bringSubviewToFront(tutorial.get());
    auto& safe = root.safeAreaLayoutGuide();
    // The content ends 30 points below the merge picture (kept after each layout pass).
    contentHeight_ = content->heightAnchor().constraint(root.bounds().size.height);
    // Every view is in the hierarchy by now, which activation needs. From the switch down to the
    // second picture each item hangs from the one above, so a longer description pushes the rest
    // down. Both pictures take their height from the first one's width and so stay equal. In the
    // popup, the table gets what the fixed parts leave: box height less 168 (40 + 36 + 20 + 55 +
    // 17) and the title's height. A box of 500 with a title of 23 leaves 309.
    LayoutConstraint::activate({
        scroll->topAnchor().constraint(safe.topAnchor()),
        scroll->bottomAnchor().constraint(safe.bottomAnchor()),
        scroll->leadingAnchor().constraint(safe.leadingAnchor()),
        scroll->trailingAnchor().constraint(safe.trailingAnchor()),
        content->topAnchor().constraint(scroll->topAnchor()),
        content->leadingAnchor().constraint(scroll->leadingAnchor()),
        content->trailingAnchor().constraint(scroll->trailingAnchor()),
        content->widthAnchor().constraint(root.widthAnchor()),

        toggle->topAnchor().constraint(content->safeAreaLayoutGuide().topAnchor(), 6),
        toggle->trailingAnchor().constraint(content->trailingAnchor(), -16),
        option->leadingAnchor().constraint(content->leadingAnchor(), 16),
        option->centerYAnchor().constraint(toggle->centerYAnchor()),

        separator->topAnchor().constraint(toggle->bottomAnchor(), 6),
        separator->leadingAnchor().constraint(content->leadingAnchor()),
        separator->trailingAnchor().constraint(content->trailingAnchor()),
        separator->heightAnchor().constraint(0.5),
        description->topAnchor().constraint(separator->bottomAnchor(), 7),
        description->leadingAnchor().constraint(content->leadingAnchor(), 16),
        description->trailingAnchor().constraint(content->trailingAnchor(), -16),

        acr->topAnchor().constraint(description->bottomAnchor(), 70),
        acr->leadingAnchor().constraint(content->leadingAnchor(), 25),
        acr->trailingAnchor().constraint(content->trailingAnchor(), -25),
        acr->heightAnchor().constraint(acr->widthAnchor(), pictureRatio),

        tutorial->topAnchor().constraint(acr->bottomAnchor(), -2),
        tutorial->leadingAnchor().constraint(acr->leadingAnchor()),
        tutorial->trailingAnchor().constraint(acr->trailingAnchor()),
        tutorial->heightAnchor().constraint(42),
        noAcr->topAnchor().constraint(tutorial->bottomAnchor(), 55),
        contentHeight_,
        noAcr->leadingAnchor().constraint(content->leadingAnchor(), 25),
        noAcr->trailingAnchor().constraint(content->trailingAnchor(), -25),
        noAcr->heightAnchor().constraint(acr->widthAnchor(), pictureRatio),

        automaticLabel->bottomAnchor().constraint(acr->topAnchor(), -7),
        automaticLabel->leadingAnchor().constraint(content->leadingAnchor(), 25),
        mergeLabel->bottomAnchor().constraint(noAcr->topAnchor(), -7),
        mergeLabel->leadingAnchor().constraint(content->leadingAnchor(), 25),
        automaticInfo->leadingAnchor().constraint(automaticLabel->trailingAnchor()),
        automaticInfo->centerYAnchor().constraint(automaticLabel->centerYAnchor()),
        mergeInfo->leadingAnchor().constraint(mergeLabel->trailingAnchor()),
        mergeInfo->centerYAnchor().constraint(mergeLabel->centerYAnchor()),

        overlay->topAnchor().constraint(root.topAnchor()),
        overlay->bottomAnchor().constraint(root.bottomAnchor()),
        overlay->leadingAnchor().constraint(root.leadingAnchor()),
        overlay->trailingAnchor().constraint(root.trailingAnchor()),
        info->leadingAnchor().constraint(overlay->leadingAnchor(), 26),
        info->trailingAnchor().constraint(overlay->trailingAnchor(), -26),
        info->centerYAnchor().constraint(overlay->centerYAnchor()),
        infoViewHeightConstraint(),

        title->topAnchor().constraint(info->topAnchor(), 40),
        title->leadingAnchor().constraint(content->leadingAnchor(), 25),
        title->trailingAnchor().constraint(content->trailingAnchor(), -25),
        subtitle->topAnchor().constraint(title->bottomAnchor(), 3),
        subtitle->leadingAnchor().constraint(content->leadingAnchor(), 25),
        subtitle->trailingAnchor().constraint(content->trailingAnchor(), -25),
        confirm->bottomAnchor().constraint(info->bottomAnchor(), -17),
        confirm->leadingAnchor().constraint(info->leadingAnchor(), 15),
        confirm->trailingAnchor().constraint(info->trailingAnchor(), -15),
        confirm->heightAnchor().constraint(55),
        table->topAnchor().constraint(title->bottomAnchor(), 36),
        table->bottomAnchor().constraint(confirm->topAnchor(), -20),
        table->leadingAnchor().constraint(info->leadingAnchor()),
        table->trailingAnchor().constraint(info->trailingAnchor()),
    });
}

void AutomaticRecordingSettingsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black());
    managers::AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::acrSettingsScreen);
    // Has to run once only: a second run would activate another full set of constraints and
    // replace contentHeight_ while the old height constraint stayed active.
    setupLayout();
}

void AutomaticRecordingSettingsViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // The content is as tall as its rows, ending 30 points below the merge
    // picture; the scroll view scrolls over it.
    if (!contentHeight_ || fittingContent_) return;
    // The layout calls in the loop can bring control back into this method. The flag makes such a
    // nested call return at once, so the fitting does not recurse.
    fittingContent_ = true;
    // A new height can shift the layout, so it is measured again after each change. If the picture
    // ends at 900, the first pass sets 930 and the second finds 930 again and stops. The limit of
    // three ends the loop even if the value never settles.
    for (int pass = 0; pass < 3; ++pass) {
        contentView()->setNeedsLayout();
        contentView()->layoutIfNeeded();
        // The picture's position does not depend on the content height, since it is laid out from
        // the top down; that is why measuring it and then setting the height settles quickly.
        const double height = noAcrImageView()->frame().maxY() + 30;
        if (contentHeight_->constant() == height) break;
        contentHeight_->setConstant(height);
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    }
    // No constraint ties the bottom of the content to the scroll view, so the scrollable size is
    // set by hand from the fitted frame.
    scrollView()->setContentSize(contentView()->frame().size);
    fittingContent_ = false;
}

void AutomaticRecordingSettingsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The navigation bar is shared with the other screens on the stack, so it is shown and styled
    // on each appearance and not just once at load. Without a navigation controller there is no
    // bar to prepare.
    auto* navigation = navigationController();
    if (!navigation) return;
    navigation->setNavigationBarHidden(false, true);
    styleRecordNavigationBar(navigation->navigationBar(), barDivider_);
}

// --- Actions -------------------------------------------------------------------

void AutomaticRecordingSettingsViewController::applyPictures(bool on) {
    // Uses the value passed in and does not read the setting again, so the pictures match the
    // switch that was just moved.
    acrImageView()->setImage(picture(on ? "acrEnabled" : "acrDisabled"));
    noAcrImageView()->setImage(picture(on ? "noAcrDisabled" : "noAcrEnabled"));
}

// Stores the new state first, then reports it and updates the pictures. The second key is set to
// true whichever way the switch moved, so it records that the user has used the switch, not its
// position.
void AutomaticRecordingSettingsViewController::switchValueChanged(Switch& sender) {
    auto defaults = platform::UserDefaults::standard();
    const bool on = sender.isOn();
    defaults->set(platform::PropertyList(on), SettingsManager::keyIsAutomaticCallRecordingOn);
    defaults->set(platform::PropertyList(true), SettingsManager::keyUserActivatedAutomaticCallRecording);
    trackRecordingSettings(on ? AnalyticsEvent::acrToggleON : AnalyticsEvent::acrToggleOFF);
    applyPictures(on);
}

void AutomaticRecordingSettingsViewController::automaticInfoTapped() {
    // Must come before reloadData: numberOfRows, cellForRow and heightForRow all choose by this
    // value, and an old one would bring up the other explanation's rows.
    selectedInfoType = SelectedInfoType::automatic;
    trackRecordingSettings(AnalyticsEvent::acrInfo);
    infoViewHeightConstraint()->setConstant(automaticInfoHeight);
    infoTableView()->reloadData();
    infoTitleLabel()->setText(ui::localized("label.acr_info_title"));
    // Clears the subtitle that an earlier merge explanation may have left in the shared label.
    infoSubtitleLabel()->setText(std::string());
    // Shown last, when box height, rows and texts already belong to the chosen explanation.
    overlayView()->setHidden(false);
}

void AutomaticRecordingSettingsViewController::mergeInfoTapped() {
    // The same steps as in automaticInfoTapped, with the taller list of six rows instead of four
    // and with a subtitle. Whatever one of the two handlers sets, the other has to set as well,
    // since both fill the same popup.
    selectedInfoType = SelectedInfoType::merge;
    trackRecordingSettings(AnalyticsEvent::acrMergeInfo);
    infoViewHeightConstraint()->setConstant(mergeInfoHeight);
    infoTableView()->reloadData();
    infoTitleLabel()->setText(ui::localized("label.merge_info_title"));
    infoSubtitleLabel()->setText(ui::localized("label.merge_info_subtitle"));
    overlayView()->setHidden(false);
}

// Only hides the popup. The views and the selected type stay, and the next info tap refills them
// before showing it again.
void AutomaticRecordingSettingsViewController::infoConfirmationTapped() { overlayView()->setHidden(true); }

void AutomaticRecordingSettingsViewController::tutorialTapped() {
    std::shared_ptr<ViewController> controller;
    // The storyboard is checked first, so that a missing one leaves controller null instead of
    // being opened.
    if (Storyboard::exists("Tutorial")) controller = Storyboard("Tutorial").instantiateViewController("tutorial");
    // One test covers both failures: the cast gives null when there is no controller and when it
    // is of another type. Either way a line is logged and nothing is presented.
    auto* tutorial = dynamic_cast<AutomaticRecordingTutorial*>(controller.get());
    if (!tutorial) {
        platform::console::print(std::string(tutorialMissingLine));
        return;
    }
    // Set before the tutorial is presented, so it is already in place when its view loads. The raw
    // pointer stays valid because controller owns the object.
    tutorial->shownFromACRSettings = true;
    controller->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    present(controller, true);
}

// --- Explanation table -----------------------------------------------------------

const std::vector<RecordingInfo>& AutomaticRecordingSettingsViewController::selectedInfo() const {
    // The single place that maps the selected type to its rows. Row count and cell content both go
    // through it, so they agree as long as the table is reloaded after each change of type.
    return selectedInfoType == SelectedInfoType::merge ? mergeInfo : automaticInfo;
}

long AutomaticRecordingSettingsViewController::numberOfRows(TableView&, long) {
    return static_cast<long>(selectedInfo().size());
}

std::shared_ptr<TableViewCell> AutomaticRecordingSettingsViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<AutomaticRecordingInfoTableViewCell>(
        table.dequeueReusableCell(std::string(AutomaticRecordingInfoTableViewCell::cellIdentifier), indexPath));
    // If the dequeued cell is of another type, an empty plain cell is returned, so the table still
    // gets a valid one.
    if (!cell) return std::make_shared<TableViewCell>();
    const auto& rows = selectedInfo();
    // The index is checked before the lookup because operator[] on a vector is undefined outside
    // its range.
    if (indexPath.row >= 0 && indexPath.row < static_cast<long>(rows.size())) cell->setModel(rows[indexPath.row]);
    // Set on every call, since a reused cell may still have the arrow and gap of the other
    // explanation.
    cell->setType(selectedInfoType);
    return cell;
}

std::optional<double> AutomaticRecordingSettingsViewController::heightForRow(TableView&, IndexPath) {
    // Rows of one explanation share a fixed height. These heights and the box heights set by the
    // info taps belong together: if a row grows, its box has to grow too, as the table does not
    // scroll.
    return selectedInfoType == SelectedInfoType::merge ? mergeRowHeight : automaticRowHeight;
}

}  // namespace quorvo::record
