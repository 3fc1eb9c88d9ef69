// The kit's interface files as code: each factory makes the content view
// with its subviews and connects the outlets of the owner it is loaded for.
// Layout inside each file is the kit's own choice; what the controls rely on
// is the outlets.
#include <functional>
#include <memory>
#include <string>

#include "QuorvoUI/ActionButton.hpp"
#include "QuorvoUI/AlertBanner.hpp"
#include "QuorvoUI/AnimatedLogo.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "QuorvoUI/HomeScreenIcon.hpp"
#include "QuorvoUI/ProgressCircle.hpp"
#include "QuorvoUI/RecordingsButton.hpp"
#include "QuorvoUI/QvoAlertViewController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "QuorvoUI/SearchBox.hpp"
#include "QuorvoUI/SocialButton.hpp"
#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/uikit/TextField.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::ui {

using namespace platform::ui;

namespace {

// Margins stay fixed while the size follows the parent: a child 355 wide in a 375 parent, 10 in
// from each side, becomes 380 wide when the parent grows to 400.
constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

// The icon is centred by (60 - 24) / 2 = 18 and stays centred through its flexible top and bottom
// margins. The label starts 12 past the icon, at 12 + 24 + 12 = 48, and ends 12 short of the
// background's edge.
std::vector<std::shared_ptr<View>> alertBanner(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 60});
    auto background = addChild<View>(*content, {10, 0, 355, 60}, flexibleSize);
    background->setBackgroundColor(Color{0.86, 0.21, 0.27, 1});
    auto icon = addChild<ImageView>(*background, {12, 18, 24, 24}, AutoresizingMask::flexibleTopMargin |
                                                                     AutoresizingMask::flexibleBottomMargin);
    auto label = addChild<Label>(*background, {48, 10, 295, 40}, flexibleSize);
    // Zero lifts the limit on lines, so a long message wraps.
    label->setNumberOfLines(0);
    label->setTextColor(Color::white());
    // The cast gives null for a null owner or one of another type; the views are still built and
    // returned, only no outlets are set.
    if (auto* banner = dynamic_cast<AlertBanner*>(owner)) {
        banner->background = background;
        banner->icon = icon;
        banner->label = label;
    }
    return {content};
}

// The circle and the spinner share one frame, inset by 4 on each side, so either can stand in the
// other's place. Both are left visible here.
std::vector<std::shared_ptr<View>> progressCircle(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 32, 32});
    auto circle = addChild<ImageView>(*content, {4, 4, 24, 24}, flexibleSize);
    auto spinner = addChild<SyncIndicatorView>(*content, {4, 4, 24, 24}, flexibleSize);
    if (auto* o = dynamic_cast<ProgressCircle*>(owner)) {
        o->imageViewCircle = circle;
        o->syncIndicator = spinner;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> animatedLogo(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 120, 120});
    auto blur = addChild<ImageView>(*content, {0, 0, 120, 120}, flexibleSize);
    // If the asset is not found, an image with the same name and the size of its view is used
    // instead.
    blur->setImage(Image::named("Logo.Blur").value_or(Image("Logo.Blur", {120, 120})));
    // Added after the blur, the logo is drawn on top of it, inset by 20 on each side.
    auto logo = addChild<ImageView>(*content, {20, 20, 80, 80}, flexibleSize);
    logo->setImage(Image::named("Logo").value_or(Image("Logo", {80, 80})));
    if (auto* o = dynamic_cast<AnimatedLogo*>(owner)) {
        o->blur = blur;
        o->logo = logo;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> actionButton(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 300, 56});
    auto label = addChild<Label>(*content, {16, 0, 268, 56}, flexibleSize);
    label->textAlignment = TextAlignment::center;
    // The spinner sits at the centre of the label's area: (300 - 24) / 2 = 138 and (56 - 24) / 2 =
    // 16. With all four margins flexible and no flexible size, it stays centred at 24 by 24.
    auto spinner = addChild<SyncIndicatorView>(*content, {138, 16, 24, 24},
                                            AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                                                AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin);
    if (auto* o = dynamic_cast<ActionButton*>(owner)) {
        o->label = label;
        o->syncIndicator = spinner;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> selectableBlueButton(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 300, 56});
    // The contentView outlet is this inner box, not the outer view returned to the loader. The
    // name label starts 12 past the icon, at 16 + 24 + 12 = 52, and leaves 16 at the trailing
    // edge.
    auto box = addChild<View>(*content, {0, 0, 300, 56}, flexibleSize);
    auto icon = addChild<ImageView>(*box, {16, 16, 24, 24});
    auto name = addChild<Label>(*box, {52, 0, 232, 56}, flexibleSize);
    if (auto* o = dynamic_cast<SelectableBlueButton*>(owner)) {
        o->contentView = box;
        o->iconImageView = icon;
        o->nameLabel = name;
    }
    return {content};
}

