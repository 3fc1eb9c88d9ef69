/*
 * Offers text operations on UTF-8 strings: comparing, searching, splitting, trimming, case
 * mapping, normalizing and cutting into characters. ASCII text often takes a short path over its
 * bytes, and other text goes through ICU, mostly by way of UTF-16 and back. Ranges come back as
 * byte offsets into the caller's text, even where the work was done on a folded copy. When ICU
 * reports an error, normalizing and case mapping fall back to the text as given.
 */
#include "platform/foundation/StringExtensions.hpp"

#include <algorithm>
#include <type_traits>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include "ICUSupport.hpp"
#include "Unicode.hpp"

namespace platform {

namespace {

// True for empty text as well.
bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Composes to NFC or decomposes to NFD. ASCII is the same in both forms, so it needs no ICU.
std::string normalize(std::string_view text, bool compose) {
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = compose ? unorm2_getNFCInstance(&status) : unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) return std::string(text);
    auto u = icu::toUTF16(text);
    if (unorm2_isNormalized(n, icu::uchars(u), icu::ulen(u), &status) && U_SUCCESS(status)) return std::string(text);
    status = U_ZERO_ERROR;
    // This call only measures: with no room to write, ICU returns the needed length and sets an
    // overflow status, which must be reset before the real call or ICU would do nothing.
    int32_t len = unorm2_normalize(n, icu::uchars(u), icu::ulen(u), nullptr, 0, &status);
    std::u16string out(static_cast<std::size_t>(len), u'\0');
    status = U_ZERO_ERROR;
    // The buffer fits exactly, with no place for a terminating zero. ICU reports that as a
    // warning, which U_FAILURE does not count as an error.
    unorm2_normalize(n, icu::uchars(u), icu::ulen(u), reinterpret_cast<UChar*>(out.data()), len, &status);
    if (U_FAILURE(status)) return std::string(text);
    return icu::toUTF8(out);
}

// Runs an ICU case function given as `fn`, which takes target, capacity, source, length and status
// and returns the length needed. It may be called twice, so it must give the same result each
// time.
template <class F>
std::string mapCase(std::string_view text, F&& fn) {
    auto u = icu::toUTF16(text);
    if (u.empty()) return {};
    // Case mapping can lengthen text, as when "ß" becomes "SS". The 16 spare units let most short
    // texts succeed in the first call.
    std::u16string out(u.size() + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), icu::uchars(u),
                     icu::ulen(u), &status);
    // The length returned with an overflow is the full size needed, so one retry is enough.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(len), u'\0');
        status = U_ZERO_ERROR;
        len = fn(reinterpret_cast<UChar*>(out.data()), len, icu::uchars(u), icu::ulen(u), &status);
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(len));
    return icu::toUTF8(out);
}

