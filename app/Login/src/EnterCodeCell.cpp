/*
 * Builds and runs one box of the code entry: a cell whose text field holds at most one digit. The
 * nib factory makes the cell with its field, awakeFromNib styles the field and makes the cell its
 * delegate, and shouldChangeCharacters then writes accepted text itself and refuses the platform's
 * change. The cell knows nothing of its neighbours: it reports through onNextCell, onPreviousCell
 * and onTextChange, which its owner sets.
 */
#include "QuorvoLogin/EnterCodeCell.hpp"

#include "LoginSupport.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::login {

using namespace platform::ui;

namespace {

std::vector<std::shared_ptr<View>> cellNib(Responder*) {
    auto cell = std::make_shared<EnterCodeCollectionViewCell>();
    cell->setFrame({0, 0, 40, 40});
    auto field = std::make_shared<SingleDigitTextField>(Rect{0, 0, 40, 40});
    field->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    field->setAccessibilityIdentifier(EnterCodeCollectionViewCell::inputIdentifier);
    cell->contentView().addSubview(field);
    cell->inputTextField = field;
    return {cell};
}

}  // namespace

void registerEnterCodeCellNib() {
    // A second call finds the name taken and does nothing, so repeated calls are harmless.
    if (!Nib::exists(EnterCodeCollectionViewCell::nibName)) Nib::registerNib(EnterCodeCollectionViewCell::nibName, cellNib);
}

void SingleDigitTextField::deleteBackward() {
    // The base class deletes first, so deletePressed judges the text left after the deletion.
    TextField::deleteBackward();
    if (onDeletePressed) onDeletePressed();
}

void EnterCodeCollectionViewCell::awakeFromNib() {
    CollectionViewCell::awakeFromNib();
    if (!inputTextField) return;
    const Color grey(0x97 / 255.0, 0x97 / 255.0, 0x97 / 255.0);
    inputTextField->setBackgroundColor(Color(0xF7 / 255.0, 0xF7 / 255.0, 0xF7 / 255.0));
    inputTextField->font = Font::systemFont(20, FontWeight::regular);
    inputTextField->setTintColor(grey);
    inputTextField->textColor = grey;
    inputTextField->traits.keyboardType = KeyboardType::numberPad;
    inputTextField->textAlignment = TextAlignment::center;
    inputTextField->traits.smartInsertDeleteType = SmartInsertDeleteType::no;
    inputTextField->delegate = std::static_pointer_cast<EnterCodeCollectionViewCell>(shared_from_this());
    // The cell owns the field and the field holds this closure, so a strong capture would keep
    // both alive for good.
    std::weak_ptr<EnterCodeCollectionViewCell> weak = std::static_pointer_cast<EnterCodeCollectionViewCell>(shared_from_this());
    inputTextField->onDeletePressed = [weak] {
        if (auto self = weak.lock()) self->deletePressed();
    };
}

bool EnterCodeCollectionViewCell::shouldChangeCharacters(TextField& field, TextRange range,
                                                         const std::string& replacement) {
    const long length = detail::utf16Length(field.text());
    if (range.location < 0 || range.length < 0 || range.location + range.length > length) return false;
    const long replacementLength = detail::utf16Length(replacement);
    // Two or more UTF-16 units, such as a pasted 12, are not spread over the boxes: they empty
    // this one.
    if (replacementLength >= 2) {
        field.setText(std::string());
        return false;
    }
    if (replacementLength == 1) {
        // Only a digit fills a box: the number pad offers nothing else, but
        // a hardware keyboard or the host can type any character.
        if (replacement[0] < '0' || replacement[0] > '9') return false;
        if (onNextCell) onNextCell();
        // An empty box gives 0 - 0 + 1 = 1 and reports the change; a digit typed beside a held one
        // gives 1 - 0 + 1 = 2 and replaces it without a report.
        const long newLength = length - range.length + 1;
        // The box holds the digit alone; the change itself is refused, or
        // the platform would add the digit a second time.
        field.setText(replacement);
        if (newLength <= 1 && onTextChange) onTextChange();
        return false;
    }
    // Deleting in an empty box changes nothing, so it is not reported.
    const bool held = length == 1;
    field.setText(std::string());
    if (held && onTextChange) onTextChange();
    return false;
}

void EnterCodeCollectionViewCell::deletePressed() {
    if (inputTextField && inputTextField->text().empty() && onPreviousCell) onPreviousCell();
}

}  // namespace quorvo::login
