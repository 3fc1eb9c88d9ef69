/*
 * Builds, checks, serializes and prints debug events. The constructor that takes field values
 * passes its categories through invalidCategories and logs a fault when some hold a forbidden
 * character, but it still keeps the event unchanged. Decoding fills a default-made event field by
 * field, so it does not repeat that check. The quoting helpers serve both the fault message and
 * debugDescription, which prints nested text so that quotes and line breaks stay readable.
 */
#include "Tinglet/DebugEvent.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "platform/core/Console.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace tinglet {
namespace {

constexpr std::array<std::string_view, 4> forbiddenCharacters{"/", "\n", "*", "%"};

// Escapes quotes, backslashes and newlines, so the text a"b comes out as "a\"b" and a multi-line
// value stays on one line.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string quotedList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += quoted(items[i]);
    }
    return out + "]";
}

// Returns each offending category once per occurrence and in input order; an empty result means
// the check passed.
std::vector<std::string> invalidCategories(const std::vector<std::string>& categories) {
    std::vector<std::string> offending;
    // Whole characters are compared: a "/" that carries a combining mark, or the "\n" of "\r\n", is another
    // character and not a forbidden one.
    const auto isForbidden = [](std::string_view character) {
        return std::ranges::find(forbiddenCharacters, character) != forbiddenCharacters.end();
    };
    for (const auto& category : categories) {
        if (std::ranges::any_of(platform::graphemes(category), isForbidden)) offending.push_back(category);
    }
    return offending;
}

std::string_view severityName(DebugEvent::Severity severity) noexcept {
    switch (severity) {
        case DebugEvent::Severity::critical: return "critical";
        case DebugEvent::Severity::error: return "error";
        case DebugEvent::Severity::warning: return "warning";
        case DebugEvent::Severity::info: return "info";
    }
    // Reached when the value matches none of the enumerators, which a cast from an integer can
    // produce.
    return "info";
}

DebugEvent::DebugEvent(Severity severity, std::vector<std::string> categories, std::optional<std::string> description,
                       std::optional<std::string> errorCode, Info info)
    : severity(severity),
      categories(std::move(categories)),
      description(std::move(description)),
      errorCode(std::move(errorCode)),
      info(std::move(info)) {
    // The member is named through this because the parameter of the same name hides it and has
    // already been moved from.
    auto offending = invalidCategories(this->categories);
    if (!offending.empty()) {
        std::vector<std::string> characters(forbiddenCharacters.begin(), forbiddenCharacters.end());
        platform::console::log(platform::console::Level::fault,
                               "The following categories contain invalid characters (" + quotedList(characters) +
                                   "): " + quotedList(offending),
                               "Tinglet", "DebugEvent");
    }
}

void DebugEvent::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("severity", severity);
    c.encode("categories", categories);
    c.encode("description", description);
    c.encode("errorCode", errorCode);
    c.encode("info", info);
}

// The keys must stay equal to those in encode. Description and error code may be absent; the other
// three are required.
DebugEvent DebugEvent::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    DebugEvent event;
    event.severity = c.decode<Severity>("severity");
    event.categories = c.decode<std::vector<std::string>>("categories");
    event.description = c.decodeIfPresent<std::string>("description");
    event.errorCode = c.decodeIfPresent<std::string>("errorCode");
    event.info = c.decode<Info>("info");
    return event;
}

namespace {
std::string infoDescription(const DebugEvent::Info& info) {
    // An empty map prints as [:] so that it differs from an empty list, which quotedList prints as
    // [].
    if (info.empty()) return "[:]";
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : info) {
        if (!first) out += ", ";
        first = false;
        out += quoted(key) + ": " + value.description();
    }
    return out + "]";
}
std::string optionalText(const std::optional<std::string>& text) {
    return text ? "Optional(" + quoted(*text) + ")" : "nil";
}
}  // namespace

std::string DebugEvent::debugDescription() const {
    return fmt::format("DebugEvent(severity: {}, categories: {}, description: {}, errorCode: {}, info: {})",
                       severityName(severity), quotedList(categories), optionalText(description),
                       optionalText(errorCode), infoDescription(info));
}

}  // namespace tinglet
