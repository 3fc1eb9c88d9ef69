#pragma once
// Shared pieces of the text inputs: UTF-16 offsets over UTF-8 text, the
// keyboard hand-over between inputs, and the characters typed one by one.
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/TextRange.hpp"

namespace platform::ui::detail {

long utf16Length(std::string_view text);
/// Byte offset of a UTF-16 offset (clamped to the text).
std::size_t byteOffsetOf(std::string_view text, long utf16);
/// Replaces a UTF-16 range; returns false when the range is out of bounds.
bool replaceRange(std::string& text, TextRange range, std::string_view replacement);
/// The user-perceived characters of `text`, in order (what typing sends).
std::vector<std::string> characters(std::string_view text);
/// The UTF-16 length of the character that ends at `utf16` offset.
long previousCharacterLength(std::string_view text, long utf16);

/// True while one text input takes over from another (the keyboard stays).
bool& inputHandOver();
/// Hides the keyboard unless a text input is (or is becoming) first responder.
void keyboardMayHide();

}  // namespace platform::ui::detail
