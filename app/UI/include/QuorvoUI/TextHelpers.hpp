#pragma once
// Small text transformations shared by the screens.
#include <string>
#include <string_view>

namespace quorvo::ui {

/// True when the text, trimmed of white space and line breaks at both ends,
/// is empty.
bool isEmptyOrWhitespace(std::string_view text);

/// The pieces between characters that are not letters or digits (the
/// platform's alphanumeric set), joined and lower-cased: "Call-ID 42!" ->
/// "callid42".
std::string alphanumericLowercased(std::string_view text);

/// The ASCII digits of the text with the mask's other characters inserted by
/// position: for each position i below both the current length and the
/// mask's length, a mask character that is not `placeholder` is inserted at
/// i. Digits beyond the mask stay appended; a mask longer than the digits is
/// cut where they end. "+1 (555) 123-4567" with "(###) ###-####" and '#'
/// gives "(155) 512-34567".
std::string applyingDigitMask(std::string_view text, std::string_view mask, char32_t placeholder);

/// The shared empty text that screens use as a default value.
const std::string& emptyText();

}  // namespace quorvo::ui
