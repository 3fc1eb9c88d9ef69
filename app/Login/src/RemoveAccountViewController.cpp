#include "QuorvoLogin/RemoveAccountViewController.hpp"

#include "Placement.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::login {

using namespace platform::ui;

void RemoveAccountViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    auto title = detail::placeChild<Label>(*root, {24, 120, 327, 30}, "RemoveAccountTitleLabel");
    title->setText(ui::localized("label.delete_account_title"));
    auto description = detail::placeChild<Label>(*root, {24, 160, 327, 60}, "RemoveAccountDescriptionLabel");
    description->setNumberOfLines(0);
    description->setText(ui::localized("label.delete_account_description"));
    auto remove = detail::placeChild<Button>(*root, {24, 640, 327, 52}, "RemoveAccountDeleteButton");
    remove->setTitle(ui::localized("label.delete_account"));
    auto keep = detail::placeChild<Button>(*root, {24, 704, 327, 52}, "RemoveAccountKeepButton");
    keep->setTitle(ui::localized("label.keep_account"));
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::large);
    spinner->setFrame({169, 390, 37, 37});
    spinner->setAccessibilityIdentifier("RemoveAccountSpinner");
    root->addSubview(spinner);
    deleteButton = remove;
    keepButton = keep;
    activityIndicator = spinner;
    setView(root);
}

void RemoveAccountViewController::viewDidLoad() {
    if (!viewModel) platform::fatalError("RemoveAccountViewController: the view model is not set");
    view()->setBackgroundColor(Color::white());
    std::weak_ptr<RemoveAccountViewController> weak = weakAs<RemoveAccountViewController>();
    auto stopSpinner = [weak] {
        if (auto self = weak.lock()) {
            if (auto spinner = self->activityIndicator.lock()) spinner->stopAnimating();
        }
    };
    viewModel->onStartedActivity
        .subscribe([weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto spinner = self->activityIndicator.lock()) spinner->startAnimating();
        })
        .disposed(disposeBag);
    viewModel->onDeleted
        .subscribe([stopSpinner] {
            stopSpinner();
            ui::AlertManager::shared().showAlert(std::string(), ui::localized("label.account_remoed"),
                                                 std::string("RemoveAccountDeletedAlert"),
                                                 [] { sdk::QuorvoSDK::shared()->sessionService().deleteSession(); });
        })
        .disposed(disposeBag);
    viewModel->onError
        .subscribe([stopSpinner](const std::string& message) {
            stopSpinner();
            ui::AlertManager::shared().showBanner(message);
        })
        .disposed(disposeBag);
    std::weak_ptr<RemoveAccountViewModel> model = viewModel;
    if (auto button = deleteButton.lock()) {
        button->addTarget(
            [model](Control&) {
                if (auto self = model.lock()) self->removeAccount();
            },
            ControlEvent::touchUpInside);
    }
    if (auto button = keepButton.lock()) {
        button->addTarget(
            [model](Control&) {
                if (auto self = model.lock()) self->onDismiss.onNext({});
            },
            ControlEvent::touchUpInside);
    }
}

void RemoveAccountViewController::viewWillAppear(bool animated) {
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
    BaseViewController::viewWillAppear(animated);
}

}  // namespace quorvo::login
