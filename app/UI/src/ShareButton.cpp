/*
 * Styles a share button with a title, palette colours and an icon at its leading edge. The
 * constructor only creates the icon view; styling waits for awakeFromNib, which runs setup and, at
 * its end, layoutIcon.
 */
#include "QuorvoUI/ShareButton.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/Screen.hpp"

namespace quorvo::ui {

using namespace platform::ui;

ShareButton::ShareButton() : ShareButton(Rect{}) {}

ShareButton::ShareButton(Rect frame) : Button(frame), iconImageView(std::make_shared<ImageView>()) {}

void ShareButton::awakeFromNib() {
    Button::awakeFromNib();
    setup();
}

void ShareButton::setup() {
    const bool rightToLeft = Screen::layoutDirection() == LayoutDirection::rightToLeft;
    // In right-to-left layouts the icon's leading edge is the right one, where the title is
    // aligned too, so the title needs the wider inset to stay clear of the icon.
    setTitleEdgeInsets({0, 0, 0, rightToLeft ? 50.0 : 20.0});
    setTitle(localized("label.share"), ControlStates::normal);
    const auto& palette = PaletteManager::shared().palette;
    // Without a palette the colours stay as they were, while the title, font and icon are still
    // set.
    if (palette) setTitleColor(palette->shareButtonTitleColor, ControlStates::normal);
    titleLabel().setFont(Font::systemFont(16, FontWeight::medium));
    if (palette) setBackgroundColor(palette->shareButtonBackgroundColor);
    layer().setCornerRadius(12);
    layer().masksToBounds = true;
    icon = Image::named(iconName).value_or(Image(std::string(iconName), {24, 24}));
    iconImageView->setImage(icon);
    if (palette) setTintColor(palette->audioPlayerIconColor);
    layoutIcon();
}

void ShareButton::layoutIcon() {
    iconImageView->contentMode = ContentMode::scaleAspectFit;
    iconImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(iconImageView);
    contentHorizontalAlignment = ContentHorizontalAlignment::right;
    setContentEdgeInsets({0, 10, 0, 0});
    // Top inset and vertical centring together fix the icon's height: in a button 50 high it is 50
    // - 2 * 9 = 32, and the last constraint makes it as wide.
    LayoutConstraint::activate({iconImageView->topAnchor().constraint(topAnchor(), 9),
                                iconImageView->leadingAnchor().constraint(leadingAnchor(), 20),
                                iconImageView->centerYAnchor().constraint(centerYAnchor()),
                                iconImageView->widthAnchor().constraint(iconImageView->heightAnchor())});
}

}  // namespace quorvo::ui
