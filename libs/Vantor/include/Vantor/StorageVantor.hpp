#pragma once
// The storage of the backend client's persisted state:
//
//   file "vantor.storage.persisted" in Application Support/<directory name>
//   (written atomically), or the standard user defaults under "Vantor" when
//   no directory name is given, it is empty, or the directory cannot be made
//     -> AES-256 CBC/PKCS#7 with the persistence key's UTF-8 bytes (32 bytes)
//        and the initialisation vector of VantorStorageSettings
//     -> JSON of State (default coders)
//     -> writes batched on the serial queue "vantor.storage".
//
// Reads: a missing file fails with the file error; nothing stored, or bytes
// that do not decrypt, read as nothing; decrypted bytes that are not a State
// fail with the decoding error. Writes return at once; failures of the later
// write are dropped.
#include <optional>
#include <string>

#include "Persistence/Storage.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/State.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/combine/AnyScheduler.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace vantor::VantorImplementation {

struct StorageVantor {
    /// The file's name inside the storage directory.
    static constexpr std::string_view fileName = "vantor.storage.persisted";
    /// The user-defaults key of the fallback.
    static constexpr std::string_view userDefaultsKey = "Vantor";
    /// The label of the queue the writes run on.
    static constexpr std::string_view queueLabel = "vantor.storage";

    /// The encrypted bytes, in the file or the user defaults. A persistence
    /// key that is not valid UTF-8 stops the process.
    static persistence::ByteStorage encryptedBytes(const std::string& persistenceKey,
                                                   const std::optional<std::string>& storageDirectoryName);

    /// `Storage.vantor(persistenceKey:storageDirectoryName:)`.
    template <VantorSettings S>
    static persistence::Storage<State<S>> vantor(const std::string& persistenceKey,
                                                 const std::optional<std::string>& storageDirectoryName);

    StorageVantor() = delete;
};

template <VantorSettings S>
persistence::Storage<State<S>> StorageVantor::vantor(const std::string& persistenceKey,
                                                     const std::optional<std::string>& storageDirectoryName) {
    const persistence::ByteStorage bytes = encryptedBytes(persistenceKey, storageDirectoryName);
    // Unlike the generic coded form, a stored value that does not decode
    // is a read failure here: the state manager reports it.
    const persistence::Storage<State<S>> coded(
        [bytes]() -> std::optional<State<S>> {
            std::optional<platform::Data> stored = bytes.get();
            if (!stored) return std::nullopt;
            return platform::JSONDecoder().decode<State<S>>(*stored);
        },
        [bytes](const State<S>& state) { bytes.set(platform::JSONEncoder().encode(state)); },
        [bytes] { bytes.flush(); });
    return coded.batching(
        platform::combine::AnyScheduler::on(platform::DispatchQueue::make(std::string(queueLabel))));
}

// The app's settings type: its storage is built once, in VantorLive.cpp.
extern template persistence::Storage<State<AppSettings>> StorageVantor::vantor<AppSettings>(
    const std::string& persistenceKey, const std::optional<std::string>& storageDirectoryName);

}  // namespace vantor::VantorImplementation
