#pragma once
// The view model of the statistics call list: the calls counted for the
// period (changed only by renames and deletions made elsewhere), and the
// selection of a row: the call is fetched from the app API, its audio found
// on the device or downloaded, and handed to the playback engine, after
// which `onShowAudioPlayer` asks for the player.
//
// A download is waited for by looking for the local file every half second;
// the wait ends when the file is there, when the recordings manager reports
// the download failed, or after the download's time-out (30 s), so the
// activity always stops.
//
// The outside services are reached through `Services` (the shared app API
// root, recordings manager and playback engine by default), which tests
// replace. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoSDK/AnalyticsCall.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/DateRange.hpp"
#include "QuorvoSDK/NetworkResult.hpp"
#include "QuorvoStatistics/AnalyticsViewType.hpp"
#include "QuorvoUI/BaseViewModel.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::sdk {
class RecordingsService;
}
namespace quorvo::recordings {
class RecordingsManager;
}
namespace quorvo::player {
class AudioPlayerManager;
}

namespace quorvo::statistics {

class AnalyticsCallListViewModel : public ui::BaseViewModel,
                                   public std::enable_shared_from_this<AnalyticsCallListViewModel> {
public:
    /// Checks of a running download: every half second for the download's
    /// 30-second time-out.
    static constexpr double downloadCheckInterval = 0.5;
    static constexpr int downloadChecks = 60;

    struct Services {
        /// The call of the app API's page that begins with the id.
        std::function<void(const std::string& id, std::function<void(sdk::NetworkResult<sdk::Call>)>)> fetchCall;
        std::function<std::optional<platform::URL>(const sdk::Call&)> localAudioFile;
        std::function<void(const sdk::Call&)> download;
        /// The error of the call's failed download, if it failed.
        std::function<std::optional<platform::Error>(const sdk::Call&)> downloadFailure;
        std::function<void(const sdk::Call&)> cancelDownload;
        /// Hands the call and its file to the playback engine.
        std::function<void(const sdk::Call&, const platform::URL&)> play;
        std::function<void(const std::string&)> showBanner;
        std::function<void(const std::string&)> showSuccessBanner;
        /// The app's shared services.
        static Services live();
        /// Over the given recordings service, recordings manager and
        /// playback engine (banners through the shared alert manager).
        static Services over(std::shared_ptr<sdk::RecordingsService> recordings,
                             std::shared_ptr<recordings::RecordingsManager> manager,
                             std::shared_ptr<player::AudioPlayerManager> engine);
    };

    AnalyticsCallListViewModel(std::vector<sdk::AnalyticsCall> calls, AnalyticsViewType viewType,
                               sdk::DateRange dateRange, Services services = Services::live());

    std::vector<sdk::AnalyticsCall> analyticsCalls;
    AnalyticsViewType viewType;
    sdk::DateRange dateRange;
    /// One event when a call is ready to play.
    platform::rx::PublishSubject<platform::rx::Unit> onShowAudioPlayer;

    /// Plays the call of the row (out-of-range rows are ignored).
    void selectCall(std::size_t index);
    /// Renames every row of the call; deletes every row with the id.
    void applyLabel(const std::string& id, const std::optional<std::string>& label);
    void removeCall(const std::string& id);

private:
    void handleFetchedCall(const sdk::NetworkResult<sdk::Call>& result);
    void playOrDownload(const sdk::Call& call);
    void checkDownloadProgress(const sdk::Call& call, int checksLeft);
    void startPlayback(const sdk::Call& call, const platform::URL& file);

    Services services_;
};

}  // namespace quorvo::statistics
