/*
 * Builds a table row with a title, details, a tag and a trailing indicator, and a section header
 * view, both coloured from kitPalette(). For the row, registerIn makes the interface file known to
 * a table, and awakeFromNib then checks the outlets and sets the resting look. Highlighting and
 * selection share applyHighlight, and selection goes on to run onSelected. A newly set indicator
 * image is not mirrored, so the methods that set one finish with flipForRightToLeft.
 */
#include "QuorvoUI/DefaultTableViewCell.hpp"

#include "KitPalette.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/Font.hpp"

namespace quorvo::ui {

using namespace platform::ui;

// When the named asset is not found, an image of the same name sized 8 by 13 takes its place,
// which matches the indicator frame in the interface file and gives fitDisclosureIndicator a size
// to work from.
DefaultTableViewCell::DefaultTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)),
      disclosureImage(Image::named("Cell.DisclosureIndicator").value_or(Image("Cell.DisclosureIndicator", {8, 13}))) {}

void DefaultTableViewCell::registerIn(TableView& table) {
    // The kit's files are registered first so that the nib name handed to the table already
    // exists.
    registerKitInterfaceFiles();
    table.registerCellNib("DefaultTableViewCell", reuseIdentifier);
}

void DefaultTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    // The outlets are checked before anything below dereferences them.
    requireOutlet(details, "DefaultTableViewCell", "details");
    requireOutlet(disclosureIndicator, "DefaultTableViewCell", "disclosureIndicator");
    requireOutlet(title, "DefaultTableViewCell", "title");
    requireOutlet(tagLabel, "DefaultTableViewCell", "tagLabel");
    const auto palette = kitPalette();
    setBackgroundColor(palette.backgroundColor);
    title->setTextColor(palette.cellTitleColor);
    title->setText(std::nullopt);
    title->setFont(Font::preferredFont(TextStyle::title3));
    details->setTextColor(palette.cellDetailsColor);
    details->setText(std::nullopt);
    details->setFont(Font::preferredFont(TextStyle::footnote));
    disclosureIndicator->setImage(disclosureImage);
    tagLabel->setTextColor(Color{56.0 / 255, 188.0 / 255, 88.0 / 255, 1});
    tagLabel->setFont(Font::systemFont(15, FontWeight::medium));
    tagLabel->setText(std::nullopt);
    // The tag starts hidden, so giving the label a text is not enough to show it.
    tagLabel->setHidden(true);
    flipForRightToLeft();
}

// Mirrors whatever image the indicator holds at this moment, so it has to run after the image is
// set. Left-to-right layouts leave the image as it is.
void DefaultTableViewCell::flipForRightToLeft() {
    if (View::userInterfaceLayoutDirection(semanticContentAttribute) != LayoutDirection::rightToLeft) return;
    if (auto image = disclosureIndicator->image()) disclosureIndicator->setImage(image->withHorizontallyFlippedOrientation());
}

// Template mode makes the picture take the indicator's tint, which is how the highlight and
// resting colours reach it. With no disclosure image the result is empty, and setting that clears
// the indicator.
std::optional<Image> DefaultTableViewCell::templateDisclosureImage() const {
    if (!disclosureImage) return std::nullopt;
    return disclosureImage->withRenderingMode(ImageRenderingMode::alwaysTemplate);
}

void DefaultTableViewCell::traitCollectionDidChange(const TraitCollection& previous) {
    TableViewCell::traitCollectionDidChange(previous);
    // The cell factory sets the frame before it connects the outlets, so a callback has to cope
    // with a null title; title stands here for all the outlets.
    if (!title) return;
    title->setFont(Font::preferredFont(TextStyle::title3));
    details->setFont(Font::preferredFont(TextStyle::subheadline));
}

void DefaultTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!title) return;
    // The width picks the font on each layout pass: 320 or less gives body, 321 gives title3. This
    // replaces the title font chosen in awakeFromNib or after a trait change.
    title->setFont(Font::preferredFont(frame().width() <= 320 ? TextStyle::body : TextStyle::title3));
    layoutIfNeeded();
}

