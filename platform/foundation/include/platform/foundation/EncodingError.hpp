#pragma once
// The error an encoder throws: the value it could not encode (described as
// text) and a context with the coding path. As an NSError it is in
// NSCocoaErrorDomain with code 4866.
#include <string>

#include "platform/foundation/CodingKey.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/Error.hpp"

namespace platform {

class EncodingError : public Error {
public:
    using Context = DecodingError::Context;

    /// invalidValue(value, context): `value` is the offending value's text
    /// form, e.g. "inf" or "nan".
    // Copies, moves and the destructor are defined in EncodingError.cpp.
    EncodingError(const EncodingError&);
    EncodingError(EncodingError&&);
    EncodingError& operator=(const EncodingError&);
    EncodingError& operator=(EncodingError&&);
    ~EncodingError() override;

    static EncodingError invalidValue(std::string value, Context context);

    const std::string& value() const noexcept { return value_; }
    const Context& context() const noexcept { return context_; }
    const CodingPath& codingPath() const noexcept { return context_.codingPath; }
    const std::string& debugDescriptionText() const noexcept { return context_.debugDescription; }

    std::string description() const override;

private:
    EncodingError(std::string value, Context context);
    std::string value_;
    Context context_;
};

}  // namespace platform
