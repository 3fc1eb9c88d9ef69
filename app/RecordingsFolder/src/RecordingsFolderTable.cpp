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

namespace ui = platform::ui;
using managers::AnalyticsEvent;
using quorvo::ui::localized;

namespace {

constexpr std::string_view firstCellIdentifier = "RecordingsTableViewFirstCell";

}  // namespace

long RecordingsFolderViewController::numberOfSections(ui::TableView&) {
    return RecordingsManager::shared()->hasNextPage && !recordings.empty() ? 2 : 1;
}

long RecordingsFolderViewController::numberOfRows(ui::TableView&, long section) {
    return section == 1 ? 1 : long(filteredRecordings.size());
}

std::optional<double> RecordingsFolderViewController::heightForRow(ui::TableView&, ui::IndexPath) { return rowHeight; }

std::shared_ptr<ui::TableViewCell> RecordingsFolderViewController::cellForRow(ui::TableView& table,
                                                                              ui::IndexPath path) {
    if (path.section != 0) {
        auto cell = table.dequeueReusableCell(std::string(SyncTableViewCell::reuseIdentifier), path);
        cell->separatorInset = ui::EdgeInsets{0, 0, 0, std::numeric_limits<double>::max()};
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<RecordingListTableViewCell>(
        table.dequeueReusableCell(std::string(RecordingListTableViewCell::reuseIdentifier), path));
    if (!cell) return std::make_shared<ui::TableViewCell>();
    std::optional<sdk::Call> call;
    if (path.row >= 0 && std::size_t(path.row) < filteredRecordings.size()) call = filteredRecordings[std::size_t(path.row)];
    cell->configure(call);
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    cell->onShouldPlayRecording = [weak, call](const platform::URL& url) {
        auto self = weak.lock();
        if (!self || !call) return;
        trackRecordingRowEvent(AnalyticsEvent::selectRecording);
        self->playRecording(url, *call);
        self->showAudioPlayerIfNeeded();
    };
    cell->setAccessibilityIdentifier(isUITesting() && path.row == 0
                                         ? std::string(firstCellIdentifier)
                                         : std::string());
    cell->shouldHideFavoriteButton = true;
    cell->favoriteButton->setHidden(true);
    return cell;
}

void RecordingsFolderViewController::willDisplay(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath) {
    auto* sync = dynamic_cast<SyncTableViewCell*>(&cell);
    if (!sync || isSearchActive) return;
    // Held strongly: the request goes out even if the screen has gone.
    auto self = sharedAs<RecordingsFolderViewController>();
    quorvo::ui::delay(nextPageDelay, [self] { RecordingsManager::shared()->downloadNextPageByCategory(self->listID()); });
    sync->startAnimating();
}

void RecordingsFolderViewController::didEndDisplaying(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath) {
    if (auto* sync = dynamic_cast<SyncTableViewCell*>(&cell)) sync->stopAnimating();
}

std::shared_ptr<ui::SwipeActionsConfiguration> RecordingsFolderViewController::trailingSwipeActions(
    ui::TableView&, ui::IndexPath path) {
    if (path.row < 0 || std::size_t(path.row) >= filteredRecordings.size()) return nullptr;
    const sdk::Call call = filteredRecordings[std::size_t(path.row)];
    if (const auto audio = call.audioRecording(); audio && audio->isAudioProcessing.value_or(false)) return nullptr;
    trackRecordingRowEvent(AnalyticsEvent::swipeRecoding);
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    auto remove = ui::ContextualAction::make(
        ui::ContextualActionStyle::destructive, localized("label.delete"),
        [weak, call](ui::ContextualAction&, ui::View&, std::function<void(bool)>) {
            auto self = weak.lock();
            if (!self) return;
            trackRecordingRowEvent(AnalyticsEvent::swipeDelete);
            self->deleteRecording(call, true);
        });
    remove->image = ui::Image::named("iconSwipeDelete");
    auto label = ui::ContextualAction::make(
        ui::ContextualActionStyle::destructive, localized("label.label"),
        [weak, call](ui::ContextualAction&, ui::View&, std::function<void(bool)>) {
            auto self = weak.lock();
            if (!self) return;
            trackRecordingRowEvent(AnalyticsEvent::swipeLabel);
            self->labelRecording(call);
        });
    label->backgroundColor = ui::Color::lightGray();
    label->image = ui::Image::named("iconSwipeEdit");
    return ui::SwipeActionsConfiguration::make({remove, label});
}

void RecordingsFolderViewController::scrollViewWillBeginDragging(ui::ScrollView&) { didPullToRefresh = false; }

void RecordingsFolderViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (isSearchActive) return;
    auto store = RecordingsManager::shared();
    if (store->isRefreshingByCategories || didPullToRefresh) return;
    if (!(scrollView.contentOffset().y < pullToRefreshOffset)) return;
    didPullToRefresh = true;
    impact.impactOccurred();
    store->refreshByCategory(listID());
    if (store->isRefreshingByCategories) activityIndicator->startAnimating();
}

void RecordingsFolderViewController::cancelButtonClicked(ui::SearchBar& bar) {
    bar.setText("");
    bar.resignFirstResponder();
}

void RecordingsFolderViewController::searchButtonClicked(ui::SearchBar& bar) { bar.resignFirstResponder(); }

}  // namespace quorvo::recordings
