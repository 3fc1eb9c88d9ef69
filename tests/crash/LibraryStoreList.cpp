/*
 * Gives its binary the library stores as the stores under test.
 */
#include "StoreWriters.hpp"

namespace quorvo::crash {

const std::vector<CrashStore>& crashStores() {
    static const std::vector<CrashStore> stores = libraryStores();
    return stores;
}

}  // namespace quorvo::crash
