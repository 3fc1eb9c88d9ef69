#pragma once
// The view model of the recordings list screen. It builds what the table
// shows from the shared recordings store (its selected kind, the screen's
// search text), rebuilds it whenever the store reports a change, takes a
// recording out of one of the user's lists, loads the user's lists, and
// carries the screen's navigation requests to the tab coordinator.
//
//   auto model = RecordingsListViewModel::make(std::make_shared<FolderService>(sdk::QuorvoSDK::shared()));
//   model->items.asObservable().subscribe(...);   // one `recording` section, maybe a `loading` one
//   model->updateItems("meeting");                // label or long date text, ignoring case
//
// `items` holds one `recording` section with `recordings`, followed by one
// `loading` section with `sdk::Call::empty()` only while the store has a
// next page and `recordings` is not empty. "RecordingsManager.NotificationDidRefresh",
// "RecordingsManager.NotificationDidDownloadNextPagee",
// "RecordingsManager.NotificationRecordingDeleted" and "callCategoriesChanged"
// rebuild with the empty search text. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "QuorvoRecordings/Category.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordingsList/RecordingSection.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/CallList.hpp"
#include "QuorvoUI/BaseViewModel.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/rx/BehaviorRelay.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::recordings {

class RecordingsListViewModel : public ui::BaseViewModel,
                                public std::enable_shared_from_this<RecordingsListViewModel> {
    struct Private {};

public:
    using Unit = platform::rx::Unit;

    /// A model over the list service, observing the store's notifications.
    static std::shared_ptr<RecordingsListViewModel> make(std::shared_ptr<FolderServiceProtocol> folderService);
    RecordingsListViewModel(Private, std::shared_ptr<FolderServiceProtocol> folderService);
    ~RecordingsListViewModel() override;

    platform::rx::PublishSubject<Unit> onShowSettings;
    platform::rx::PublishSubject<Unit> onShowAllowTracking;
    platform::rx::PublishSubject<Unit> onShowAudioPlayer;
    platform::rx::PublishSubject<Unit> onShowAnnouncement;
    platform::rx::PublishSubject<sdk::Call> onShowAddToFavorites;
    platform::rx::PublishSubject<Unit> onShowFavoritesLists;
    platform::rx::PublishSubject<Unit> onShowAnalytics;
    /// A recording left a list; the value is the list's name.
    platform::rx::PublishSubject<std::string> onCategoryRemoved;
    /// The sections the table shows (replays the latest).
    platform::rx::BehaviorRelay<std::vector<RecordingSection>> items{std::vector<RecordingSection>{}};
    std::shared_ptr<FolderServiceProtocol> folderService;
    platform::rx::DisposeBag disposeBag;

    /// The calls shown.
    const sdk::CallList& recordings() const noexcept { return recordings_; }
    /// Stores the calls, hands them to the playback engine's `callList` and
    /// publishes the sections.
    void setRecordings(std::vector<sdk::Call> calls);
    /// The same for calls held already: the store's sorted list is shown as
    /// it is (no copy), so a next page publishes a list that shares every
    /// row shown before.
    void setRecordings(sdk::CallList calls);

    /// Rebuilds from the store for the search text, then `onEndedActivity`.
    void updateItems(const std::string& text);
    /// `updateItems("")`: what every observed notification runs.
    void refreshRecordings();
    /// Takes `call` out of `list`: a voice memo in the local database, any
    /// other call through the list service.
    void removeRecordingFromList(const sdk::Call& call, const Category& list);
    /// Reads the user's lists into the store's `categories`.
    void loadLists();

    /// Whether `call` matches the search text `text`: its label, or its
    /// creation date in the long date and short time style of the current
    /// locale, contains `text`, ignoring case.
    bool matches(const sdk::Call& call, const std::string& loweredText);

private:
    void observeNotifications();
    /// Shows `calls`: the playback engine's list and the sections.
    void publish(sdk::CallList calls);
    /// The lower-cased date text of `date` (kept per date for the locale and
    /// time zone it was made in).
    const std::string& loweredDateText(platform::Date date);

    /// Shared with the recording section it publishes.
    sdk::CallList recordings_;
    /// What `recordings_` was built from when it is the store's list of
    /// meetings (its calls with a meeting id) and no search: the next page
    /// of the store adds the meetings of its own calls only.
    std::optional<sdk::CallList> meetingsSource_;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    struct DateTexts;
    std::shared_ptr<DateTexts> dateTexts_;
};

}  // namespace quorvo::recordings
