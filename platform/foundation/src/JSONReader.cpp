#include "JSONReader.hpp"

#include "platform/foundation/StringExtensions.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform::detail {

namespace {

// Integer literals within the 64-bit ranges arrive as integers; one that
// arrives here lies beyond them (-9223372036854775809 would otherwise read as
// the 64-bit minimum). A literal with a non-zero digit whose value came out
// zero (1e-400) lost everything to underflow.
bool isInexact(double value, std::string_view text) {
    const auto exponent = text.find_first_of("eE");
    const bool integerLiteral = exponent == std::string_view::npos && text.find('.') == std::string_view::npos;
    if (integerLiteral) return true;
    if (value != 0) return false;
    const auto mantissa = text.substr(0, exponent);
    return mantissa.find_first_of("123456789") != std::string_view::npos;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 sequence at `p` (a lead byte of 0x80
// or more), or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else return 0;
    if (static_cast<std::size_t>(end - p) < length) return 0;
    if (p[1] < low || p[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    }
    return length;
}

// A recursive-descent reader that builds the document as it reads: strings
// are copied in runs, not byte by byte, and every container is built in
// place. Nesting is bounded by kMaxJSONDepth, so the recursion is too.
class Reader {
public:
    explicit Reader(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    std::optional<JSONNode> document() {
        // A byte-order mark before the value is skipped.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        JSONNode root;
        skipSpace();
        if (!value(root, 0)) return std::nullopt;
        skipSpace();
        if (p_ != end_) {
            fail("Garbage at end");
            return std::nullopt;
        }
        return root;
    }

    const std::string& error() const { return error_; }

private:
    bool fail(std::string_view what) {
        if (error_.empty()) {
            error_ = std::string(what);
            if (p_ < end_) {
                const unsigned char c = static_cast<unsigned char>(*p_);
                if (c >= 0x20 && c < 0x7F) error_ += std::string(": '") + static_cast<char>(c) + "'";
                error_ += " at offset " + std::to_string(p_ - begin_) + ".";
            } else {
                error_ += ": the text ends at offset " + std::to_string(p_ - begin_) + ".";
            }
        }
        return false;
    }

    void skipSpace() {
        while (p_ != end_ && isSpace(*p_)) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
            return fail("Invalid literal");
        }
        p_ += word.size();
        return true;
    }

    bool value(JSONNode& out, std::size_t depth) {
        if (p_ == end_) return fail("Expected a value");
        switch (*p_) {
            case '{': return object(out, depth);
            case '[': return array(out, depth);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = JSONNode(std::move(s));
                return true;
            }
            case 't':
                if (!literal("true")) return false;
                out = JSONNode(true);
                return true;
            case 'f':
                if (!literal("false")) return false;
                out = JSONNode(false);
                return true;
            case 'n':
                if (!literal("null")) return false;
                out = JSONNode();
                return true;
            default:
                if (*p_ == '-' || isDigit(*p_)) return number(out);
                return fail("Expected a value");
        }
    }

    bool enter(std::size_t depth) {
        if (depth >= kMaxJSONDepth) {
            error_ = "Too many nested arrays or dictionaries.";
            return false;
        }
        return true;
    }

    bool array(JSONNode& out, std::size_t depth) {
        if (!enter(depth)) return false;
        ++p_;  // [
        JSONArray elements;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            out = JSONNode(std::move(elements));
            return true;
        }
        for (;;) {
            skipSpace();
            elements.emplace_back();
            if (!value(elements.back(), depth + 1)) return false;
            skipSpace();
            if (p_ == end_) return fail("Expected ',' or ']'");
            if (*p_ == ',') { ++p_; continue; }
            if (*p_ == ']') { ++p_; break; }
            return fail("Expected ',' or ']'");
        }
        out = JSONNode(std::move(elements));
        return true;
    }

    bool object(JSONNode& out, std::size_t depth) {
        if (!enter(depth)) return false;
        ++p_;  // {
        JSONObject members;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            out = JSONNode(std::move(members));
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return fail("Expected a key");
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return fail("Expected ':'");
            ++p_;
            skipSpace();
            JSONNode member;
            if (!value(member, depth + 1)) return false;
            members.appendUnchecked(std::move(key), std::move(member));
            skipSpace();
            if (p_ == end_) return fail("Expected ',' or '}'");
            if (*p_ == ',') { ++p_; continue; }
            if (*p_ == '}') { ++p_; break; }
            return fail("Expected ',' or '}'");
        }
        members.removeDuplicateKeys();
        out = JSONNode(std::move(members));
        return true;
    }

