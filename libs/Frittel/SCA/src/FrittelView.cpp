/*
 * Links a contract view to the controller that shows it and, through that controller, to the
 * navigation bar and item. The link is weak: setViewController stores it and viewController
 * resolves it anew at each call, so the lookups built on it give null once the controller is gone.
 * asView crosses from the contract to the View part of the same object.
 */
#include "FrittelSCA/FrittelView.hpp"

#include "platform/uikit/NavigationController.hpp"

namespace frittel {

// A test expects exactly 512 characters, line breaks included, so rewording this text means
// updating that number too.
const std::string_view kSendBeforeSetMessage =
    "You are trying to use the send method before it is valorized. This may happen if\n"
    "you send it in the setup or style methods. You should avoid sending actions in view methods\n"
    "such as init, setup, style, update, or layoutSubviews. Actions should correspond to\n"
    "user UI events (e.g., tap on a button), lifecycle events (e.g., the app resumes\n"
    "execution after being backgrounded), or delayed executions of something triggered in one of the\n"
    "just-mentioned cases (e.g., a timer, a network response, observed environment).";

platform::ui::ViewController* AnyFrittelView::viewController() const {
    return dynamic_cast<platform::ui::ViewController*>(viewController_.lock().get());
}

void AnyFrittelView::setViewController(platform::ui::ViewController* controller) {
    viewController_ = controller ? controller->weak_from_this() : std::weak_ptr<platform::ui::Responder>();
}

platform::ui::NavigationBar* AnyFrittelView::navigationBar() const {
    auto* controller = viewController();
    if (!controller) return nullptr;
    auto* navigation = controller->navigationController();
    return navigation ? &navigation->navigationBar() : nullptr;
}

platform::ui::NavigationItem* AnyFrittelView::navigationItem() const {
    auto* controller = viewController();
    return controller ? &controller->navigationItem() : nullptr;
}

platform::ui::View& AnyFrittelView::asView() {
    auto* view = dynamic_cast<platform::ui::View*>(this);
    // Reached when a class adopts the contract without also deriving from View.
    if (!view) platform::fatalError("AnyFrittelView: only views adopt the view contract");
    return *view;
}

const platform::ui::View& AnyFrittelView::asView() const {
    return const_cast<AnyFrittelView*>(this)->asView();
}

}  // namespace frittel
