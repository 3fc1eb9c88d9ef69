/*
 * Holds the listed calls and takes a selected one through to playback. The full call is fetched
 * first; then a local audio file is played at once, or a download is started and polled until the
 * file appears, the download fails or the checks run out. A selection within range sends
 * onStartedActivity and is closed by either onEndedActivity or onError, which the screen relies on
 * to stop its indicator. The work goes through the functions in Services, and pending callbacks
 * hold the view model weakly, so polling stops once it is gone.
 */
#include "QuorvoStatistics/AnalyticsCallListViewModel.hpp"

#include <algorithm>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Bundle.hpp"

namespace quorvo::statistics {

namespace {

// Gives an empty string if there is no main bundle, no such entry, or an entry that isn't text.
std::string supportEmail() {
    auto bundle = platform::Bundle::main();
    const auto* value = bundle ? bundle->object("Support Email") : nullptr;
    const auto* text = value ? value->stringValue() : nullptr;
    return text ? *text : std::string();
}

}  // namespace

AnalyticsCallListViewModel::Services AnalyticsCallListViewModel::Services::live() {
    return over(sdk::QuorvoSDK::shared()->recordings, recordings::RecordingsManager::shared(),
                player::AudioPlayerManager::shared());
}

// Wraps the three objects in plain functions, so the view model can be built over others than the
// shared ones. Each closure holds its object by shared pointer and keeps it alive as long as the
// Services value or a copy of it exists.
AnalyticsCallListViewModel::Services AnalyticsCallListViewModel::Services::over(
    std::shared_ptr<sdk::RecordingsService> service, std::shared_ptr<recordings::RecordingsManager> manager,
    std::shared_ptr<player::AudioPlayerManager> engine) {
    Services s;
    s.fetchCall = [service](const std::string& id, std::function<void(sdk::NetworkResult<sdk::Call>)> completion) {
        service->fetchCall(id, std::move(completion));
    };
    s.localAudioFile = [service](const sdk::Call& call) { return service->localAudioFileURL(call); };
    s.download = [manager](const sdk::Call& call) { manager->downloadAudio(call); };
    s.downloadFailure = [manager](const sdk::Call& call) { return manager->audioDownloadFailure(call.id); };
    s.cancelDownload = [manager](const sdk::Call& call) { manager->cancelAudioDownload(call); };
    s.play = [engine](const sdk::Call& call, const platform::URL& file) {
        // The call is set before the file is loaded, so the engine already holds the matching call
        // when loading begins.
        engine->call = call;
        engine->load(file);
    };
    s.showBanner = [](const std::string& text) { ui::AlertManager::shared().showBanner(text); };
    s.showSuccessBanner = [](const std::string& text) { ui::AlertManager::shared().showSuccessBanner(text); };
    return s;
}

AnalyticsCallListViewModel::AnalyticsCallListViewModel(std::vector<sdk::AnalyticsCall> calls,
                                                       AnalyticsViewType type, sdk::DateRange range,
                                                       Services services)
    : analyticsCalls(std::move(calls)), viewType(type), dateRange(range), services_(std::move(services)) {}

// An index past the end returns before onStartedActivity, so no indicator is left turning. The
// request carries the call's id, not its index, so rows removed while it runs can't redirect it to
// another call.
void AnalyticsCallListViewModel::selectCall(std::size_t index) {
    if (index >= analyticsCalls.size()) return;
    onStartedActivity.onNext({});
    std::weak_ptr<AnalyticsCallListViewModel> weak = weak_from_this();
    services_.fetchCall(analyticsCalls[index].id, [weak](sdk::NetworkResult<sdk::Call> result) {
        if (auto self = weak.lock()) self->handleFetchedCall(result);
    });
}

// Cancellation is tested before the general error to give it its own text. A result with neither a
// value nor an error is reported as having no recording.
void AnalyticsCallListViewModel::handleFetchedCall(const sdk::NetworkResult<sdk::Call>& result) {
    if (const auto* call = result.value()) return playOrDownload(*call);
    if (result.isCancelled()) return onError.onNext(ui::localized("error.request_cancelled"));
    const auto* error = result.error();
    onError.onNext(error ? error->localizedDescription() : ui::localized("label.no_recording"));
}

// Tries the local file first, which avoids a download. Otherwise the recording's address must
// parse as a URL before a download is started. The first check is queued with no delay, so it runs
// after this method has returned.
void AnalyticsCallListViewModel::playOrDownload(const sdk::Call& call) {
    if (auto file = services_.localAudioFile(call)) return startPlayback(call, *file);
    const auto recording = call.audioRecording();
    if (recording && platform::URL::make(recording->uri)) {
        services_.download(call);
        std::weak_ptr<AnalyticsCallListViewModel> weak = weak_from_this();
        ui::delay(0, [weak, call] {
            if (auto self = weak.lock()) self->checkDownloadProgress(call, downloadChecks);
        });
        return;
    }
    // A processing flag that isn't set counts as false and leads to the plain message about a
    // missing recording.
    if (recording && recording->isAudioProcessing.value_or(false)) {
        services_.showSuccessBanner(ui::localized("text.recording_processing_error", std::vector<std::string>{supportEmail()}));
    } else {
        services_.showBanner(ui::localized("label.no_recording"));
    }
    // The banner has already been shown here, so the activity is ended without onError, which
    // would make the screen show a second one.
    onEndedActivity.onNext({});
}

// Polls by rescheduling itself with one check fewer. Starting from 3, it would look with 3, 2, 1
// and 0 left and give up on that fourth look, three intervals after the first. The file is looked
// for before the failure and the count, so a download that finishes just before the last look
// still plays.
void AnalyticsCallListViewModel::checkDownloadProgress(const sdk::Call& call, int checksLeft) {
    platform::console::print("checkDownloadProgress");
    if (auto file = services_.localAudioFile(call)) return startPlayback(call, *file);
    if (auto failure = services_.downloadFailure(call)) return onError.onNext(failure->localizedDescription());
    if (checksLeft <= 0) {
        // The download never finished within its time-out: give up on it.
        services_.cancelDownload(call);
        return onError.onNext(ui::localized("error.download_timed_out"));
    }
    std::weak_ptr<AnalyticsCallListViewModel> weak = weak_from_this();
    ui::delay(downloadCheckInterval, [weak, call, checksLeft] {
        if (auto self = weak.lock()) self->checkDownloadProgress(call, checksLeft - 1);
    });
}

// The activity ends before the player is announced, so the indicator has stopped by the time the
// player covers the list.
void AnalyticsCallListViewModel::startPlayback(const sdk::Call& call, const platform::URL& file) {
    services_.play(call, file);
    onEndedActivity.onNext({});
    onShowAudioPlayer.onNext({});
}

// An empty label clears the stored one, and an id that isn't in the list changes nothing.
void AnalyticsCallListViewModel::applyLabel(const std::string& id, const std::optional<std::string>& label) {
    for (auto& call : analyticsCalls) {
        if (call.id == id) call.label = label;
    }
}

void AnalyticsCallListViewModel::removeCall(const std::string& id) {
    std::erase_if(analyticsCalls, [&](const sdk::AnalyticsCall& call) { return call.id == id; });
}

}  // namespace quorvo::statistics
