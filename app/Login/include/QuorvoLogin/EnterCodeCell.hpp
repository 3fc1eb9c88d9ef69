#pragma once
// One box of the code screen: a cell holding a single-digit field. A digit
// typed into the box replaces what it holds and moves the focus on
// (`onNextCell`); anything else typed is refused, and a paste (two
// characters or more at once) empties the box and is refused. Deleting
// empties the box; the delete key in an empty box moves the focus back
// (`onPreviousCell`). `onTextChange` reports that the box was filled or
// emptied. Made from the interface file "EnterCodeCollectionViewCell".
//
// Identifier of every box: "EnterCodeCollectionViewCellInput".
#include <functional>
#include <memory>

#include "platform/uikit/CollectionViewCell.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::login {

/// A text field that reports every press of the delete key, after the
/// deletion itself.
class SingleDigitTextField : public platform::ui::TextField {
public:
    using TextField::TextField;
    std::function<void()> onDeletePressed;
    void deleteBackward() override;
};

class EnterCodeCollectionViewCell : public platform::ui::CollectionViewCell, public platform::ui::TextFieldDelegate {
public:
    static constexpr const char* nibName = "EnterCodeCollectionViewCell";
    static constexpr const char* inputIdentifier = "EnterCodeCollectionViewCellInput";

    std::shared_ptr<SingleDigitTextField> inputTextField;
    std::function<void()> onNextCell;
    std::function<void()> onPreviousCell;
    std::function<void()> onTextChange;

    void awakeFromNib() override;
    bool shouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                const std::string& replacement) override;
    void deletePressed();
};

/// Registers the box's interface file when it is not registered yet.
void registerEnterCodeCellNib();

}  // namespace quorvo::login
