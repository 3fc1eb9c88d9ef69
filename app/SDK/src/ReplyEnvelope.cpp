#include "ReplyEnvelope.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONNumberText.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace quorvo::sdk {
namespace {

// The envelope as the decoder reads it.
struct DecodedEnvelope {
    struct ErrorPart {
        std::optional<std::int64_t> code;
        static ErrorPart decode(platform::Decoder& decoder) {
            auto c = decoder.container();
            return {c.decodeIfPresent<std::int64_t>("code")};
        }
    };
    std::optional<std::int64_t> code;
    std::optional<ErrorPart> error;

    static DecodedEnvelope decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::int64_t>("code"), c.decodeIfPresent<ErrorPart>("error")};
    }
};

// Containers nested deeper than this are left to the decoder.
constexpr int kLeanDepth = 64;
// Integer literals of up to 18 digits always fit 64 bits.
constexpr std::ptrdiff_t kLeanDigits = 18;
// Numbers below 10^301 are well within a double's range.
constexpr long kLeanMagnitude = 300;
constexpr long kExponentCap = 100000;

// Printable ASCII that a string holds as it is: all but the quote and the
// backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7F; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

// A member named "code" as written without escapes.
constexpr std::string_view kQuotedCode = "\"code\"";

bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass over the text that accepts only strict JSON (RFC 8259: the
// decoder accepts all of it) and notes the last value of each checked
// member. `read` is false for anything it does not settle exactly, valid or
// not.
class LeanReader {
public:
    explicit LeanReader(std::string_view text) noexcept : p_(text.data()), end_(text.data() + text.size()) {}

    bool read() noexcept {
        skipSpace();
        if (p_ == end_ || *p_ != '{' || !readObject(0, Slot::root)) return false;
        skipSpace();
        return p_ == end_;
    }

    std::optional<ReplyEnvelope> envelope() const noexcept {
        if (code_.kind == Kind::other || error_.kind == Kind::other) return std::nullopt;
        ReplyEnvelope envelope;
        if (code_.kind == Kind::integer) envelope.code = code_.value;
        if (error_.kind == Kind::object) {
            if (errorCode_.kind == Kind::other) return std::nullopt;
            if (errorCode_.kind == Kind::integer) envelope.errorCode = errorCode_.value;
        }
        return envelope;
    }

private:
    // Where a value sits: the document, one of the checked members, the
    // current "error" object, or anywhere else.
    enum class Slot { none, root, code, error, errorCode };
    enum class Kind { absent, null, integer, object, other };
    struct Member {
        Kind kind = Kind::absent;
        std::int64_t value = 0;
    };

    void note(Slot slot, Kind kind, std::int64_t value = 0) noexcept {
        switch (slot) {
            case Slot::code: code_ = {kind, value}; break;
            case Slot::errorCode: errorCode_ = {kind, value}; break;
            case Slot::error: error_ = {kind, value}; break;
            default: break;
        }
    }

    void skipSpace() noexcept {
        while (p_ != end_ && isSpace(*p_)) ++p_;
    }

    bool expect(char c) noexcept {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    bool readValue(int depth, Slot slot) noexcept {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                if (slot == Slot::error) {
                    error_ = {Kind::object, 0};
                    errorCode_ = {};
                    return readObject(depth, Slot::error);
                }
                note(slot, Kind::other);
                return readObject(depth, Slot::none);
            case '[': note(slot, Kind::other); return readArray(depth);
            case '"': {
                note(slot, Kind::other);
                std::string_view ignored;
                bool escaped = false;
                return readString(ignored, escaped);
            }
            case 't': note(slot, Kind::other); return readWord("true");
            case 'f': note(slot, Kind::other); return readWord("false");
            case 'n': note(slot, Kind::null); return readWord("null");
            default: return readNumber(slot);
        }
    }

    bool readObject(int depth, Slot slot) noexcept {
        if (depth >= kLeanDepth) return false;
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            std::string_view name;
            bool escaped = false;
            if (!readString(name, escaped)) return false;
            Slot member = Slot::none;
            if (slot == Slot::root || slot == Slot::error) {
                if (escaped) return false;  // might spell a checked name
                if (name == "code") {
                    member = slot == Slot::root ? Slot::code : Slot::errorCode;
                } else if (slot == Slot::root && name == "error") {
                    member = Slot::error;
                }
            }
            skipSpace();
            if (!expect(':')) return false;
            skipSpace();
            if (!readValue(depth + 1, member)) return false;
            skipSpace();
            if (expect(',')) {
                skipSpace();
                continue;
            }
            return expect('}');
        }
    }

    bool readArray(int depth) noexcept {
        if (depth >= kLeanDepth) return false;
        ++p_;
        skipSpace();
        if (expect(']')) return true;
        for (;;) {
            if (!readValue(depth + 1, Slot::none)) return false;
            skipSpace();
            if (expect(',')) {
                skipSpace();
                continue;
            }
            return expect(']');
        }
    }

    // From the opening quote to past the closing one; `text` is what lies
    // between them, as written.
    bool readString(std::string_view& text, bool& escaped) noexcept {
        const char* begin = ++p_;
        bool ascii = true;
        while (p_ != end_) {
            if (kPlain[static_cast<unsigned char>(*p_)]) {
                ++p_;
                continue;
            }
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                text = std::string_view(begin, static_cast<std::size_t>(p_ - begin));
                ++p_;
                // Escapes are ASCII, and no byte of a multi-byte character is.
                return ascii || platform::isValidUTF8(text);
            }
            if (c == '\\') {
                escaped = true;
                if (!readEscape()) return false;
            } else if (c < 0x20) {
                return false;
            } else {
                ascii = ascii && c < 0x80;
                ++p_;
            }
        }
        return false;
    }

    bool readEscape() noexcept {
        if (++p_ == end_) return false;
        switch (*p_) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't': ++p_; return true;
            case 'u': break;
            default: return false;
        }
        ++p_;
        const int unit = readHex4();
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
        if (unit < 0xD800 || unit > 0xDBFF) return unit >= 0;
        // A high surrogate takes an escaped low one right after it.
        if (!expect('\\') || !expect('u')) return false;
        const int low = readHex4();
        return low >= 0xDC00 && low <= 0xDFFF;
    }

    int readHex4() noexcept {
        if (end_ - p_ < 4) return -1;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p_[i]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        p_ += 4;
        return value;
    }

    bool readWord(std::string_view word) noexcept {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
            return false;
        }
        p_ += word.size();
        return true;
    }

    bool readNumber(Slot slot) noexcept {
        const char* begin = p_;
        const auto literal = platform::scanJSONNumber(p_, end_);
        if (!literal) return false;
        p_ = literal->end;
        const std::ptrdiff_t integerDigits = literal->integerEnd - literal->integerBegin;
        const bool integer = literal->integer;
        long exponent = 0;
        for (const char* d = literal->exponentDigits; d != p_; ++d) exponent = std::min(exponent * 10 + (*d - '0'), kExponentCap);
        if (literal->negativeExponent) exponent = -exponent;
        // A number beyond a double's range makes the document invalid to
        // the decoder; one that may come near it is left to the decoder.
        if (integerDigits - 1 + exponent > kLeanMagnitude) return false;
        if (slot != Slot::code && slot != Slot::errorCode) {
            note(slot, Kind::other);
            return true;
        }
        // Fractions, exponents and long literals are whole numbers or not
        // by the decoder's own rules.
        if (!integer || integerDigits > kLeanDigits) return false;
        std::int64_t value = 0;
        std::from_chars(begin, p_, value);
        note(slot, Kind::integer, value);
        return true;
    }

    const char* p_;
    const char* end_;
    Member code_, error_, errorCode_;
};

}  // namespace

std::optional<ReplyEnvelope> decodeReplyEnvelope(std::string_view body) {
    try {
        const auto decoded = platform::JSONDecoder{}.decode<DecodedEnvelope>(body);
        return ReplyEnvelope{decoded.code, decoded.error ? decoded.error->code : std::nullopt};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool mayNameCode(std::string_view body) noexcept {
    if (body.empty()) return false;
    if (std::memchr(body.data(), '\\', body.size()) != nullptr) return true;
    return ::memmem(body.data(), body.size(), kQuotedCode.data(), kQuotedCode.size()) != nullptr;
}

std::optional<ReplyEnvelope> readReplyEnvelope(std::string_view body) {
    std::size_t first = 0;
    while (first < body.size() && isSpace(body[first])) ++first;
    // Only an object is an envelope; a byte-order mark is the decoder's to
    // judge.
    if (first == body.size()) return std::nullopt;
    if (body[first] != '{') {
        if (first == 0 && static_cast<unsigned char>(body[0]) == 0xEF) return decodeReplyEnvelope(body);
        return std::nullopt;
    }
    LeanReader reader(body.substr(first));
    if (reader.read()) return reader.envelope();
    return decodeReplyEnvelope(body);
}

}  // namespace quorvo::sdk
