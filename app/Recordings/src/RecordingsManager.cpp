// The store's paging (overall and per list), the merged and sorted view of
// the calls, the session handling and the recordings screen.
#include "QuorvoRecordings/RecordingsManager.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsCursorStore.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings {
namespace {

using sdk::Call;
using sdk::CallResponse;
using sdk::NetworkResult;
using sdk::RecordingType;

platform::SharedInstance<RecordingsManager> sharedManager("RecordingsManager.shared");

constexpr std::string_view recordingsStoryboard = "Recordings";
constexpr std::string_view countParameter = "count";

void post(std::string_view name) { platform::NotificationCenter::defaultCenter()->post(std::string(name)); }

/// Newest first.
bool newerThan(const Call& a, const Call& b) { return a.created > b.created; }

/// A page holds more than 49 calls: there may be more.
bool isFullPage(const std::vector<Call>& page) {
    return page.size() > static_cast<std::size_t>(RecordingsManager::callsPerPage - 1);
}

/// A further page exists: the page was full and the reply named where the
/// next one begins (a last page that happens to be full names nothing).
bool hasFurtherPage(const std::vector<Call>& page, const std::string& cursor) {
    return isFullPage(page) && !cursor.empty();
}

bool isLocalMemo(const Call& call) {
    const auto audio = call.audioRecording();
    return audio && audio->recordingType == RecordingType::voiceRecording;
}

/// A memo the store read from the device (which it reads again), not a
/// voice recording the backend listed among the calls: only the device's
/// have no service.
bool isDeviceMemo(const Call& call) { return call.serviceID.empty() && isLocalMemo(call); }

constexpr double longestNextPageBackoff = 60;

/// The sorted calls as the store keeps them: the voice memos older than
/// every other call kept apart, where the next pages go before them.
sdk::CallList sortedList(std::vector<Call> sorted) {
    auto firstApart = sorted.end();
    while (firstApart != sorted.begin() && isLocalMemo(*(firstApart - 1))) --firstApart;
    std::vector<Call> apart(std::make_move_iterator(firstApart), std::make_move_iterator(sorted.end()));
    sorted.erase(firstApart, sorted.end());
    return sdk::CallList().regrown(std::move(sorted), std::move(apart));
}

}  // namespace

std::shared_ptr<RecordingsManager> RecordingsManager::shared() {
    return sharedManager.get([] {
        auto root = sdk::QuorvoSDK::shared();
        return make(root, root->recordings);
    });
}

void RecordingsManager::setShared(std::shared_ptr<RecordingsManager> manager) { sharedManager.set(std::move(manager)); }

std::shared_ptr<RecordingsManager> RecordingsManager::make(std::shared_ptr<sdk::SDKContext> root,
                                                           std::shared_ptr<sdk::RecordingsService> service) {
    auto manager = std::make_shared<RecordingsManager>(Private{}, std::move(root), std::move(service));
    manager->start();
    manager->observeSession();
    return manager;
}

RecordingsManager::RecordingsManager(Private, std::shared_ptr<sdk::SDKContext> root,
                                     std::shared_ptr<sdk::RecordingsService> service)
    : root_(std::move(root)),
      service_(std::move(service)),
      cursors_(std::make_shared<sdk::InMemoryRecordingsCursorStore>()) {
    if (service_) service_->setCursorStore(cursors_);
}

RecordingsManager::~RecordingsManager() {
    for (auto& [id, download] : audioFileDownloads) {
        if (download.downloader) download.downloader->cancel();
    }
}