// This content is laid out by constraints, unlike the others here, because the owner is handed
// four of them and can resize the parts through them. At the starting values the row takes 20 + 5
// + 80 = 105 of its 120 points.
std::vector<std::shared_ptr<View>> socialButton(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 120, 30});
    auto image = std::make_shared<ImageView>();
    auto label = std::make_shared<Label>();
    // A word wider than its third of the row at a large text size shrinks
    // to fit it.
    label->adjustsFontSizeToFitWidth = true;
    label->minimumScaleFactor = 0.5;
    for (auto& v : std::vector<std::shared_ptr<View>>{image, label}) {
        // Constraints derived from the autoresizing mask would conflict with those below, so they
        // are turned off. Both views also join the content before activation, since constraints
        // between views need a common ancestor.
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(v);
    }
    auto imageHeight = image->heightAnchor().constraint(20.0);
    auto labelHeight = label->heightAnchor().constraint(20.0);
    auto labelLeading = label->leadingAnchor().constraint(image->trailingAnchor(), 5);
    auto labelWidth = label->widthAnchor().constraint(80.0);
    // The image's width is tied to its height, so the one height constraint given to the owner
    // resizes it as a square.
    LayoutConstraint::activate({image->leadingAnchor().constraint(content->leadingAnchor()),
                                image->centerYAnchor().constraint(content->centerYAnchor()),
                                image->widthAnchor().constraint(image->heightAnchor()), imageHeight,
                                label->centerYAnchor().constraint(content->centerYAnchor()), labelHeight,
                                labelLeading, labelWidth});
    if (auto* o = dynamic_cast<SocialButton*>(owner)) {
        o->imageView = image;
        o->label = label;
        o->constraintImageViewHeight = imageHeight;
        o->constraintLabelHeight = labelHeight;
        o->constraintLabelLeading = labelLeading;
        o->constraintLabelWidth = labelWidth;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> disclosureButton(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 300, 44});
    // The label is inset by 15 on each side: 300 - 30 = 270.
    auto label = addChild<Label>(*content, {15, 0, 270, 44}, flexibleSize);
    if (auto* o = dynamic_cast<DisclosureButton*>(owner)) o->textLabel = label;
    return {content};
}

std::vector<std::shared_ptr<View>> homeScreenIcon(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 80, 100});
    // The icon is centred at the design width, (80 - 60) / 2 = 10, and the label starts 6 below
    // its bottom edge, at 66.
    auto icon = addChild<ImageView>(*content, {10, 0, 60, 60});
    auto label = addChild<Label>(*content, {0, 66, 80, 20}, AutoresizingMask::flexibleWidth);
    label->textAlignment = TextAlignment::center;
    if (auto* o = dynamic_cast<HomeScreenIcon*>(owner)) {
        o->icon = icon;
        o->label = label;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> searchBox(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 300, 36});
    auto background = addChild<View>(*content, {0, 0, 300, 36}, flexibleSize);
    auto icon = addChild<ImageView>(*content, {8, 8, 20, 20});
    // The spinner has the icon's exact frame so that it can take its place. The text field starts
    // 8 past them, at 8 + 20 + 8 = 36.
    auto spinner = addChild<SyncIndicatorView>(*content, {8, 8, 20, 20});
    auto field = addChild<TextField>(*content, {36, 0, 256, 36}, flexibleSize);
    setLightGreyPlaceholder(*field, "Search");
    if (auto* o = dynamic_cast<SearchBox*>(owner)) {
        o->background = background;
        o->icon = icon;
        o->syncIndicator = spinner;
        o->textfield = field;
        std::weak_ptr<TextField> weakField = field;
        // The handler holds the owner as a plain pointer, because a shared one would make a cycle
        // through the field. The field must therefore send no edits once the owner is gone.
        field->addTarget([o](Control&) { o->textChanged(); }, ControlEvent::editingChanged);
    }
    return {content};
}

