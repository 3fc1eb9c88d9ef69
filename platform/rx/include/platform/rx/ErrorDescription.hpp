#pragma once
// Text of an error that travelled through a stream, for console lines.
#include <exception>
#include <string>

namespace platform::rx {

/// what() of a standard exception, "Unknown error" for anything else.
std::string errorDescription(const std::exception_ptr& error);

namespace detail {
/// An error reached a subscription that gave no error handler.
void reportUnhandledError(const std::exception_ptr& error);
/// An error reached a binding (relays and binders cannot take errors).
void reportBindingError(const std::exception_ptr& error);
}  // namespace detail

}  // namespace platform::rx
