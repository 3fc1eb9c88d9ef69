#include "QuorvoRecordingsList/RecordingsListViewModel.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace quorvo::recordings {

namespace {

/// Lower case, with the no-break spaces of a formatted date (the narrow one
/// before AM and PM, the plain one of some regions) as the space a keyboard
/// types: "10:30 pm" finds the call listed at 10:30 PM. Plain ASCII without
/// the Unicode tables (the same result).
std::string lowered(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    }
    std::string out = platform::lowercased(text);
    for (const std::string_view space : {"\u202f", "\u00a0"}) out = platform::replacingOccurrences(out, space, " ");
    return out;
}

}  // namespace

/// The lower-cased date texts already made, for one locale and time zone.
struct RecordingsListViewModel::DateTexts {
    std::string locale;
    std::string timeZone;
    std::optional<platform::DateFormatter> formatter;
    std::unordered_map<double, std::string> texts;
};

std::shared_ptr<RecordingsListViewModel> RecordingsListViewModel::make(
    std::shared_ptr<FolderServiceProtocol> folderService) {
    auto model = std::make_shared<RecordingsListViewModel>(Private{}, std::move(folderService));
    model->observeNotifications();
    return model;
}

RecordingsListViewModel::RecordingsListViewModel(Private, std::shared_ptr<FolderServiceProtocol> service)
    : folderService(std::move(service)), dateTexts_(std::make_shared<DateTexts>()) {}

RecordingsListViewModel::~RecordingsListViewModel() {
    auto center = platform::NotificationCenter::defaultCenter();
    for (const auto& token : observers_) center->removeObserver(token);
}

void RecordingsListViewModel::observeNotifications() {
    auto center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<RecordingsListViewModel> weak = weak_from_this();
    // A failed refresh lists again too: the device's memos stand in it.
    for (std::string_view name : {notification::didDownloadNextPage, notification::didRefresh,
                                  notification::refreshFailed, notification::recordingDeleted,
                                  callCategoriesChangedNotification}) {
        observers_.push_back(center->addObserver(std::string(name), nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->refreshRecordings();
        }));
    }
}

void RecordingsListViewModel::refreshRecordings() { updateItems(""); }

void RecordingsListViewModel::setRecordings(std::vector<sdk::Call> calls) {
    setRecordings(sdk::CallList(std::move(calls)));
}

void RecordingsListViewModel::setRecordings(sdk::CallList calls) {
    meetingsSource_.reset();
    publish(std::move(calls));
}

void RecordingsListViewModel::publish(sdk::CallList calls) {
    recordings_ = std::move(calls);
    player::AudioPlayerManager::shared()->callList = recordings_;
    std::vector<RecordingSection> sections{RecordingSection::recordingSharing(recordings_)};
    if (RecordingsManager::shared()->hasNextPage && !recordings_.empty())
        sections.push_back(RecordingSection::loading({sdk::Call::empty()}));
    items.accept(std::move(sections));
}

const std::string& RecordingsListViewModel::loweredDateText(platform::Date date) {
    auto& cache = *dateTexts_;
    const double key = date.timeIntervalSinceReferenceDate();
    if (auto found = cache.texts.find(key); found != cache.texts.end()) return found->second;
    if (!cache.formatter) {
        cache.formatter.emplace();
        cache.formatter->setDateStyle(platform::DateFormatter::Style::long_);
        cache.formatter->setTimeStyle(platform::DateFormatter::Style::short_);
    }
    return cache.texts.emplace(key, lowered(cache.formatter->string(date))).first->second;
}

bool RecordingsListViewModel::matches(const sdk::Call& call, const std::string& loweredText) {
    if (call.label && lowered(*call.label).find(loweredText) != std::string::npos) return true;
    return loweredDateText(call.created).find(loweredText) != std::string::npos;
}

