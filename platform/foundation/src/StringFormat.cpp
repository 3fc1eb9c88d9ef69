/*
 * Expands printf-style format texts against a list of typed arguments. A formatting call builds a
 * Formatter whose run() copies plain text and hands each directive to parse(), which fills a Spec
 * and picks the argument; convert() then turns the two into text. The numeric as… methods of
 * FormatArgument coerce whatever kind the argument holds to what the directive asks for, so a
 * mismatch gives a converted value or zero rather than a misread one. Numbers are rendered by fmt
 * with C rules and then get the locale's separators in localize(), while text, characters and
 * pointers are padded by pad().
 */
#include "platform/foundation/StringFormat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "Unicode.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace platform {

namespace {
/// Widths and precisions from a format text are capped: a remote text must
/// not make us allocate without bound.
constexpr int kMaxWidth = 1024;

// Whole values below 1e15 in magnitude print without a fraction, so 3.0 gives "3". The finite
// check and the bound also keep the cast to a 64-bit integer in range; other values, infinities
// and NaN included, go to JSONWriter.
std::string shortestDouble(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return fmt::format("{}", static_cast<std::int64_t>(d));
    std::string s = JSONWriter::doubleText(d);
    return s;
}
}  // namespace

std::int64_t FormatArgument::asInteger() const {
    switch (kind_) {
        case Kind::integer:
        case Kind::boolean: return i_;
        case Kind::unsignedInteger: return static_cast<std::int64_t>(u_);
        case Kind::floating:
            if (!std::isfinite(d_)) return 0;
            // Casting a double outside the 64-bit range is undefined, so values near or beyond the
            // limits saturate first. The bounds sit slightly inside the true limit of about
            // 9.223e18.
            if (d_ >= 9.2e18) return INT64_MAX;
            if (d_ <= -9.2e18) return INT64_MIN;
            return static_cast<std::int64_t>(d_);
        case Kind::text: {
            std::int64_t v = 0;
            // Reads the leading number and ignores what follows: "12abc" gives 12. Text without a
            // leading number, or with one out of range, leaves v at 0.
            std::from_chars(text_.data(), text_.data() + text_.size(), v);
            return v;
        }
    }
    return 0;
}

std::uint64_t FormatArgument::asUnsigned() const {
    // Signed values wrap as in C, so -1 becomes 2^64 - 1; convert() then cuts that down to the
    // width the directive names.
    return kind_ == Kind::unsignedInteger ? u_ : static_cast<std::uint64_t>(asInteger());
}

double FormatArgument::asDouble() const {
    switch (kind_) {
        case Kind::integer:
        case Kind::boolean: return static_cast<double>(i_);
        case Kind::unsignedInteger: return static_cast<double>(u_);
        case Kind::floating: return d_;
        case Kind::text: {
            double v = 0;
            std::from_chars(text_.data(), text_.data() + text_.size(), v);
            return v;
        }
    }
    return 0;
}

std::string FormatArgument::description() const {
    switch (kind_) {
        case Kind::integer:
        case Kind::boolean: return std::to_string(i_);
        case Kind::unsignedInteger: return std::to_string(u_);
        case Kind::floating: return shortestDouble(d_);
        case Kind::text: return text_;
    }
    return {};
}

namespace {

// One parsed directive. A width or precision of -1 means none was given, and a conversion of 0
// means the text ended before the conversion letter.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    char conversion = 0;
};

// Meant for a single run(): next_ is not reset, so a second run would go on after the arguments
// already used. The format and arguments are held as views and must outlive the object.
class Formatter {
public:
    Formatter(std::string_view format, std::span<const FormatArgument> args, const Locale* locale)
        : format_(format), args_(args) {
        if (locale) {
            decimal_ = locale->decimalSeparator();
            grouping_ = locale->groupingSeparator();
        }
    }

