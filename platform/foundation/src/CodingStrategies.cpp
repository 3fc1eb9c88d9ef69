/*
 * Converts key names between camel case and snake case, byte by byte and for ASCII letters only,
 * so other bytes pass through unchanged. One direction cuts the key into words at its capitals,
 * the other at its underscores, and each then joins the words with new casing. The two are not
 * exact inverses: myURLValue becomes my_url_value, which comes back as myUrlValue.
 */
#include "platform/foundation/CodingStrategies.hpp"

#include <vector>

namespace platform {

namespace {
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string convertToSnakeCase(std::string_view key) {
    if (key.empty()) return {};
    // Words break before an upper-case letter that follows a lower-case one,
    // and a run of capitals is a word of its own up to the capital that
    // starts the next lower-case word (myURLValue -> my_url_value).
    std::vector<std::string_view> words;
    std::size_t wordStart = 0;
    // Starting at 1 keeps a leading capital from cutting off an empty first word: "MyKey" gives
    // "my_key".
    std::size_t searchFrom = 1;
    const std::size_t n = key.size();
    while (true) {
        std::size_t upper = searchFrom;
        while (upper < n && !isUpper(key[upper])) ++upper;
        if (upper >= n) break;
        words.push_back(key.substr(wordStart, upper - wordStart));
        std::size_t lower = upper;
        while (lower < n && !isLower(key[lower])) ++lower;
        // The run of capitals reaches the end, so it is the last word whole: in "userID" upper is
        // 4, and the push after the loop adds "ID".
        if (lower >= n) {
            wordStart = upper;
            searchFrom = n;
            break;
        }
        if (lower == upper + 1) {
            wordStart = upper;
        } else {
            // The last capital of the run belongs to the next word. In myURLValue upper is 2 and
            // lower is 6, so this pushes the three letters "URL" and the next word starts at 5,
            // the "V".
            words.push_back(key.substr(upper, lower - 1 - upper));
            wordStart = lower - 1;
        }
        searchFrom = lower + 1;
    }
    words.push_back(key.substr(wordStart));
    std::string out;
    out.reserve(key.size() + words.size());
    bool first = true;
    for (auto w : words) {
        if (!first) out += '_';
        first = false;
        for (char c : w) out += toLower(c);
    }
    return out;
}

std::string convertFromSnakeCase(std::string_view key) {
    if (key.empty()) return {};
    std::size_t first = key.find_first_not_of('_');
    // A key of nothing but underscores has no words and is returned as it is.
    if (first == std::string_view::npos) return std::string(key);
    std::size_t last = key.find_last_not_of('_');
    std::string_view body = key.substr(first, last - first + 1);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('_', start);
        if (end == std::string_view::npos) end = body.size();
        // Empty pieces are skipped, so doubled underscores inside the key collapse: "a__b" becomes
        // "aB".
        if (end > start) parts.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    std::string out(key.substr(0, first));
    // A single word keeps its casing, so "fooBar" is unchanged, while several words are recased in
    // full: "FOO_BAR" becomes "fooBar". Leading and trailing underscores are put back in either
    // case.
    if (parts.size() == 1) {
        out += body;
    } else {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            for (std::size_t k = 0; k < parts[i].size(); ++k) {
                char c = parts[i][k];
                out += (i > 0 && k == 0) ? toUpper(c) : toLower(c);
            }
        }
    }
    out += key.substr(last + 1);
    return out;
}

}  // namespace platform