void RecordingsListViewModel::updateItems(const std::string& text) {
    auto store = RecordingsManager::shared();
    const sdk::CallList& all = store->calls();
    const bool meetings = store->recordingType == sdk::RecordingType::event;
    const bool searching = !platform::trimmingWhitespacesAndNewlines(text).empty();
    const auto isMeeting = [](const sdk::Call& call) { return call.meeting && call.meeting->id; };
    if (!searching) {
        if (!meetings) {
            setRecordings(all);
        } else {
            // The meetings shown came from a shorter list that this one
            // continues: only the calls it added are looked at.
            const std::size_t seen =
                meetingsSource_ && meetingsSource_->sharedPrefix(all) == meetingsSource_->size() ? meetingsSource_->size()
                                                                                                  : 0;
            std::vector<sdk::Call> added;
            std::copy_if(all.begin() + std::ptrdiff_t(seen), all.end(), std::back_inserter(added), isMeeting);
            sdk::CallList shown = seen > 0 ? recordings_.appending(std::move(added)) : sdk::CallList(std::move(added));
            publish(std::move(shown));
            meetingsSource_ = all;
        }
        onEndedActivity.onNext(Unit{});
        return;
    }
    // The date texts follow the current locale and time zone.
    const auto locale = platform::Locale::current().identifier();
    const auto zone = platform::TimeZone::current().identifier();
    if (dateTexts_->locale != locale || dateTexts_->timeZone != zone) {
        *dateTexts_ = DateTexts{locale, zone, std::nullopt, {}};
    }
    const std::string needle = lowered(text);
    std::vector<sdk::Call> calls;
    std::copy_if(all.begin(), all.end(), std::back_inserter(calls),
                 [&](const sdk::Call& call) { return (!meetings || isMeeting(call)) && matches(call, needle); });
    setRecordings(std::move(calls));
    onEndedActivity.onNext(Unit{});
}

void RecordingsListViewModel::removeRecordingFromList(const sdk::Call& call, const Category& list) {
    const auto recording = call.audioRecording();
    if (recording && recording->recordingType == sdk::RecordingType::voiceRecording) {
        auto queue = db::DatabaseManager::shared().dbQueue();
        std::optional<sdk::Recording> updated;
        bool saved = false;
        if (queue) {
            try {
                queue->write([&](platform::db::Database& database) {
                    sdk::Recording::removeMemoCategory(database, recording->id, list.id,
                                                       [&](const sdk::Recording& r) { updated = r; });
                });
                saved = true;
            } catch (const platform::FatalError&) {
                throw;
            } catch (const std::exception&) {
                saved = false;
            }
        }
        if (!saved) {
            onError.onNext(ui::localized("error.database_save_failed"));
            return;
        }
        // Announced once the write has committed: observers read the
        // database, which is not open to them inside the write.
        if (updated) {
            platform::NotificationCenter::defaultCenter()->post(
                std::string(callCategoriesChangedNotification), nullptr,
                {{std::string(memoCallUserInfoKey), *updated}});
        }
        onCategoryRemoved.onNext(list.name);
        return;
    }
    onStartedActivity.onNext(Unit{});
    std::weak_ptr<RecordingsListViewModel> weak = weak_from_this();
    const std::string name = list.name;
    folderService->removeRecordingFromList(
        call, list.id,
        [weak, name] {
            if (auto self = weak.lock()) self->onCategoryRemoved.onNext(name);
        },
        [weak] {
            if (auto self = weak.lock()) self->onError.onNext(ui::localized("error.request_cancelled"));
        },
        [weak](const platform::Error& error, bool) {
            if (auto self = weak.lock()) self->onError.onNext(error.localizedDescription());
        });
}

void RecordingsListViewModel::loadLists() {
    folderService->fetchLists([](std::vector<Category> lists) { RecordingsManager::shared()->listsRead(std::move(lists)); },
                              [] {}, [](const platform::Error&, bool) {});
}

}  // namespace quorvo::recordings
