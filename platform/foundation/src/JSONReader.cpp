#include "JSONReader.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <istream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Unicode.hpp"
#include "platform/foundation/JSONNumberText.hpp"
#include "platform/foundation/NlohmannJSON.hpp"

namespace platform::detail {

namespace {

// Integer literals within the 64-bit ranges arrive as integers; one that
// arrives here lies beyond them (-9223372036854775809 would otherwise read as
// the 64-bit minimum). A literal with a non-zero digit whose value came out
// zero (1e-400) lost everything to underflow.
bool isInexact(double value, const std::string& text) {
    const auto exponent = text.find_first_of("eE");
    const bool integerLiteral = exponent == std::string::npos && text.find('.') == std::string::npos;
    if (integerLiteral) return true;
    if (value != 0) return false;
    const auto mantissa = std::string_view(text).substr(0, exponent);
    return mantissa.find_first_of("123456789") != std::string_view::npos;
}

class Builder {
public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit Builder(const JSONReadOptions& options) : options_(options) {}

    bool null() { return add(JSONNode()); }
    bool boolean(bool v) { return add(JSONNode(v)); }
    bool number_integer(number_integer_t v) { return add(JSONNode(static_cast<std::int64_t>(v))); }
    bool number_unsigned(number_unsigned_t v) { return add(JSONNode(static_cast<std::uint64_t>(v))); }
    bool number_float(number_float_t v, const string_t& text) {
        if (!std::isfinite(v) && options_.rejectNonFinite) {
            error_ = "Number " + text + " is not representable.";
            return false;
        }
        if (isInexact(v, text)) return add(JSONNode::inexactNumber(static_cast<double>(v)));
        return add(JSONNode(static_cast<double>(v)));
    }
    bool string(string_t& v) { return add(JSONNode(std::move(v))); }
    bool binary(binary_t&) {
        error_ = "Binary values are not JSON.";
        return false;
    }
    bool start_object(std::size_t) { return push(JSONNode::object()); }
    bool key(string_t& k) {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        f.node.objectValue()->removeDuplicateKeys();
        return add(std::move(f.node));
    }
    bool start_array(std::size_t) { return push(JSONNode::array()); }
    bool end_array() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return add(std::move(f.node));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        std::string message = ex.what();
        if (auto pos = message.find("] "); pos != std::string::npos && message.rfind("[json.exception", 0) == 0) {
            message.erase(0, pos + 2);
        }
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    JSONNode takeRoot() { return std::move(root_); }
    const std::string& error() const { return error_; }

private:
    struct Frame {
        JSONNode node;
        std::string key;
    };

    bool push(JSONNode container) {
        if (stack_.size() >= kMaxJSONDepth) {
            error_ = "Too many nested arrays or dictionaries.";
            return false;
        }
        stack_.push_back({std::move(container), {}});
        return true;
    }

    bool add(JSONNode value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& f = stack_.back();
        if (JSONArray* a = f.node.arrayValue()) {
            a->push_back(std::move(value));
        } else {
            f.node.objectValue()->appendUnchecked(std::move(f.key), std::move(value));
        }
        return true;
    }

    const JSONReadOptions& options_;
    std::vector<Frame> stack_;
    JSONNode root_;
    std::string error_;
};

// A reader of well-formed documents in one pass over the text, without the
// general parser's per-character token buffer: it hands the builder (ours, or
// nlohmann-json's own document builder) the same calls in the same order as
// nlohmann-json's SAX parser would, so the document is the same node for
// node. It accepts only what that parser
// accepts and stops at anything it does not handle itself (an integer beyond
// 64 bits, a double that overflows or underflows, an invalid byte, any
// syntax error, containers nested deeper than kMaxJSONDepth); the text is
// then read by the general parser, which gives the document or its exact
// error.
// Bytes a string holds as they are: printable ASCII but the quote and the
// backslash.
constexpr auto kPlainByte = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

template <class Handler>
class FastReader {
public:
    FastReader(std::string_view text, Handler& builder)
        : p_(text.data()), end_(text.data() + text.size()), builder_(builder) {}

    bool read() {
        // A byte-order mark (which the general parser skips) is left to it.
        if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;
        skipSpace();
        if (!value()) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
            return false;
        }
        p_ += word.size();
        return true;
    }

    bool value() {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return depth_ < kMaxJSONDepth && object();
            case '[': return depth_ < kMaxJSONDepth && array();
            case '"': {
                std::string s;
                return string(s) && builder_.string(s);
            }
            case 't': return literal("true") && builder_.boolean(true);
            case 'f': return literal("false") && builder_.boolean(false);
            case 'n': return literal("null") && builder_.null();
            default: return number();
        }
    }

