/*
 * Renders doubles as text and joins printed values into one log message.
 */
#include "Arbolt_Log/Log.hpp"

#include <fmt/core.h>

namespace arbolt {

std::string PrintValue::renderDouble(double value) {
    std::string text = fmt::format("{}", value);
    // Without a point or exponent the text is a whole number: "2" becomes "2.0", "0.5" stays.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // "n": inf and nan
    return text;
}

void print(std::initializer_list<PrintValue> values, std::string_view separator, std::string_view) {
    std::string joined;
    bool first = true;
    for (const auto& v : values) {
        if (!first) joined += separator;
        joined += v.text();
        first = false;
    }
    ARBLog::log(joined);
}

}  // namespace arbolt
