/*
 * Turns a variant of error cases into an error with a domain, a numeric code and a readable text.
 * The constructor derives the code from the active alternative, and description() picks the text
 * by that alternative's type.
 */
#include "Vantor/VantorError.hpp"

#include <fmt/format.h>

#include "Vantor/ErrorText.hpp"

namespace vantor {

// The base is initialised before value_, so index() is read before the value is moved from. The
// code is the alternative's position, so reordering the variant changes the codes.
VantorError::VantorError(Case value)
    : platform::Error("Vantor.VantorError", static_cast<long>(value.index())), value_(std::move(value)) {
    refreshWhat();
}

std::string VantorError::description() const {
    struct Describe {
        std::string operator()(const InvalidResponseType& c) const {
            return "The response data from a server response couldn't be decoded: " + errorDebugDescription(c.error);
        }
        std::string operator()(const InvalidErrorResponseType& c) const {
            return "The error data from a server response couldn't be decoded: " + errorDebugDescription(c.error);
        }
        std::string operator()(const InvalidRequest& c) const {
            return "The request is invalid: Optional(" + errorDebugDescription(c.error) + ")";
        }
        std::string operator()(const NetworkRequestFailed& c) const {
            // A null error is allowed here and prints as "N/A".
            return "Network request failed: " + (c.error ? errorDebugDescription(c.error) : std::string("N/A"));
        }
        std::string operator()(const ServerErrorResponse& c) const {
            return fmt::format("HTTP status code: {}\nVantor error {}: {}\nDev message: {}\nParams: {}",
                               c.httpStatusCode, c.code, c.message, c.devMessage.value_or("<nil>"),
                               brasko::JSONValue::object(c.otherFields).description());
        }
    };
    return std::visit(Describe{}, value_);
}

}  // namespace vantor
