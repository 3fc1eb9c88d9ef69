/*
 * Turns a captured exception into text and logs it with a prefix that tells an unhandled error
 * from a binding error.
 */
#include "platform/rx/ErrorDescription.hpp"

#include "platform/core/Console.hpp"

namespace platform::rx {

std::string errorDescription(const std::exception_ptr& error) {
    if (!error) {
        return "No error";
    }
    try {
        // Rethrowing gives the handlers below the object itself; a thrown int, for instance, ends
        // as "Unknown error".
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

namespace detail {

void reportUnhandledError(const std::exception_ptr& error) {
    console::log(console::Level::error, "Unhandled error happened: " + errorDescription(error));
}

void reportBindingError(const std::exception_ptr& error) {
    console::log(console::Level::error, "Binding error: " + errorDescription(error));
}

}  // namespace detail
}  // namespace platform::rx
