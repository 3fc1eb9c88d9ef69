/*
 * Shows a country as a table row with its flag, name and dial code, and provides a view that fills
 * itself from the "FlagView" nib. Setting a country fills the outlets and requests a layout pass,
 * which sizes the code label to its text and leaves the name the remaining width.
 */
#include "QuorvoLogin/CountryCodeTableViewCell.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/Fatal.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::login {

using namespace platform::ui;

std::optional<Image> flagImage(const std::string& countryCode) {
    std::string code = countryCode;
    // The unsigned char parameter matters: toupper is undefined for negative char values. "us"
    // gives "Flag.US".
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    return Image::named("Flag." + code);
}

void CountryCodeTableViewCell::setCountry(std::optional<managers::Country> country) {
    country_ = std::move(country);
    // Setting no country leaves the previous texts and flag on display.
    if (!country_) return;
    if (!countryCodeLabel || !countryNameLabel || !countryImageView) {
        platform::fatalError("CountryCodeTableViewCell: an outlet of the nib is not connected");
    }
    countryCodeLabel->setText(country_->dialCode);
    countryNameLabel->setText(country_->name);
    countryImageView->setImage(flagImage(country_->code));
    // The code label's width depends on its text, so both labels must be placed again.
    setNeedsLayout();
}

void CountryCodeTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    selectionStyle = TableViewCellSelectionStyle::none;
    setBackgroundColor(Color::white());
    if (countryCodeLabel) countryCodeLabel->setTextColor(Color::black());
    if (countryNameLabel) {
        countryNameLabel->setTextColor(Color::black());
        countryNameLabel->adjustsFontSizeToFitWidth = true;
        countryNameLabel->minimumScaleFactor = 0.8;
    }
}

void CountryCodeTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!countryCodeLabel || !countryNameLabel) return;
    // 16 points from the trailing edge, 8 between the name and the code.
    constexpr double margin = 16, gap = 8;
    const Rect content = contentView().bounds();
    const Rect name = countryNameLabel->frame();
    const Rect code = countryCodeLabel->frame();
    const double codeWidth = std::ceil(countryCodeLabel->intrinsicContentSize().width);
    // With a content width of 375 and a code 40.3 wide, rounded up to 41, the code starts at 318;
    // a name starting at 60 then gets 250.
    const double codeX = content.width() - margin - codeWidth;
    countryCodeLabel->setFrame({codeX, code.minY(), codeWidth, code.height()});
    countryNameLabel->setFrame({name.minX(), name.minY(), std::max(0.0, codeX - gap - name.minX()), name.height()});
}

FlagView::FlagView() { setup(); }

FlagView::FlagView(Rect frame) : View(frame) { setup(); }

std::shared_ptr<View> FlagView::loadViewFromNib() {
    auto objects = Nib("FlagView").instantiate(this);
    if (objects.empty()) platform::fatalError("FlagView: the nib \"FlagView\" has no top-level object");
    // A null first object is replaced by an empty view, so setup can use the result unchecked.
    return objects.front() ? objects.front() : std::make_shared<View>();
}

void FlagView::setup() {
    view = loadViewFromNib();
    view->setFrame(bounds());
    view->setClipsToBounds(true);
    // Lets the loaded view follow later size changes, since its frame is set only here.
    view->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    addSubview(view);
}

}  // namespace quorvo::login