void RecordingsManager::observeSession() {
    auto center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    center->addObserver(shared_from_this(), std::string(sdk::NotificationSessionCreated), nullptr,
                        [weak](const platform::Notification&) {
                            if (auto self = weak.lock()) self->notificationSessionCreated();
                        });
    center->addObserver(shared_from_this(), std::string(sdk::NotificationSessionDeleted), nullptr,
                        [weak](const platform::Notification&) {
                            if (auto self = weak.lock()) self->notificationSessionDeleted();
                        });
    // The signed-in account became known (or changed): its memos are merged
    // by a refresh (one in flight merges them when it lands).
    center->addObserver(shared_from_this(), std::string(sdk::NotificationLocalOwnerChanged), nullptr,
                        [weak](const platform::Notification&) {
                            if (auto self = weak.lock()) self->refresh(false);
                        });
    // Applied on the next turn: the screens that observe the change first
    // compare it with the lists they showed, which they rebuild from here.
    center->addObserver(shared_from_this(), std::string(callCategoriesChangedNotification), nullptr,
                        [weak](const platform::Notification& n) {
                            auto self = weak.lock();
                            if (!self) return;
                            platform::DispatchQueue::main().async([weak, owner = self->ticket(), n] {
                                auto store = weak.lock();
                                if (store && store->isCurrent(owner)) store->applyListsChange(n);
                            });
                        });
}

std::string RecordingsManager::nextCursorID() const { return cursors_->nextCursorID(); }

std::string RecordingsManager::nextCursorIDByCategory() const { return cursors_->nextCursorIDByCategory(); }

RecordingsManager::Ticket RecordingsManager::ticket() const {
    return Ticket{generation_, root_ ? root_->currentSession() : nullptr};
}

bool RecordingsManager::isCurrent(const Ticket& ticket) const {
    return ticket.generation == generation_ && ticket.session == (root_ ? root_->currentSession() : nullptr);
}

bool RecordingsManager::isSignedIn() const { return root_ && root_->currentSession(); }

// ---------------------------------------------------------------------------
// Paging

void RecordingsManager::start() {
    if (hasInitialized) return;
    hasInitialized = true;
    refresh(false);
}

void RecordingsManager::refresh(bool resetFilter) {
    if (!isSignedIn() || isRefreshing) return;
    isRefreshing = true;
    if (resetFilter) recordingType = RecordingType::all;

    if (recordingType == RecordingType::voiceRecording) {
        isRefreshing = false;
        std::weak_ptr<RecordingsManager> weak = weak_from_this();
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + voiceMemoRefreshDelay,
                                                   [weak, owner = ticket()] {
                                                       auto self = weak.lock();
                                                       if (!self || !self->isCurrent(owner)) return;
                                                       self->applyPage(self->service_->localCalls(), 0);
                                                       post(notification::didRefresh);
                                                   });
        return;
    }

    post(notification::willRefresh);
    // The fetched first page writes its own cursor; paging goes on from the
    // deepest page loaded when the refresh merges into them.
    PagingRun run{&RecordingsManager::isRefreshing, &RecordingsManager::errorRefresh, notification::didRefresh,
                  notification::refreshFailed, refreshFailedLine,
                  [resetFilter, deepest = cursors_->nextCursorID()](RecordingsManager& self, std::vector<Call> page) {
                      const auto pages = self.currentPage;
                      self.applyPage(std::move(page), 0);
                      if (self.currentPage != std::optional<int>(0) && self.currentPage == pages)
                          self.cursors_->setNextCursorID(deepest);
                      if (!resetFilter) return;
                      const auto count = static_cast<std::int64_t>(self.calls().size());
                      managers::AnalyticsManager::shared()->trackEvent(
                          managers::AnalyticsEvent::recordingsAbsoluteCount,
                          {{std::string(countParameter), platform::PropertyList(count)}});
                  },
                  &RecordingsManager::placeLocalMemos};
    const auto type = recordingType;
    runPaging(std::move(run), [this, type](auto completion) {
        service_->fetchCalls(type, std::nullopt, std::move(completion));
    });
}

std::optional<int> RecordingsManager::beginNextPage(std::string_view willNotification, const std::string& cursor) {
    if (isDownloadingNextPage) return std::nullopt;
    isDownloadingNextPage = true;
    post(willNotification);
    if (cursor.empty()) {
        // No further page: nothing is asked for, and nothing more is posted.
        isDownloadingNextPage = false;
        return std::nullopt;
    }
    return currentPage.value_or(0) + 1;
}

