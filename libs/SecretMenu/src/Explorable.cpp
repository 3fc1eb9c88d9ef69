/*
 * Answers the value browser's questions by passing them to the held model, with fixed answers when
 * nothing is held, and supplies the `explore` helpers that turn values into texts and rows. Rows
 * made here stay cheap: a child row only stores its value, and a sub-page keeps its builder until
 * its provider is called.
 */
#include <cxxabi.h>

#include <charconv>
#include <cstdlib>

#include "SecretMenu/SecretMenu.hpp"
#include "platform/foundation/ISO8601DateFormatter.hpp"
#include "platform/foundation/ObjectDescription.hpp"

namespace secretmenu {

std::optional<Item> ExploredValue::secretMenuItem(const std::string& title) const {
    if (!model_) return std::nullopt;
    return model_->item(title);
}

Mirror ExploredValue::mirror() const { return model_ ? model_->mirror() : Mirror{}; }

std::string ExploredValue::debugDescription() const { return model_ ? model_->debugDescription() : "nil"; }

namespace explore {

std::string quoted(const std::string& text) { return platform::description::debugQuoted(text); }

// Without a format argument `to_chars` writes the shortest text that reads back as the same
// double. A whole number such as 3.0 comes out as "3", so ".0" is added; "2.5", "1e+20", "inf" and
// "nan" each contain a searched character and stay as they are.
std::string describeDouble(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "nan";
    std::string text(buffer, end);
    if (text.find_first_of(".eninf") == std::string::npos) text += ".0";
    return text;
}

std::string qualifiedName(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, so it is copied into `result` before being
    // freed. On failure the pointer is null, the raw type name is used and `free` does nothing.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

std::string describeDate(platform::Date date) { return platform::description::ofDate(date); }

namespace {
std::function<std::optional<std::string>()> none() {
    return [] { return std::optional<std::string>(); };
}
std::function<std::string()> fixed(std::string text) {
    return [text = std::move(text)] { return text; };
}
}  // namespace

Item::Content dateContent(std::string title, platform::Date date) {
    // The title is fixed, but the date is formatted anew at each subtitle read.
    return Item::Content{platform::UUID().uuidString(), fixed(std::move(title)), none(), [date] {
                             return std::optional<std::string>(platform::ISO8601DateFormatter().string(date));
                         }};
}

Item textRow(std::string title, std::string subtitle) {
    return Item::text(Item::Content::make(std::move(title), std::nullopt, std::move(subtitle)));
}

Item childRow(std::string title, ExploredValue value) {
    return Item::explored(Item::Content::make(std::move(title)), std::move(value));
}

Item subPage(std::string title, std::function<Items()> build) {
    // `build` runs on each load, after the hop to the global executor, so it must not rely on the
    // main thread. It is read from the closure after that suspension, so the provider has to
    // outlive the task.
    return Item::menu(Item::Content::make(std::move(title)), [build = std::move(build)]() -> platform::Task<Items> {
        co_await platform::hopTo(platform::globalExecutor());
        co_return build();
    });
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

}  // namespace explore
}  // namespace secretmenu
