/*
 * Shows one step of an explanation list: a centred title, one or two icons to its right and an
 * arrow pointing on to the next step. The constructor builds the views and their constraints once;
 * after that setModel fills in the content and setType picks the arrow, independently of each
 * other. Both can be called again when the table reuses the cell.
 */
#include "QuorvoRecord/AutomaticRecordingInfoTableViewCell.hpp"

#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::record {

using namespace platform::ui;

namespace {

// A name that is empty or only whitespace gives no image, which clears the image view. A name
// without an asset gives an image that still carries the name, at the 30 by 30 size of the icon
// views.
std::optional<Image> imageNamedUnlessBlank(const std::string& name) {
    const auto first = name.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string::npos) return std::nullopt;
    return Image::named(name).value_or(Image(name, {30, 30}));
}

std::shared_ptr<ImageView> iconView() {
    auto view = std::make_shared<ImageView>();
    view->contentMode = ContentMode::scaleAspectFit;
    return view;
}

}  // namespace

AutomaticRecordingInfoTableViewCell::AutomaticRecordingInfoTableViewCell(TableViewCellStyle style,
                                                                         std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)),
      firstImageView(iconView()),
      secondImageView(iconView()),
      arrowImageView(iconView()),
      titleLabel(std::make_shared<Label>()) {
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextColor(Color::white());
    titleLabel->setFont(Font::systemFont(10, FontWeight::regular));
    titleLabel->textAlignment = TextAlignment::center;
    // The views have to be in the content view before setupLayout runs, since constraints can only
    // be activated between views that share an ancestor.
    for (const auto& view : {std::static_pointer_cast<View>(firstImageView), std::static_pointer_cast<View>(secondImageView),
                             std::static_pointer_cast<View>(arrowImageView), std::static_pointer_cast<View>(titleLabel)}) {
        contentView().addSubview(view);
    }
    setupLayout();
}

void AutomaticRecordingInfoTableViewCell::setupLayout() {
    selectionStyle = TableViewCellSelectionStyle::none;
    auto& content = contentView();
    content.setBackgroundColor(Color{19.0 / 255, 26.0 / 255, 34.0 / 255, 1});
    content.isOpaque = true;
    for (View* view : {static_cast<View*>(firstImageView.get()), static_cast<View*>(secondImageView.get()),
                       static_cast<View*>(arrowImageView.get()), static_cast<View*>(titleLabel.get())}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    // The first icon anchors the whole row. Measured from the cell's centre, the 100-point title
    // spans -90 to 10, the first icon 25 to 55 and the second, 11 points further on, 66 to 96.
    ui::anchor(*firstImageView, {.top = content.topAnchor(), .paddingTop = 10, .width = 30, .height = 30});
    LayoutConstraint::activate({firstImageView->centerXAnchor().constraint(content.centerXAnchor(), 40)});
    LayoutConstraint::activate({
        titleLabel->widthAnchor().constraint(100),
        titleLabel->centerXAnchor().constraint(content.centerXAnchor(), -40),
        titleLabel->centerYAnchor().constraint(firstImageView->centerYAnchor()),
    });
    ui::anchor(*secondImageView, {.leading = firstImageView->trailingAnchor(), .paddingLeading = 11, .width = 30, .height = 30});
    LayoutConstraint::activate({secondImageView->centerYAnchor().constraint(firstImageView->centerYAnchor())});
    // Kept in a member because setType changes the gap later. The icon ends at 40, so with the gap
    // of 10 the 28-point arrow runs from 50 to 78.
    arrowConstraint = arrowImageView->topAnchor().constraint(firstImageView->bottomAnchor(), 10);
    LayoutConstraint::activate({
        arrowImageView->heightAnchor().constraint(28),
        arrowImageView->widthAnchor().constraint(12),
        arrowConstraint,
        arrowImageView->centerXAnchor().constraint(firstImageView->centerXAnchor()),
    });
}

void AutomaticRecordingInfoTableViewCell::setModel(std::optional<RecordingInfo> model) {
    model_ = std::move(model);
    // Without a model the views keep what they last showed.
    if (!model_) return;
    titleLabel->setText(model_->title);
    firstImageView->setImage(imageNamedUnlessBlank(model_->firstImageString));
    secondImageView->setImage(imageNamedUnlessBlank(model_->secondImageString));
    // The last step has nothing to point to, so its arrow is hidden.
    arrowImageView->setHidden(model_->isLast);
}

void AutomaticRecordingInfoTableViewCell::setType(SelectedInfoType type) {
    type_ = type;
    const bool merge = type == SelectedInfoType::merge;
    const char* image = merge ? "shortArrowInfoIcon" : "arrowInfoIcon";
    // The fallback size matches the arrow's width and height constraints.
    arrowImageView->setImage(Image::named(image).value_or(Image(image, {12, 28})));
    // Merge rows use a gap of 5, which moves the arrow up to span 45 to 73. Both cases set the
    // constant, so a reused cell does not keep the other type's gap.
    arrowConstraint->setConstant(merge ? 5 : 10);
}

}  // namespace quorvo::record