    std::string run() {
        std::string out;
        out.reserve(format_.size() + 16);
        std::size_t i = 0;
        while (i < format_.size()) {
            char c = format_[i];
            if (c != '%') {
                out += c;
                ++i;
                continue;
            }
            // Remembers where the '%' stands so that the directive can be copied out verbatim if
            // it turns out to be unfinished or unknown.
            std::size_t start = i++;
            if (i < format_.size() && format_[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            Spec spec;
            const FormatArgument* arg = nullptr;
            bool haveArg = parse(i, spec, arg);
            if (!spec.conversion) {
                out.append(format_.substr(start));  // an unfinished directive stays as written
                break;
            }
            if (!haveArg) {
                // Unknown conversions are written as they are; a missing
                // argument writes nothing.
                if (!known(spec.conversion)) out.append(format_.substr(start, i - start));
                continue;
            }
            out += convert(spec, *arg);
        }
        return out;
    }

private:
    // 'n' counts as known although parse() refuses it; this way run() writes nothing for it
    // instead of echoing it.
    static bool known(char c) { return std::string_view("@dDiuUoOxXcCsSfFeEgGaApn").find(c) != std::string_view::npos; }

    // Returns nothing and leaves i in place when no digit stands there. Otherwise it consumes the
    // whole digit run, and capping the value at every step keeps a very long run from overflowing.
    std::optional<int> number(std::size_t& i) {
        if (i >= format_.size() || format_[i] < '0' || format_[i] > '9') return std::nullopt;
        long v = 0;
        while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
            v = std::min<long>(v * 10 + (format_[i] - '0'), 1'000'000);
            ++i;
        }
        return static_cast<int>(v);
    }

    // Positions count from 1; 0 or one past the list gives null. The sequential counter next_ is
    // not touched.
    const FormatArgument* argumentAt(int position) const {
        if (position < 1 || static_cast<std::size_t>(position) > args_.size()) return nullptr;
        return &args_[static_cast<std::size_t>(position - 1)];
    }
    const FormatArgument* nextArgument() {
        if (next_ >= args_.size()) {
            ++next_;
            return nullptr;
        }
        return &args_[next_++];
    }

    /// A `*` width or precision: from the next argument or `*n$`.
    std::optional<int> star(std::size_t& i) {
        ++i;
        std::size_t save = i;
        if (auto pos = number(i); pos && i < format_.size() && format_[i] == '$') {
            ++i;
            const FormatArgument* a = argumentAt(*pos);
            // The clamp comes before the narrowing to int, so a huge argument cannot wrap.
            // Negative values survive because parse() gives them a meaning.
            return a ? std::optional<int>(static_cast<int>(std::clamp<std::int64_t>(a->asInteger(), -kMaxWidth, kMaxWidth)))
                     : std::nullopt;
        }
        // Digits without a '$' were not a position, so they are given back and the value comes
        // from the next argument in sequence.
        i = save;
        const FormatArgument* a = nextArgument();
        return a ? std::optional<int>(static_cast<int>(std::clamp<std::int64_t>(a->asInteger(), -kMaxWidth, kMaxWidth)))
                 : std::nullopt;
    }

    // Returns true only with an argument in hand. On false, spec.conversion tells run() why: 0 for
    // an unfinished directive, otherwise an unknown letter, 'n' or a missing argument. Star
    // arguments are taken before the value, so "%*d" with 5 and 42 prints 42 in width 5.
    bool parse(std::size_t& i, Spec& spec, const FormatArgument*& arg) {
        std::optional<int> position;
        std::size_t save = i;
        if (auto n = number(i); n && i < format_.size() && format_[i] == '$') {
            position = *n;
            ++i;
        } else {
            // In "%05d" the digits are no position; rewinding lets the 0 be read as a flag and the
            // 5 as the width.
            i = save;
        }
        while (i < format_.size() && std::string_view("-+ 0#'").find(format_[i]) != std::string_view::npos) {
            spec.flags += format_[i++];
        }
        if (i < format_.size() && format_[i] == '*') {
            auto w = star(i);
            if (w) {
                // As in C, a negative star width means left alignment: -8 becomes the '-' flag
                // with width 8.
                if (*w < 0) {
                    spec.flags += '-';
                    spec.width = -*w;
                } else {
                    spec.width = *w;
                }
            }
        } else if (auto w = number(i)) {
            spec.width = std::min(*w, kMaxWidth);
        }
        if (i < format_.size() && format_[i] == '.') {
            ++i;
            if (i < format_.size() && format_[i] == '*') {
                auto p = star(i);
                // A negative or missing star precision counts as none given.
                spec.precision = p && *p >= 0 ? *p : -1;
            } else {
                // A dot without digits means precision 0, so "%.f" prints no decimals.
                spec.precision = std::min(number(i).value_or(0), kMaxWidth);
            }
        }
        while (i < format_.size() && std::string_view("hlqLztj").find(format_[i]) != std::string_view::npos) {
            spec.length += format_[i++];
        }
        if (i >= format_.size()) return false;
        spec.conversion = format_[i++];
        // Leaves before an argument is taken, so an unknown letter or 'n' does not shift the
        // arguments of later directives.
        if (!known(spec.conversion) || spec.conversion == 'n') return false;
        // Explicit positions do not advance the sequence: "%2$@ %@" prints the second argument,
        // then the first.
        arg = position ? argumentAt(*position) : nextArgument();
        return arg != nullptr;
    }

    // Rebuilds a directive for fmt. The apostrophe is dropped because localize() does the
    // grouping, and the length is replaced by the caller's conversion: "%'08.2f" becomes "%08.2f".
    std::string printfSpec(const Spec& spec, std::string_view conversion) const {
        std::string s = "%";
        for (char f : spec.flags) {
            if (f != '\'') s += f;
        }
        if (spec.width >= 0) s += std::to_string(spec.width);
        if (spec.precision >= 0) s += "." + std::to_string(spec.precision);
        s += conversion;
        return s;
    }

    bool grouped(const Spec& spec) const { return spec.flags.find('\'') != std::string::npos; }

    /// Applies the locale's separators (and grouping on request) to a
    /// formatted decimal number.
    std::string localize(std::string text, bool group) const {
        std::size_t firstDigit = text.find_first_of("0123456789");
        // Infinities and NaN have no digits and pass through unchanged.
        if (firstDigit == std::string::npos) return text;
        std::size_t end = firstDigit;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        std::string intPart = text.substr(firstDigit, end - firstDigit);
        std::string rest = text.substr(end);
        if (!rest.empty() && rest[0] == '.' && decimal_ != ".") rest.replace(0, 1, decimal_);
        if (group && intPart.size() > 3) {
            std::string g;
            // The first group takes the digits left over from threes: 1234567 has 7 digits, so
            // lead is 1 and the result is 1,234,567. With 123456 lead is 0, and the empty check
            // below avoids a leading separator.
            std::size_t lead = intPart.size() % 3;
            if (lead) g = intPart.substr(0, lead);
            for (std::size_t k = lead; k < intPart.size(); k += 3) {
                if (!g.empty()) g += grouping_;
                g += intPart.substr(k, 3);
            }
            intPart = g;
        }
        return text.substr(0, firstDigit) + intPart + rest;
    }

    // Pads with spaces for the conversions that do not go through fmt. Width counts the characters
    // unicode::next steps over, not bytes.
    std::string pad(std::string text, const Spec& spec) const {
        if (spec.width < 0) return text;
        std::size_t visible = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            unicode::next(text, i);
            ++visible;
        }
        // Text that already fills the width is returned uncut, which also keeps the unsigned
        // subtraction below from wrapping.
        if (visible >= static_cast<std::size_t>(spec.width)) return text;
        std::string fill(static_cast<std::size_t>(spec.width) - visible, ' ');
        return spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }

