#pragma once
// What the record flow's tests share: the remote configuration they set and
// the analytics events the app sent to the engagement service, the memos stored.
#include <string>
#include <vector>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "platform/services/Leanplum.hpp"

namespace quorvo::record::test {

inline void useRemoteConfiguration(managers::RemoteConfiguration configs) {
    managers::CorvaneManager::setShared(managers::CorvaneManager::holding(std::move(configs)));
}

/// The signed-in account's phone number (the country of automatic recording).
inline void setAccountNumber(std::string number) {
    auto info = std::make_shared<sdk::AccountInfoObject>();
    info->phoneNumber = std::move(number);
    sdk::AccountManager::shared()->info = info;
}

/// Installs a dial of the recording line that only counts into `dials`.
inline void countDials(int& dials) {
    callAccessNumberAction() = [&dials] {
        ++dials;
        return true;
    };
}

inline std::vector<std::string> trackedEvents() {
    std::vector<std::string> names;
    for (const auto& event : platform::services::Leanplum::trackedEvents()) names.push_back(event.name);
    return names;
}

/// The signed-in account of the memo tests.
inline constexpr std::string_view memoOwner = "account-1";
/// Makes `memoOwner` the account whose memos are stored and seen (after the
/// account store, which would tell its own answer when made later).
inline void signInMemoOwner() {
    sdk::AccountManager::shared();
    sdk::QuorvoSDK::shared()->recordings->setLocalOwner(std::string(memoOwner));
}

/// The voice memos of `memoOwner` in the local database.
inline std::vector<sdk::Recording> storedMemos() {
    return db::DatabaseManager::shared().dbQueue()->read([](platform::db::Database& db) {
        return sdk::Recording::fetchByType(db, sdk::RecordingType::voiceRecording, std::string(memoOwner));
    });
}

inline int countOf(const std::vector<std::string>& names, const std::string& name) {
    int n = 0;
    for (const auto& each : names) n += each == name;
    return n;
}

}  // namespace quorvo::record::test
