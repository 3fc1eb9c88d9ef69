#pragma once
// Signing secrets as settings: their defaults come from the build
// configuration (QUORVO_QUILLET_KEY), and the owner may replace them at run
// time (for example from a secrets store). A reset restores the defaults.
#include <string>

namespace cryptalis {

struct SigningSettings {
    /// The key of the makers' backend request signatures.
    std::string quilletKey;

    /// The values of the build configuration.
    static SigningSettings defaults();
    static SigningSettings current();
    static void setCurrent(SigningSettings settings);

    bool operator==(const SigningSettings&) const = default;
};

}  // namespace cryptalis
