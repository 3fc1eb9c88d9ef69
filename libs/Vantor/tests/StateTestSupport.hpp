/*
 * Lets a test run the state manager against neighbours it can inspect afterwards. The two
 * subclasses record what they are asked or told in their own public members. The two factories
 * instead return a logger or a storage whose callbacks share ownership of a plain struct, so the
 * test keeps a second pointer to that struct and can read it, or set up a failure, while the code
 * under test uses the object. Log lines sit behind a mutex and the installed-before counter is
 * atomic; the other records are plain members, to be read when nothing is writing them.
 */
#pragma once
// Stand-ins for the state manager's neighbours: an analytics facade that
// records what it is told, a logger that keeps its lines, an identifiers
// manager that counts its reads, and a storage in memory that counts writes.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Brasko/Logger.hpp"
#include "Nimbl/NimblDoubles.hpp"
#include "Persistence/Storage.hpp"
#include "Porterly/PorterlyManager.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/State.hpp"

namespace vantor::test {

class RecordingNimbl final : public nimbl::NimblNoop {
public:
    bool installedBefore = true;
    mutable std::atomic<int> installedBeforeReads{0};
    // One entry per call, repeats included, so the size tells how often experiments were reported.
    std::vector<std::map<std::string, std::int64_t>> experimentUpdates;
    std::vector<bool> baselineUpdates;
    /// The user properties told, in order: "is_baseline", "experiment".
    std::vector<std::string> properties;

    bool installedBeforeNimbl() const override {
        ++installedBeforeReads;
        return installedBefore;
    }
    void updateExperimentUserProperty(const std::map<std::string, std::int64_t>& experiments) override {
        experimentUpdates.push_back(experiments);
        properties.emplace_back("experiment");
    }
    void updateBaselineUserProperty(bool isBaseline) override {
        baselineUpdates.push_back(isBaseline);
        properties.emplace_back("is_baseline");
    }
};

class CountingPorterly final : public porterly::PorterlyManager {
public:
    // Mutable because the getters that count are const. A name appears here with its first read,
    // so the size is the number of distinct identifiers asked for.
    mutable std::map<std::string, int> reads;

    porterly::Id userDefaultsID() const override { return read("userdefaults_id", "ud-7"); }
    porterly::Id keychainID() const override { return read("keychain_id", "kc-7"); }
    porterly::Id keychainUserDefaultsID() const override { return read("keychain_userdefaults_id", "kcud-7"); }
    porterly::Id notBackuppableKeychainFileID() const override {
        return read("not_backuppable_keychain_file_id", "nb-7");
    }
    // The client reads only the four identifiers above.
    void start(const porterly::PorterlyDependencies&) override {}
    std::optional<porterly::Id> id(const std::string&) const override { return std::nullopt; }
    std::map<std::string, porterly::Id> allIDs() const override { return {}; }
    // Counted like the persistent identifiers, so a client that asked for it would add a fifth
    // entry to the map.
    porterly::Id idfa() const override { return read("IDFA", "idfa-7"); }
    std::optional<porterly::Id> identifierForVendor() const override { return std::nullopt; }
    void addIDFetcher(const std::string&, porterly::IdFetcher) override {}
    porterly::IDFAAuthorizationStatus idfaAuthorizationStatus() const override {
        return porterly::IDFAAuthorizationStatus::notDetermined;
    }
    void requestTrackingAuthorization(std::function<void(porterly::IDFAAuthorizationStatus)>) const override {}

private:
    // Counts the read, then builds the same Id again: two calls of keychainID() leave
    // reads["keychain_id"] at 2 and both return "kc-7".
    porterly::Id read(const std::string& name, const std::string& value) const {
        ++reads[name];
        return porterly::Id{porterly::Id::CreationType::readFromFile, name, value, name};
    }
};

/// A logger whose lines a test reads.
struct LogLines {
    std::mutex mutex;
    std::vector<std::string> lines;

    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

// Keeps the message text and drops the other arguments. The callback holds its own shared_ptr, so
// the lines live as long as the logger does.
inline brasko::Logger recordingLogger(std::shared_ptr<LogLines> log) {
    return brasko::Logger(
        [log](std::string_view message, const std::optional<std::string>&, brasko::OSLogType, std::string_view,
              std::string_view, std::int64_t) {
            std::lock_guard lock(log->mutex);
            log->lines.emplace_back(message);
        },
        [](brasko::LogLevel) {});
}

/// A state kept in memory; a read may be made to fail.
struct MemoryState {
    // Empty until a write or the test fills it; a read then returns nullopt.
    std::optional<State<AppSettings>> value;
    std::exception_ptr readError;
    int writes = 0;
};

inline persistence::Storage<State<AppSettings>> memoryStorage(std::shared_ptr<MemoryState> memory) {
    return persistence::Storage<State<AppSettings>>(
        [memory]() -> std::optional<State<AppSettings>> {
            // The null check comes first because std::rethrow_exception requires a non-null
            // pointer.
            if (memory->readError) std::rethrow_exception(memory->readError);
            return memory->value;
        },
        [memory](const State<AppSettings>& state) {
            memory->value = state;
            ++memory->writes;
        });
}

/// A 32-byte persistence key.
inline constexpr const char* testPersistenceKey = "0123456789abcdef0123456789abcdef";

}  // namespace vantor::test
