/*
 * Backs the screens that read, create and rename lists and that put recordings into them. The view
 * models hand their requests to a shared folder service and answer through streams the screens
 * subscribe to, with problems arriving on onError. Voice memos take another path: their list ids
 * are written to the local database, and the service is not asked. Replies reach a model through a
 * weak pointer, so a pending request does not keep a closed screen's model alive. News for the
 * rest of the app goes out through the notification center.
 */
#include "QuorvoLists/ListsViewModels.hpp"

#include <algorithm>

#include "MemoWrite.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/database/Database.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::lists {

using platform::rx::Unit;
using recordings::RecordingsManager;

namespace {

/// Cancel and failure handlers that report on `model`'s `onError`, when
/// the model still exists.
template <class Model>
FolderServiceProtocol::CancelledCallback reportCancelled(std::weak_ptr<Model> weak) {
    return [weak] {
        if (auto self = weak.lock()) self->onError.onNext(ui::localized("error.request_cancelled"));
    };
}

// The flag passed along with the error is ignored, so each failure is shown the same way, by its
// localized description.
template <class Model>
FolderServiceProtocol::FailureCallback reportFailure(std::weak_ptr<Model> weak) {
    return [weak](const platform::Error& error, bool) {
        if (auto self = weak.lock()) self->onError.onNext(error.localizedDescription());
    };
}

// The value travels as std::any, so an observer has to cast it back to the exact type posted, for
// example std::string for a list name. Changing what a caller passes here breaks such casts at run
// time, not at compile time.
void post(std::string_view name, std::string_view key, std::any value) {
    platform::NotificationCenter::defaultCenter()->post(std::string(name), nullptr,
                                                        {{std::string(key), std::move(value)}});
}

}  // namespace

// Decides whether a change goes to the database or to the service. A call without a recording
// counts as no memo, so a true result also guarantees that audioRecording() can be dereferenced.
bool isVoiceMemo(const sdk::Call& call) {
    const auto recording = call.audioRecording();
    return recording && recording->recordingType == sdk::RecordingType::voiceRecording;
}

// ---- Reading the lists

ListsViewModel::ListsViewModel(std::shared_ptr<FolderServiceProtocol> folderService)
    : folderService(std::move(folderService)) {}

// Relies on the model being owned by a shared_ptr. Otherwise weak_from_this() is empty and the
// handler silently reports nothing.
FolderServiceProtocol::CancelledCallback ListsViewModel::cancelledHandler() {
    return reportCancelled(weak_from_this());
}

FolderServiceProtocol::FailureCallback ListsViewModel::failureHandler() { return reportFailure(weak_from_this()); }

void ListsViewModel::fetchCategories() {
    onStartedActivity.onNext(Unit{});
    std::weak_ptr<ListsViewModel> weak = weak_from_this();
    folderService->fetchLists(
        [weak](std::vector<Category> lists) {
            auto self = weak.lock();
            if (!self) return;
            // Copied, because the same vector is moved into the recordings manager on the next
            // line. The manager gets the lists before the screen is told to redraw.
            self->categories = lists;
            RecordingsManager::shared()->listsRead(std::move(lists));
            // The screen redraws from every read, so that it never shows
            // rows the lists no longer have.
            self->onGotCategories.onNext(Unit{});
            // An account without lists gets the default one. Creating it triggers another read,
            // which redraws the screen with the new row.
            if (self->categories.empty()) self->createFavoritesList();
        },
        cancelledHandler(), failureHandler());
}

void ListsViewModel::createFavoritesList() {
    // Set before the request goes out, so one model sends at most one create. Without it, a read
    // that stayed empty after the create would start create and read over again in a loop.
    if (favoritesCreated_) return;
    favoritesCreated_ = true;
    onStartedActivity.onNext(Unit{});
    std::weak_ptr<ListsViewModel> weak = weak_from_this();
    // The lists of the create reply are not used: the read that follows is
    // what the screen shows.
    folderService->createList(
        std::string(defaultListName),
        [weak](std::vector<Category>) {
            if (auto self = weak.lock()) self->fetchCategories();
        },
        cancelledHandler(), failureHandler());
}

// Returns the message to show, or nullopt when the name may be sent. A name of exactly
// maxListNameLength code points is still accepted, and an accented letter stored as one code point
// counts once although it takes two bytes in UTF-8.
std::optional<std::string> refusedListName(std::string_view name) {
    // Counted as the backend counts: code points, not bytes.
    if (platform::unicodeScalars(name).size() <= maxListNameLength) return std::nullopt;
    return ui::localized("error.list_name_too_long", {std::to_string(maxListNameLength)});
}

// ---- Rename

EditListViewModel::EditListViewModel(Category category, std::shared_ptr<FolderServiceProtocol> folderService)
    : category(std::move(category)), folderService(std::move(folderService)) {}

// A refused name returns before onStartedActivity, so no activity is announced for a request that
// is never sent.
void EditListViewModel::save(const std::string& name) {
    if (auto refused = refusedListName(name)) {
        onError.onNext(*refused);
        return;
    }
    onStartedActivity.onNext(Unit{});
    std::weak_ptr<EditListViewModel> weak = weak_from_this();
    folderService->editList(
        category.id, name,
        [weak, name] {
            // Others learn of the new name even when the rename screen has
            // closed meanwhile.
            post(recordings::categoryEditedNotification, recordings::nameUserInfoKey, name);
            if (auto self = weak.lock()) self->onEditedCategory.onNext(Unit{});
        },
        reportCancelled(weak), reportFailure(weak));
}

// ---- Create

