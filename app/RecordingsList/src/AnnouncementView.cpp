/*
 * Builds a black panel with a wrapping title above two equally wide buttons, and passes taps on to
 * the owner through onDismiss and onContinue. The frame constructor runs setup, which gets each
 * subview from an accessor that creates it on the first call and returns the same object
 * afterwards. The layout builds upward from the bottom edge: the button row is pinned to the view,
 * and the title to the button row.
 */
#include "QuorvoRecordingsList/AnnouncementView.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Font.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using quorvo::ui::anchor;
using quorvo::ui::colorFromHex;
using quorvo::ui::localized;

namespace {

constexpr std::string_view teal = "2B9D93";

std::shared_ptr<pui::Button> makeButton(const std::string& title, pui::Color background, pui::Color text,
                                       std::string identifier) {
    // The height counts before any layout has run: setup reads it back from the frame to work out
    // the corner radius. The width can stay 0 because the stack view sets it.
    auto button = std::make_shared<pui::Button>(pui::Rect{0, 0, 0, 40});
    button->setBackgroundColor(background);
    button->setAttributedTitle(pui::AttributedString(
        title, pui::TextAttributes{.font = pui::Font::systemFont(15, pui::FontWeight::semibold), .foregroundColor = text}));
    button->titleLabel().setLineBreakMode(pui::LineBreakMode::byWordWrapping);
    button->titleLabel().textAlignment = pui::TextAlignment::center;
    button->setAccessibilityIdentifier(std::move(identifier));
    return button;
}

}  // namespace

AnnouncementView::AnnouncementView(pui::Rect frame) : View(frame) {
    setAccessibilityIdentifier("AnnouncementView");
    setup();
}

// Does not run setup, so no subviews, constraints or black background are made here.
AnnouncementView::AnnouncementView(FromArchive) : View(pui::Rect{}) {}

pui::Label& AnnouncementView::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<pui::Label>();
        titleLabel_->setFont(pui::Font::systemFont(15, pui::FontWeight::regular));
        // Zero lifts the line limit. A long text wraps and the label grows upward, since setup
        // pins its bottom and not its top.
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setText(localized("announcement.alert_title"));
        titleLabel_->setAccessibilityIdentifier("AnnouncementTitle");
        addSubview(titleLabel_);
    }
    return *titleLabel_;
}

pui::Button& AnnouncementView::dismissButton() {
    if (!dismissButton_) {
        dismissButton_ = makeButton(localized("label.dismiss"), colorFromHex(teal), pui::Color::white(),
                                    "AnnouncementDismissButton");
        // The handler holds a plain this: the view owns the button, so a shared pointer back to
        // the view would keep both alive.
        dismissButton_->addTarget([this](pui::Control&) { dismissTapped(); }, pui::ControlEvent::touchUpInside);
    }
    return *dismissButton_;
}

pui::Button& AnnouncementView::continueButton() {
    if (!continueButton_) {
        continueButton_ = makeButton(localized("announcement.whats_new"), pui::Color::white(), colorFromHex(teal),
                                     "AnnouncementContinueButton");
        continueButton_->addTarget([this](pui::Control&) { continueTapped(); }, pui::ControlEvent::touchUpInside);
    }
    return *continueButton_;
}

pui::StackView& AnnouncementView::buttonsStackView() {
    if (!buttonsStackView_) {
        // Both accessors must run first, because the list below reads the members directly and
        // they are null until then.
        dismissButton();
        continueButton();
        buttonsStackView_ = std::make_shared<pui::StackView>(
            std::vector<std::shared_ptr<pui::View>>{dismissButton_, continueButton_});
        buttonsStackView_->setAxis(pui::LayoutAxis::horizontal);
        // In a view 375 wide, the paddings of 20 and the gap of 19 leave 316, so each button gets
        // 158.
        buttonsStackView_->setDistribution(pui::StackViewDistribution::fillEqually);
        buttonsStackView_->setAlignment(pui::StackViewAlignment::fill);
        buttonsStackView_->setSpacing(19);
        addSubview(buttonsStackView_);
    }
    return *buttonsStackView_;
}

void AnnouncementView::setup() {
    setBackgroundColor(pui::Color::black());
    anchor(dismissButton(), {.height = 40});
    anchor(continueButton(), {.height = 40});
    // The frames still have the height of 40 from makeButton, so the radius is 20 and the ends are
    // half circles.
    for (auto* button : {&dismissButton(), &continueButton()})
        quorvo::ui::setCornerRadius(*button, button->frame().size.height / 2);
    anchor(buttonsStackView(), {.bottom = bottomAnchor(),
                                .paddingBottom = 18,
                                .leading = leadingAnchor(),
                                .paddingLeading = 20,
                                .trailing = trailingAnchor(),
                                .paddingTrailing = 20});
    anchor(titleLabel(), {.bottom = buttonsStackView().topAnchor(),
                          .paddingBottom = 14,
                          .leading = leadingAnchor(),
                          .paddingLeading = 20,
                          .trailing = trailingAnchor(),
                          .paddingTrailing = 20});
}

// Without a callback the tap has no effect.
void AnnouncementView::dismissTapped() {
    if (onDismiss) onDismiss();
}

void AnnouncementView::continueTapped() {
    if (onContinue) onContinue();
}

}  // namespace quorvo::recordings