// Tint, image and frame are refreshed only when the indicator is being shown; hiding leaves them
// alone and just sets the hidden flag.
void DefaultTableViewCell::setDisclosureImage(bool shows) {
    if (shows) {
        disclosureIndicator->setTintColor(kitPalette().cellDisclosureIndicatorColor);
        disclosureIndicator->setImage(templateDisclosureImage());
        fitDisclosureIndicator();
    }
    disclosureIndicator->setHidden(!shows);
    flipForRightToLeft();
}

void DefaultTableViewCell::fitDisclosureIndicator() {
    // Another picture in the arrow's place (a row's checkmark) is shown at
    // its own size, on the arrow's trailing edge and centre line, instead of
    // squeezed into the arrow's narrow frame.
    if (!disclosureImage || disclosureImage->isEmpty()) return;
    const Size size = disclosureImage->size();
    const Rect now = disclosureIndicator->frame();
    if (now.size == size) return;
    // The trailing edge and the middle height are kept. From the frame (343, 23, 8, 13), the
    // trailing edge is 351 and the middle 29.5, so a 24 by 24 picture lands at x 327 and y 17.5.
    disclosureIndicator->setFrame({{now.maxX() - size.width, now.midY() - size.height / 2}, size});
}

void DefaultTableViewCell::applyHighlight(bool on, bool animated) {
    if (!title) return;
    const auto palette = kitPalette();
    // A row takes the selected look only if it is enabled and has a handler; in other cases, even
    // with on set, it gets the resting colours.
    if (on && onSelected && enabled) {
        disclosureIndicator->setTintColor(palette.cellSelectedColor);
        title->setTextColor(palette.cellSelectedColor);
        details->setTextColor(palette.cellSelectedColor);
        disclosureIndicator->setImage(templateDisclosureImage());
        layer().setBackgroundColor(palette.cellSelectedBackgroundColor);
    } else {
        disclosureIndicator->setTintColor(palette.cellDisclosureIndicatorColor);
        title->setTextColor(palette.cellTitleColor);
        details->setTextColor(palette.cellDetailsColor);
        disclosureIndicator->setImage(templateDisclosureImage());
        // Only the return to a clear background is animated; the highlight itself appears at once
        // whatever the flag says.
        if (animated) View::animate(0.5, [this] { layer().setBackgroundColor(Color::clear()); });
        else layer().setBackgroundColor(Color::clear());
    }
    flipForRightToLeft();
}

void DefaultTableViewCell::setHighlighted(bool highlighted, bool animated) { applyHighlight(highlighted, animated); }

void DefaultTableViewCell::setSelected(bool selected, bool animated) {
    applyHighlight(selected, animated);
    // The handler runs after the colours are set, and on each call with selected true, since the
    // earlier state is not compared.
    if (selected && onSelected && enabled) onSelected();
}

void DefaultTableViewCell::updateEnabledAppearance() {
    const double textAlpha = enabled ? 1 : 0.5;
    details->setAlpha(textAlpha);
    title->setAlpha(textAlpha);
    // The indicator is faded out through its alpha rather than hidden, so the hidden flag kept by
    // setDisclosureImage still holds when the row is enabled again.
    disclosureIndicator->setAlpha(enabled ? 1 : 0);
}

DefaultSectionHeader::DefaultSectionHeader() : DefaultSectionHeader(Rect{}) {}

DefaultSectionHeader::DefaultSectionHeader(Rect frame) : View(frame) { setup(); }

void DefaultSectionHeader::setup() {
    // Loading connects the label to this view as the owner, so the outlet check and the styling
    // have to follow it.
    view = loadHostedContent(*this, "DefaultSectionHeader");
    requireOutlet(label, "DefaultSectionHeader", "label");
    const auto palette = kitPalette();
    setBackgroundColor(palette.tableHeaderBackgroundColor);
    label->setText(std::nullopt);
    label->setFont(Font::preferredFont(TextStyle::footnote));
    label->setTextColor(palette.tableHeaderTextColor);
}

}  // namespace quorvo::ui
