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


}  // namespace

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
    if (bounds().size.width <= narrowCellWidth) {
        constraintFlagWidth = narrowFlagWidth;
        countryLabel->setFont(Font::preferredFont(TextStyle::body));
    }
    auto frame = flag->frame();
    frame.size.width = constraintFlagWidth;
    flag->setFrame(frame);
}

void AccessNumberTableViewCell::configure(std::shared_ptr<const sdk::AccessNumberObject> number) {
    accessNumber = std::move(number);
    std::optional<Image> image;
    if (accessNumber && accessNumber->countryCode) {
        std::string code = *accessNumber->countryCode;
        std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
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
    if (on && onSelected) {
        for (const auto& label : {countryLabel, descriptionLabel, phoneLabel}) label->setTextColor(colors.cellSelectedColor);
        layer().setBackgroundColor(colors.cellSelectedBackgroundColor);
        return;
    }
    auto restore = [this, colors] {
        countryLabel->setTextColor(colors.cellTitleColor);
        descriptionLabel->setTextColor(colors.cellAltDetailsColor);
        phoneLabel->setTextColor(colors.cellDetailsColor);
        layer().setBackgroundColor(Color::clear());
    };
    if (animated) View::animate(0.5, restore);
    else restore();
}

void AccessNumberTableViewCell::setSelected(bool selected, bool animated) {
    updateAppearance(selected, animated);
    if (selected && onSelected) onSelected();
}

void AccessNumberTableViewCell::setHighlighted(bool highlighted, bool animated) { updateAppearance(highlighted, animated); }

}  // namespace quorvo::record
