#pragma once
// The legal library's own state and how it is kept.
//
// `LegalInternalState` holds the terms-of-service version the user last
// skipped. It lives in a `LegalStateManager`: the state, the lock that guards
// it, the scoped monitoring client, the continuation and multicast of its
// changes, and its persisted copy:
//
//   standard user defaults, key "Legal" -> AES-256 CBC/PKCS#7 with the UTF-8
//   bytes of the persistence key (exactly 32 bytes) and the initialisation
//   vector of PersistenceSettings -> JSON of the state (default coders).
//   The user-defaults writes run on the serial queue "legal.storage".
//
// Reads: nothing stored, or bytes that do not decrypt (another key, a key
// that is not 32 bytes, damaged data), read as nothing; bytes that decrypt
// but are no state fail the read. Writes: the encoding and the encryption
// happen in the caller's `set`, so a key that cannot encrypt fails there;
// the disk write is handed to the queue.
//
// To change a manager's state: take the lock, assign, yield to the
// continuation, persist with `setAndTrack`, release (`LegalStateManager::set`
// does exactly that). Subscribers of the multicast receive the states set
// after they subscribed, in order.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Brasko/AsyncStreamMulticast.hpp"
#include "Brasko/LogLevel.hpp"
#include "Brasko/Logger.hpp"
#include "Brasko/OSCompatibleLock.hpp"
#include "Persistence/Storage.hpp"
#include "Tinglet/Tinglet.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/foundation/Coding.hpp"

namespace zntlegal {

/// The library's logger (minimum level error), made on first use.
namespace Legal {  // NOLINT(readability-identifier-naming)
const brasko::Logger& logger();
void setLogLevel(brasko::LogLevel level);
}  // namespace Legal

struct LegalInternalState {
    /// Absent when the user never skipped a version.
    std::optional<std::string> lastSkippedTermsOfServiceVersion;

    /// {"lastSkippedTermsOfServiceVersion": "2.0"}, or {} when absent.
    void encode(platform::Encoder& encoder) const;
    /// A missing or null key reads as absent.
    static LegalInternalState decode(platform::Decoder& decoder);

    friend bool operator==(const LegalInternalState&, const LegalInternalState&) = default;
};

using LegalStateStorage = persistence::Storage<LegalInternalState>;

/// The persisted legal state (see the file comment). A persistence key that
/// is not valid UTF-8 stops the process (a configuration error of the host).
LegalStateStorage legalStorage(const std::string& persistenceKey);

/// The stored state, or the initial one when nothing is stored or the read
/// fails; a failure is logged and reported (error, ["persistence",
/// "read_state"]).
LegalInternalState getAndTrack(const LegalStateStorage& storage, const tinglet::Tinglet& tinglet);
/// Stores the state; a failure is logged and reported (error,
/// ["persistence", "write_state"]) and otherwise ignored.
void setAndTrack(const LegalStateStorage& storage, const LegalInternalState& state, const tinglet::Tinglet& tinglet);

class LegalStateManager {
public:
    using Multicast = brasko::AsyncStreamMulticast<platform::AsyncStream<LegalInternalState>>;

    /// Reads the initial state from the storage at once (`getAndTrack`).
    LegalStateManager(LegalStateStorage storage, tinglet::Tinglet tinglet);

    LegalInternalState state;
    brasko::OSCompatibleLock lock;
    tinglet::Tinglet tinglet;
    platform::AsyncStream<LegalInternalState>::Continuation continuation;
    std::shared_ptr<Multicast> sequenceMulticast;
    LegalStateStorage storage;

    /// The state, read under the lock.
    LegalInternalState current();
    /// Under the lock: assigns, yields and persists.
    void set(LegalInternalState newState);
    /// A new subscription: the states set from now on.
    platform::AsyncStream<LegalInternalState> changes();

private:
    LegalStateManager(LegalStateStorage storage, tinglet::Tinglet tinglet,
                      std::pair<platform::AsyncStream<LegalInternalState>,
                                platform::AsyncStream<LegalInternalState>::Continuation>
                          stream);
};

}  // namespace zntlegal