void RecordingsManager::downloadNextPage() {
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    if (deferNextPage([weak] {
            if (auto self = weak.lock()) self->downloadNextPage();
        }))
        return;
    const std::string cursor = cursors_->nextCursorID();
    const auto page = beginNextPage(notification::willDownloadNextPage, cursor);
    if (!page) return;
    const int index = *page;
    PagingRun run{&RecordingsManager::isDownloadingNextPage, &RecordingsManager::errorNextPage,
                  notification::didDownloadNextPage, notification::nextPageFailed, nextPageFailedLine,
                  [index](RecordingsManager& self, std::vector<Call> page) { self.applyPage(std::move(page), index); }};
    const auto type = recordingType;
    runPaging(std::move(run), [this, type, &cursor](auto completion) {
        service_->fetchCalls(type, cursor, std::move(completion));
    });
}

void RecordingsManager::refreshByCategory(const std::string& listID) {
    if (!isSignedIn() || isRefreshingByCategories) return;
    isRefreshingByCategories = true;
    post(notification::willRefreshByCategory);
    PagingRun run{&RecordingsManager::isRefreshingByCategories, &RecordingsManager::errorRefresh,
                  notification::didRefreshByCategory, notification::categoryRefreshFailed, refreshFailedLine,
                  [listID](RecordingsManager& self, std::vector<Call> page) {
                      self.applyCategoryPage(std::move(page), 0, listID);
                  }};
    runPaging(std::move(run), [this, &listID](auto completion) {
        service_->fetchCategoryCalls(listID, std::nullopt, std::move(completion));
    });
}

void RecordingsManager::downloadNextPageByCategory(const std::string& listID) {
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    if (deferNextPage([weak, listID] {
            if (auto self = weak.lock()) self->downloadNextPageByCategory(listID);
        }))
        return;
    const std::string cursor = cursors_->nextCursorIDByCategory();
    const auto page = beginNextPage(notification::willDownloadNextPageByCategory, cursor);
    if (!page) return;
    const int index = *page;
    PagingRun run{&RecordingsManager::isDownloadingNextPage, &RecordingsManager::errorNextPage,
                  notification::didDownloadNextPageByCategory, notification::categoryNextPageFailed,
                  nextPageFailedLine, [index, listID](RecordingsManager& self, std::vector<Call> page) {
                      self.applyCategoryPage(std::move(page), index, listID);
                  }};
    runPaging(std::move(run), [this, &listID, &cursor](auto completion) {
        service_->fetchCategoryCalls(listID, cursor, std::move(completion));
    });
}

void RecordingsManager::runPaging(PagingRun run, const PageRequest& request) {
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    request([weak, owner = ticket(), run = std::move(run)](NetworkResult<CallResponse> result) {
        auto self = weak.lock();
        // A reply for a user who has signed out is never applied.
        if (!self || !self->isCurrent(owner)) return;
        (*self).*run.busy = false;
        const bool nextPage = run.busy == &RecordingsManager::isDownloadingNextPage;
        if (nextPage && (result.value() || result.error())) self->recordNextPageOutcome(result.error() != nullptr);
        if (const auto* page = result.value()) {
            run.apply(*self, page->calls);
            post(run.did);
        } else if (const auto* error = result.error()) {
            platform::console::print(std::string(run.failureLine) + error->localizedDescription());
            (*self).*run.error = *error;
            if (run.onFailure) run.onFailure(*self);
            post(run.failed);
        } else {
            // A cancelled request ends like a successful one, with nothing applied.
            post(run.did);
        }
    });
}

