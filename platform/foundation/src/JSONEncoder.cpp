/*
 * Translates the encoder's public settings into the options its encoding and writing steps take,
 * and raises the error for a value that encoded nothing.
 */
#include "platform/foundation/JSONEncoder.hpp"

namespace platform {

EncodingOptions JSONEncoder::encodingOptions() const {
    return EncodingOptions{dateEncodingStrategy, dataEncodingStrategy, nonConformingFloatEncodingStrategy,
                           keyEncodingStrategy};
}

JSONWriter::Options JSONEncoder::writerOptions() const {
    JSONWriter::Options o;
    o.prettyPrinted = contains(outputFormatting, OutputFormatting::prettyPrinted);
    o.sortedKeys = contains(outputFormatting, OutputFormatting::sortedKeys);
    // The formatting flag is a negative, so it is inverted: slashes are escaped unless
    // withoutEscapingSlashes is set.
    o.escapeSlashes = !contains(outputFormatting, OutputFormatting::withoutEscapingSlashes);
    return o;
}

void JSONEncoder::throwNothingEncoded(const std::string& typeName) {
    throw EncodingError::invalidValue(typeName, {{}, codingTexts::topLevelDidNotEncode(typeName), nullptr});
}

}  // namespace platform
