#include "Console.hpp"

#include <charconv>
#include <cmath>
#include <functional>

#include "DriverVerbs.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::host {

std::optional<std::string> Arguments::quoted() {
    const char quote = rest.front();
    rest.remove_prefix(1);
    std::string out;
    while (!rest.empty() && rest.front() != quote) {
        char c = rest.front();
        rest.remove_prefix(1);
        if (quote == '"' && c == '\\' && !rest.empty()) {
            c = rest.front();
            rest.remove_prefix(1);
        }
        out += c;
    }
    if (rest.empty()) {
        error = fmt::format("the quote {} is not closed", quote);
        return std::nullopt;
    }
    rest.remove_prefix(1);
    // "text"#N: the N-th of the views showing the text.
    if (!rest.empty() && rest.front() == '#') {
        const auto end = std::min(rest.find_first_of(" \t"), rest.size());
        const auto digits = rest.substr(1, end - 1);
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
            out += rest.substr(0, end);
            rest.remove_prefix(end);
        }
    }
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
        error = "a quoted word must end at a space (or #N to pick one of several views)";
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> Arguments::word() {
    if (atEnd()) return std::nullopt;
    if (rest.front() == '"' || rest.front() == '\'') return quoted();
    auto end = rest.find_first_of(" \t");
    std::string out(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return out;
}

std::optional<std::string> Arguments::text() {
    if (atEnd()) return std::nullopt;
    if (rest.front() == '"' || rest.front() == '\'') {
        auto out = quoted();
        if (out && !atEnd()) {
            error = "nothing may follow the quoted text";
            return std::nullopt;
        }
        return out;
    }
    auto end = rest.find_last_not_of(" \t\r");
    std::string out(rest.substr(0, end + 1));
    rest = {};
    return out;
}

std::string Console::screenText() const {
    auto tree = verbs::screen(ui);
    return tree.empty() ? std::string("(no window is visible)\n") : tree;
}

void Console::noteScreens() {
    std::function<void(const platform::ui::ViewController&)> note = [&](const platform::ui::ViewController& c) {
        screensSeen.insert(c.className());
        for (const auto& child : c.children()) note(*child);
        if (auto presented = c.presentedViewController()) note(*presented);
    };
    for (platform::ui::Window* w : platform::ui::Window::visibleWindows()) {
        if (auto root = w->rootViewController()) note(*root);
    }
}

void Console::letTheWorldCatchUp() {
    if (host.beforeTimeMoves) host.beforeTimeMoves();
}

std::optional<Clock::duration> parseSeconds(std::string_view text, std::string& error) {
    const std::string_view given = text;
    double scale = 1;
    if (text.ends_with("ms")) {
        scale = 0.001;
        text.remove_suffix(2);
    } else if (text.ends_with("s")) {
        text.remove_suffix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || (ec != std::errc{} && ec != std::errc::result_out_of_range) ||
        end != text.data() + text.size() || std::isnan(value)) {
        error = fmt::format("{} is not a time (2, 0.5, 2s, 250ms)", given);
        return std::nullopt;
    }
    value *= scale;
    const double longest = std::chrono::duration<double>(kMaxAdvance).count();
    if (value < 0 || ec != std::errc{} || !(value <= longest)) {
        error = fmt::format("{} is out of range: a time goes from 0 to {:.0f} s (366 days)", given, longest);
        return std::nullopt;
    }
    return Clock::fromSeconds(value);
}

std::optional<long> parseIndex(std::string_view text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<double> finiteNumber(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string secondsText(Clock::duration d) { return fmt::format("{:g} s", Clock::toSeconds(d)); }

std::string secondsWord(Clock::duration d) { return fmt::format("{:g}", std::round(Clock::toSeconds(d) * 1000) / 1000); }

std::string oneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

}  // namespace quorvo::host
