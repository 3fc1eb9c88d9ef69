/*
 * Draws one access number as a table row: a flag, the country, the location and the phone number,
 * in the picker's palette. The labels and the flag are set from outside before awakeFromNib gives
 * them their look; configure then fills them for each number the row shows. Measuring and placing
 * share one helper, stack, so the height from sizeThatFits and the frames from layoutSubviews rest
 * on the same sums. Selection and highlighting both recolour the row through updateAppearance, but
 * only selection calls onSelected.
 */
#include "QuorvoRecord/AccessNumberTableViewCell.hpp"

#include <algorithm>
#include <cctype>

#include "QuorvoManagers/PhoneFormat.hpp"
#include "AccessNumbersPalette.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

constexpr double textLeading = 72;
constexpr double textTrailing = 16;

// The labels' heights at the width (at least their designed 24, 20 and 18
// points) and the row's height around them: the designed 80 points while
// the texts fit it (a fraction of a point over them comes out of the
// bottom margin), else 8 points above and 6 below the texts.
struct TextStack {
    double country, description, phone;
    double rowHeight() const { return std::max(80.0, 8 + country + description + 2 + phone + 6); }
};

// At a row width of 375 the texts get 375 − 72 − 16 = 287 points. With one line each the sum is 8
// + 24 + 20 + 2 + 18 + 6 = 78, so the row stays at 80; a country that wraps to 48 points makes it
// 102. A row narrower than its margins measures at width 0, not at a negative one.
TextStack stack(const Label& country, const Label& description, const Label& phone, double rowWidth) {
    const double width = std::max(0.0, rowWidth - textLeading - textTrailing);
    auto fit = [width](const Label& label, double least) {
        return std::max(least, label.sizeThatFits({width, 0}).height);
    };
    return {fit(country, 24), fit(description, 20), fit(phone, 18)};
}

}  // namespace

// Tries the national form for the default region, then the international one; a number that
// neither can format is shown as it came, so the result is never missing.
std::string AccessNumberTableViewCell::formattedNumber(const std::string& phoneNumber) {
    auto format = managers::PhoneFormat::shared();
    const auto region = managers::PhoneFormat::defaultRegionCode();
    if (auto national = format->format(phoneNumber, region, managers::PhoneNumberFormat::national)) return *national;
    if (auto international = format->format(phoneNumber, region, managers::PhoneNumberFormat::international)) {
        return *international;
    }
    return phoneNumber;
}

void AccessNumberTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    const auto& colors = detail::accessNumbersPalette();
    setBackgroundColor(colors.backgroundColor);
    countryLabel->setFont(Font::preferredFont(TextStyle::title3));
    countryLabel->setTextColor(colors.cellTitleColor);
    descriptionLabel->setFont(Font::preferredFont(TextStyle::body));
    descriptionLabel->setTextColor(colors.cellAltDetailsColor);
    phoneLabel->setFont(Font::preferredFont(TextStyle::subheadline));
    phoneLabel->setTextColor(colors.cellDetailsColor);
    for (const auto& label : {countryLabel, descriptionLabel, phoneLabel}) label->setText(std::nullopt);
    flag->setImage(std::nullopt);
    setAccessibilityIdentifier("AccessNumberTableViewCell");
}

void AccessNumberTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The narrow row's font has to be set before stack measures the country below, or the frames
    // would be worked out for the wrong font.
    if (bounds().size.width <= narrowCellWidth) {
        constraintFlagWidth = narrowFlagWidth;
        countryLabel->setFont(Font::preferredFont(TextStyle::body));
    }
    const double width = contentView().bounds().width();
    const auto texts = stack(*countryLabel, *descriptionLabel, *phoneLabel, width);
    const double textWidth = std::max(0.0, width - textLeading - textTrailing);
    countryLabel->setFrame({textLeading, 8, textWidth, texts.country});
    descriptionLabel->setFrame({textLeading, 8 + texts.country, textWidth, texts.description});
    phoneLabel->setFrame({textLeading, 8 + texts.country + texts.description + 2, textWidth, texts.phone});
    auto frame = flag->frame();
    frame.size.width = constraintFlagWidth;
    // The flag keeps its own height and is centred in the row, so it stays in the middle when
    // wrapped texts make the row taller.
    frame.origin.y = (contentView().bounds().height() - frame.size.height) / 2;
    flag->setFrame(frame);
}

// Measures the country on a temporary label, because the row may be asked for its height before
// layoutSubviews has set the narrow font, and a const method should not change the real label. A
// width of 0 or less falls back to the current bounds.
Size AccessNumberTableViewCell::sizeThatFits(Size size) const {
    const double width = size.width > 0 ? size.width : bounds().width();
    if (!countryLabel || !descriptionLabel || !phoneLabel) return TableViewCell::sizeThatFits(size);
    // The narrow row's country font, as layoutSubviews sets it.
    Label country;
    country.setFont(width <= narrowCellWidth ? Font::preferredFont(TextStyle::body) : countryLabel->font());
    country.setNumberOfLines(0);
    country.setText(countryLabel->text());
    return {width, stack(country, *descriptionLabel, *phoneLabel, width).rowHeight()};
}

// Sets every text and the flag even when the number or one of its parts is missing, so a reused
// row keeps nothing of the number it showed before.
void AccessNumberTableViewCell::configure(std::shared_ptr<const sdk::AccessNumberObject> number) {
    accessNumber = std::move(number);
    std::optional<Image> image;
    if (accessNumber && accessNumber->countryCode) {
        std::string code = *accessNumber->countryCode;
        std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
        // Flag images are looked up by upper-case code: "us" gives "Flag.US". Without a country
        // code the flag stays empty.
        image = Image::named("Flag." + code);
    }
    flag->setImage(image);
    countryLabel->setText(accessNumber ? accessNumber->countryName() : std::nullopt);
    descriptionLabel->setText(accessNumber ? accessNumber->location : std::nullopt);
    phoneLabel->setText(accessNumber && accessNumber->phoneNumber
                            ? std::optional<std::string>(formattedNumber(*accessNumber->phoneNumber))
                            : std::nullopt);
}

void AccessNumberTableViewCell::updateAppearance(bool on, bool animated) {
    const auto& colors = detail::accessNumbersPalette();
    // A row without a handler can't be chosen, so it takes the normal colours even while selected
    // or highlighted.
    if (on && onSelected) {
        for (const auto& label : {countryLabel, descriptionLabel, phoneLabel}) label->setTextColor(colors.cellSelectedColor);
        layer().setBackgroundColor(colors.cellSelectedBackgroundColor);
        return;
    }
    // The palette is captured by value, so the closure doesn't depend on the reference above.
    auto restore = [this, colors] {
        countryLabel->setTextColor(colors.cellTitleColor);
        descriptionLabel->setTextColor(colors.cellAltDetailsColor);
        phoneLabel->setTextColor(colors.cellDetailsColor);
        layer().setBackgroundColor(Color::clear());
    };
    if (animated) View::animate(0.5, restore);
    else restore();
}

// The row is recoloured first, then the handler runs; deselecting only restores the colours.
void AccessNumberTableViewCell::setSelected(bool selected, bool animated) {
    updateAppearance(selected, animated);
    if (selected && onSelected) onSelected();
}

void AccessNumberTableViewCell::setHighlighted(bool highlighted, bool animated) { updateAppearance(highlighted, animated); }

}  // namespace quorvo::record
