#pragma once
// `String(format:)` and `String(format:locale:)`, written for format texts
// that come from outside (translations, remote configuration): arguments are
// typed values, never a raw argument list, so a conversion without an
// argument gives empty text and nothing is ever read past the arguments; %n
// writes nothing; widths and precisions are capped.
//
// Conversions: %@ (any value's description), %d %i %u %o %x %X %c %C (with
// length modifiers hh, h, l, ll, q, z, t, j: no modifier means 32 bits, as
// in C), %s %S, %f %F %e %E %g %G %a %A, %p, %%; flags - + space 0 # and '
// (grouping); width and precision as digits or *; positional %1$@.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Locale.hpp"

namespace platform {

class FormatArgument {
public:
    enum class Kind { integer, unsignedInteger, floating, text, boolean };

    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    FormatArgument(I value) noexcept {
        if constexpr (std::is_signed_v<I>) {
            kind_ = Kind::integer;
            i_ = value;
        } else {
            kind_ = Kind::unsignedInteger;
            u_ = value;
        }
    }
    FormatArgument(bool value) noexcept : kind_(Kind::boolean), i_(value ? 1 : 0) {}
    FormatArgument(double value) noexcept : kind_(Kind::floating), d_(value) {}
    FormatArgument(float value) noexcept : kind_(Kind::floating), d_(value) {}
    FormatArgument(std::string_view text) : kind_(Kind::text), text_(text) {}
    FormatArgument(const std::string& text) : kind_(Kind::text), text_(text) {}
    FormatArgument(const char* text) : kind_(Kind::text), text_(text ? text : "") {}

    Kind kind() const noexcept { return kind_; }
    std::int64_t asInteger() const;
    std::uint64_t asUnsigned() const;
    double asDouble() const;
    /// The value's description, as %@ prints it (a double in its shortest form).
    std::string description() const;

private:
    Kind kind_;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    double d_ = 0;
    std::string text_;
};

/// Formats with the POSIX locale (decimal point ".").
std::string formatString(std::string_view format, std::span<const FormatArgument> arguments);
/// Formats with a locale's decimal and grouping separators.
std::string formatString(std::string_view format, const Locale& locale, std::span<const FormatArgument> arguments);

/// `String(format:_:)`.
template <class... A>
    requires(std::is_constructible_v<FormatArgument, const A&> && ...)
std::string stringWithFormat(std::string_view format, const A&... arguments) {
    const FormatArgument list[] = {FormatArgument(arguments)..., FormatArgument(0)};
    return formatString(format, std::span<const FormatArgument>(list, sizeof...(A)));
}

/// `String(format:locale:_:)`.
template <class... A>
    requires(std::is_constructible_v<FormatArgument, const A&> && ...)
std::string stringWithFormat(const Locale& locale, std::string_view format, const A&... arguments) {
    const FormatArgument list[] = {FormatArgument(arguments)..., FormatArgument(0)};
    return formatString(format, locale, std::span<const FormatArgument>(list, sizeof...(A)));
}

}  // namespace platform
