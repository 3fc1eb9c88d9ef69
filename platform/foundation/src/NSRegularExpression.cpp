/*
 * Wraps ICU regular expressions for UTF-8 text. The constructor compiles the pattern once and
 * throws if ICU rejects it; copies of the object share the compiled form. Each search opens a
 * Session, which clones that form and walks the text without changing shared state. Ranges are
 * counted in bytes of the UTF-8 input, so they can be used directly with substr.
 */
#include "platform/foundation/NSRegularExpression.hpp"

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include "ICUSupport.hpp"
#include "platform/foundation/Error.hpp"

namespace platform {

// Owns the ICU handle and closes it when the last NSRegularExpression sharing it goes. The handle
// is null if compiling failed, hence the check.
struct NSRegularExpression::Compiled {
    URegularExpression* regex = nullptr;
    ~Compiled() {
        if (regex) uregex_close(regex);
    }
};

namespace {

/// A private copy of the compiled expression for one call (ICU expressions
/// hold match state and are not shared between threads).
class Session {
public:
    Session(const NSRegularExpression::Compiled& compiled, std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        regex_ = uregex_clone(compiled.regex, &status);
        if (U_FAILURE(status)) {
            regex_ = nullptr;
            return;
        }
        // ICU reads the caller's bytes in place, so the text must outlive the Session. Native
        // indexes of a UTF-8 UText are byte offsets. If opening fails, the failed status makes
        // uregex_setUText do nothing and ok_ stays false.
        text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        uregex_setUText(regex_, text_, &status);
        ok_ = U_SUCCESS(status);
    }
    ~Session() {
        if (regex_) uregex_close(regex_);
        if (text_) utext_close(text_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return ok_; }
    URegularExpression* regex() const { return regex_; }

    void setRegion(TextRange range) {
        UErrorCode status = U_ZERO_ERROR;
        uregex_setRegion64(regex_, static_cast<int64_t>(range.location), static_cast<int64_t>(range.end()), &status);
    }

    // Moves to the next match, continuing from where the previous call stopped, so setRegion has
    // to come before the first call.
    std::optional<TextCheckingResult> next() {
        UErrorCode status = U_ZERO_ERROR;
        if (!uregex_findNext(regex_, &status) || U_FAILURE(status)) return std::nullopt;
        TextCheckingResult r;
        int32_t groups = uregex_groupCount(regex_, &status);
        for (int32_t g = 0; g <= groups; ++g) {
            int64_t start = uregex_start64(regex_, g, &status);
            int64_t end = uregex_end64(regex_, g, &status);
            // A group that took no part in the match starts at -1. It still gets an empty slot so
            // that positions equal group numbers: (a)|(b) on "b" gives no range for group 1 and
            // {0, 1} for group 2. Resetting the status keeps one failure from spoiling the later
            // groups.
            if (U_FAILURE(status) || start < 0) {
                r.groups.emplace_back(std::nullopt);
                status = U_ZERO_ERROR;
            } else {
                r.groups.emplace_back(TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
            }
        }
        // Group 0 is the whole match.
        r.range = r.groups[0].value_or(TextRange{});
        return r;
    }

private:
    URegularExpression* regex_ = nullptr;
    UText* text_ = nullptr;
    bool ok_ = false;
};

// Cuts a range to the text, and takes the whole text when there is none. With size 10, location 8
// and length 5 give {8, 2}, and location 12 gives the empty range {10, 0}.
TextRange clamp(std::optional<TextRange> range, std::size_t size) {
    if (!range) return {0, size};
    std::size_t start = std::min(range->location, size);
    std::size_t end = std::min(range->location + range->length, size);
    return {start, end - start};
}

}  // namespace

NSRegularExpression::NSRegularExpression(std::string pattern, Options options)
    : pattern_(std::move(pattern)), options_(options) {
    uint32_t flags = 0;
    auto has = [&](Options o) { return (static_cast<unsigned>(options) & static_cast<unsigned>(o)) != 0; };
    if (has(Options::caseInsensitive)) flags |= UREGEX_CASE_INSENSITIVE;
    if (has(Options::allowCommentsAndWhitespace)) flags |= UREGEX_COMMENTS;
    if (has(Options::ignoreMetacharacters)) flags |= UREGEX_LITERAL;
    if (has(Options::dotMatchesLineSeparators)) flags |= UREGEX_DOTALL;
    if (has(Options::anchorsMatchLines)) flags |= UREGEX_MULTILINE;
    if (has(Options::useUnixLineSeparators)) flags |= UREGEX_UNIX_LINES;
    if (has(Options::useUnicodeWordBoundaries)) flags |= UREGEX_UWORD;
    auto p = icu::toUTF16(pattern_);
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    auto compiled = std::make_shared<Compiled>();
    compiled->regex = uregex_open(icu::uchars(p), icu::ulen(p), flags, &parseError, &status);
    // Throwing here releases the local Compiled, so an object that exists has a usable expression.
    // NSPredicate relies on this exception to notice a bad pattern.
    if (U_FAILURE(status) || !compiled->regex) {
        throw Error(std::string(NSCocoaErrorDomain), 2048,
                    Error::UserInfo{{"NSInvalidValue", JSONNode(pattern_)},
                                    {std::string(NSLocalizedDescriptionKey),
                                     JSONNode("The value “" + pattern_ + "” is invalid.")}});
    }
    compiled_ = std::move(compiled);
}

NSRegularExpression::~NSRegularExpression() = default;
NSRegularExpression::NSRegularExpression(const NSRegularExpression& other) = default;
NSRegularExpression& NSRegularExpression::operator=(const NSRegularExpression& other) = default;

std::vector<TextCheckingResult> NSRegularExpression::matches(std::string_view text,
                                                             std::optional<TextRange> range) const {
    std::vector<TextCheckingResult> out;
    Session s(*compiled_, text);
    // A session that could not be set up looks to the caller like a text without matches.
    if (!s.ok()) return out;
    s.setRegion(clamp(range, text.size()));
    while (auto m = s.next()) out.push_back(std::move(*m));
    return out;
}

std::optional<TextCheckingResult> NSRegularExpression::firstMatch(std::string_view text,
                                                                  std::optional<TextRange> range) const {
    Session s(*compiled_, text);
    if (!s.ok()) return std::nullopt;
    s.setRegion(clamp(range, text.size()));
    return s.next();
}

std::size_t NSRegularExpression::numberOfMatches(std::string_view text, std::optional<TextRange> range) const {
    return matches(text, range).size();
}

std::string NSRegularExpression::stringByReplacingMatches(std::string_view text,
                                                          std::string_view replacementTemplate) const {
    // All matches are found in the original text first, so inserted text is never searched again.
    // Replacing [0-9] in "a1b2" with "<$0>" gives "a<1>b<2>".
    auto found = matches(text);
    if (found.empty()) return std::string(text);
    std::string out;
    std::size_t last = 0;
    for (const auto& m : found) {
        out.append(text.substr(last, m.range.location - last));
        // Expand the template: $n is group n, \x is x literally.
        for (std::size_t i = 0; i < replacementTemplate.size(); ++i) {
            char c = replacementTemplate[i];
            // A backslash at the very end of the template has nothing to escape and is copied as
            // it is, as is a dollar sign with no digit after it.
            if (c == '\\' && i + 1 < replacementTemplate.size()) {
                out += replacementTemplate[++i];
            } else if (c == '$' && i + 1 < replacementTemplate.size() && replacementTemplate[i + 1] >= '0' &&
                       replacementTemplate[i + 1] <= '9') {
                std::size_t group = 0;
                std::size_t j = i + 1;
                // Take as many digits as still name a group.
                while (j < replacementTemplate.size() && replacementTemplate[j] >= '0' && replacementTemplate[j] <= '9') {
                    std::size_t candidate = group * 10 + static_cast<std::size_t>(replacementTemplate[j] - '0');
                    // The first digit is always taken; further ones only while the number still
                    // names a group. With two groups, groups.size() is 3, so "$12" means group 1
                    // followed by a literal 2. With twelve groups it means group 12.
                    if (j > i + 1 && candidate >= m.groups.size()) break;
                    group = candidate;
                    ++j;
                }
                // A group without a range adds nothing.
                if (auto r = m.rangeAt(group)) out.append(text.substr(r->location, r->length));
                // The loop's own increment then lands on the first character after the digits.
                i = j - 1;
            } else {
                out += c;
            }
        }
        last = m.range.end();
    }
    out.append(text.substr(last));
    return out;
}

bool NSRegularExpression::matchesEntirely(std::string_view text) const {
    Session s(*compiled_, text);
    if (!s.ok()) return false;
    UErrorCode status = U_ZERO_ERROR;
    // ICU has to cover the whole text here, trying other alternatives if needed. The pattern a|ab
    // matches "ab" entirely, although firstMatch would return just "a", so comparing the first
    // match with the text length would not be equivalent.
    bool whole = uregex_matches64(s.regex(), 0, &status);
    return U_SUCCESS(status) && whole;
}

std::string NSRegularExpression::escapedPattern(std::string_view text) {
    // Each of these characters gets a backslash, so "a.b" becomes "a\.b". They are all ASCII, so
    // the bytes of multi-byte UTF-8 characters pass through unchanged.
    static constexpr std::string_view special = "\\^$.|?*+()[]{}";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace platform
