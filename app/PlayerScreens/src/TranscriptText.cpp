/*
 * Converts time stamps to seconds and finds search matches for the transcript cells. Matching
 * ignores case, yet the ranges it returns count UTF-16 units of the original text, so they can be
 * used directly to style that text.
 */
#include "QuorvoPlayerScreens/TranscriptText.hpp"

#include <charconv>

#include "QuorvoLocalization/DateHelpers.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::transcriptions {

namespace {

long utf16Length(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }

/// The UTF-16 units of a UTF-8 text.
std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    for (const char32_t cp : platform::unicodeScalars(text)) {
        // Code points above 0xFFFF become a surrogate pair. For U+1F600 the offset is 0xF600,
        // whose top bits give 0xD83D and whose low ten bits give 0xDE00.
        if (cp > 0xFFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

/// The lower case of one code point; ASCII without a library call.
std::string lowerOf(char32_t cp) {
    if (cp < 0x80) return std::string(1, static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
    std::string one;
    platform::appendUTF8(one, cp);
    return platform::lowercased(one);
}

}  // namespace

std::string transcriptTimeStamp(double seconds) { return ui::positionalTimeText(seconds); }

double secondsFromTimestamp(std::string_view timestamp) {
    std::vector<double> parts;
    std::size_t start = 0;
    for (;;) {
        const auto colon = timestamp.find(':', start);
        const auto part = timestamp.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        double value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // A part that is empty or not wholly a number counts as 0 and the other parts still count,
        // so "x:30" gives 30.
        parts.push_back(error == std::errc() && end == part.data() + part.size() && !part.empty() ? value : 0.0);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    // "1:05" gives 65 and "1:02:03" gives 3723. A text without a colon gives 0, and parts after
    // the third are ignored.
    if (parts.size() < 2) return 0;
    if (parts.size() == 2) return parts[0] * 60 + parts[1];
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::vector<platform::ui::TextRange> searchOccurrences(std::string_view text, std::string_view search, bool firstOnly) {
    std::vector<platform::ui::TextRange> found;
    if (search.empty() || text.empty()) return found;
    const std::u16string needle = toUTF16(platform::lowercased(search));
    if (needle.empty()) return found;
    // The lowered text with, for each of its units, the UTF-16 place of the
    // character of `text` it came from, and that character's end.
    std::u16string lowered;
    std::vector<long> from;
    std::vector<long> until;
    long at16 = 0;
    // Lowering can change a character's length, so each lowered unit remembers where its source
    // character starts and ends.
    for (const char32_t cp : platform::unicodeScalars(text)) {
        const long end16 = at16 + utf16Length(cp);
        for (char16_t unit : toUTF16(lowerOf(cp))) {
            lowered.push_back(unit);
            from.push_back(at16);
            until.push_back(end16);
        }
        at16 = end16;
    }
    for (std::size_t pos = lowered.find(needle); pos != std::u16string::npos;
         pos = lowered.find(needle, pos + needle.size())) {
        const long location = from[pos];
        // The end comes from the last matched unit. In an emoji followed by "Hi", the emoji takes
        // units 0 and 1, so a search for "hi" gives location 2 and length 2.
        const long end = until[pos + needle.size() - 1];
        found.push_back({location, end - location});
        if (firstOnly) break;
    }
    return found;
}

}  // namespace quorvo::transcriptions
