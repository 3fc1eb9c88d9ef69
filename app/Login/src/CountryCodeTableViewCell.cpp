#include "QuorvoLogin/CountryCodeTableViewCell.hpp"

#include <algorithm>
#include <cctype>

#include "platform/core/Fatal.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::login {

using namespace platform::ui;

std::optional<Image> flagImage(const std::string& countryCode) {
    std::string code = countryCode;
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    return Image::named("Flag." + code);
}

void CountryCodeTableViewCell::setCountry(std::optional<managers::Country> country) {
    country_ = std::move(country);
    if (!country_) return;
    if (!countryCodeLabel || !countryNameLabel || !countryImageView) {
        platform::fatalError("CountryCodeTableViewCell: an outlet of the nib is not connected");
    }
    countryCodeLabel->setText(country_->dialCode);
    countryNameLabel->setText(country_->name);
    countryImageView->setImage(flagImage(country_->code));
}

void CountryCodeTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    selectionStyle = TableViewCellSelectionStyle::none;
    setBackgroundColor(Color::white());
    if (countryCodeLabel) countryCodeLabel->setTextColor(Color::black());
    if (countryNameLabel) countryNameLabel->setTextColor(Color::black());
}

FlagView::FlagView() { setup(); }

FlagView::FlagView(Rect frame) : View(frame) { setup(); }

std::shared_ptr<View> FlagView::loadViewFromNib() {
    auto objects = Nib("FlagView").instantiate(this);
    if (objects.empty()) platform::fatalError("FlagView: the nib \"FlagView\" has no top-level object");
    return objects.front() ? objects.front() : std::make_shared<View>();
}

void FlagView::setup() {
    view = loadViewFromNib();
    view->setFrame(bounds());
    view->setClipsToBounds(true);
    view->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    addSubview(view);
}

}  // namespace quorvo::login
