/*
 * Puts the account removal screen alone on its own navigation stack, and dismisses that stack,
 * animated, when the screen's model reports that the user keeps the account.
 */
#include "QuorvoLogin/AccountDeletionCoordinator.hpp"

namespace quorvo::login {

AccountDeletionCoordinator::AccountDeletionCoordinator()
    : navigationController(std::make_shared<ui::BaseNavigationController>()) {}

std::shared_ptr<platform::ui::ViewController> AccountDeletionCoordinator::start() {
    navigationController->setViewControllers({makeRemoveAccountViewController()}, false);
    return navigationController;
}

std::shared_ptr<RemoveAccountViewController> AccountDeletionCoordinator::makeRemoveAccountViewController() {
    auto screen = std::make_shared<RemoveAccountViewController>();
    auto model = std::make_shared<RemoveAccountViewModel>();
    screen->viewModel = model;
    // Weak, so the subscription does not keep the coordinator alive; the pointer locks only while
    // a shared_ptr owns the coordinator.
    std::weak_ptr<AccountDeletionCoordinator> weak = weak_from_this();
    model->onDismiss
        .subscribe([weak] {
            if (auto self = weak.lock()) self->navigationController->dismiss(true);
        })
        .disposed(disposeBag);
    return screen;
}

}  // namespace quorvo::login
