#pragma once
// The one table of texts that the coders put into their errors. These texts
// reach events and alerts, so they are fixed here and nowhere else.
#include <string>
#include <string_view>

#include "platform/foundation/CodingKey.hpp"

namespace platform::codingTexts {

/// How a found value is named in a type mismatch: "a string", "a number",
/// "a bool", "a dictionary", "an array", "a null value".
inline constexpr std::string_view foundString = "a string";
inline constexpr std::string_view foundNumber = "a number";
inline constexpr std::string_view foundBool = "a bool";
inline constexpr std::string_view foundDictionary = "a dictionary";
inline constexpr std::string_view foundArray = "an array";
inline constexpr std::string_view foundNull = "a null value";

/// The type names used for containers.
inline constexpr std::string_view keyedContainerType = "Dictionary<String, Any>";
inline constexpr std::string_view unkeyedContainerType = "Array<Any>";

/// "Expected to decode <type> but found <found> instead."
std::string typeMismatch(std::string_view typeName, std::string_view found);
/// "Expected <type> value but found null instead."
std::string valueNotFoundNull(std::string_view typeName);
/// "Unkeyed container is at end."
std::string unkeyedAtEnd();
/// "No value associated with key <key description> ("<key>")."
std::string keyNotFound(const CodingKey& key);
/// "Cannot get keyed decoding container -- found null value instead."
std::string keyedContainerNull();
/// "Cannot get unkeyed decoding container -- found null value instead."
std::string unkeyedContainerNull();
/// "Cannot get KeyedDecodingContainer<CodingKeys> -- no value found for key <key description> ("<key>")"
std::string nestedKeyedMissing(const CodingKey& key);
/// "Cannot get UnkeyedDecodingContainer -- no value found for key <key description> ("<key>")"
std::string nestedUnkeyedMissing(const CodingKey& key);
/// "Cannot get nested keyed container -- unkeyed container is at end."
std::string nestedKeyedAtEnd();
/// "Cannot get nested unkeyed container -- unkeyed container is at end."
std::string nestedUnkeyedAtEnd();
/// "Cannot get superDecoder() -- unkeyed container is at end."
std::string superDecoderAtEnd();
/// "Unkeyed container reached end before value in key-value pair."
std::string keyValuePairMissingValue();
/// "Parsed JSON number <text> does not fit in <type>."
std::string numberDoesNotFit(std::string_view numberText, std::string_view typeName);
/// "The given data was not valid JSON."
std::string invalidJSON();
/// "Expected date string to be ISO8601-formatted."
std::string dateNotISO8601();
/// "Date string does not match format expected by formatter."
std::string dateNotMatchingFormatter();
/// "Encountered Data is not valid Base64."
std::string invalidBase64();
/// "Attempted to decode UUID from invalid UUID string."
std::string invalidUUID();
/// "Cannot initialize <type> from invalid <raw type> value <raw>"
std::string invalidRawValue(std::string_view typeName, std::string_view rawTypeName,
                            std::string_view rawValue);
/// "Expected Int key but found String key instead."
std::string expectedIntKey();
/// "Unable to encode <type>.<infinity|nan> directly in JSON." (with a leading
/// "-" for negative infinity).
std::string nonConformingFloat(std::string_view typeName, double value);
/// "Top-level <type> did not encode any values."
std::string topLevelDidNotEncode(std::string_view typeName);

}  // namespace platform::codingTexts
