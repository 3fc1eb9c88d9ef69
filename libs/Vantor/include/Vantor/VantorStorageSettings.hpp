#pragma once
// Settings of the backend client's persisted state: the 16-byte
// initialisation vector of its encryption (all zero bytes by default, the
// value earlier builds wrote with). It is a setting, not a constant of the
// code; a reset restores the default.
#include "platform/foundation/Data.hpp"

namespace vantor {

struct VantorStorageSettings {
    platform::Data initializationVector;

    static VantorStorageSettings defaults();
    static VantorStorageSettings current();
    static void setCurrent(VantorStorageSettings settings);

    bool operator==(const VantorStorageSettings&) const = default;
};

}  // namespace vantor