CreateNewListViewModel::CreateNewListViewModel(std::shared_ptr<FolderServiceProtocol> folderService)
    : folderService(std::move(folderService)) {}

void CreateNewListViewModel::createCategory(const std::string& name) {
    if (auto refused = refusedListName(name)) {
        onError.onNext(*refused);
        return;
    }
    onStartedActivity.onNext(Unit{});
    std::weak_ptr<CreateNewListViewModel> weak = weak_from_this();
    folderService->createList(
        name,
        [weak, name](std::vector<Category>) {
            auto self = weak.lock();
            if (!self) return;
            post(recordings::categoryCreatedNotification, recordings::nameUserInfoKey, name);
            self->onCreatedCategory.onNext(Unit{});
        },
        reportCancelled(weak), reportFailure(weak));
}

// ---- One recording's lists

AddToFavoritesViewModel::AddToFavoritesViewModel(std::shared_ptr<FolderServiceProtocol> folderService, sdk::Call call)
    : ListsViewModel(std::move(folderService)), call(std::move(call)) {}

// Turns the ids of the lists holding this recording into row numbers of the categories read last,
// so it yields nothing before the first read. A memo with its own memoCategories uses those, even
// when they are empty; anything else uses the call's categories.
std::vector<int> AddToFavoritesViewModel::selectedIndexes() const {
    std::vector<std::string> source;
    const auto recording = call.audioRecording();
    if (recording && recording->recordingType == sdk::RecordingType::voiceRecording && recording->memoCategories) {
        source = *recording->memoCategories;
    } else {
        for (const auto& entry : call.categories) source.push_back(entry.id);
    }
    std::vector<int> rows;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        // With categories a, b, c and source c, a the rows are 0, 2: the order follows categories,
        // not source. An id that matches no category adds no row, and an id present twice in
        // source adds its row twice.
        const auto count = std::count(source.begin(), source.end(), categories[i].id);
        rows.insert(rows.end(), static_cast<std::size_t>(count), static_cast<int>(i));
    }
    return rows;
}

// The chosen rows replace the earlier selection as a whole for a memo, so passing no rows clears
// its lists.
void AddToFavoritesViewModel::save(const std::vector<int>& rows) {
    std::vector<std::string> ids;
    // Walking categories instead of rows drops repeated and out-of-range rows. For categories a,
    // b, c, rows 2, 0, 2 give the ids a, c.
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (std::find(rows.begin(), rows.end(), static_cast<int>(i)) != rows.end()) ids.push_back(categories[i].id);
    }
    if (isVoiceMemo(call)) {
        auto recording = *call.audioRecording();
        recording.memoCategories = ids;
        const bool saved =
            writeMemo([&](platform::db::Database& database) { sdk::Recording::save(database, recording); });
        if (saved) {
            post(recordings::callCategoriesChangedNotification, recordings::memoCallUserInfoKey, recording);
        } else {
            onError.onNext(ui::localized("error.database_save_failed"));
        }
        onFinished.onNext(Unit{});
        return;
    }
    onStartedActivity.onNext(Unit{});
    // weak_from_this() comes from the base class and so yields the base type. The downcast in the
    // reply is valid because the pointer was taken from this very object, and casting an expired,
    // null pointer stays null.
    std::weak_ptr<ListsViewModel> weak = weak_from_this();
    folderService->addRecordingToLists(
        call, ids,
        [weak] {
            if (auto self = std::static_pointer_cast<AddToFavoritesViewModel>(weak.lock())) self->onFinished.onNext(Unit{});
        },
        cancelledHandler(), failureHandler());
}

// ---- Recordings into one list

AddRecordingsToListViewModel::AddRecordingsToListViewModel(Category category,
                                                           std::shared_ptr<FolderServiceProtocol> folderService)
    : category(std::move(category)), folderService(std::move(folderService)) {}

// Either source is enough: the call's own categories are searched first, then the recording's
// memoCategories, whatever type the recording has.
bool AddRecordingsToListViewModel::holds(const sdk::Call& call) const {
    for (const auto& entry : call.categories) {
        if (entry.id == category.id) return true;
    }
    const auto recording = call.audioRecording();
    if (recording && recording->memoCategories) {
        const auto& ids = *recording->memoCategories;
        return std::find(ids.begin(), ids.end(), category.id) != ids.end();
    }
    return false;
}

void AddRecordingsToListViewModel::addRecording(const sdk::Call& call) {
    if (isVoiceMemo(call)) {
        const auto recording = *call.audioRecording();
        // Filled from inside the write through a reference capture, and read only after writeMemo
        // has returned. It stays empty when addMemoCategory does not call back, and then nothing
        // is announced and no error is shown.
        std::optional<sdk::Recording> updated;
        const bool saved = writeMemo([&](platform::db::Database& database) {
            // Only the recording's id goes in. What observers receive is the stored recording
            // handed to the callback, not the copy held by the call.
            sdk::Recording::addMemoCategory(database, recording.id, category.id,
                                            [&](const sdk::Recording& stored) { updated = stored; });
        });
        if (!saved) {
            onError.onNext(ui::localized("error.database_save_failed"));
            return;
        }
        // Announced once the write has committed, so that observers can
        // read the database.
        if (updated) {
            post(recordings::singleCategoryAddedNotification, recordings::memoCallUserInfoKey, *updated);
            post(recordings::callCategoriesChangedNotification, recordings::memoCallUserInfoKey, *updated);
        }
        return;
    }
    std::weak_ptr<AddRecordingsToListViewModel> weak = weak_from_this();
    // The service announces the success itself.
    folderService->addRecordingToList(call, category.id, [] {}, reportCancelled(weak), reportFailure(weak));
}

}  // namespace quorvo::lists
