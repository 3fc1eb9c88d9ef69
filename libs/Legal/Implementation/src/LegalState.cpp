/*
 * Keeps the legal state, which holds the last skipped terms version, in memory and in encrypted
 * user defaults. LegalStateManager loads it once at construction and then serves reads from
 * memory. A set updates memory, publishes to the streams and writes to storage, all under one
 * lock. getAndTrack and setAndTrack stand between the manager and the storage and turn exceptions
 * into a log line and a tracked event, so a failed read starts from an empty state and a failed
 * write leaves the new state in memory.
 */
#include "Tinglet/ErrorInfo.hpp"
#include "ZNTLegalImplementation/LegalState.hpp"

#include "Persistence/PersistenceSettings.hpp"
#include "Persistence/StorageEncryption.hpp"
#include "platform/combine/AnyScheduler.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace zntlegal {

namespace {

// Part of the stored format: with another string here, decode would no longer find a version saved
// earlier.
constexpr const char* skippedKey = "lastSkippedTermsOfServiceVersion";

// Builds the event for failed reads and failed writes alike; `category` becomes the second part of
// the event's path, as in persistence, read_state. The numeric error code is sent as text, and the
// error's description goes into the parameters.
tinglet::DebugEvent persistenceFailure(const char* category, const char* description,
                                       const std::exception_ptr& error) {
    return tinglet::DebugEvent(tinglet::DebugEvent::Severity::error, {"persistence", category}, description,
                               std::to_string(tinglet::errorCode(error)),
                               {{"error", brasko::JSONValue(tinglet::errorDescription(error))}});
}

}  // namespace

// The logger is created on the first call and shared from then on, so a level set through
// setLogLevel holds for all later callers. Initialization of a local static is thread-safe in C++.
const brasko::Logger& Legal::logger() {
    static const brasko::Logger logger = brasko::Logger::live("Legal", brasko::LogLevel::error);
    return logger;
}

void Legal::setLogLevel(brasko::LogLevel level) { logger().setLogLevel(level); }

void LegalInternalState::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    // Without a version the key is left out and no null is written. decodeIfPresent reads that
    // back as an empty optional, so an empty state survives the round trip.
    if (lastSkippedTermsOfServiceVersion) container.encode(skippedKey, *lastSkippedTermsOfServiceVersion);
}

LegalInternalState LegalInternalState::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return LegalInternalState{container.decodeIfPresent<std::string>(skippedKey)};
}

LegalStateStorage legalStorage(const std::string& persistenceKey) {
    if (!platform::isValidUTF8(persistenceKey)) {
        // The key is a secret: it stays out of the message.
        Legal::logger().fault("Persistence key  cannot be turn into data.");
    }
    auto queue = platform::DispatchQueue::make("legal.storage");
    // The layers are stacked from the bottom up, so a saved state passes them in reverse: it is
    // encoded, encrypted, batched on the queue and then put into user defaults. The key and
    // initialization vector must be the ones the stored bytes were written with for a read to
    // succeed.
    return persistence::ByteStorage::userDefaults("Legal", platform::UserDefaults::standard())
        .batching(platform::combine::AnyScheduler::on(queue))
        .encrypted(platform::Data::fromString(persistenceKey),
                   persistence::PersistenceSettings::current().initializationVector,
                   persistence::StorageEncryption::encrypt, persistence::StorageEncryption::decrypt)
        .strictlyCodable<LegalInternalState>();
}

// Nothing stored and an unreadable store both give a default state, but just the second is logged
// and tracked. Since errors end here, the manager's constructor can call this in its initializer
// list.
LegalInternalState getAndTrack(const LegalStateStorage& storage, const tinglet::Tinglet& tinglet) {
    try {
        return storage.get().value_or(LegalInternalState{});
    } catch (...) {
        const auto error = std::current_exception();
        Legal::logger().error("Failed to read the persisted state: " + tinglet::errorDescription(error));
        tinglet.track(persistenceFailure("read_state", "Failed to read the persisted state", error),
                      tinglet::CallSite::current());
        return LegalInternalState{};
    }
}

// The caller is not told of a failure; it shows up in the log and in the tracked event.
void setAndTrack(const LegalStateStorage& storage, const LegalInternalState& state, const tinglet::Tinglet& tinglet) {
    try {
        storage.set(state);
    } catch (...) {
        const auto error = std::current_exception();
        Legal::logger().error("Failed to persist the state: " + tinglet::errorDescription(error));
        tinglet.track(persistenceFailure("write_state", "Failed to persist the state", error),
                      tinglet::CallSite::current());
    }
}

// The stream and its continuation must come from the same makeStream call but go to different
// members, so the pair is made here and passed to the second constructor.
LegalStateManager::LegalStateManager(LegalStateStorage storage, tinglet::Tinglet tinglet)
    : LegalStateManager(std::move(storage), std::move(tinglet), platform::AsyncStream<LegalInternalState>::makeStream()) {}

LegalStateManager::LegalStateManager(
    LegalStateStorage storage, tinglet::Tinglet tinglet,
    std::pair<platform::AsyncStream<LegalInternalState>, platform::AsyncStream<LegalInternalState>::Continuation> stream)
    : state(getAndTrack(storage, tinglet)),
      tinglet(std::move(tinglet)),
      continuation(std::move(stream.second)),
      sequenceMulticast(std::make_shared<Multicast>(std::move(stream.first))),
      storage(std::move(storage)) {}

LegalInternalState LegalStateManager::current() {
    std::lock_guard guard(lock);
    return state;
}

// Holding the lock across all three steps makes the order in which values are published and handed
// to storage match the order of the calls. Observers get the new state even when the write fails,
// because setAndTrack does not rethrow.
void LegalStateManager::set(LegalInternalState newState) {
    std::lock_guard guard(lock);
    state = std::move(newState);
    continuation.yield(state);
    setAndTrack(storage, state, tinglet);
}

// Observers get a stream of their own from the shared multicast, so they do not take values from
// one another.
platform::AsyncStream<LegalInternalState> LegalStateManager::changes() { return sequenceMulticast->makeStream(); }

}  // namespace zntlegal