    // A container: its opening character read, the reader one level deeper
    // until its end.
    struct Level {
        explicit Level(std::size_t& depth) : depth_(depth) { ++depth_; }
        ~Level() { --depth_; }
        std::size_t& depth_;
    };

    bool object() {
        ++p_;
        const Level level(depth_);
        if (!builder_.start_object(static_cast<std::size_t>(-1))) return false;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return builder_.end_object();
        }
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key) || !builder_.key(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            if (!value()) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return builder_.end_object();
            }
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
    }

    bool array() {
        ++p_;
        const Level level(depth_);
        if (!builder_.start_array(static_cast<std::size_t>(-1))) return false;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return builder_.end_array();
        }
        for (;;) {
            if (!value()) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return builder_.end_array();
            }
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool hex4(unsigned& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p_[i]);
            if (d < 0) return false;
            out = out * 16 + static_cast<unsigned>(d);
        }
        p_ += 4;
        return true;
    }

    bool string(std::string& out) {
        ++p_;
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && kPlainByte[static_cast<unsigned char>(*p_)]) ++p_;
            out.append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                // A well-formed UTF-8 sequence (no overlong form, surrogate or
                // code point beyond U+10FFFF), kept as it is.
                std::size_t n = 0;
                if (unicode::next(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), n) ==
                        unicode::replacementCharacter &&
                    n != 3) {
                    return false;
                }
                out.append(p_, n);
                p_ += n;
                continue;
            }
            // A backslash.
            if (++p_ == end_) return false;
            switch (*p_++) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    unicode::append(out, cp);
                    break;
                }
                default: return false;
            }
        }
    }

    bool number() {
        const char* start = p_;
        const auto literal = scanJSONNumber(p_, end_);
        if (!literal) return false;
        p_ = literal->end;
        const bool negative = literal->negative;
        if (literal->integer) {
            // Beyond 64 bits the general parser reads a double: left to it.
            std::uint64_t magnitude = 0;
            for (const char* d = literal->integerBegin; d != literal->integerEnd; ++d) {
                const auto digit = static_cast<std::uint64_t>(*d - '0');
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
                magnitude = magnitude * 10 + digit;
            }
            if (!negative) return builder_.number_unsigned(magnitude);
            constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (magnitude > limit) return false;
            return builder_.number_integer(magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                                              : -static_cast<std::int64_t>(magnitude));
        }
        double v = 0;
        const auto [ptr, ec] = std::from_chars(start, p_, v);
        // An overflow, an underflow or a subnormal result is left to the
        // general parser, whose conversion decides those.
        if (ec != std::errc() || ptr != p_ || !std::isfinite(v)) return false;
        if (v != 0 && std::fabs(v) < std::numeric_limits<double>::min()) return false;
        if (v == 0) {
            for (const char* d = start; d != p_ && *d != 'e' && *d != 'E'; ++d) {
                if (*d >= '1' && *d <= '9') return false;
            }
        }
        std::string text(start, p_);
        return builder_.number_float(v, text);
    }

    const char* p_;
    const char* end_;
    Handler& builder_;
    std::size_t depth_ = 0;
};

}  // namespace

std::optional<JSONNode> readJSONByGeneralParser(std::string_view text, const JSONReadOptions& options,
                                                std::string& error) {
    Builder builder(options);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                       true, false);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!ok) {
        error = builder.error().empty() ? std::string("The data is not valid JSON.") : builder.error();
        return std::nullopt;
    }
    // The parser stops at a NUL byte as at the end of the text; no byte may
    // follow the value but white space, and a NUL is none.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        error = "Garbage at end: a NUL byte at offset " + std::to_string(nul) + ".";
        return std::nullopt;
    }
    return builder.takeRoot();
}

std::optional<JSONNode> readJSON(std::string_view text, const JSONReadOptions& options, std::string& error) {
    {
        Builder builder(options);
        if (FastReader(text, builder).read()) return builder.takeRoot();
    }
    return readJSONByGeneralParser(text, options, error);
}

}  // namespace platform::detail

namespace platform {

nlohmann::json parseJSONDocument(std::string_view text) {
    {
        nlohmann::json document;
        nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(document, false);
        if (detail::FastReader(text, builder).read()) return document;
    }
    // The general parser ends the text at a NUL byte; no byte may follow the
    // value but white space, and a NUL is none (a NUL inside a string is
    // refused by the parser itself).
    if (text.find('\0') != std::string_view::npos) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

nlohmann::json parseJSONDocument(std::span<const std::uint8_t> bytes) {
    return parseJSONDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

nlohmann::json parseJSONDocument(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return nlohmann::json(nlohmann::json::value_t::discarded);
    return parseJSONDocument(text);
}

}  // namespace platform