void RecordingsManager::applyPage(std::vector<Call> page, int index) {
    if (recordingType == RecordingType::voiceRecording) {
        hasNextPage = false;
        currentPage = 0;
        return;
    }
    if (index != 0) {
        hasNextPage = hasFurtherPage(page, cursors_->nextCursorID());
        currentPage = index;
        calls_.insert(calls_.end(), page.begin(), page.end());
        if (sortedStale_) return;
        std::stable_sort(page.begin(), page.end(), newerThan);
        if (page.empty()) return;
        // The backend's pages come newest first: a page goes after every
        // stored call, among the voice memos older than them (kept apart),
        // and only those memos are placed again; the stored calls are shared
        // with the lists the screens hold. A merge keeps the loaded calls
        // ahead of the page's of equal dates, as a stable sort of the whole
        // list would. A page that reaches back among the stored calls is
        // merged into a new list.
        const std::size_t stored = sorted_.storedCount();
        if (stored == 0 || !newerThan(page.front(), sorted_[stored - 1])) {
            std::vector<Call> apart(sorted_.begin() + std::ptrdiff_t(stored), sorted_.end());
            std::vector<Call> merged;
            merged.reserve(apart.size() + page.size());
            const platform::Date oldest = page.back().created;
            std::merge(std::make_move_iterator(apart.begin()), std::make_move_iterator(apart.end()),
                       std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()),
                       std::back_inserter(merged), newerThan);
            // What a later page (as old as this one's oldest, or older) cannot go before.
            const auto settledEnd = std::find_if(merged.begin(), merged.end(),
                                                 [&](const Call& call) { return call.created < oldest; });
            std::vector<Call> stillApart(std::make_move_iterator(settledEnd), std::make_move_iterator(merged.end()));
            merged.erase(settledEnd, merged.end());
            sorted_ = sorted_.regrown(std::move(merged), std::move(stillApart));
            return;
        }
        std::vector<Call> merged;
        merged.reserve(sorted_.size() + page.size());
        std::merge(sorted_.begin(), sorted_.end(), std::make_move_iterator(page.begin()),
                   std::make_move_iterator(page.end()), std::back_inserter(merged), newerThan);
        sorted_ = sortedList(std::move(merged));
        return;
    }
    auto memos = recordingType == RecordingType::all ? service_->localCalls() : std::vector<Call>{};
    const bool keepPages = pagesType_ == recordingType && currentPage.value_or(0) > 0 && isFullPage(page);
    pagesType_ = recordingType;
    // The sorted view is made again on its next read.
    sortedStale_ = true;
    if (keepPages) {
        mergeFirstPage(std::move(page), std::move(memos));
        return;
    }
    hasNextPage = hasFurtherPage(page, cursors_->nextCursorID());
    currentPage = index;
    calls_ = std::move(page);
    calls_.insert(calls_.end(), std::make_move_iterator(memos.begin()), std::make_move_iterator(memos.end()));
}

void RecordingsManager::placeLocalMemos() {
    if (recordingType != RecordingType::all) return;
    std::vector<Call> placed;
    placed.reserve(calls_.size());
    for (auto& call : calls_) {
        if (!isDeviceMemo(call)) placed.push_back(std::move(call));
    }
    auto memos = service_->localCalls();
    placed.insert(placed.end(), std::make_move_iterator(memos.begin()), std::make_move_iterator(memos.end()));
    calls_ = std::move(placed);
    sortedStale_ = true;
}

void RecordingsManager::mergeFirstPage(std::vector<Call> page, std::vector<Call> memos) {
    // The fresh page covers the list down to its oldest call: a loaded call
    // in that range that it no longer holds has gone. Older loaded calls
    // stay, and so do the page index, the next-page flag and the cursor of
    // the deepest page. The memos are read again from the device.
    const auto oldest = std::min_element(page.begin(), page.end(),
                                         [](const Call& a, const Call& b) { return a.created < b.created; })->created;
    std::unordered_set<std::string> fresh;
    for (const auto& call : page) fresh.insert(call.id);
    std::vector<Call> merged = std::move(page);
    for (auto& call : calls_) {
        if (!fresh.contains(call.id) && !isDeviceMemo(call) && call.created < oldest) merged.push_back(std::move(call));
    }
    merged.insert(merged.end(), std::make_move_iterator(memos.begin()), std::make_move_iterator(memos.end()));
    calls_ = std::move(merged);
}

double RecordingsManager::nextPageBackoff(int failures) {
    if (failures <= 0) return 0;
    return std::min(longestNextPageBackoff, std::ldexp(1.0, std::min(failures - 1, 6)));
}

