/*
 * Splits a command line into words, turns words into times and numbers, and builds the text shown
 * when a view is not found. Arguments consumes its view of the line from the front as each word is
 * read, so the order of calls decides what a verb sees. Console::around scores the front screen's
 * views against the failed query with the helpers in the unnamed namespace and lists the nearest.
 * The remaining functions format durations and text for output.
 */
#include "Console.hpp"

#include <charconv>
#include <cmath>
#include <cctype>
#include <functional>
#include <vector>

#include "DriverVerbs.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::host {

// Needs rest to begin with the quote character; word and text check that before calling.
std::optional<std::string> Arguments::quoted() {
    const char quote = rest.front();
    rest.remove_prefix(1);
    std::string out;
    while (!rest.empty() && rest.front() != quote) {
        char c = rest.front();
        rest.remove_prefix(1);
        // A backslash escapes only inside double quotes and only makes the next character literal:
        // "a\"b" gives a"b, and \n gives n. Inside single quotes it is an ordinary character.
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
            // The suffix stays part of the word, so "OK"#2 yields OK#2. If digits do not follow
            // the #, nothing is consumed and the check below rejects the word.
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

// Returns nothing both at the end of the line and on a bad quote; only the latter sets error. A
// quote counts only as the first character, so it's stays one plain word.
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
    // Spaces and quotes inside the text are kept as typed. If only a carriage return is left, npos
    // + 1 wraps to 0 and the result is empty.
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
    // A std::function because the lambda calls itself: it goes down through child controllers and
    // through whatever each one presents. The set keeps one entry per class however often it is
    // met.
    std::function<void(const platform::ui::ViewController&)> note = [&](const platform::ui::ViewController& c) {
        screensSeen.insert(c.className());
        for (const auto& child : c.children()) note(*child);
        if (auto presented = c.presentedViewController()) note(*presented);
    };
    for (platform::ui::Window* w : platform::ui::Window::visibleWindows()) {
        if (auto root = w->rootViewController()) note(*root);
    }
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // Through unsigned char, because std::tolower is undefined for the negative values a plain
    // char may have.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

namespace {

// The words of a query or a view's text: runs of letters and digits, split
// at case changes too (an identifier's words), lowered; only those of three
// characters or more.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (word.size() >= 3) words.push_back(lowered(word));
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up count as letters, so a word with accents in UTF-8 is not cut in the
        // middle.
        if (!std::isalnum(ch) && ch < 0x80) {
            flush();
            continue;
        }
        // Splits only where a capital follows a small letter: callButton gives call and button,
        // but URLField stays one word, urlfield.
        if (std::isupper(ch) && !word.empty() && std::islower(static_cast<unsigned char>(word.back()))) flush();
        word += static_cast<char>(ch);
    }
    flush();
    return words;
}

// The edit distance of two short texts (insertions, deletions and
// substitutions of bytes), or `limit` + 1 once it is known to exceed it.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
    if (a.size() > b.size()) std::swap(a, b);
    // The difference in length is the least number of insertions needed, so a larger one settles
    // the answer without the table.
    if (b.size() - a.size() > limit) return limit + 1;
    std::vector<std::size_t> row(a.size() + 1);
    for (std::size_t i = 0; i <= a.size(); ++i) row[i] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
        // One row serves for the whole table: row[i] still holds the value from the row above
        // until it is overwritten, and diagonal keeps the one above and to the left, which row[i -
        // 1] no longer has.
        std::size_t diagonal = row[0];
        row[0] = j;
        std::size_t smallest = row[0];
        for (std::size_t i = 1; i <= a.size(); ++i) {
            const std::size_t above = row[i];
            row[i] = std::min({row[i] + 1, row[i - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
            smallest = std::min(smallest, row[i]);
        }
        // No later row can have a smaller minimum than this one, so the distance is already known
        // to pass the limit.
        if (smallest > limit) return limit + 1;
    }
    return row[a.size()];
}

// How closely what a view shows matches a query, higher for closer: the
// same text in another case; one holding the other (the query holding the
// view's text only as whole words of it, so that "Call 19" is not near
// "All"); a text a few typing slips away; then the share of the query's
// words the view's text holds. 0: not near at all.
int partMatch(std::string_view query, const std::vector<std::string>& queryWords, std::string_view shown) {
    if (shown.empty()) return 0;
    const auto q = lowered(query), v = lowered(shown);
    if (q == v) return 1000;
    if (v.find(q) != std::string::npos) return 900;
    const auto shownWords = wordsOf(shown);
    // Without the test for empty, a text with no word of three characters, such as OK, would pass
    // as whole and match the query "book".
    if (!shownWords.empty() && q.find(v) != std::string::npos) {
        bool whole = true;
        for (const auto& word : shownWords) {
            whole = whole && std::find(queryWords.begin(), queryWords.end(), word) != queryWords.end();
        }
        if (whole) return 800;
    }
    // One slip is allowed up to 9 bytes and two from 10 to 14: "Setings" is one insertion from
    // "Settings" and scores 700.
    if (editDistance(q, v, std::max<std::size_t>(1, q.size() / 5)) <= std::max<std::size_t>(1, q.size() / 5)) {
        return 700;
    }
    std::size_t shared = 0;
    for (const auto& word : queryWords) {
        if (std::find(shownWords.begin(), shownWords.end(), word) != shownWords.end()) ++shared;
    }
    if (shared == 0) return 0;
    // Stays between 100 and 600, below the closer kinds of match. A query of three words sharing
    // two with a text of two gives 100 + 1000 / 3 = 433; multiplying first keeps the integer
    // division from dropping the share to 0.
    return static_cast<int>(100 + 500 * shared / std::max<std::size_t>(queryWords.size(), shownWords.size()));
}

}  // namespace

std::string withoutScreen(std::string_view message) {
    const auto at = message.find("Screen:\n");
    if (at == std::string_view::npos) return std::string(message);
    auto kept = message.substr(0, at);
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\n')) kept.remove_suffix(1);
    return std::string(kept);
}

std::string Console::around(std::string_view query) const {
    constexpr std::size_t kMostLines = 12;
    std::string bare(query);
    // Reduces the query to the text itself: a closing * goes, then a #N, so Call#2 is looked up as
    // Call. A lone * or a leading # is kept.
    if (bare.size() > 1 && bare.back() == '*') bare.pop_back();
    if (const auto hash = bare.rfind('#'); hash != std::string::npos && hash > 0 &&
                                           bare.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        bare.resize(hash);
    }
    if (bare.empty()) return "\n(screen prints the whole tree)\n";
    const auto queryWords = wordsOf(bare);
    std::vector<std::pair<int, platform::ui::View*>> matches;
    // The front screen, front to back; the closer matches first.
    verbs::visitFrontScreen([&](platform::ui::View& view) {
        const int match = std::max(partMatch(bare, queryWords, view.accessibilityIdentifier()),
                                   partMatch(bare, queryWords, view.displayText()));
        if (match > 0) matches.emplace_back(match, &view);
    });
    // Stable, so views with equal scores keep the front-to-back order in which they were visited.
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<platform::ui::View*> found;
    for (const auto& [match, view] : matches) found.push_back(view);
    std::string out;
    if (found.empty()) {
        out = fmt::format("\nNo view on screen matches {} in part (screen prints the whole tree).\n",
                          verbs::consoleWord(bare));
    } else {
        out = fmt::format("\nOn screen, matching {} in part (screen prints the whole tree):\n", verbs::consoleWord(bare));
        for (std::size_t i = 0; i < found.size() && i < kMostLines; ++i) out += "  " + found[i]->dumpLine() + "\n";
        if (found.size() > kMostLines) out += fmt::format("  ... and {} more\n", found.size() - kMostLines);
    }
    // What covers the view the query names, at its centre.
    auto named = ui.findAll(platform::ui::test::byId(bare));
    // An identifier takes precedence over a text. The covering check needs exactly one view, since
    // with several there is no telling which was meant.
    if (named.empty()) named = ui.findAll(platform::ui::test::byText(bare));
    if (named.size() == 1) {
        auto* hit = platform::ui::TouchInjector::hitTest(verbs::screenCentreOf(*named.front()));
        // A hit on the view's own descendant or ancestor is not something lying over it, so only
        // an unrelated view is reported.
        if (hit && hit != named.front() && !hit->isDescendant(named.front()) && !named.front()->isDescendant(hit)) {
            out += "Covering it at its centre: " + hit->dumpLine() + "\n";
        }
    }
    return out;
}

void Console::letTheWorldCatchUp() {
    if (host.beforeTimeMoves) host.beforeTimeMoves();
}

std::optional<Clock::duration> parseSeconds(std::string_view text, std::string& error) {
    const std::string_view given = text;
    double scale = 1;
    // Tested before "s", which "250ms" also ends with; the scale then makes it 0.25 s.
    if (text.ends_with("ms")) {
        scale = 0.001;
        text.remove_suffix(2);
    } else if (text.ends_with("s")) {
        text.remove_suffix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for a double is let through here, so that 1e999 is reported as out of
    // range rather than as not a time.
    if (text.empty() || (ec != std::errc{} && ec != std::errc::result_out_of_range) ||
        end != text.data() + text.size() || std::isnan(value)) {
        error = fmt::format("{} is not a time (2, 0.5, 2s, 250ms)", given);
        return std::nullopt;
    }
    value *= scale;
    const double longest = std::chrono::duration<double>(kMaxAdvance).count();
    // ec is tested again because from_chars leaves value at 0 on overflow, which would otherwise
    // pass. The upper limit is 366 * 86400 = 31622400 s.
    if (value < 0 || ec != std::errc{} || !(value <= longest)) {
        error = fmt::format("{} is out of range: a time goes from 0 to {:.0f} s (366 days)", given, longest);
        return std::nullopt;
    }
    return Clock::fromSeconds(value);
}

std::optional<long> parseIndex(std::string_view text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: an empty text, 3x, +3 and -1 all give nothing, as does
    // a value too large for long.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<double> finiteNumber(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars reads inf and nan as numbers, so they are turned away here.
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string secondsText(Clock::duration d) { return fmt::format("{:g} s", Clock::toSeconds(d)); }

// Rounds to whole milliseconds before printing: 1.23456 s becomes 1235 / 1000 and prints as 1.235.
// Without a unit, the word can be typed back as the argument of advance.
std::string secondsWord(Clock::duration d) { return fmt::format("{:g}", std::round(Clock::toSeconds(d) * 1000) / 1000); }

// Backslashes already in the text are not doubled, so the result is for reading and cannot be
// turned back into the original with certainty.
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
