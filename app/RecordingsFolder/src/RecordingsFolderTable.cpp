// The folder screen as its table's data source and delegate, as the
// table's scroll-view delegate (pull to refresh, paging) and as its search
// bar's delegate.
#include <limits>

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsFolder/RecordingsFolderViewController.hpp"
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "QuorvoRecordingsList/RecordingRowActions.hpp"
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/uikit/ContextualAction.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using managers::AnalyticsEvent;
using quorvo::ui::localized;

namespace {

// Marks the top row for UI tests; `cellForRow` gives it to no other row.
constexpr std::string_view firstCellIdentifier = "RecordingsTableViewFirstCell";

}  // namespace

// The second section holds the sync row that loads the next page. It needs both a further page and
// at least one recording, and it looks at `recordings`, not the filtered rows, so a search without
// matches doesn't remove it.
long RecordingsFolderViewController::numberOfSections(pui::TableView&) {
    return RecordingsManager::shared()->hasNextPage && !recordings.empty() ? 2 : 1;
}

long RecordingsFolderViewController::numberOfRows(pui::TableView&, long section) {
    return section == 1 ? 1 : long(filteredRecordings.size());
}

std::optional<double> RecordingsFolderViewController::heightForRow(pui::TableView&, pui::IndexPath) { return rowHeight; }

std::shared_ptr<pui::TableViewCell> RecordingsFolderViewController::cellForRow(pui::TableView& table,
                                                                              pui::IndexPath path) {
    if (path.section != 0) {
        auto cell = table.dequeueReusableCell(std::string(SyncTableViewCell::reuseIdentifier), path);
        // An inset this large pushes the separator out of the row, so none is drawn under the sync
        // row.
        cell->separatorInset = pui::EdgeInsets{0, 0, 0, std::numeric_limits<double>::max()};
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<RecordingListTableViewCell>(
        table.dequeueReusableCell(std::string(RecordingListTableViewCell::reuseIdentifier), path));
    // The table must get a cell in every case, so a failed cast yields a plain empty one.
    if (!cell) return std::make_shared<pui::TableViewCell>();
    // Stays empty when the row is past the end of the filtered rows, for example row 5 of 5, and
    // the cell is then configured without a recording.
    std::optional<sdk::Call> call;
    if (path.row >= 0 && std::size_t(path.row) < filteredRecordings.size()) call = filteredRecordings[std::size_t(path.row)];
    cell->configure(call);
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    // Set on each pass because cells are reused: the old closure would play the recording of the
    // row the cell showed before. It keeps its own copy of the recording, so later changes to the
    // rows don't affect it.
    cell->onShouldPlayRecording = [weak, call](const platform::URL& url) {
        auto self = weak.lock();
        if (!self || !call) return;
        trackRecordingRowEvent(AnalyticsEvent::selectRecording);
        // Must come before the next call, which opens the player only when
        // `currentlyPlayingRecording` is set.
        self->playRecording(url, *call);
        self->showAudioPlayerIfNeeded();
    };
    // Other rows get an empty identifier, so a reused cell doesn't keep the first row's.
    cell->setAccessibilityIdentifier(isUITesting() && path.row == 0
                                         ? std::string(firstCellIdentifier)
                                         : std::string());
    cell->shouldHideFavoriteButton = true;
    cell->favoriteButton->setHidden(true);
    return cell;
}

void RecordingsFolderViewController::willDisplay(pui::TableView&, pui::TableViewCell& cell, pui::IndexPath) {
    auto* sync = dynamic_cast<SyncTableViewCell*>(&cell);
    // Just the sync row coming into view asks for a page. During a search it neither asks nor
    // turns.
    if (!sync || isSearchActive) return;
    // Held strongly: the request goes out even if the screen has gone.
    auto self = sharedAs<RecordingsFolderViewController>();
    quorvo::ui::delay(nextPageDelay, [self] { RecordingsManager::shared()->downloadNextPageByCategory(self->listID()); });
    sync->startAnimating();
}

void RecordingsFolderViewController::didEndDisplaying(pui::TableView&, pui::TableViewCell& cell, pui::IndexPath) {
    if (auto* sync = dynamic_cast<SyncTableViewCell*>(&cell)) sync->stopAnimating();
}

std::shared_ptr<pui::SwipeActionsConfiguration> RecordingsFolderViewController::trailingSwipeActions(
    pui::TableView&, pui::IndexPath path) {
    if (path.row < 0 || std::size_t(path.row) >= filteredRecordings.size()) return nullptr;
    // A copy, so the buttons act on the recording that was swiped even if a reload moves the rows
    // while they are open.
    const sdk::Call call = filteredRecordings[std::size_t(path.row)];
    // A recording whose audio is still being processed gets no actions. A missing flag counts as
    // not processing.
    if (const auto audio = call.audioRecording(); audio && audio->isAudioProcessing.value_or(false)) return nullptr;
    trackRecordingRowEvent(AnalyticsEvent::swipeRecoding);
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    auto remove = pui::ContextualAction::make(
        pui::ContextualActionStyle::destructive, localized("label.delete"),
        [weak, call](pui::ContextualAction&, pui::View&, std::function<void(bool)>) {
            auto self = weak.lock();
            if (!self) return;
            trackRecordingRowEvent(AnalyticsEvent::swipeDelete);
            // With true the user is asked first; nothing is deleted by the swipe itself.
            self->deleteRecording(call, true);
        });
    remove->image = pui::Image::named("iconSwipeDelete");
    auto label = pui::ContextualAction::make(
        pui::ContextualActionStyle::destructive, localized("label.label"),
        [weak, call](pui::ContextualAction&, pui::View&, std::function<void(bool)>) {
            auto self = weak.lock();
            if (!self) return;
            trackRecordingRowEvent(AnalyticsEvent::swipeLabel);
            self->labelRecording(call);
        });
    label->backgroundColor = pui::Color::lightGray();
    label->image = pui::Image::named("iconSwipeEdit");
    return pui::SwipeActionsConfiguration::make({remove, label});
}

void RecordingsFolderViewController::scrollViewWillBeginDragging(pui::ScrollView&) {
    // Arms the pull again, so one drag starts at most one refresh however often
    // `scrollViewDidScroll` is called during it.
    didPullToRefresh = false;
    RecordingsManager::shared()->allowNextPageRetry();
}

void RecordingsFolderViewController::scrollViewDidScroll(pui::ScrollView& scrollView) {
    // With a top inset of 90 the table rests at offset -90, and the sum tested below is 0. Pulled
    // down by 60 the offset is -150 and the sum -60, which is what is compared with
    // `pullToRefreshOffset`.
    if (isSearchActive) return;
    auto store = RecordingsManager::shared();
    if (store->isRefreshingByCategories || didPullToRefresh) return;
    // A pull is measured from the resting top (large titles and bars included):
    // scrolling back to the top is not one.
    if (!(scrollView.contentOffset().y + scrollView.adjustedContentInset().top < pullToRefreshOffset)) return;
    didPullToRefresh = true;
    impact.impactOccurred();
    store->refreshByCategory(listID());
    // The store is asked again after the call, so the indicator starts only if a refresh is really
    // under way.
    if (store->isRefreshingByCategories) activityIndicator->startAnimating();
}

void RecordingsFolderViewController::cancelButtonClicked(pui::SearchBar& bar) {
    bar.setText("");
    bar.resignFirstResponder();
}

void RecordingsFolderViewController::searchButtonClicked(pui::SearchBar& bar) { bar.resignFirstResponder(); }

}  // namespace quorvo::recordings
