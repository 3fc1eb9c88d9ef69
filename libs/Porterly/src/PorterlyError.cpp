/*
 * Gives each error case a fixed text, with a general one for a value outside them.
 */
#include "Porterly/PorterlyError.hpp"

namespace porterly {

const char* Error::what() const noexcept {
    switch (case_) {
        case Case::idFetcherAlreadyAdded: return "Porterly.Error.idFetcherAlreadyAdded";
        case Case::failedToRetrieveId: return "Porterly.Error.failedToRetrieveId";
    }
    return "Porterly.Error";
}

}  // namespace porterly
