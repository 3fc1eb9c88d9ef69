/*
 * Builds the readable text of dates, bytes, numbers, strings, arrays and dictionaries. The array
 * and dictionary builders take elements that are already text, so a caller first renders each
 * child, passing strings through `nestedText` and multi-line text through `indented`. The
 * functions share no state.
 */
#include "platform/foundation/ObjectDescription.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

namespace platform::description {

std::string ofDate(Date date) {
    // Rounds down rather than towards zero, so times before 1970 fall in the right second: -0.5
    // becomes -1, which prints as 1969-12-31 23:59:59.
    double unix = std::floor(date.timeIntervalSince1970());
    auto seconds = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string ofData(const Data& data) {
    std::string hex;
    auto append = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) hex += fmt::format("{:02x}", data[i]);
    };
    // Up to 24 bytes are shown in full. Longer data shows its first and last 8, so 30 bytes give
    // 16 hex digits, the dots and 16 more, while the length still says 30.
    if (data.size() <= 24) {
        append(0, data.size());
    } else {
        append(0, 8);
        hex += " ... ";
        append(data.size() - 8, data.size());
    }
    return fmt::format("{{length = {}, bytes = 0x{}}}", data.size(), hex);
}

std::string ofDouble(double value) { return fmt::format("{}", value); }

std::string nestedText(std::string_view text) {
    // An empty string is not plain, so it prints as a pair of quotes instead of vanishing.
    bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':';
    });
    if (plain) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// Indents what follows each newline but not the first line, which the caller places behind its own
// indent or a key.
std::string indented(std::string_view text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '\n') out += "    ";
    }
    return out;
}

std::string ofArray(const std::vector<std::string>& elements) {
    if (elements.empty()) return "(\n)";
    std::string out = "(\n";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out += "    " + elements[i];
        // Commas stand between elements, with none after the last.
        out += i + 1 < elements.size() ? ",\n" : "\n";
    }
    return out + ")";
}

std::string ofDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out = "{\n";
    for (const auto& [k, v] : entries) out += "    " + k + " = " + v + ";\n";
    return out + "}";
}

// Unlike `nestedText`, this quotes plain words too and also escapes carriage returns and tabs.
std::string debugQuoted(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out.push_back(c);
        }
    }
    return out + "\"";
}

}  // namespace platform::description
