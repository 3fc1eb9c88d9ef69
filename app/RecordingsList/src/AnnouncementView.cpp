#include "QuorvoRecordingsList/AnnouncementView.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Font.hpp"

namespace quorvo::recordings {

namespace ui = platform::ui;
using quorvo::ui::anchor;
using quorvo::ui::colorFromHex;
using quorvo::ui::localized;

namespace {

constexpr std::string_view teal = "2B9D93";

std::shared_ptr<ui::Button> makeButton(const std::string& title, ui::Color background, ui::Color text,
                                       std::string identifier) {
    auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, 0, 40});
    button->setBackgroundColor(background);
    button->setAttributedTitle(ui::AttributedString(
        title, ui::TextAttributes{.font = ui::Font::systemFont(15, ui::FontWeight::semibold), .foregroundColor = text}));
    button->titleLabel().setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    button->titleLabel().textAlignment = ui::TextAlignment::center;
    button->setAccessibilityIdentifier(std::move(identifier));
    return button;
}

}  // namespace

AnnouncementView::AnnouncementView(ui::Rect frame) : View(frame) {
    setAccessibilityIdentifier("AnnouncementView");
    setup();
}

AnnouncementView::AnnouncementView(FromArchive) : View(ui::Rect{}) {}

ui::Label& AnnouncementView::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<ui::Label>();
        titleLabel_->setFont(ui::Font::systemFont(15, ui::FontWeight::regular));
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setText(localized("announcement.alert_title"));
        titleLabel_->setAccessibilityIdentifier("AnnouncementTitle");
        addSubview(titleLabel_);
    }
    return *titleLabel_;
}

ui::Button& AnnouncementView::dismissButton() {
    if (!dismissButton_) {
        dismissButton_ = makeButton(localized("label.dismiss"), colorFromHex(teal), ui::Color::white(),
                                    "AnnouncementDismissButton");
        dismissButton_->addTarget([this](ui::Control&) { dismissTapped(); }, ui::ControlEvent::touchUpInside);
    }
    return *dismissButton_;
}

ui::Button& AnnouncementView::continueButton() {
    if (!continueButton_) {
        continueButton_ = makeButton(localized("announcement.whats_new"), ui::Color::white(), colorFromHex(teal),
                                     "AnnouncementContinueButton");
        continueButton_->addTarget([this](ui::Control&) { continueTapped(); }, ui::ControlEvent::touchUpInside);
    }
    return *continueButton_;
}

ui::StackView& AnnouncementView::buttonsStackView() {
    if (!buttonsStackView_) {
        dismissButton();
        continueButton();
        buttonsStackView_ = std::make_shared<ui::StackView>(
            std::vector<std::shared_ptr<ui::View>>{dismissButton_, continueButton_});
        buttonsStackView_->setAxis(ui::LayoutAxis::horizontal);
        buttonsStackView_->setDistribution(ui::StackViewDistribution::fillEqually);
        buttonsStackView_->setAlignment(ui::StackViewAlignment::fill);
        buttonsStackView_->setSpacing(19);
        addSubview(buttonsStackView_);
    }
    return *buttonsStackView_;
}

void AnnouncementView::setup() {
    setBackgroundColor(ui::Color::black());
    anchor(dismissButton(), {.height = 40});
    anchor(continueButton(), {.height = 40});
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

void AnnouncementView::dismissTapped() {
    if (onDismiss) onDismiss();
}

void AnnouncementView::continueTapped() {
    if (onContinue) onContinue();
}

}  // namespace quorvo::recordings
