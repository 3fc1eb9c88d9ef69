/*
 * Words the messages for encoding and decoding failures, returning a fresh string from each call
 * and keeping no state. Messages that name a key pass it through keyText, so a key is shown the
 * same way in each of them; the rest are fixed sentences or splice in the caller's words
 * unchanged. Nothing here looks at a node or throws a coding error: the caller picks the text that
 * fits the failure and supplies type names and found values already worded.
 */
#include "platform/foundation/CodingErrorTexts.hpp"

#include <cmath>

#include <fmt/format.h>

namespace platform::codingTexts {

namespace {
// Shows the key twice: its description, which escapes quotes and backslashes, then the bare
// stringValue as it stands. A non-synthesized key "id" without an integer becomes
// CodingKeys(stringValue: "id", intValue: nil) ("id").
std::string keyText(const CodingKey& key) { return fmt::format("{} (\"{}\")", key.description(), key.stringValue); }
}  // namespace

std::string typeMismatch(std::string_view typeName, std::string_view found) {
    return fmt::format("Expected to decode {} but found {} instead.", typeName, found);
}
std::string valueNotFoundNull(std::string_view typeName) {
    return fmt::format("Expected {} value but found null instead.", typeName);
}
std::string unkeyedAtEnd() { return "Unkeyed container is at end."; }
std::string keyNotFound(const CodingKey& key) { return fmt::format("No value associated with key {}.", keyText(key)); }
std::string keyedContainerNull() { return "Cannot get keyed decoding container -- found null value instead."; }
std::string unkeyedContainerNull() { return "Cannot get unkeyed decoding container -- found null value instead."; }
std::string nestedKeyedMissing(const CodingKey& key) {
    return fmt::format("Cannot get KeyedDecodingContainer<CodingKeys> -- no value found for key {}", keyText(key));
}
std::string nestedUnkeyedMissing(const CodingKey& key) {
    return fmt::format("Cannot get UnkeyedDecodingContainer -- no value found for key {}", keyText(key));
}
std::string nestedKeyedAtEnd() { return "Cannot get nested keyed container -- unkeyed container is at end."; }
std::string nestedUnkeyedAtEnd() { return "Cannot get nested unkeyed container -- unkeyed container is at end."; }
std::string superDecoderAtEnd() { return "Cannot get superDecoder() -- unkeyed container is at end."; }
std::string keyValuePairMissingValue() { return "Unkeyed container reached end before value in key-value pair."; }
// Takes the number as text, so the message shows what the caller passes with no conversion or
// rounding: "300" and "Int8" give "Parsed JSON number <300> does not fit in Int8."
std::string numberDoesNotFit(std::string_view numberText, std::string_view typeName) {
    return fmt::format("Parsed JSON number <{}> does not fit in {}.", numberText, typeName);
}
std::string invalidJSON() { return "The given data was not valid JSON."; }
std::string dateNotISO8601() { return "Expected date string to be ISO8601-formatted."; }
std::string dateNotMatchingFormatter() { return "Date string does not match format expected by formatter."; }
std::string invalidBase64() { return "Encountered Data is not valid Base64."; }
std::string invalidUUID() { return "Attempted to decode UUID from invalid UUID string."; }
std::string invalidRawValue(std::string_view typeName, std::string_view rawTypeName, std::string_view rawValue) {
    return fmt::format("Cannot initialize {} from invalid {} value {}", typeName, rawTypeName, rawValue);
}
std::string expectedIntKey() { return "Expected Int key but found String key instead."; }
// Meant for non-finite values only: whatever is not NaN is worded as an infinity, with the sign
// taken from the comparison with zero. Negative infinity for "Double" reads "-Double.infinity".
std::string nonConformingFloat(std::string_view typeName, double value) {
    // NaN has to be tested first, because it compares false with zero and would otherwise be
    // reported as positive infinity.
    if (std::isnan(value)) return fmt::format("Unable to encode {}.nan directly in JSON.", typeName);
    return fmt::format("Unable to encode {}{}.infinity directly in JSON.", value < 0 ? "-" : "", typeName);
}
std::string topLevelDidNotEncode(std::string_view typeName) {
    return fmt::format("Top-level {} did not encode any values.", typeName);
}

}  // namespace platform::codingTexts
