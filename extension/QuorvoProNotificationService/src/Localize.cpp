/*
 * Reads a strings table line by line into a map from key to text, and resolves a key through up to
 * two such maps before filling in numbered placeholders. A Bundle reads its table once, in its
 * constructor, and answers from memory afterwards, while localize opens the English bundle from
 * disk again each time the first lookup gives back the key. A missing file, folder or entry is not
 * an error here: the key itself comes out as the text.
 */
#include "Localize.hpp"

#include <fstream>
#include <sstream>

namespace qpns {
namespace {

// Lines are split at '\n' alone, so a file with CRLF endings leaves a '\r' at the end of each
// line; counting it as space lets such lines parse.
void skipSpace(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
}

// A quoted text with the escapes \" \\ \n \t; none when it is not closed.
std::optional<std::string> quoted(std::string_view s, std::size_t& i) {
    // On success i stands just past the closing quote, where the caller looks for '=' or ';'.
    if (i >= s.size() || s[i] != '"') return std::nullopt;
    std::string out;
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\') {
            if (++i >= s.size()) return std::nullopt;
            switch (s[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            // An unknown escape rejects the whole text, and with it the line.
            default: return std::nullopt;
            }
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

}  // namespace

StringsTable::Parsed StringsTable::parse(std::string_view text) {
    Parsed parsed;
    bool inComment = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        // Without a further newline, end is the text's size and start moves one past it, which
        // ends the loop. A text that ends in a newline yields one more, empty line, passed over as
        // blank.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++lineNumber;
        start = end + 1;

        std::size_t i = 0;
        if (inComment) {
            auto close = line.find("*/");
            if (close == std::string_view::npos) continue;
            inComment = false;
            // What follows the end of the comment is still read as a possible entry.
            i = close + 2;
        }
        skipSpace(line, i);
        if (i >= line.size() || line.substr(i, 2) == "//") continue;
        if (line.substr(i, 2) == "/*") {
            auto close = line.find("*/", i + 2);
            if (close == std::string_view::npos) {
                inComment = true;
                continue;
            }
            i = close + 2;
            skipSpace(line, i);
            if (i >= line.size()) continue;
        }
        auto key = quoted(line, i);
        skipSpace(line, i);
        bool ok = key.has_value() && i < line.size() && line[i] == '=';
        std::optional<std::string> value;
        if (ok) {
            ++i;
            skipSpace(line, i);
            value = quoted(line, i);
            skipSpace(line, i);
            ok = value.has_value() && i < line.size() && line[i] == ';';
            if (ok) {
                ++i;
                skipSpace(line, i);
                // Only a line comment may follow the semicolon, so two entries on one line are
                // both dropped.
                ok = i >= line.size() || line.substr(i, 2) == "//";
            }
        }
        if (!ok) {
            parsed.skippedLines.push_back(lineNumber);
            continue;
        }
        // Both optionals are known to hold a text here. For a repeated key the last entry wins.
        parsed.table.entries_.insert_or_assign(std::move(*key), std::move(*value));
    }
    return parsed;
}

std::optional<StringsTable> StringsTable::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str()).table;
}

std::optional<std::string> StringsTable::lookup(std::string_view key) const {
    auto it = entries_.find(std::string(key));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

// The parameters are moved from, so the table's path is built from the members; root_ and
// language_ must stay declared before table_.
Bundle::Bundle(std::filesystem::path root, std::string preferredLanguage)
    : root_(std::move(root)), language_(std::move(preferredLanguage)),
      table_(StringsTable::load(root_ / (language_ + ".lproj") / "Localizable.strings")) {}

std::string Bundle::localizedString(std::string_view key) const {
    if (table_) {
        if (auto text = table_->lookup(key)) return *text;
    }
    return std::string(key);
}

std::optional<Bundle> Bundle::localization(std::string_view language) const {
    std::error_code error;
    // The error overload makes a failed check count as a missing folder instead of throwing. Only
    // the folder is checked: one without a readable table still gives a bundle, which answers with
    // the keys.
    if (!std::filesystem::is_directory(root_ / (std::string(language) + ".lproj"), error)) return std::nullopt;
    return Bundle(root_, std::string(language));
}

std::string localize(const Bundle& bundle, std::string_view key, const std::vector<std::string>& values) {
    std::string text = bundle.localizedString(key);
    // localizedString does not tell a miss from a hit, so a text equal to its key counts as a
    // miss.
    if (text == key) {
        auto english = bundle.localization("en");
        text = english ? english->localizedString(key) : std::string(key);
    }
    for (std::size_t n = 0; n < values.size(); ++n) {
        // The "$" ends the number, so "%1$@" does not match inside "%10$@".
        const std::string placeholder = "%" + std::to_string(n + 1) + "$@";
        std::size_t at = 0;
        while ((at = text.find(placeholder, at)) != std::string::npos) {
            text.replace(at, placeholder.size(), values[n]);
            // Going on behind the inserted value keeps a value that holds its own placeholder from
            // being replaced without end.
            at += values[n].size();
        }
    }
    return text;
}

}  // namespace qpns