// The owner is ignored because the cell is itself the top object and carries its own outlets. They
// are connected before it is returned, as awakeFromNib requires them.
std::vector<std::shared_ptr<View>> defaultTableViewCell(Responder*) {
    auto cell = std::make_shared<DefaultTableViewCell>(TableViewCellStyle::defaultStyle, DefaultTableViewCell::reuseIdentifier);
    cell->setFrame({0, 0, 375, 60});
    auto& content = cell->contentView();
    // Title and details widen with the row, while the tag and the indicator keep their distance
    // from the trailing edge. If the content grows by 25, the title goes from 260 to 285 wide and
    // the tag moves from x 280 to 305.
    cell->title = addChild<Label>(content, {16, 8, 260, 24}, AutoresizingMask::flexibleWidth);
    cell->details = addChild<Label>(content, {16, 34, 260, 18}, AutoresizingMask::flexibleWidth);
    cell->tagLabel = addChild<Label>(content, {280, 20, 50, 20}, AutoresizingMask::flexibleLeftMargin);
    cell->disclosureIndicator = addChild<ImageView>(content, {343, 23, 8, 13}, AutoresizingMask::flexibleLeftMargin);
    // Another image in the indicator's place (a row's checkmark) keeps its shape.
    cell->disclosureIndicator->contentMode = ContentMode::scaleAspectFit;
    cell->title->setAccessibilityIdentifier("DefaultCellTitle");
    return {cell};
}

std::vector<std::shared_ptr<View>> defaultSectionHeader(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 40});
    // The label is inset by 16 at the sides and top and by 4 at the bottom, which sets it close to
    // the rows below.
    auto label = addChild<Label>(*content, {16, 16, 343, 20}, flexibleSize);
    if (auto* o = dynamic_cast<DefaultSectionHeader*>(owner)) o->label = label;
    return {content};
}

}  // namespace

std::vector<std::shared_ptr<View>> recordingsButton(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 80, 80});
    auto play = addChild<ImageView>(*content, {0, 0, 80, 80}, flexibleSize);
    play->setImage(Image::named("playRecordingsIcon").value_or(Image("playRecordingsIcon", {80, 80})));
    play->contentMode = ContentMode::scaleAspectFit;
    // The badge: a red disc with the count in white, placed by the button.
    auto badge = std::make_shared<View>(Rect{0, 0, 34, 34});
    badge->setBackgroundColor(Color::systemRed());
    // Half of the 34 point side turns the square into a circle.
    badge->layer().setCornerRadius(17);
    auto count = addChild<Label>(*badge, {0, 0, 34, 34}, flexibleSize);
    count->textAlignment = TextAlignment::center;
    count->setTextColor(Color::white());
    count->setFont(Font::systemFont(15, FontWeight::semibold));
    // The badge is not a subview of the content, so without a RecordingsButton to take it, it is
    // released when this function returns.
    if (auto* o = dynamic_cast<RecordingsButton*>(owner)) {
        o->playImageView = play;
        o->badgeView = badge;
        o->badgeLabel = count;
    }
    return {content};
}

// Runs before each hosted load and each cell registration, so it has to be cheap to repeat and
// must not replace earlier entries. The names have to match the strings the controls load by; a
// new interface file needs its line here.
void registerKitInterfaceFiles() {
    registerInterfaceFileIfAbsent("AlertBanner", alertBanner);
    registerInterfaceFileIfAbsent("ProgressCircle", progressCircle);
    registerInterfaceFileIfAbsent("AnimatedLogo", animatedLogo);
    registerInterfaceFileIfAbsent("ActionButton", actionButton);
    registerInterfaceFileIfAbsent("SelectableBlueButton", selectableBlueButton);
    registerInterfaceFileIfAbsent("SocialButton", socialButton);
    registerInterfaceFileIfAbsent("DisclosureButton", disclosureButton);
    registerInterfaceFileIfAbsent("HomeScreenIcon", homeScreenIcon);
    registerInterfaceFileIfAbsent("SearchBox", searchBox);
    registerInterfaceFileIfAbsent("DefaultTableViewCell", defaultTableViewCell);
    registerInterfaceFileIfAbsent("DefaultSectionHeader", defaultSectionHeader);
    registerInterfaceFileIfAbsent("RecordingsButton", recordingsButton);
    // The storyboard gets the same check as the files above, so one registered earlier is kept.
    if (!Storyboard::exists("QvoAlertViewController"))
        Storyboard::registerStoryboard("QvoAlertViewController",
                                       [] { return std::make_shared<QvoAlertViewController>(); });
}

}  // namespace quorvo::ui
