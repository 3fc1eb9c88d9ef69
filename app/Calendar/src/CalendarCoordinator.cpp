/*
 * Decides which calendar screens the navigation stack holds and wires their models to the moves
 * between them. `start` puts the calendar or the sign-in information at the root, depending on
 * whether CalendarManager is signed in. From the information screen the path runs through
 * `showCalendarLogin` and `signIn` to `showCalendar`, which replaces the whole stack; `onLogout`
 * replaces it again with the information screen. The closures hold the coordinator weakly, so a
 * shared_ptr elsewhere must keep it alive, or the buttons lead nowhere.
 */
#include "QuorvoCalendar/CalendarCoordinator.hpp"

#include "QuorvoCalendar/CalendarEventViewController.hpp"
#include "QuorvoCalendar/CalendarLoginViewController.hpp"
#include "QuorvoCalendar/CalendarManager.hpp"
#include "QuorvoCalendar/CalendarViewController.hpp"
#include "QuorvoCalendar/CalendarViewModel.hpp"
#include "QuorvoCalendar/GoogleLoginInfoController.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::calendar {

using platform::ui::ViewController;

CalendarCoordinator::CalendarCoordinator(std::shared_ptr<platform::ui::NavigationController> navigation)
    : navigationController(std::move(navigation)) {
    // Registration comes first because the storyboard screens and their cells are made by name
    // later, from `start` onwards.
    registerCalendarInterfaceFiles();
}

std::shared_ptr<GoogleLoginInfoController> CalendarCoordinator::makeLoginInfo() {
    auto info = ui::instantiate<GoogleLoginInfoController>();
    std::weak_ptr<CalendarCoordinator> weak = weak_from_this();
    info->onContinue = [weak] {
        if (auto self = weak.lock()) self->showCalendarLogin();
    };
    return info;
}

std::shared_ptr<ViewController> CalendarCoordinator::start() {
    std::shared_ptr<ViewController> root;
    if (CalendarManager::shared()->isSignedIn()) {
        root = makeCalendarViewController();
    } else {
        root = makeLoginInfo();
    }
    navigationController->setViewControllers({root}, false);
    return navigationController;
}

void CalendarCoordinator::showCalendarLogin() {
    auto screen = std::make_shared<CalendarLoginViewController>();
    auto model = std::make_shared<GoogleInfoViewModel>();
    screen->viewModel = model;
    screen->hidesBottomBarWhenPushed = true;
    std::weak_ptr<CalendarCoordinator> weak = weak_from_this();
    std::weak_ptr<GoogleInfoViewModel> weakModel = model;
    // The model owns this closure, so a strong capture of the model would be a cycle that is never
    // freed. The screen's `viewModel` keeps the model alive.
    model->onContinue = [weak, weakModel] {
        auto self = weak.lock();
        auto model = weakModel.lock();
        if (self && model) self->signIn(model);
    };
    navigationController->pushViewController(screen, true);
}

void CalendarCoordinator::signIn(const std::shared_ptr<GoogleInfoViewModel>& viewModel) {
    std::weak_ptr<CalendarCoordinator> weak = weak_from_this();
    std::weak_ptr<GoogleInfoViewModel> weakModel = viewModel;
    // Success replaces the stack. A failure goes to the handler that the login screen installed,
    // and is dropped when that screen's model is gone.
    CalendarManager::shared()
        ->configureSignIn()
        .subscribe(
            [weak] {
                if (auto self = weak.lock()) self->showCalendar();
            },
            [weakModel](std::exception_ptr error) {
                auto model = weakModel.lock();
                if (model && model->onGoogleLoginError) model->onGoogleLoginError(std::move(error));
            })
        .disposed(disposeBag);
}

void CalendarCoordinator::showCalendar() {
    navigationController->setViewControllers({makeCalendarViewController()}, false);
}

std::shared_ptr<CalendarViewController> CalendarCoordinator::makeCalendarViewController() {
    auto screen = ui::instantiate<CalendarViewController>();
    auto model = CalendarViewModel::make();
    std::weak_ptr<CalendarCoordinator> weak = weak_from_this();
    std::weak_ptr<CalendarViewController> weakScreen = screen;
    // The screen holds the model and the model holds this closure, hence the weak reference to the
    // screen.
    model->onClose = [weakScreen] {
        if (auto screen = weakScreen.lock()) screen->dismiss(true);
    };
    model->onShowEvent = [weak](const sdk::CalendarEvent& event) {
        if (auto self = weak.lock()) self->showEvent(event);
    };
    model->onLogout = [weak] {
        if (auto self = weak.lock()) self->showLoginInfo();
    };
    screen->viewModel = model;
    return screen;
}

void CalendarCoordinator::showLoginInfo() { navigationController->setViewControllers({makeLoginInfo()}, false); }

void CalendarCoordinator::showEvent(const sdk::CalendarEvent& event) {
    auto screen = ui::instantiate<CalendarEventViewController>();
    // The view model takes the meeting by value, so edits on the event screen do not change the
    // calendar's row.
    screen->viewModel = std::make_shared<CalendarEventViewModel>(event);
    screen->hidesBottomBarWhenPushed = true;
    navigationController->pushViewController(screen, true);
}

}  // namespace quorvo::calendar
