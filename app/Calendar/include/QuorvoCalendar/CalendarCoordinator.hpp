#pragma once
// The entry of the calendar meetings: `start` shows the calendar when the
// calendar sign-in is complete, otherwise the sign-in information screen,
// which leads to the sign-in screen. A successful sign-in puts the calendar
// in place of both; a sign-out puts a fresh information screen back. A
// meeting chosen on the calendar opens its event screen.
//
// The main tab coordinator makes one at its construction and uses `start`'s
// result as the calendar tab; the main screen's calendar button calls
// `start` at every tap and presents the result. Closures hold the
// coordinator weakly. Main thread only.
//
//   auto calendar = std::make_shared<CalendarCoordinator>(std::make_shared<ui::BaseNavigationController>());
//   tabs.push_back(calendar->start());
#include <memory>

#include "QuorvoCalendar/GoogleInfoViewModel.hpp"
#include "QuorvoSDK/CalendarEvent.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/Coordinator.hpp"
#include "platform/rx/DisposeBag.hpp"

namespace quorvo::calendar {

class CalendarViewController;
class GoogleLoginInfoController;

/// The calendar's storyboards and interface files (registered once).
void registerCalendarInterfaceFiles();

class CalendarCoordinator : public ui::Coordinator, public std::enable_shared_from_this<CalendarCoordinator> {
public:
    explicit CalendarCoordinator(std::shared_ptr<platform::ui::NavigationController> navigationController);

    std::shared_ptr<platform::ui::NavigationController> navigationController;
    platform::rx::DisposeBag disposeBag;

    std::shared_ptr<platform::ui::ViewController> start() override;
    void showCalendarLogin();
    void signIn(const std::shared_ptr<GoogleInfoViewModel>& viewModel);
    void showCalendar();
    std::shared_ptr<CalendarViewController> makeCalendarViewController();
    void showLoginInfo();
    void showEvent(const sdk::CalendarEvent& event);

private:
    std::shared_ptr<GoogleLoginInfoController> makeLoginInfo();
};

}  // namespace quorvo::calendar
