// The login screens' storyboards and interface files, as code.
#include "Placement.hpp"
#include "QuorvoLogin/CountryCodeTableViewCell.hpp"
#include "QuorvoLogin/EnterCodeViewController.hpp"
#include "QuorvoLogin/EnterPhoneNumberViewController.hpp"
#include "QuorvoLogin/ResendCodeViewController.hpp"
#include "QuorvoLogin/SelectCountryCodeViewController.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::login {
namespace {

using namespace platform::ui;

// The owner goes unused because the outlets are set on the cell itself. The frames suit a
// 375-point row: the code label ends at 290 + 69 = 359, leaving the same 16 points at the trailing
// edge as the flag has at the leading one.
std::vector<std::shared_ptr<View>> countryCodeCell(Responder*) {
    auto cell = std::make_shared<CountryCodeTableViewCell>();
    cell->setFrame({0, 0, 375, 44});
    auto& content = cell->contentView();
    cell->countryImageView = detail::placeChild<ImageView>(content, {16, 10, 32, 24}, "CountryFlagImage");
    cell->countryNameLabel = detail::placeChild<Label>(content, {60, 12, 220, 20}, "CountryNameLabel");
    cell->countryCodeLabel = detail::placeChild<Label>(content, {290, 12, 69, 20}, "CountryCodeLabel");
    // The name takes the width the row gains or loses; the code keeps its
    // distance from the trailing edge (a 320-point screen keeps it inside).
    cell->countryNameLabel->autoresizingMask = AutoresizingMask::flexibleWidth;
    // On a 320-point row, 55 points narrower, the code label moves from x 290 to 235 and the name
    // shrinks from 220 to 165 points, ending at 225, so the 10-point gap between them stays.
    cell->countryCodeLabel->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    return {cell};
}

std::vector<std::shared_ptr<View>> flagView(Responder*) {
    auto content = std::make_shared<View>(Rect{0, 0, 32, 24});
    detail::placeChild<ImageView>(*content, {0, 0, 32, 24}, "FlagViewImage");
    return {content};
}

template <class Screen>
void registerStoryboard() {
    // The class name is the storyboard's key, and the factory builds a new screen at each call
    // rather than sharing one.
    const auto name = ui::className<Screen>();
    if (!Storyboard::exists(name)) Storyboard::registerStoryboard(name, [] { return std::make_shared<Screen>(); });
}

}  // namespace

// Runs at each start of the login flow, so the exists checks make a repeated call keep the first
// registration under a name instead of adding it again.
void registerLoginInterfaceFiles() {
    if (!Nib::exists(CountryCodeTableViewCell::nibName)) Nib::registerNib(CountryCodeTableViewCell::nibName, countryCodeCell);
    if (!Nib::exists("FlagView")) Nib::registerNib("FlagView", flagView);
    const auto picker = ui::className<SelectCountryCodeViewController>();
    if (!Storyboard::exists(picker)) {
        Storyboard::registerStoryboard(picker, [] { return std::make_shared<SelectCountryCodeViewController>(); });
    }
    registerRoundedContinueButtonNib();
    registerEnterCodeCellNib();
    registerStoryboard<EnterPhoneNumberViewController>();
    registerStoryboard<EnterCodeViewController>();
    const auto resend = ui::className<ResendCodeViewController>();
    if (!Storyboard::exists(resend)) {
        Storyboard::registerStoryboard(resend, [] { return std::make_shared<ResendCodeViewController>(); });
    }
}

}  // namespace quorvo::login
