/*
 * Builds the description once from the status; -1 gives "Cannot generate random value: -1".
 */
#include "Cryptalis/Error.hpp"

namespace cryptalis {

Error Error::cannotGenerateRandomValue(std::int32_t status) {
    return Error(Code::cannotGenerateRandomValue, status,
                 "Cannot generate random value: " + std::to_string(status));
}

}  // namespace cryptalis
