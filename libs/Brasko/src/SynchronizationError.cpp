/*
 * Builds the synchronization errors, giving each a case and a text that starts with the case's
 * name; the unknown case also carries the underlying exception.
 */
#include "Brasko/SynchronizationError.hpp"

namespace brasko {

SynchronizationError SynchronizationError::unknown(std::exception_ptr error) {
    std::string what = "SynchronizationError.unknown";
    try {
        // The message inside an exception_ptr can be reached only by rethrowing it. A null
        // pointer, or an exception not derived from std::exception, leaves just the case name as
        // the text.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what += std::string(": ") + e.what();
    } catch (...) {
    }
    return SynchronizationError(Case::unknown, std::move(what), std::move(error));
}

SynchronizationError SynchronizationError::invalidEncryptionKey() {
    return SynchronizationError(Case::invalidEncryptionKey, "SynchronizationError.invalidEncryptionKey");
}

SynchronizationError SynchronizationError::userDefaultsSynchronizedItemsRetrievalFailed() {
    return SynchronizationError(Case::userDefaultsSynchronizedItemsRetrievalFailed,
                                "SynchronizationError.userDefaultsSynchronizedItemsRetrievalFailed");
}

}  // namespace brasko