bool RecordingsManager::deferNextPage(std::function<void()> retry) {
    if (nextPageFailureStreak == 0 || !(platform::DispatchTime::now() < nextPageRetryAt_)) return false;
    // One retry at the back-off's end, however often the sync row asks.
    const auto token = ++nextPageRetryToken_;
    pendingNextPageRetry_ = std::move(retry);
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    platform::DispatchQueue::main().asyncAfter(nextPageRetryAt_, [weak, owner = ticket(), token] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(owner) || token != self->nextPageRetryToken_) return;
        auto pending = std::exchange(self->pendingNextPageRetry_, nullptr);
        if (pending) pending();
    });
    return true;
}

void RecordingsManager::recordNextPageOutcome(bool failed) {
    if (!failed) {
        nextPageFailureStreak = 0;
        return;
    }
    ++nextPageFailureStreak;
    nextPageRetryAt_ = platform::DispatchTime::now() + nextPageBackoff(nextPageFailureStreak);
}

void RecordingsManager::allowNextPageRetry() {
    nextPageRetryAt_ = platform::DispatchTime{};
    ++nextPageRetryToken_;
    // A next page waiting for the back-off's end is asked for now.
    auto pending = std::exchange(pendingNextPageRetry_, nullptr);
    if (!pending) return;
    std::weak_ptr<RecordingsManager> weak = weak_from_this();
    platform::DispatchQueue::main().async([weak, owner = ticket(), pending = std::move(pending)] {
        auto self = weak.lock();
        if (self && self->isCurrent(owner)) pending();
    });
}

void RecordingsManager::applyListsChange(const platform::Notification& notification) {
    // The sorted view holds copies of the calls: it is made again on its next read.
    sortedStale_ = true;
    if (const auto updated = updatedCall(notification)) {
        for (auto* held : {&calls_, &_categoryCalls}) {
            for (auto& call : *held) {
                if (call.id == updated->id) call = *updated;
            }
        }
        return;
    }
    if (const auto memo = memoCall(notification)) applyMemoChange(*memo);
}

void RecordingsManager::applyMemoChange(const sdk::Recording& memo) {
    sortedStale_ = true;
    for (auto* held : {&calls_, &_categoryCalls}) {
        for (auto& call : *held) {
            if (!call.recordings) continue;
            for (auto& recording : *call.recordings) {
                if (recording.id == memo.id) recording = memo;
            }
        }
    }
}

void RecordingsManager::removeListFromMemos(const std::string& listID) {
    removeListsFromMemos([&](const std::string& id) { return id == listID; });
}

void RecordingsManager::listsRead(std::vector<Category> lists) {
    categories = std::move(lists);
    // A list deleted elsewhere (another device, or while a sheet that showed
    // it was open) leaves the memos with this read.
    removeListsFromMemos([this](const std::string& id) {
        return std::none_of(categories.begin(), categories.end(), [&](const Category& list) { return list.id == id; });
    });
}

void RecordingsManager::removeListsFromMemos(const std::function<bool(const std::string&)>& isGone) {
    std::vector<sdk::Recording> changed;
    try {
        changed = service_->removeListsFromLocalRecordings(isGone);
    } catch (const platform::FatalError&) {
        throw;
    } catch (const std::exception& error) {
        platform::console::print(std::string(updateVoiceFailedLine) + error.what());
        return;
    }
    if (changed.empty()) return;
    for (const auto& memo : changed) applyMemoChange(memo);
    // One change without a call: the screens read their rows again.
    platform::NotificationCenter::defaultCenter()->post(std::string(callCategoriesChangedNotification));
}

