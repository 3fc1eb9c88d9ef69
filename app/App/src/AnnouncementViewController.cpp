/*
 * Builds a scrolling announcement screen: a title, a date, body text and one button, stacked on a
 * black background. Each view comes from an accessor that creates it on first use and returns the
 * same object afterwards. viewDidLoad() calls these accessors, puts the views into the hierarchy
 * and ties them together from top to bottom. A touch on the button leads to
 * continueButtonTapped(), which dismisses the screen.
 */
#include "QuorvoApp/AnnouncementViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::app {

using namespace platform::ui;

namespace {

constexpr double inset = 20;

// A line count of 0 lets a label wrap over as many lines as its text needs, as the title and body
// do; the date passes 1 and stays on a single line.
std::shared_ptr<Label> makeLabel(int lines, const Font& font) {
    auto label = std::make_shared<Label>();
    label->setNumberOfLines(lines);
    label->setTextColor(Color::white());
    label->textAlignment = TextAlignment::left;
    label->setFont(font);
    return label;
}

}  // namespace

ScrollView& AnnouncementViewController::scrollView() {
    if (!scrollView_) {
        scrollView_ = std::make_shared<ScrollView>();
        scrollView_->setBackgroundColor(Color::clear());
    }
    return *scrollView_;
}

View& AnnouncementViewController::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<View>();
        contentView_->setBackgroundColor(Color::clear());
    }
    return *contentView_;
}

Label& AnnouncementViewController::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = makeLabel(0, Font::systemFont(22, FontWeight::bold));
        titleLabel_->setText(ui::localize("announcement.title"));
        titleLabel_->setAccessibilityIdentifier("announcementTitle");
    }
    return *titleLabel_;
}

Label& AnnouncementViewController::dateLabel() {
    if (!dateLabel_) {
        dateLabel_ = makeLabel(1, Font::systemFont(15, FontWeight::regular));
        dateLabel_->setText(ui::localize("announcement.date"));
        dateLabel_->setAccessibilityIdentifier("announcementDate");
    }
    return *dateLabel_;
}

Label& AnnouncementViewController::contentLabel() {
    if (!contentLabel_) {
        contentLabel_ = makeLabel(0, Font::systemFont(15, FontWeight::regular));
        // The line spacing travels in a paragraph style, so the body is set as attributed text,
        // with its colour and font given again in the attributes.
        ParagraphStyle paragraph;
        paragraph.lineSpacing = 7;
        paragraph.alignment = TextAlignment::left;
        TextAttributes attributes;
        attributes.foregroundColor = Color::white();
        attributes.font = Font::systemFont(15, FontWeight::regular);
        attributes.paragraphStyle = paragraph;
        contentLabel_->setAttributedText(AttributedString(ui::localize("announcement.content"), attributes));
        contentLabel_->setAccessibilityIdentifier("announcementContent");
    }
    return *contentLabel_;
}

Button& AnnouncementViewController::continueButton() {
    if (!continueButton_) {
        continueButton_ = std::make_shared<Button>(ButtonType::custom);
        continueButton_->setTitle(std::string());
        continueButton_->titleLabel().setLineBreakMode(LineBreakMode::byWordWrapping);
        continueButton_->titleLabel().textAlignment = TextAlignment::center;
        continueButton_->setBackgroundColor(ui::colorFromHex("2B9D93"));
        ui::setCornerRadius(*continueButton_, 10);
        TextAttributes attributes;
        attributes.foregroundColor = Color::white();
        attributes.font = Font::systemFont(18, FontWeight::semibold);
        continueButton_->setAttributedTitle(AttributedString(ui::localize("announcement.cta"), attributes));
        continueButton_->setAccessibilityIdentifier("announcementContinueButton");
        // The controller owns the button and the button owns this handler, so a strong capture
        // would form a cycle and neither would be freed.
        std::weak_ptr<AnnouncementViewController> weak = sharedAs<AnnouncementViewController>();
        continueButton_->addTarget(
            [weak](Control&) {
                if (auto self = weak.lock()) self->continueButtonTapped();
            },
            ControlEvent::touchUpInside);
    }
    return *continueButton_;
}

void AnnouncementViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(Color::black());

    // The accessor has to run first: it fills scrollView_, which the next line passes on as a
    // pointer and which would otherwise still be null. The views below follow the same pairing.
    auto& scroll = scrollView();
    root.addSubview(scrollView_);
    ui::fillSuperviewSafeArea(scroll);
    auto& content = contentView();
    scroll.addSubview(contentView_);
    ui::fillSuperview(content);
    // The content takes its width from the root view, so the labels have a definite width to wrap
    // at. With a root 375 wide and an inset of 20 on each side, the text gets 375 - 40 = 335.
    LayoutConstraint::activate({content.widthAnchor().constraint(root.widthAnchor())});

    auto& title = titleLabel();
    content.addSubview(titleLabel_);
    ui::anchor(title, {.top = content.topAnchor(), .paddingTop = 70, .leading = content.leadingAnchor(),
                       .paddingLeading = inset, .trailing = content.trailingAnchor(), .paddingTrailing = inset});
    auto& date = dateLabel();
    content.addSubview(dateLabel_);
    ui::anchor(date, {.top = title.bottomAnchor(), .paddingTop = 12, .leading = content.leadingAnchor(),
                      .paddingLeading = inset, .trailing = content.trailingAnchor(), .paddingTrailing = inset});
    auto& text = contentLabel();
    content.addSubview(contentLabel_);
    ui::anchor(text, {.top = date.bottomAnchor(), .paddingTop = 20, .leading = content.leadingAnchor(),
                      .paddingLeading = inset, .trailing = content.trailingAnchor(), .paddingTrailing = inset});
    auto& button = continueButton();
    content.addSubview(continueButton_);
    // The button closes the vertical chain: it hangs from the text and is also tied to the
    // content's bottom, so the content's height follows from the text. The fixed parts add up to
    // 70 + 12 + 20 + 30 + 50 + 40 = 222, plus the heights of the three labels.
    ui::anchor(button, {.top = text.bottomAnchor(), .paddingTop = 30, .bottom = content.bottomAnchor(),
                        .paddingBottom = 40, .leading = content.leadingAnchor(), .paddingLeading = inset,
                        .trailing = content.trailingAnchor(), .paddingTrailing = inset, .height = 50});
}

void AnnouncementViewController::continueButtonTapped() { dismiss(true); }

}  // namespace quorvo::app
