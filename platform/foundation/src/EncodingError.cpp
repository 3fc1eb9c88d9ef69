/*
 * Error for a value that could not be encoded, carrying that value as text along with the context
 * of where it happened.
 */
#include "platform/foundation/EncodingError.hpp"

#include <fmt/format.h>

namespace platform {

EncodingError::EncodingError(const EncodingError&) = default;
EncodingError::EncodingError(EncodingError&&) = default;
EncodingError& EncodingError::operator=(const EncodingError&) = default;
EncodingError& EncodingError::operator=(EncodingError&&) = default;
EncodingError::~EncodingError() = default;

// Code 4866 selects the "couldn’t be written" message in defaultLocalizedDescription. The base
// reads context before context_ takes it over, so the move has to stay in the last initialiser.
EncodingError::EncodingError(std::string value, Context context)
    : Error(std::string(NSCocoaErrorDomain), 4866,
            Error::UserInfo{{std::string(NSDebugDescriptionErrorKey), JSONNode(context.debugDescription)},
                            {std::string(NSCodingPathErrorKey), JSONNode(codingPathString(context.codingPath))}},
            context.underlyingError),
      value_(std::move(value)),
      context_(std::move(context)) {
    // Runs once value_ and context_ are set, which the base constructor could not yet see.
    refreshWhat();
}

EncodingError EncodingError::invalidValue(std::string value, Context context) {
    return EncodingError(std::move(value), std::move(context));
}

std::string EncodingError::description() const {
    return fmt::format("invalidValue({}, {})", value_, DecodingError::describe(context_));
}

}  // namespace platform
