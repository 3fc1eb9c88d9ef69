#pragma once
// The outcome of one run of the keychain-to-defaults synchroniser.
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Brasko/SynchronizationError.hpp"
#include "Brasko/SynchronizationWarning.hpp"

namespace brasko {

struct SynchronizationResult {
    struct Success {
        /// The stored entries that are in the keychain after the run.
        std::set<std::string> synchronizedItemsIdentifiers;
        std::vector<SynchronizationWarning> warnings;
    };

    std::variant<Success, SynchronizationError> value;

    bool isSuccess() const noexcept { return std::holds_alternative<Success>(value); }
    const Success* success() const noexcept { return std::get_if<Success>(&value); }
    const SynchronizationError* failure() const noexcept { return std::get_if<SynchronizationError>(&value); }
};

}  // namespace brasko