    std::string convert(const Spec& spec, const FormatArgument& arg) const {
        const std::string& len = spec.length;
        // Without one of these lengths an integer is cut to 32 bits, as C does for int: "%d" with
        // 4294967297 prints 1, while "%lld" prints it in full.
        bool wide = len == "l" || len == "ll" || len == "q" || len == "z" || len == "t" || len == "j";
        switch (spec.conversion) {
            case '@': return pad(arg.description(), spec);
            case 'd':
            case 'i':
            case 'D': {
                std::int64_t v = arg.asInteger();
                if (len == "hh") v = static_cast<std::int8_t>(v);
                else if (len == "h") v = static_cast<std::int16_t>(v);
                else if (!wide && spec.conversion != 'D') v = static_cast<std::int32_t>(v);
                // The value is 64 bits wide by now whatever length was written, so fmt is given
                // "lld".
                return localize(fmt::sprintf(printfSpec(spec, "lld"), static_cast<long long>(v)), grouped(spec));
            }
            case 'u':
            case 'U':
            case 'o':
            case 'O':
            case 'x':
            case 'X': {
                std::uint64_t v = arg.asUnsigned();
                if (len == "hh") v = static_cast<std::uint8_t>(v);
                else if (len == "h") v = static_cast<std::uint16_t>(v);
                else if (!wide && spec.conversion != 'U' && spec.conversion != 'O') v = static_cast<std::uint32_t>(v);
                // Folds 'U' and 'O' into the lower-case letters fmt is given; 'X' is restored
                // because it selects upper-case digits.
                char c = static_cast<char>(std::tolower(static_cast<unsigned char>(spec.conversion)));
                if (spec.conversion == 'X') c = 'X';
                std::string out = fmt::sprintf(printfSpec(spec, std::string("ll") + c), static_cast<unsigned long long>(v));
                // Separators apply to decimal output only; octal and hexadecimal digits stay as
                // they are.
                return c == 'u' ? localize(out, grouped(spec)) : out;
            }
            case 'c':
            case 'C': {
                std::string ch;
                // A text argument contributes its first character; a number is taken as a code
                // point, and zero yields an empty string that is still padded.
                if (arg.kind() == FormatArgument::Kind::text) {
                    std::string d = arg.description();
                    std::size_t k = 0;
                    if (!d.empty()) unicode::next(d, k);
                    ch = d.substr(0, k);
                } else {
                    auto cp = static_cast<char32_t>(arg.asUnsigned() & (spec.conversion == 'c' ? 0xFFU : 0x10FFFFU));
                    if (cp) unicode::append(ch, cp);
                }
                return pad(ch, spec);
            }
            case 's':
            case 'S': {
                std::string text = arg.description();
                if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < text.size()) {
                    text.resize(static_cast<std::size_t>(spec.precision));
                }
                return pad(text, spec);
            }
            case 'p': return pad(fmt::format("0x{:x}", arg.asUnsigned()), spec);
            // Only the floating-point letters get here, since run() calls convert() only for
            // letters parse() accepted.
            default: {
                double v = arg.asDouble();
                std::string conv(1, spec.conversion);
                return localize(fmt::sprintf(printfSpec(spec, conv), v), grouped(spec));
            }
        }
    }

    std::string_view format_;
    std::span<const FormatArgument> args_;
    // Index of the next argument for directives and stars without a position.
    std::size_t next_ = 0;
    std::string decimal_ = ".";
    std::string grouping_ = ",";
};

}  // namespace

// Without a locale the Formatter keeps '.' and ',' as separators, so "%'d" still groups by
// thousands.
std::string formatString(std::string_view format, std::span<const FormatArgument> arguments) {
    return Formatter(format, arguments, nullptr).run();
}

std::string formatString(std::string_view format, const Locale& locale, std::span<const FormatArgument> arguments) {
    return Formatter(format, arguments, &locale).run();
}

}  // namespace platform
