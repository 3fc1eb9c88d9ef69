/*
 * Builds one row of the call list in code and fills it from a call. The constructor creates the
 * subviews, fixes their constraints and sets what is the same in every row, such as fonts, colors
 * and the transcribed caption. A later configure() writes only what depends on the call. Because
 * the table reuses cells, configure() sets each of those properties on both sides of every choice,
 * so a value from the row shown before doesn't linger.
 */
#include "QuorvoStatistics/AnalyticsCallListTableViewCell.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "StatisticsViews.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::statistics {

using namespace platform::ui;

AnalyticsCallListTableViewCell::AnalyticsCallListTableViewCell(TableViewCellStyle style, std::string identifier)
    : TableViewCell(style, std::move(identifier)) {
    // The styles are set once here because configure() formats each call's creation time with this
    // same formatter.
    formatter.setDateStyle(platform::DateFormatter::Style::medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    selectionStyle = TableViewCellSelectionStyle::none;
    auto& content = contentView();
    content.setBackgroundColor(ui::colorFromHex("27272A"));

    typeImageView = makeConstrained<ImageView>("AnalyticsCallType");
    typeImageView->contentMode = ContentMode::scaleAspectFit;
    typeLabel = makeConstrained<Label>("AnalyticsCallTypeLabel");
    typeLabel->setTextColor(Color::white());
    typeLabel->setFont(Font::systemFont(9, FontWeight::bold));
    nameLabel = makeConstrained<Label>("AnalyticsCallName");
    nameLabel->setTextColor(Color::white());
    nameLabel->setFont(Font::systemFont(19, FontWeight::bold));
    dateLabel = makeConstrained<Label>("AnalyticsCallDate");
    dateLabel->setTextColor(ui::colorFromHex("EBEBF5").withAlphaComponent(0.6));
    dateLabel->setFont(Font::systemFont(12));
    transcribedLabel = makeConstrained<Label>("AnalyticsCallTranscribed");
    transcribedLabel->setTextColor(ui::colorFromHex("6ED560"));
    transcribedLabel->setFont(Font::systemFont(8, FontWeight::medium));
    transcribedLabel->setText(ui::localized("label.transcribed_uppercased"));
    stackView = makeConstrained<StackView>("AnalyticsCallStack");
    stackView->setAxis(LayoutAxis::vertical);
    stackView->setDistribution(StackViewDistribution::fillProportionally);
    stackView->setAlignment(StackViewAlignment::fill);
    stackView->setSpacing(6);
    stackView->addArrangedSubview(nameLabel);
    stackView->addArrangedSubview(dateLabel);

    // The views must be inside the content view before the constraints below are activated, since
    // a constraint needs a common ancestor for its two ends. The name and date labels are left out
    // because the stack view already took them in as arranged subviews.
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{typeImageView, typeLabel, stackView,
                                                                         transcribedLabel}) {
        content.addSubview(v);
    }
    // The icon covers x 28 to 49 (28 + 21), which leaves 18 points before the stack at 67. The
    // stack alone is centered in the row and the transcribed label hangs below it, so hiding that
    // label doesn't move the name and date.
    LayoutConstraint::activate({
        typeImageView->leadingAnchor().constraint(content.leadingAnchor(), 28),
        typeImageView->topAnchor().constraint(content.topAnchor(), 31),
        typeImageView->widthAnchor().constraint(21.0),
        typeImageView->heightAnchor().constraint(15.0),
        typeLabel->topAnchor().constraint(typeImageView->bottomAnchor(), 4),
        typeLabel->centerXAnchor().constraint(typeImageView->centerXAnchor()),
        stackView->leadingAnchor().constraint(content.leadingAnchor(), 67),
        stackView->trailingAnchor().constraint(content.trailingAnchor(), -108),
        stackView->centerYAnchor().constraint(content.centerYAnchor()),
        transcribedLabel->topAnchor().constraint(stackView->bottomAnchor(), 6),
        transcribedLabel->leadingAnchor().constraint(stackView->leadingAnchor()),
    });
}

// An empty optional returns before anything is written, so the cell keeps the content it had.
void AnalyticsCallListTableViewCell::configure(const std::optional<sdk::AnalyticsCall>& call) {
    if (!call) return;
    setAccessibilityIdentifier("AnalyticsCallRow-" + call->id);
    dateLabel->setText(formatter.string(call->created));
    // Only a missing label gets the untitled text; a label that is present but empty is shown as
    // it is.
    nameLabel->setText(call->label ? *call->label : ui::localized("label.untitled"));
    transcribedLabel->setHidden(!call->isTranscribed());
    if (call->isMeeting()) {
        typeLabel->setText(ui::localized("label.event_category"));
        typeImageView->setImage(Image::named("Icon.Calendar2Selected"));
    } else {
        typeLabel->setText(ui::localized("label.call_category"));
        typeImageView->setImage(Image::named("iconCall"));
    }
}

}  // namespace quorvo::statistics
