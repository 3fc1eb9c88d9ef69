#pragma once
// UTF-8 checks for text that comes from the kernel as raw bytes.
#include <string>
#include <string_view>

namespace arbolt::detail {

/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates
/// or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes) noexcept;
/// The bytes decoded as UTF-8 with each maximal invalid subpart replaced by
/// U+FFFD.
std::string repairedUtf8(std::string_view bytes);

}  // namespace arbolt::detail
