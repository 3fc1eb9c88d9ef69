#pragma once
// The logger's free functions. _Log takes the caller's prefix, source file,
// line and function (accepted and ignored), a format with the platform's
// object-aware conversions ("%@" takes a value's description) and its
// values; it appends a line feed to the format and passes the expansion to
// ARBLog::log, so each such message is followed by an empty line in the file.
// print joins values as the standard print renders them and passes the text
// to ARBLog::log, with no line feed of its own.
#include <concepts>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Arbolt_Log/ARBLog.hpp"
#include "platform/foundation/StringFormat.hpp"

namespace arbolt {

template <class... Args>
void _Log(std::string_view prefix, const char* file, int line, const char* function, std::string_view format,
          const Args&... args) {
    std::string withLineFeed(format);
    withLineFeed += '\n';
    ARBLog::log(platform::stringWithFormat(withLineFeed, args...));
}

/// One value as the standard print renders it: texts as they are, Booleans
/// as true/false, whole numbers in decimal, doubles in their shortest form
/// with a ".0" when whole, optionals as Optional(...) or nil, and anything
/// with a description() member by its description.
class PrintValue {
public:
    PrintValue(std::string_view text) : text_(text), quoted_(true) {}
    PrintValue(const std::string& text) : text_(text), quoted_(true) {}
    PrintValue(const char* text) : text_(text ? text : ""), quoted_(true) {}
    PrintValue(bool value) : text_(value ? "true" : "false") {}
    PrintValue(char value) : text_(1, value) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    PrintValue(I value) : text_(std::to_string(value)) {}
    PrintValue(double value) : text_(renderDouble(value)) {}
    PrintValue(float value) : text_(renderDouble(value)) {}
    template <class T>
        requires requires(const T& t) {
            { t.description() } -> std::convertible_to<std::string>;
        }
    PrintValue(const T& value) : text_(value.description()) {}
    template <class T>
    PrintValue(const std::optional<T>& value)
        : text_(value ? "Optional(" + PrintValue(*value).nestedText() + ")" : std::string("nil")) {}

    const std::string& text() const noexcept { return text_; }

private:
    static std::string renderDouble(double value);
    /// Inside Optional(...), texts are quoted.
    std::string nestedText() const { return quoted_ ? "\"" + text_ + "\"" : text_; }

    std::string text_;
    bool quoted_ = false;
};

/// print(values, separator:, terminator:); the terminator is ignored.
void print(std::initializer_list<PrintValue> values, std::string_view separator = " ",
           std::string_view terminator = "\n");

}  // namespace arbolt
