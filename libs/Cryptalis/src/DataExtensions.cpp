/*
 * Turns a non-zero status of detail::fillRandom into a thrown Error, so callers get either the
 * full count of bytes or an exception.
 */
#include "Cryptalis/DataExtensions.hpp"

#include <vector>

#include "Cryptalis/Encryption.hpp"
#include "Cryptalis/Error.hpp"
#include "RandomSource.hpp"

namespace cryptalis {

platform::Data randomData(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // A zero count gives empty data without asking the random source.
    if (count == 0) return platform::Data(std::move(bytes));
    if (const auto status = detail::fillRandom(bytes.data(), count); status != 0) {
        throw Error::cannotGenerateRandomValue(status);
    }
    return platform::Data(std::move(bytes));
}

platform::Data randomIV() { return randomData(Encryption::ivLength); }

}  // namespace cryptalis
