/*
 * Lays out a search field from hosted content, colours it from the kit palette and swaps its icon
 * for a spinner during a search. setup runs in the constructor and demands the outlets before
 * anything uses them, so the other methods use them unchecked. Focus requests are passed on to the
 * inner text field.
 */
#include "QuorvoUI/SearchBox.hpp"

#include "KitPalette.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::ui {

using namespace platform::ui;

SearchBox::SearchBox() : SearchBox(Rect{}) {}

SearchBox::SearchBox(Rect frame) : View(frame) { setup(); }

void SearchBox::setup() {
    view = loadHostedContent(*this, "SearchBox");
    requireOutlet(background, "SearchBox", "background");
    requireOutlet(icon, "SearchBox", "icon");
    requireOutlet(syncIndicator, "SearchBox", "syncIndicator");
    requireOutlet(textfield, "SearchBox", "textfield");
    view->setClipsToBounds(true);
    const auto palette = kitPalette();
    // Template mode makes the image take the tint colour set below.
    icon->setImage(Image::named("Icon.Search").value_or(Image("Icon.Search", {20, 20}))
                       .withRenderingMode(ImageRenderingMode::alwaysTemplate));
    icon->setTintColor(palette.navigationBarTextColor);
    syncIndicator->setTintColor(palette.navigationBarTextColor);
    textfield->textColor = palette.textboxTextColor;
    textfield->traits.keyboardAppearance = palette.keyboardAppearance;
    background->setBackgroundColor(palette.textboxBackgroundColor);
    background->layer().setCornerRadius(10);
}

void SearchBox::textChanged() {
    if (onTextChanged) onTextChanged(textfield->text());
}

// The field is disabled for as long as the search runs, so the caller must pass false afterwards
// to allow typing again.
void SearchBox::setSearching(bool searching) {
    icon->setHidden(searching);
    if (searching) syncIndicator->startAnimating();
    else syncIndicator->stopAnimating();
    textfield->setEnabled(!searching);
}

bool SearchBox::becomeFirstResponder() {
    View::becomeFirstResponder();
    return textfield->becomeFirstResponder();
}

bool SearchBox::resignFirstResponder() {
    View::resignFirstResponder();
    return textfield->resignFirstResponder();
}

// Asks for as much room as possible, leaving the real size to the surrounding constraints.
Size SearchBox::intrinsicContentSize() const {
    return {layoutFittingExpandedSize, layoutFittingExpandedSize};
}

}  // namespace quorvo::ui