    // Four hex digits after "\u".
    bool hex4(std::uint32_t& unit) {
        if (end_ - p_ < 4) return fail("Incomplete \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(p_[i]);
            if (h < 0) return fail("Invalid \\u escape");
            unit = unit << 4 | static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        return true;
    }

    bool escape(std::string& out) {
        ++p_;  // the backslash
        if (p_ == end_) return fail("Unterminated string");
        const char c = *p_++;
        switch (c) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': break;
            default: --p_; return fail("Invalid escape");
        }
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("A low surrogate without its high one");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail("A high surrogate without its low one");
            p_ += 2;
            std::uint32_t low = 0;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("A high surrogate without its low one");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        platform::appendUTF8(out, static_cast<char32_t>(unit));
        return true;
    }

    bool string(std::string& out) {
        ++p_;  // the opening quote
        for (;;) {
            const char* run = p_;
            while (p_ != end_) {
                const unsigned char c = static_cast<unsigned char>(*p_);
                if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
                ++p_;
            }
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return fail("Unterminated string");
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!escape(out)) return false;
            } else if (c < 0x20) {
                return fail("A control character in a string");
            } else {
                const std::size_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_),
                                                         reinterpret_cast<const unsigned char*>(end_));
                if (n == 0) return fail("Invalid UTF-8 in a string");
                out.append(p_, n);
                p_ += n;
            }
        }
    }

    bool number(JSONNode& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !isDigit(*p_)) return fail("Expected a digit");
        if (*p_ == '0') ++p_;
        else while (p_ != end_ && isDigit(*p_)) ++p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) return fail("Expected a digit after the decimal point");
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !isDigit(*p_)) return fail("Expected a digit in the exponent");
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        const std::string_view text(start, static_cast<std::size_t>(p_ - start));
        if (integer) {
            if (negative) {
                std::int64_t v = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                if (ec == std::errc() && end == text.data() + text.size()) {
                    out = JSONNode(v);
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                if (ec == std::errc() && end == text.data() + text.size()) {
                    out = JSONNode(v);
                    return true;
                }
            }
        }
        double v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size()) {
            // Out of a double's range: what strtod makes of it (an infinity,
            // or zero and the smallest values for an underflow).
            const std::string copy(text);
            v = std::strtod(copy.c_str(), nullptr);
        }
        // A number beyond a double's range is refused, as every reader of
        // ours always has (a document cannot carry an infinity).
        if (!std::isfinite(v)) {
            error_ = "Number " + std::string(text) + " is not representable.";
            return false;
        }
        out = isInexact(v, text) ? JSONNode::inexactNumber(v) : JSONNode(v);
        return true;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string error_;
};

}  // namespace

std::optional<JSONNode> readJSON(std::string_view text, std::string& error) {
    // No byte may follow the value but white space, and a NUL is none; one
    // inside a string is a control character.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        error = "Garbage at end: a NUL byte at offset " + std::to_string(nul) + ".";
        return std::nullopt;
    }
    Reader reader(text);
    auto root = reader.document();
    if (!root) {
        error = reader.error().empty() ? std::string("The data is not valid JSON.") : reader.error();
        return std::nullopt;
    }
    return root;
}

}  // namespace platform::detail
