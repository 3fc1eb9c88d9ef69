/*
 * Writes a missing error as nil and a present one inside Optional(...).
 */
#include "Vantor/ErrorText.hpp"

namespace vantor {

std::string optionalErrorDescription(const std::exception_ptr& error) {
    if (!error) return "nil";
    return "Optional(" + errorDescription(error) + ")";
}

}  // namespace vantor
