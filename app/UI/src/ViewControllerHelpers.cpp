/*
 * Loads initial view controllers from storyboards, logs when that falls short, and shows a plain
 * alert with one OK button.
 */
#include "QuorvoUI/ViewControllerHelpers.hpp"

#include "platform/core/Console.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::ui {
namespace detail {

// Returns null in two cases: quietly when no storyboard has this name, and with a console hint
// when the storyboard exists but yields no initial controller. Callers must check the result.
std::shared_ptr<platform::ui::ViewController> initialControllerOfStoryboard(const std::string& name) {
    if (!platform::ui::Storyboard::exists(name)) return nullptr;
    auto controller = platform::ui::Storyboard(name).instantiateInitialViewController();
    if (!controller) platform::console::print("no vc in storyboard(hint: check initial vc)");
    return controller;
}

void warnStoryboardFallback(const std::string& typeName) {
    platform::console::print("WARNING: can't create view controller from storybard:" + typeName);
}

}  // namespace detail

void showSimpleAlert(platform::ui::ViewController& presenter, std::string title) {
    auto alert = platform::ui::AlertController::make(std::move(title), std::nullopt,
                                                     platform::ui::AlertControllerStyle::alert);
    alert->addAction(platform::ui::AlertAction::make("OK", platform::ui::AlertActionStyle::defaultStyle));
    presenter.present(alert, true);
}

}  // namespace quorvo::ui