void RecordingsManager::applyCategoryPage(std::vector<Call> page, int index, const std::string& listID) {
    hasNextPage = hasFurtherPage(page, cursors_->nextCursorIDByCategory());
    currentPage = index;
    if (index != 0) {
        _categoryCalls.insert(_categoryCalls.end(), std::make_move_iterator(page.begin()),
                              std::make_move_iterator(page.end()));
        return;
    }
    _categoryCalls = std::move(page);
    if (recordingType == RecordingType::all) {
        auto memos = localCallsInCategory(listID);
        _categoryCalls.insert(_categoryCalls.end(), std::make_move_iterator(memos.begin()),
                              std::make_move_iterator(memos.end()));
    }
}

std::vector<Call> RecordingsManager::localCallsInCategory(const std::string& listID) const {
    std::vector<Call> held;
    for (Call& memo : service_->localCalls()) {
        const auto audio = memo.audioRecording();
        if (!audio || !audio->memoCategories) continue;
        const auto& lists = *audio->memoCategories;
        if (std::find(lists.begin(), lists.end(), listID) != lists.end()) held.push_back(std::move(memo));
    }
    return held;
}

const sdk::CallList& RecordingsManager::calls() {
    if (recordingType == RecordingType::voiceRecording) {
        hasNextPage = false;
        memoView_ = sdk::CallList(service_->localCalls());
        return memoView_;
    }
    if (sortedStale_) {
        std::vector<Call> sorted = calls_;
        std::stable_sort(sorted.begin(), sorted.end(), newerThan);
        sorted_ = sortedList(std::move(sorted));
        sortedStale_ = false;
    }
    return sorted_;
}

// ---------------------------------------------------------------------------
// Session

void RecordingsManager::notificationSessionCreated() { refresh(false); }

void RecordingsManager::notificationSessionDeleted() { reset(); }

void RecordingsManager::reset() {
    // Replies and delayed steps begun before this point belong to the user
    // who has gone: they are dropped when they arrive.
    ++generation_;
    calls_.clear();
    sorted_ = {};
    sortedStale_ = false;
    memoView_ = {};
    _categoryCalls.clear();
    categories.clear();
    cursors_->setNextCursorID("");
    cursors_->setNextCursorIDByCategory("");
    currentPage.reset();
    hasNextPage = false;
    isRefreshing = false;
    isRefreshingByCategories = false;
    isDownloadingNextPage = false;
    nextPageFailureStreak = 0;
    nextPageRetryAt_ = platform::DispatchTime{};
    ++nextPageRetryToken_;
    pendingNextPageRetry_ = nullptr;
    pagesType_.reset();
    errorRefresh.reset();
    errorNextPage.reset();
    errorAudioDownload.reset();
    downloadFailures_.clear();
    // The calls whose transcript the user asked for are theirs, and so is
    // the call the player holds.
    platform::UserDefaults::standard()->removeObject(currentlyTranscribingIDsKey);
    if (auto player = player_.lock(); player && player->loadedCall()) player->unloadCall();
    emptyCache();
    // The rows that describe the cached files, with the audio addresses the
    // backend gave them, go with the files.
    if (auto queue = db::DatabaseManager::shared().dbQueue()) {
        try {
            queue->write([](platform::db::Database& db) {
                sdk::Recording::deleteByType(db, sdk::RecordingType::phoneRecording);
            });
        } catch (const std::exception&) {
            // A database that cannot be written keeps its rows; the files went.
        }
    }
    auto downloads = std::move(audioFileDownloads);
    audioFileDownloads.clear();
    for (auto& [id, download] : downloads) {
        if (download.downloader) download.downloader->cancel();
    }
}

bool RecordingsManager::presentRecordingsScreen(RecordingType type) {
    recordingType = type;
    if (!isSignedIn()) return false;
    if (isOnboardingPresented && isOnboardingPresented()) return false;
    auto* window = platform::ui::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return false;
    if (root->presentedViewController()) root->dismiss(true);
    if (!platform::ui::Storyboard::exists(recordingsStoryboard)) return false;
    auto screen = platform::ui::Storyboard(std::string(recordingsStoryboard)).instantiateInitialViewController();
    if (!screen) return false;
    screen->modalPresentationStyle = platform::ui::ModalPresentationStyle::overFullScreen;
    root->present(screen, true);
    return true;
}

}  // namespace quorvo::recordings
