#pragma once
// Builds the statistics screen over the run's one usage-statistics service
// and carries out its navigation: the period picker over the statistics
// screen, the list of the calls behind the numbers (the only screen of the
// coordinator's navigation controller, presented over the statistics
// screen), the full-screen player over the list, and the transcript pushed
// on the coordinator's navigation controller, one at a time.
//
//   auto statistics = std::make_shared<AnalyticsUsageCoordinator>();   // kept for the flow's life
//   navigation.pushViewController(statistics->start(), true);           // each time the statistics are asked for
//
// Each start makes a new screen and view model; the period stays with the
// service. Closures hold the coordinator weakly. Main thread only. (The
// list notifications shared with the lists and recordings screens are those
// of QuorvoRecordings/ListNotifications.hpp.)
#include <memory>
#include <vector>

#include "QuorvoSDK/AnalyticsCall.hpp"
#include "QuorvoSDK/DateRange.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoStatistics/AnalyticsViewType.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/Coordinator.hpp"
#include "platform/rx/DisposeBag.hpp"

namespace quorvo::statistics {

class AnalyticsUsageCoordinator : public ui::Coordinator,
                                  public std::enable_shared_from_this<AnalyticsUsageCoordinator> {
public:
    AnalyticsUsageCoordinator();

    /// Hosts the call list and, above it, the transcript.
    std::shared_ptr<ui::BaseNavigationController> navigationController;
    platform::rx::DisposeBag disposeBag;

    /// A new statistics screen (tab bar hidden while pushed) wired to this coordinator.
    std::shared_ptr<platform::ui::ViewController> start() override;

    void showCalendarPicker(platform::ui::ViewController& presenter);
    void showCallsList(std::vector<sdk::AnalyticsCall> calls, AnalyticsViewType viewType, sdk::DateRange dateRange,
                       platform::ui::ViewController& presenter);
    void showAudioPlayer(platform::ui::ViewController& presenter);
    /// Pushes the transcript of the playback engine's call; refused (with a
    /// console line) while one is on the stack or when no call is loaded.
    void showTranscriptions(std::shared_ptr<sdk::TranscriptionObject> transcription);
};

}  // namespace quorvo::statistics
