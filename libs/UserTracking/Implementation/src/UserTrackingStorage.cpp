/*
 * Builds the storage of the tracking state in layers and wraps its reads and writes so that errors
 * become reports. A value passes from State to JSON to encrypted bytes to the user defaults, and a
 * read goes the opposite way. getState and setState share one report helper, which writes to the
 * replaceable logger and to the monitoring client. The logger must work before the storage does,
 * since the key check already uses it.
 */
#include "UserTrackingImplementation/UserTrackingStorage.hpp"

#include <exception>
#include <mutex>
#include <optional>

#include "Persistence/PersistenceSettings.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "Persistence/StorageEncryption.hpp"
#include "platform/combine/AnyScheduler.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/ErrorPointer.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace usertracking {
namespace {

constexpr const char* defaultsKey = "ZNTUserTracking";

// A function-local static is built at first use, so the logger doesn't depend on the
// initialisation order of other files.
platform::ResettableSetting<brasko::Logger>& loggerSetting() {
    static platform::ResettableSetting<brasko::Logger> setting("usertracking.logger", [] {
        // Static inside the factory as well, so running the factory again gives the same live
        // logger.
        static const brasko::Logger live = brasko::Logger::live("ZNTUserTracking", brasko::LogLevel::error);
        return live;
    });
    return setting;
}

// The call site is a parameter so that the event points at getState or setState and not at this
// helper.
void report(const tinglet::Tinglet& tinglet, const std::exception_ptr& error, const char* operation,
            const char* description, tinglet::CallSite site) {
    const std::string text = platform::errorDescription(error);
    userTrackingLogger().error(std::string(description) + ": " + text);
    tinglet.track(tinglet::DebugEvent{tinglet::DebugEvent::Severity::error,
                                      {"persistence", operation},
                                      std::string(description),
                                      std::to_string(platform::errorCode(error)),
                                      {{"error", brasko::JSONValue(text)}}},
                  site);
}

}  // namespace

brasko::Logger userTrackingLogger() { return loggerSetting().current(); }

void setUserTrackingLogger(brasko::Logger logger) { loggerSetting().set(std::move(logger)); }

persistence::Storage<State> userTrackingStorage(const std::string& persistenceKey) {
    // AES-256 needs a 32-byte key; a key of another length would make every
    // write fail silently on the queue, so it is refused here, loudly.
    if (persistenceKey.size() != 32) {
        // The size counts bytes, not characters: 30 ASCII letters and one two-byte letter make 31
        // characters but 32 bytes, and pass.
        userTrackingLogger().fault("The persistence key of the tracking state must be 32 bytes of UTF-8, it is " +
                                   std::to_string(persistenceKey.size()));
    }
    // Key and initialisation vector must be the ones the stored bytes were written with, or an
    // earlier state can't be read back. The vector is taken from the settings at this point, so
    // they have to be in place before the storage is built.
    const auto encrypted =
        persistence::ByteStorage::userDefaults(defaultsKey, platform::UserDefaults::standard())
            .encrypted(platform::Data::fromString(persistenceKey),
                       persistence::PersistenceSettings::current().initializationVector,
                       persistence::StorageEncryption::encrypt, persistence::StorageEncryption::decrypt);
    // Unlike the generic coded form, bytes that are no state fail the read.
    persistence::Storage<State> coded(
        [encrypted]() -> std::optional<State> {
            auto bytes = encrypted.get();
            // No bytes means no state, which is not an error; only the decoder below turns bad
            // content into a failed read.
            if (!bytes) return std::nullopt;
            return platform::JSONDecoder().decode<State>(*bytes);
        },
        [encrypted](const State& state) { encrypted.set(platform::JSONEncoder().encode(state)); },
        [encrypted] { encrypted.flush(); });
    // Batching is the outermost layer, over the coded form, so callers hand over plain State
    // values.
    return coded.batching(
        platform::combine::AnyScheduler::on(platform::DispatchQueue::make("usertracking.storage")));
}

State getState(const persistence::Storage<State>& storage, const tinglet::Tinglet& tinglet) {
    try {
        // An empty storage falls through to the default without a report, while a thrown error is
        // reported first and then ends in the same default. That default has the token flag unset,
        // so the start-up run may report the token again after a failed read.
        if (auto state = storage.get()) return *state;
    } catch (...) {
        report(tinglet, std::current_exception(), "read_state", "Failed to read the persisted state",
               tinglet::CallSite::current());
    }
    return State{};
}

void setState(const persistence::Storage<State>& storage, const State& state, const tinglet::Tinglet& tinglet) {
    // The error stops here because the callers have already changed their state in memory and
    // carry on with it.
    try {
        storage.set(state);
    } catch (...) {
        report(tinglet, std::current_exception(), "write_state", "Failed to persist the state",
               tinglet::CallSite::current());
    }
}

}  // namespace usertracking
