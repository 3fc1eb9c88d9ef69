#include "QuorvoRecord/VoiceMemoViewModel.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoPlayer/WaveformSamples.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UUID.hpp"

namespace quorvo::record {

namespace av = platform::av;

platform::av::AudioRecorderSettings VoiceMemoViewModel::recorderSettings() {
    return {av::AudioRecorderSettings::formatMPEG4AAC, 12000, 1, 96};
}

double VoiceMemoViewModel::level(float averagePower) {
    return std::clamp((static_cast<double>(averagePower) + 40) / 40, 0.05, 1.0);
}

std::shared_ptr<VoiceMemoViewModel> VoiceMemoViewModel::make() {
    auto model = std::make_shared<VoiceMemoViewModel>();
    model->subscribeToRecord();
    model->observeInterruptions();
    model->observeTermination();
    return model;
}

void VoiceMemoViewModel::observeTermination() {
    std::weak_ptr<VoiceMemoViewModel> weak = weak_from_this();
    // Posted on main, and done with before the process goes: the memo is
    // kept here and now, not on a later turn of the run loop.
    platform::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), std::string(platform::app::willTerminateNotification), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->keepOnTermination();
        });
}

void VoiceMemoViewModel::keepOnTermination() {
    if (!recorder) return;
    // Kept as the stop button keeps a memo saved without a name (the save
    // prompt's field, open or not, holds no name until one is confirmed),
    // for the time it recorded.
    finishRecording(true, std::nullopt, recorder->currentTime());
}

void VoiceMemoViewModel::subscribeToRecord() {
    std::weak_ptr<VoiceMemoViewModel> weak = weak_from_this();
    onRecord
        .subscribe([weak](const Record& record) {
            auto self = weak.lock();
            if (!self) return;
            if (self->recorder) {
                self->finishRecording(true, record.second, record.first);
            } else {
                self->requestPermissionAndRecord();
            }
        })
        .disposed(disposeBag);
}

void VoiceMemoViewModel::observeInterruptions() {
    std::weak_ptr<VoiceMemoViewModel> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), std::string(av::interruptionNotification), nullptr,
        [weak](const platform::Notification& notification) {
            const auto* type = notification.userInfoValue<unsigned>(av::interruptionTypeKey);
            if (!type || *type != static_cast<unsigned>(av::AudioSessionInterruptionType::ended)) return;
            const auto* options = notification.userInfoValue<unsigned>(av::interruptionOptionKey);
            const bool shouldResume = options && (*options & av::interruptionOptionShouldResume) != 0;
            platform::DispatchQueue::main().async([weak, shouldResume] {
                if (auto self = weak.lock()) self->interruptionEnded(shouldResume);
            });
        });
}

void VoiceMemoViewModel::interruptionEnded(bool shouldResume) {
    // The system paused the recorder when the call came in; what the user
    // says after the call belongs to the same memo.
    if (!shouldResume || !recorder || pausedByUser_ || recorder->isRecording()) return;
    try {
        if (recordingSession) recordingSession->setActive(true);
    } catch (const platform::Error& error) {
        platform::console::print("[VoiceMemoViewModel] The memo stays paused: " + error.description());
        return;
    }
    recorder->record();
}

void VoiceMemoViewModel::pauseRecording() {
    if (!recorder) return;
    pausedByUser_ = true;
    recorder->pause();
}

void VoiceMemoViewModel::resumeRecording() {
    if (!recorder) return;
    pausedByUser_ = false;
    recorder->record();
}

std::string VoiceMemoViewModel::newRecordingURL() {
    recordingName = platform::UUID().uuidString();
    const auto documents = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::documentDirectory);
    const std::filesystem::path folder = documents.empty() ? std::filesystem::path() : std::filesystem::path(documents.front().path());
    return (folder / (*recordingName + ".m4a")).string();
}

void VoiceMemoViewModel::requestPermissionAndRecord() {
    // What the last try met is not what this one meets.
    failure.reset();
    recordingSession = &av::AudioSession::sharedInstance();
    try {
        recordingSession->setCategory(av::AudioSessionCategory::playAndRecord);
        recordingSession->setActive(true);
    } catch (const platform::Error&) {
        std::cout << sessionFailedLine << std::endl;
        // Nothing can be recorded: the screen hears it as an error.
        finishRecording(false, std::nullopt, 0);
        return;
    }
    std::weak_ptr<VoiceMemoViewModel> weak = weak_from_this();
    recordingSession->requestRecordPermission([weak](bool granted) {
        platform::DispatchQueue::main().async([weak, granted] {
            auto self = weak.lock();
            if (!self) return;
            if (granted) {
                platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + startDelay, [weak] {
                    if (auto self = weak.lock()) self->startRecording();
                });
            } else {
                self->finishRecording(false, std::nullopt, 0);
                self->recordingState.onNext(VoiceRecordingState::error);
            }
        });
    });
}

