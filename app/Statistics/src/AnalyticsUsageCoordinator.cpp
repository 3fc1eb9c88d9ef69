/*
 * Creates the usage screen and opens the screens reached from it: the period picker, the call
 * list, the audio player and the transcript. Each screen's view model or callback asks for the
 * next one, and the coordinator presents it from the screen that asked. The list sits in a
 * navigation controller the coordinator keeps, and transcripts are pushed onto that same stack.
 * The coordinator must be owned by a shared pointer, since its callbacks reach it through
 * weak_from_this() and do nothing if that is empty.
 */
#include "QuorvoStatistics/AnalyticsUsageCoordinator.hpp"

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoSDK/ServiceFactory.hpp"
#include "QuorvoStatistics/AnalyticsCallListViewController.hpp"
#include "QuorvoStatistics/AnalyticsUsageViewController.hpp"
#include "QuorvoStatistics/CalendarPickerViewController.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "platform/core/Console.hpp"

namespace quorvo::statistics {

using platform::ui::ViewController;

AnalyticsUsageCoordinator::AnalyticsUsageCoordinator()
    : navigationController(std::make_shared<ui::BaseNavigationController>()) {}

// Builds and wires the screen but doesn't show it; that is left to the caller.
std::shared_ptr<ViewController> AnalyticsUsageCoordinator::start() {
    auto screen = std::make_shared<AnalyticsUsageViewController>();
    auto service = sdk::ServiceFactory::analyticsUsageService();
    auto model = std::make_shared<AnalyticsUsageViewModel>(service);
    screen->viewModel = model;
    screen->hidesBottomBarWhenPushed = true;
    std::weak_ptr<AnalyticsUsageCoordinator> weak = weak_from_this();
    // The screen owns the model and the model owns these closures, so a strong pointer to the
    // screen would keep all of them alive in a cycle.
    std::weak_ptr<AnalyticsUsageViewController> weakScreen = screen;
    model->onShowCalendarPicker
        .subscribe([weak, weakScreen](auto) {
            auto self = weak.lock();
            auto presenter = weakScreen.lock();
            if (self && presenter) self->showCalendarPicker(*presenter);
        })
        .disposed(disposeBag);
    model->onShowCallsList = [weak, weakScreen](std::vector<sdk::AnalyticsCall> calls, AnalyticsViewType viewType,
                                                sdk::DateRange range) {
        auto self = weak.lock();
        auto presenter = weakScreen.lock();
        if (self && presenter) self->showCallsList(std::move(calls), viewType, range, *presenter);
    };
    return screen;
}

void AnalyticsUsageCoordinator::showCalendarPicker(ViewController& presenter) {
    // The storyboard has to be registered before the picker can be instantiated from it.
    registerCalendarPickerStoryboard();
    auto picker = ui::instantiate<CalendarPickerViewController>();
    picker->viewModel = std::make_shared<CalendarPickerViewModel>(sdk::ServiceFactory::analyticsUsageService());
    presenter.present(picker, true);
}

// Takes over the calls and shows them in a new list each time, with a view model of its own.
void AnalyticsUsageCoordinator::showCallsList(std::vector<sdk::AnalyticsCall> calls, AnalyticsViewType viewType,
                                              sdk::DateRange dateRange, ViewController& presenter) {
    auto list = std::make_shared<AnalyticsCallListViewController>();
    list->viewModel = std::make_shared<AnalyticsCallListViewModel>(std::move(calls), viewType, dateRange);
    std::weak_ptr<AnalyticsUsageCoordinator> weak = weak_from_this();
    std::weak_ptr<AnalyticsCallListViewController> weakList = list;
    list->viewModel->onShowAudioPlayer
        .subscribe([weak, weakList](auto) {
            auto self = weak.lock();
            // The player is presented from the list, because the usage screen is already
            // presenting the list's navigation controller and can't present a second screen at the
            // same time.
            auto presenter = weakList.lock();
            if (self && presenter) self->showAudioPlayer(*presenter);
        })
        .disposed(disposeBag);
    // Replacing the whole stack drops the list and any transcript left from an earlier opening, as
    // the same navigation controller is used each time.
    navigationController->setViewControllers({list}, false);
    presenter.present(navigationController, true);
}

void AnalyticsUsageCoordinator::showAudioPlayer(ViewController& presenter) {
    auto player = player::makeAudioPlayerScreen();
    player->fromAnalyticsScreen = true;
    std::weak_ptr<AnalyticsUsageCoordinator> weak = weak_from_this();
    // The player holds this closure, so the weak pointer keeps it from prolonging the
    // coordinator's life.
    player->onShowTranscription = [weak](std::shared_ptr<sdk::TranscriptionObject> transcription) {
        if (auto self = weak.lock()) self->showTranscriptions(std::move(transcription));
    };
    presenter.present(player, true);
}

// Pushes onto the stack that has the call list at its root, so going back from the transcript
// leads to the list. The navigation controller is only lent as a raw pointer; the coordinator
// keeps owning it.
void AnalyticsUsageCoordinator::showTranscriptions(std::shared_ptr<sdk::TranscriptionObject> transcription) {
    player::pushTranscriptScreenForPlayingCall(navigationController.get(), std::move(transcription));
}

}  // namespace quorvo::statistics
