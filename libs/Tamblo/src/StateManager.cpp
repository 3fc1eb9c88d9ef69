/*
 * Maps step statuses to the overall setup status and defines how state is stored. Stored bytes go
 * to user defaults through an encryption layer keyed by the persistence key, and the state itself
 * encodes as an empty object.
 */
#include "Tamblo/StateManager.hpp"

#include "Persistence/StorageEncryption.hpp"
#include "Tamblo/StateStorage.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace tamblo {

// Only the `vantor` step is consulted. Failure carries its error along, loading reports progress
// 0.0, and any other status counts as ready.
AppSetupStatus Statuses::appSetupStatus() const {
    if (const auto* failed = std::get_if<StepStatus::Failed>(&vantor.value)) return AppSetupStatus::failed(failed->error);
    if (std::holds_alternative<StepStatus::Loading>(vantor.value)) return AppSetupStatus::loading(0.0);
    return AppSetupStatus::ready();
}

void InternalState::encode(platform::Encoder& encoder) const {
    // An object with no members: nothing of the state is kept across launches.
    static_cast<void>(encoder.container());
}

InternalState InternalState::decode(platform::Decoder& decoder) {
    static_cast<void>(decoder.container());
    return InternalState{};
}

// The user defaults slot is the same for any argument; the persistence key only feeds the
// encryption. State must therefore be read with the key it was written with.
persistence::ByteStorage StateStorage::encryptedBytes(const std::string& persistenceKey) {
    if (!platform::isValidUTF8(persistenceKey)) {
        platform::fatalError("Persistence key  cannot be turn into data.");
    }
    static const platform::Data zeroIV = platform::Data::fromString(std::string(16, '\0'));
    return persistence::ByteStorage::userDefaults(std::string(userDefaultsKey), platform::UserDefaults::standard())
        .encrypted(platform::Data::fromString(persistenceKey), zeroIV, persistence::StorageEncryption::encrypt,
                   persistence::StorageEncryption::decrypt);
}

// Each call makes a new queue.
platform::combine::AnyScheduler StateStorage::writeScheduler() {
    return platform::combine::AnyScheduler::on(platform::DispatchQueue::make(std::string(queueLabel)));
}

}  // namespace tamblo