void VoiceMemoViewModel::startRecording() {
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::memoRecordingButton);
    const auto url = newRecordingURL();
    failure.reset();
    try {
        recorder = std::make_shared<av::AudioRecorder>(url, recorderSettings());
    } catch (const platform::Error& error) {
        failure = error;
        finishRecording(false, std::nullopt, 0);
        return;
    }
    recorder->isMeteringEnabled = true;
    pausedByUser_ = false;
    // Whose memo this is, beside it while it is recorded: a memo cut off by
    // a kill is kept at the next launch for the account that recorded it,
    // whoever is signed in by then.
    {
        const auto recordings = sdk::QuorvoSDK::shared()->recordings;
        sdk::RecordingsService::noteRecordingOwner(url, recordings ? recordings->localOwner() : std::nullopt);
    }
    recorder->record();
    std::weak_ptr<VoiceMemoViewModel> weak = weak_from_this();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + startDelay, [weak] {
        if (auto self = weak.lock()) self->recordingState.onNext(VoiceRecordingState::started);
    });
    // The run loop keeps the timer, and through it the model, until it is invalidated.
    auto self = shared_from_this();
    levelTimer = platform::Timer::scheduledTimer(levelInterval, true, [self](platform::Timer&) { self->updateLevels(); });
}

void VoiceMemoViewModel::updateLevels() {
    if (!recorder) return;
    recorder->updateMeters();
    onLevelsUpdate.onNext(level(recorder->averagePower(0)));
}

bool VoiceMemoViewModel::storeMemo(const std::string& id, const std::optional<std::string>& name, double duration) {
    auto queue = db::DatabaseManager::shared().dbQueue();
    if (!queue) {
        platform::console::print("[VoiceMemoViewModel] The memo was not stored: the database is not open");
        return false;
    }
    const auto label = name ? *name : ui::localized("label.untitled");
    // The memo belongs to the signed-in account; while that is not known yet
    // it is stored without owner and adopted once it is.
    const auto recordings = sdk::QuorvoSDK::shared()->recordings;
    const auto owner = recordings ? recordings->localOwner() : std::nullopt;
    try {
        queue->write([&](platform::db::Database& db) {
            sdk::Recording::insertLocal(db, id, platform::Date::now(), label, duration, sdk::FileType::m4a,
                                        sdk::RecordingType::voiceRecording, owner);
        });
    } catch (const platform::Error& e) {
        // A full disk refuses the row as it refuses the file: the screen says so.
        platform::console::print(std::string("[VoiceMemoViewModel] The memo was not stored: ") + e.what());
        failure = e;
        return false;
    } catch (const std::exception& e) {
        platform::console::print(std::string("[VoiceMemoViewModel] The memo was not stored: ") + e.what());
        return false;
    }
    return true;
}

void VoiceMemoViewModel::finishRecording(bool success, std::optional<std::string> name, double duration) {
    bool whole = false;
    std::optional<std::filesystem::path> file;
    if (recorder) {
        whole = recorder->stop();
        file = recorder->url();
        if (!whole && recorder->error()) failure = *recorder->error();
    }
    if (levelTimer) levelTimer->invalidate();
    recorder.reset();
    const bool saved = success && whole && recordingName && storeMemo(*recordingName, name, duration);
    if (file) sdk::RecordingsService::noteRecordingOwner(file->string(), std::nullopt);
    // The memo's bars are made while it waits to be played.
    if (saved && file) player::prepareWaveform(platform::URL::fileURL(file->string()));
    recordingState.onNext(saved ? VoiceRecordingState::saved : VoiceRecordingState::error);
    recordingName.reset();
    onSaved.onNext({});
}

void VoiceMemoViewModel::abandonRecording() {
    std::optional<std::filesystem::path> file;
    if (recorder) {
        recorder->stop();
        file = recorder->url();
    }
    if (levelTimer) levelTimer->invalidate();
    recorder.reset();
    recordingName.reset();
    if (file) {
        std::error_code ec;
        std::filesystem::remove(*file, ec);
        sdk::RecordingsService::noteRecordingOwner(file->string(), std::nullopt);
    }
}

}  // namespace quorvo::record
