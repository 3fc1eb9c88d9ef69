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
#include "QuorvoSDK/Recording.hpp"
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

/// The voice memos in the local database.
inline std::vector<sdk::Recording> storedMemos() {
    return db::DatabaseManager::shared().dbQueue()->read([](platform::db::Database& db) {
        return sdk::Recording::fetchByType(db, sdk::RecordingType::voiceRecording);
    });
}

inline int countOf(const std::vector<std::string>& names, const std::string& name) {
    int n = 0;
    for (const auto& each : names) n += each == name;
    return n;
}

}  // namespace quorvo::record::test
