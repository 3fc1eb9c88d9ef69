#pragma once
// The account-deletion flow: a navigation controller whose only screen is
// the delete-account confirmation. The account settings row creates one and
// keeps it; each selection calls `start()` (a new confirmation screen and
// model) and presents the result, animated. Keeping the account dismisses
// the flow; a deletion signs the user out through the session-deleted
// notification and does not dismiss the flow itself.
//
//   auto deletion = std::make_shared<AccountDeletionCoordinator>();
//   settings.navigationController()->present(deletion->start(), true);
#include <memory>

#include "QuorvoLogin/RemoveAccountViewController.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/Coordinator.hpp"
#include "platform/rx/DisposeBag.hpp"

namespace quorvo::login {

class AccountDeletionCoordinator : public ui::Coordinator,
                                   public std::enable_shared_from_this<AccountDeletionCoordinator> {
public:
    AccountDeletionCoordinator();

    const std::shared_ptr<ui::BaseNavigationController> navigationController;
    platform::rx::DisposeBag disposeBag;

    std::shared_ptr<platform::ui::ViewController> start() override;
    std::shared_ptr<RemoveAccountViewController> makeRemoveAccountViewController();
};

}  // namespace quorvo::login