// Without a locale's own rules, ASCII text maps case by case: the common
// short keys and codes need no trip through UTF-16.
std::string lower(std::string_view text, const char* locale) {
    // An empty locale means no language rules. A named one must go to ICU even for ASCII, since
    // Turkish lowers "I" to a dotless "ı".
    if (*locale == '\0' && isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return mapCase(text, [&](UChar* d, int32_t cap, const UChar* s, int32_t n, UErrorCode* st) {
        return u_strToLower(d, cap, s, n, locale, st);
    });
}
std::string upper(std::string_view text, const char* locale) {
    if (*locale == '\0' && isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    return mapCase(text, [&](UChar* d, int32_t cap, const UChar* s, int32_t n, UErrorCode* st) {
        return u_strToUpper(d, cap, s, n, locale, st);
    });
}
// The word iterator title casing finds words with, one per locale and
// thread, kept: without one, each title casing opens the locale's word
// rules anew (the cost of the whole call, for the one letter `capitalize`
// hands it).
UBreakIterator* titleWordIterator(const char* locale) {
    struct Kept {
        std::vector<std::pair<std::string, UBreakIterator*>> iterators;
        ~Kept() {
            for (auto& [name, it] : iterators) ubrk_close(it);
        }
    };
    // Title casing sets the iterator's text, so one iterator must not serve two threads at once.
    // The list owns the iterators and closes them when the thread ends; callers must not close
    // them.
    thread_local Kept kept;
    for (auto& [name, it] : kept.iterators) {
        if (name == locale) return it;
    }
    if (kept.iterators.size() >= 8) return nullptr;  // title casing opens its own
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_WORD, locale, nullptr, 0, &status);
    if (U_FAILURE(status)) {
        if (it) ubrk_close(it);
        return nullptr;
    }
    kept.iterators.emplace_back(locale, it);
    return it;
}

std::string title(std::string_view text, const char* locale) {
    UBreakIterator* words = titleWordIterator(locale);
    return mapCase(text, [&](UChar* d, int32_t cap, const UChar* s, int32_t n, UErrorCode* st) {
        return u_strToTitle(d, cap, s, n, words, locale, st);
    });
}

// Words are split at whitespace only, so "o'neil-SMITH" becomes "O'neil-smith": the apostrophe and
// hyphen start no new word.
std::string capitalize(std::string_view text, const char* locale) {
    static const CharacterSet separators = CharacterSet::whitespacesAndNewlines();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    bool atWordStart = true;
    std::size_t wordStart = 0;
    // Appends the word from `wordStart` up to `end`, with its first scalar title-cased and the
    // rest lowered.
    auto flushWord = [&](std::size_t end) {
        if (end <= wordStart) return;
        std::string_view word = text.substr(wordStart, end - wordStart);
        std::size_t first = 0;
        // Moves `first` past one whole scalar, so a first letter of several bytes is not cut.
        unicode::next(word, first);
        out += title(word.substr(0, first), locale);
        out += lower(word.substr(first), locale);
    };
    while (i < text.size()) {
        std::size_t start = i;
        char32_t c = unicode::next(text, i);
        if (separators.contains(c)) {
            if (!atWordStart) flushWord(start);
            // Separators are copied as they are, so runs of spaces and line breaks survive.
            out.append(text.substr(start, i - start));
            atWordStart = true;
        } else if (atWordStart) {
            wordStart = start;
            atWordStart = false;
        }
    }
    // The last word has no separator behind it to flush it.
    if (!atWordStart) flushWord(text.size());
    return out;
}

/// Scalars of a text with the byte offset of each.
struct Scalars {
    std::u32string chars;
    std::vector<std::size_t> offsets;  // one more than chars: the end
};

// For "aé" the offsets are 0, 1 and 3. The extra end entry lets a range that reaches the last
// scalar be computed as offsets[last + 1] - offsets[first].
Scalars scalarsOf(std::string_view text) {
    Scalars s;
    std::size_t i = 0;
    while (i < text.size()) {
        s.offsets.push_back(i);
        s.chars.push_back(unicode::next(text, i));
    }
    s.offsets.push_back(text.size());
    return s;
}

// Simple folding, one scalar to one, so "ß" stays "ß" here. `rangeOf` uses full folding, which
// turns it into "ss".
char32_t fold(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }
bool isAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {
/// The scalar-by-scalar comparison over two sequences of scalars.
template <class Seq>
ComparisonResult compareScalars(const Seq& x, const Seq& y, bool folding, bool numeric) {
    // The two positions move separately because digit runs of equal value can differ in length.
    std::size_t i = 0, j = 0;
    // Goes through the unsigned type first, since a plain char may be signed and a byte above 0x7F
    // would otherwise widen to a huge value.
    auto at = [](const Seq& s, std::size_t k) { return static_cast<char32_t>(static_cast<std::make_unsigned_t<typename Seq::value_type>>(s[k])); };
    while (i < x.size() && j < y.size()) {
        // Digit runs are compared by value without converting them, so their length is not limited
        // by an integer type. For "file10" and "file9" the runs have 2 and 1 digits, so "file10"
        // sorts later.
        if (numeric && isAsciiDigit(at(x, i)) && isAsciiDigit(at(y, j))) {
            std::size_t ie = i, je = j;
            while (ie < x.size() && isAsciiDigit(at(x, ie))) ++ie;
            while (je < y.size() && isAsciiDigit(at(y, je))) ++je;
            // Leading zeros are passed over, but the last digit is kept, so "000" counts as "0"
            // and not as an empty run.
            std::size_t is = i, js = j;
            while (is + 1 < ie && at(x, is) == '0') ++is;
            while (js + 1 < je && at(y, js) == '0') ++js;
            std::size_t li = ie - is, lj = je - js;
            if (li != lj) return li < lj ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
            for (std::size_t k = 0; k < li; ++k) {
                if (at(x, is + k) != at(y, js + k)) {
                    return at(x, is + k) < at(y, js + k) ? ComparisonResult::orderedAscending
                                                         : ComparisonResult::orderedDescending;
                }
            }
            // Equal values such as "007" and "7" compare as the same, and the scan goes on behind
            // both runs.
            i = ie;
            j = je;
            continue;
        }
        char32_t cx = folding ? fold(at(x, i)) : at(x, i);
        char32_t cy = folding ? fold(at(y, j)) : at(y, j);
        if (cx != cy) return cx < cy ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
        ++i;
        ++j;
    }
    // One text is a prefix of the other, or equal to it so far; the one with scalars left sorts
    // later.
    if (i < x.size()) return ComparisonResult::orderedDescending;
    if (j < y.size()) return ComparisonResult::orderedAscending;
    return ComparisonResult::orderedSame;
}
}  // namespace

ComparisonResult compare(std::string_view a, std::string_view b, CompareOptions options) {
    bool folding = contains(options, CompareOptions::caseInsensitive);
    bool numeric = contains(options, CompareOptions::numeric);
    ComparisonResult r;
    std::string na, nb;
    // In ASCII each byte is a scalar and normalizing changes nothing, so the bytes can be compared
    // directly.
    if (isASCII(a) && isASCII(b)) {
        r = compareScalars(a, b, folding, numeric);
    } else {
        // Unless a literal comparison is asked for, both sides are composed first, so "e" with a
        // combining acute accent equals "é". The views then point into `na` and `nb`, which are
        // declared outside this block because the tie-break below still reads them.
        if (!contains(options, CompareOptions::literal)) {
            na = normalize(a, true);
            nb = normalize(b, true);
            a = na;
            b = nb;
        }
        r = compareScalars(unicodeScalars(a), unicodeScalars(b), folding, numeric);
    }
    // Breaks ties by byte order: "A" and "a" are the same when folded, but "A" now comes first.
    // Composed texts are compared here, so canonically equivalent ones still count as the same
    // unless the comparison is literal.
    if (r == ComparisonResult::orderedSame && contains(options, CompareOptions::forcedOrdering)) {
        int c = a.compare(b);
        if (c != 0) return c < 0 ? ComparisonResult::orderedAscending : ComparisonResult::orderedDescending;
    }
    return r;
}

// Sorts "a2" before "a10" and ignores case, with bytes as the tie-break, so two different ASCII
// keys never compare as equal.
int compareForSortedKeys(std::string_view a, std::string_view b) {
    return static_cast<int>(
        compare(a, b, CompareOptions::numeric | CompareOptions::caseInsensitive | CompareOptions::forcedOrdering));
}

// The result is a byte offset and byte length in `text`. Empty text or an empty search never
// matches.
std::optional<TextRange> rangeOf(std::string_view text, std::string_view search, CompareOptions options) {
    if (search.empty() || text.empty()) return std::nullopt;
    bool backwards = contains(options, CompareOptions::backwards);
    bool anchored = contains(options, CompareOptions::anchored);
    // The case-sensitive search compares bytes without normalizing, so a composed "é" does not
    // find a decomposed one.
    if (!contains(options, CompareOptions::caseInsensitive)) {
        if (anchored) {
            if (backwards) {
                if (text.ends_with(search)) return TextRange{text.size() - search.size(), search.size()};
            } else if (text.starts_with(search)) {
                return TextRange{0, search.size()};
            }
            return std::nullopt;
        }
        std::size_t at = backwards ? text.rfind(search) : text.find(search);
        if (at == std::string_view::npos) return std::nullopt;
        return TextRange{at, search.size()};
    }
    // Case-insensitive: fold both, remembering which source scalar each
    // folded scalar came from, and accept only matches on scalar boundaries.
    std::u32string folded;
    std::vector<std::size_t> source;  // index of the source scalar per folded scalar
    Scalars src = scalarsOf(text);
    // Full folding can turn one scalar into several. The scalar is written as one or two UTF-16
    // units, folded by ICU, and read back as scalars.
    auto foldInto = [](char32_t c, std::u32string& out) {
        UChar in[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(in, n, static_cast<UChar32>(c));
        UChar buf[16];
        UErrorCode status = U_ZERO_ERROR;
        int32_t len = u_strFoldCase(buf, 16, in, n, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status)) {
            out.push_back(c);
            return;
        }
        for (int32_t k = 0; k < len;) {
            UChar32 cp;
            U16_NEXT(buf, k, len, cp);
            out.push_back(static_cast<char32_t>(cp));
        }
    };
    // For "Maße" the folded text is "masse" and the source indexes are 0, 1, 2, 2, 3: both s
    // scalars point back to the "ß".
    for (std::size_t k = 0; k < src.chars.size(); ++k) {
        std::size_t before = folded.size();
        foldInto(src.chars[k], folded);
        for (std::size_t m = before; m < folded.size(); ++m) source.push_back(k);
    }
    std::u32string needle;
    for (char32_t c : unicodeScalars(search)) foldInto(c, needle);
    // Also keeps `limit` below from wrapping round, as the sizes are unsigned.
    if (needle.empty() || needle.size() > folded.size()) return std::nullopt;
    // A match may not begin or end inside the folding of one source scalar. In "ß", a search for
    // "s" is refused, because the neighbouring folded scalar has the same source, while "ss"
    // covers it whole.
    auto matchesAt = [&](std::size_t p) {
        if (folded.compare(p, needle.size(), needle) != 0) return false;
        bool startOk = p == 0 || source[p - 1] != source[p];
        std::size_t e = p + needle.size();
        bool endOk = e == folded.size() || source[e] != source[e - 1];
        return startOk && endOk;
    };
    // Maps a folded match back to bytes. Searching "Maße" for "SS" matches at folded position 2;
    // both ends come from scalar 2, so the range starts at byte 2 and is 2 bytes long.
    auto rangeAt = [&](std::size_t p) {
        std::size_t first = source[p];
        std::size_t last = source[p + needle.size() - 1];
        return TextRange{src.offsets[first], src.offsets[last + 1] - src.offsets[first]};
    };
    std::size_t limit = folded.size() - needle.size();
    if (anchored) {
        // Anchored searches test a single place: the end when backwards, the start otherwise.
        std::size_t p = backwards ? limit : 0;
        if (matchesAt(p)) return rangeAt(p);
        return std::nullopt;
    }
    if (backwards) {
        // Testing before the decrement lets an unsigned index reach 0 and stop: a limit of 3
        // visits 3, 2, 1, 0.
        for (std::size_t p = limit + 1; p-- > 0;) {
            if (matchesAt(p)) return rangeAt(p);
        }
    } else {
        for (std::size_t p = 0; p <= limit; ++p) {
            if (matchesAt(p)) return rangeAt(p);
        }
    }
    return std::nullopt;
}

bool contains(std::string_view text, std::string_view search) {
    // `find` would report an empty search at position 0; here it counts as not contained, as in
    // `rangeOf`.
    return search.empty() ? false : text.find(search) != std::string_view::npos;
}

bool containsCaseInsensitive(std::string_view text, std::string_view search) {
    return rangeOf(text, search, CompareOptions::caseInsensitive).has_value();
}

std::string replacingOccurrences(std::string_view text, std::string_view search, std::string_view replacement) {
    // An empty search would match at `pos` without moving it, and the loop would not end.
    if (search.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t at = text.find(search, pos);
        if (at == std::string_view::npos) break;
        out.append(text.substr(pos, at - pos));
        out.append(replacement);
        // Continues behind the match in the source text, so matches do not overlap and inserted
        // text is not searched again: replacing "aa" by "b" in "aaa" gives "ba".
        pos = at + search.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Tests whole scalars from both ends, so a character of several bytes is kept or removed as one.
// Members of the set inside the text stay.
std::string trimmingCharacters(std::string_view text, const CharacterSet& set) {
    Scalars s = scalarsOf(text);
    std::size_t first = 0;
    while (first < s.chars.size() && set.contains(s.chars[first])) ++first;
    if (first == s.chars.size()) return {};
    std::size_t last = s.chars.size();
    while (last > first && set.contains(s.chars[last - 1])) --last;
    // `last` is one past the final kept scalar and may equal the scalar count; the extra end
    // offset covers that case.
    return std::string(text.substr(s.offsets[first], s.offsets[last] - s.offsets[first]));
}

std::string trimmingWhitespacesAndNewlines(std::string_view text) {
    static const CharacterSet set = CharacterSet::whitespacesAndNewlines();
    return trimmingCharacters(text, set);
}

// Gives one part more than there are separators, empty ones included: "a,,b" splits into "a", ""
// and "b", and empty text gives one empty part. An empty separator returns the text unsplit.
std::vector<std::string> componentsSeparatedBy(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    if (separator.empty()) {
        out.emplace_back(text);
        return out;
    }
    std::size_t pos = 0;
    while (true) {
        std::size_t at = text.find(separator, pos);
        if (at == std::string_view::npos) break;
        out.emplace_back(text.substr(pos, at - pos));
        pos = at + separator.size();
    }
    out.emplace_back(text.substr(pos));
    return out;
}

std::string lowercased(std::string_view text) { return lower(text, ""); }
std::string uppercased(std::string_view text) { return upper(text, ""); }
std::string lowercased(std::string_view text, const Locale& locale) {
    // The identifier string lives until the call is finished, which is as long as `lower` needs
    // the pointer.
    return lower(text, locale.icuIdentifier().c_str());
}
std::string uppercased(std::string_view text, const Locale& locale) {
    return upper(text, locale.icuIdentifier().c_str());
}
std::string capitalized(std::string_view text) { return capitalize(text, ""); }
std::string capitalized(std::string_view text, const Locale& locale) {
    return capitalize(text, locale.icuIdentifier().c_str());
}

std::string precomposedStringWithCanonicalMapping(std::string_view text) { return normalize(text, true); }
std::string decomposedStringWithCanonicalMapping(std::string_view text) { return normalize(text, false); }

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Normalizing leaves ASCII alone, so two ASCII texts that differ cannot be equivalent.
    if (isASCII(a) && isASCII(b)) return false;
    return normalize(a, true) == normalize(b, true);
}

int compareCanonically(std::string_view a, std::string_view b) {
    // UTF-8 byte order is scalar order.
    int c = normalize(a, true).compare(normalize(b, true));
    // The standard fixes only the sign of a string comparison, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Splits into what a reader sees as characters, so a letter and its combining accents form one
// element. Joined again, the elements give the original text.
std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    // In ASCII only a carriage return followed by a line feed joins two bytes into one cluster.
    // Without that pair each byte is a character of its own.
    if (isASCII(text) && text.find("\r\n") == std::string_view::npos) {
        out.reserve(text.size());
        for (char c : text) out.emplace_back(1, c);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Opened directly over the UTF-8 bytes, without a copy, so the break positions are byte
    // offsets that `substr` can use. The iterator reads `text` while the loop runs.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    // Either open may have failed, so each handle is closed only if it exists. The whole text is
    // then returned as a single element.
    if (U_FAILURE(status)) {
        if (bi) ubrk_close(bi);
        if (ut) utext_close(ut);
        out.emplace_back(text);
        return out;
    }
    ubrk_setUText(bi, ut, &status);
    int32_t start = ubrk_first(bi);
    for (int32_t end = ubrk_next(bi); end != UBRK_DONE; start = end, end = ubrk_next(bi)) {
        out.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    ubrk_close(bi);
    utext_close(ut);
    return out;
}

// Builds the full list of clusters to count them, so keep the result rather than calling this in a
// loop.
std::size_t characterCount(std::string_view text) { return graphemes(text).size(); }

// Wider than a digit test: scalars with a numeric value such as "½" count too.
bool isNumber(char32_t scalar) { return u_getNumericValue(static_cast<UChar32>(scalar)) != U_NO_NUMERIC_VALUE; }

bool firstCharacterIsNumber(std::string_view text) {
    if (text.empty()) return false;
    std::size_t i = 0;
    return isNumber(unicode::next(text, i));
}

std::u32string unicodeScalars(std::string_view text) {
    std::u32string out;
    // UTF-8 uses at least one byte per scalar, so the byte count is room enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) out.push_back(unicode::next(text, i));
    return out;
}

void appendUTF8(std::string& out, char32_t scalar) {
    // Surrogates and values above 0x10FFFF have no UTF-8 form, so the replacement character is
    // written in their place.
    bool valid = scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF);
    unicode::append(out, valid ? scalar : unicode::replacementCharacter);
}

std::string stringFromScalars(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (char32_t c : scalars) appendUTF8(out, c);
    return out;
}

// For ASCII, one byte of 0x80 or more rejects the data as a whole. Other encodings are read as
// UTF-8.
std::optional<std::string> stringFromData(const Data& data, StringEncoding encoding) {
    if (encoding == StringEncoding::ascii) {
        if (!isASCII(data.view())) return std::nullopt;
        return std::string(data.view());
    }
    return data.utf8String();
}

std::optional<Data> dataFromString(std::string_view text, StringEncoding encoding) {
    // Only ASCII needs a check; its bytes are the same in UTF-8, so both encodings share the copy
    // below.
    if (encoding == StringEncoding::ascii && !isASCII(text)) return std::nullopt;
    return Data::fromString(text);
}

}  // namespace platform
