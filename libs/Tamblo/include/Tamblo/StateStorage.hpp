#pragma once
// The storage of the setup state: the standard user defaults under "Tamblo"
// hold the state's JSON encrypted with AES-256 (CBC, PKCS#7; the persistence
// key's UTF-8 bytes, which must be 32, and 16 zero bytes as initialisation
// vector); writes are batched on the serial queue "tamblo.storage".
//
//   persistence::Storage<TambloState<MySettings>> storage = StateStorage::tamblo<MySettings>(persistenceKey);
//
// Reads run in the caller's context and never throw: nothing stored, bytes
// that do not decrypt (any key that is not 32 bytes) and bytes that do not
// decode all read as nothing. Writes return at once; a newer value replaces
// one still waiting, and a failing write (encoding, encryption) is dropped.
#include <string>
#include <string_view>

#include "Persistence/Storage.hpp"
#include "Vantor/AppSettings.hpp"
#include "Tamblo/StateManager.hpp"

namespace tamblo {

struct StateStorage {
    static constexpr std::string_view userDefaultsKey = "Tamblo";
    static constexpr std::string_view queueLabel = "tamblo.storage";

    /// The encrypted bytes under "Tamblo". A key that is not valid UTF-8
    /// stops the process (the key is kept out of the message).
    static persistence::ByteStorage encryptedBytes(const std::string& persistenceKey);
    /// The queue the writes run on.
    static platform::combine::AnyScheduler writeScheduler();

    template <TambloSettings S>
    static persistence::Storage<TambloState<S>> tamblo(const std::string& persistenceKey);

    StateStorage() = delete;
};

template <TambloSettings S>
persistence::Storage<TambloState<S>> StateStorage::tamblo(const std::string& persistenceKey) {
    return encryptedBytes(persistenceKey).template codable<TambloState<S>>().batching(writeScheduler());
}

// The app's settings type: its storage is built once, in Flow.cpp.
extern template persistence::Storage<TambloState<vantor::AppSettings>> StateStorage::tamblo<vantor::AppSettings>(
    const std::string& persistenceKey);

}  // namespace tamblo
