#pragma once
// The extent of a JSON number literal in a text (RFC 8259's grammar:
// an optional minus, an integer part without leading zeros, an optional
// fraction, an optional exponent), for the readers that scan JSON text
// themselves.
#include <optional>

namespace platform {

struct JSONNumberText {
    const char* end;             // one past the literal
    const char* integerBegin;    // the integer part's first digit (after the minus)
    const char* integerEnd;      // one past the integer part's last digit
    bool negative;               // a minus before the integer part
    bool integer;                // neither a fraction nor an exponent
    const char* exponentDigits;  // the exponent's first digit, or `end` when there is none
    bool negativeExponent;       // a minus before the exponent's digits
};

/// The number literal that starts at `p` (and ends where its grammar does,
/// at most at `end`), or nothing when none starts there: "-", "01"'s "0"
/// is read alone, "1." and "1e" are no literal.
inline std::optional<JSONNumberText> scanJSONNumber(const char* p, const char* end) noexcept {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    JSONNumberText out{};
    out.negative = p != end && *p == '-';
    if (out.negative) ++p;
    out.integerBegin = p;
    if (p == end || !isDigit(*p)) return std::nullopt;
    if (*p == '0') {
        ++p;
    } else {
        while (p != end && isDigit(*p)) ++p;
    }
    out.integerEnd = p;
    out.integer = true;
    if (p != end && *p == '.') {
        out.integer = false;
        ++p;
        if (p == end || !isDigit(*p)) return std::nullopt;
        while (p != end && isDigit(*p)) ++p;
    }
    out.exponentDigits = nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) {
        out.integer = false;
        ++p;
        out.negativeExponent = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !isDigit(*p)) return std::nullopt;
        out.exponentDigits = p;
        while (p != end && isDigit(*p)) ++p;
    }
    out.end = p;
    if (!out.exponentDigits) out.exponentDigits = p;
    return out;
}

}  // namespace platform
