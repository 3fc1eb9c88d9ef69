#pragma once
// Settings of the libraries' persisted state: the 16-byte initialisation
// vector that the owners pass to the encrypted storage form. It is a setting
// (the owner may replace it, for example from its configuration), not a
// constant of the code; a reset restores the default.
#include "platform/foundation/Data.hpp"

namespace persistence {

struct PersistenceSettings {
    platform::Data initializationVector;

    static PersistenceSettings defaults();
    static PersistenceSettings current();
    static void setCurrent(PersistenceSettings settings);

    bool operator==(const PersistenceSettings&) const = default;
};

}  // namespace persistence
