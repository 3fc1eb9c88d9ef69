#pragma once
// Reading numbers and texts from the front of a text (the platform's
// Scanner). Characters in `charactersToBeSkipped` (white space and line
// breaks by default) are skipped before each scan. A scan that fails leaves
// the position where it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/CharacterSet.hpp"

namespace platform {

class Scanner {
public:
    explicit Scanner(std::string text);

    const std::string& string() const noexcept { return text_; }
    /// Byte offset of the next character to read.
    std::size_t currentIndex() const noexcept { return index_; }
    void setCurrentIndex(std::size_t index) { index_ = index > text_.size() ? text_.size() : index; }
    CharacterSet charactersToBeSkipped = CharacterSet::whitespacesAndNewlines();

    /// True when only skipped characters remain.
    bool isAtEnd() const;

    /// Hex digits with an optional "0x"/"0X"; an overflowing value gives
    /// UINT64_MAX and consumes every digit.
    std::optional<std::uint64_t> scanHexInt64();
    /// An optionally signed decimal integer; overflow clamps.
    std::optional<std::int64_t> scanInt64();
    std::optional<double> scanDouble();
    /// The given text, if it comes next.
    std::optional<std::string> scanString(std::string_view search);
    /// Everything up to (not including) `search`, or to the end.
    std::optional<std::string> scanUpToString(std::string_view search);
    std::optional<std::string> scanCharacters(const CharacterSet& set);
    std::optional<std::string> scanUpToCharacters(const CharacterSet& set);

private:
    std::size_t skipped() const;
    std::string text_;
    std::size_t index_ = 0;
};

}  // namespace platform
