/*
 * Reads JSON nodes into a value of one of eight kinds, writes it back, and compares, hashes and
 * prints it. decode() tries the kinds in a fixed order, so a text that reads as a date becomes a
 * date and keeps the format it matched; encode() and description() write it in that format again.
 * Texts compare by canonical equivalence, so hashing normalizes them first to give equal values
 * equal hashes. Date reading goes through a bounded store of recent answers, shared by all threads
 * under a mutex.
 */
#include "Brasko/JSONValue.hpp"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace brasko {

namespace {

const char* patternOf(JSONValue::DateFormat format) {
    return format == JSONValue::DateFormat::iso8601 ? "yyyy-MM-dd'T'HH:mm:ssZ" : "yyyy-MM-dd'T'HH:mm:ss.SSSZ";
}

/// The instant and format of a text that reads as a date: a candidate
/// starts with a numeric character; the formats are tried in order.
std::optional<JSONValue::DateValue> parseDate(const std::string& text) {
    if (!platform::firstCharacterIsNumber(text)) return std::nullopt;
    for (auto format : JSONValue::dateFormatAllCases) {
        // The first format that reads the text wins and is kept with the date, so that encoding
        // can write the same form.
        if (auto date = JSONValue::formatter(format).date(text)) return JSONValue::DateValue{*date, format};
    }
    return std::nullopt;
}

/// parseDate's answer, kept for the texts read lately: stored values are
/// decoded again and again (a launch reads the same user info many times),
/// and each candidate costs the date parser a try in every format. The
/// formats are fixed, so a text always reads the same way.
std::optional<JSONValue::DateValue> readDate(const std::string& text) {
    // Tested before the lock, so ordinary texts neither wait for the mutex nor push date
    // candidates out of the store.
    if (!platform::firstCharacterIsNumber(text)) return std::nullopt;
    struct Kept {
        std::mutex mutex;
        // Failures are kept too: a text that starts with a digit but is no date is not parsed
        // again while its empty answer is here.
        std::unordered_map<std::string, std::optional<JSONValue::DateValue>> answers;
    };
    static auto* kept = new Kept;  // never destroyed: values may be decoded while the program ends
    constexpr std::size_t kKeptTexts = 512;
    {
        std::lock_guard lock(kept->mutex);
        if (auto it = kept->answers.find(text); it != kept->answers.end()) return it->second;
    }
    // Parsed outside the lock so that a slow parse holds up no other thread. Two threads may parse
    // the same text at once; their answers agree, and emplace keeps the first.
    auto answer = parseDate(text);
    std::lock_guard lock(kept->mutex);
    // The whole store is emptied when full, before the insertion, so it never holds more than 512
    // texts.
    if (kept->answers.size() >= kKeptTexts) kept->answers.clear();
    kept->answers.emplace(text, answer);
    return answer;
}

bool isASCII(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::size_t mix(std::size_t seed, std::size_t value) {
    // 64-bit combine (boost::hash_combine's constant, widened).
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4));
}

// Must agree with operator==: "é" as one code point and as "e" plus a combining accent are equal,
// so both are composed before hashing. ASCII text is already in composed form and skips that work.
std::size_t hashText(const std::string& text) {
    if (isASCII(text)) return std::hash<std::string>{}(text);
    return std::hash<std::string>{}(platform::precomposedStringWithCanonicalMapping(text));
}

// Hashes the bits, which differ between the two zeros although these compare equal, hence the step
// that brings them together.
std::size_t hashDouble(double d) {
    if (d == 0) d = 0;  // -0 hashes as +0
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return std::hash<std::uint64_t>{}(bits);
}

const JSONValue* findKey(const JSONValue::Object& object, const std::string& key) {
    // The exact lookup comes first; the scan over all members is slower and runs just for a key
    // with non-ASCII characters that was not found.
    if (auto it = object.find(key); it != object.end()) return &it->second;
    if (isASCII(key)) return nullptr;
    // Keys are texts: canonically equivalent spellings are the same key.
    for (const auto& [k, v] : object) {
        if (platform::canonicallyEquivalent(k, key)) return &v;
    }
    return nullptr;
}

/// Appends `c`, a control character written as an escape ("\n", "\u{1B}")
/// so that a text form stays on one line.
void appendEscapingControl(std::string& out, char c) {
    switch (c) {
        case '\0': out += "\\0"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass as below
    // 0x20 and break UTF-8 sequences.
    if (byte < 0x20 || byte == 0x7F) {
        out += fmt::format("\\u{{{:X}}}", byte);
    } else {
        out += c;
    }
}

// Quotes and backslashes inside the text stay as they are, unlike in quotedKey(), so the result is
// for display and cannot be parsed back reliably.
std::string quotedText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) appendEscapingControl(out, c);
    out += '"';
    return out;
}

std::string quotedKey(const std::string& key) {
    std::string out = "\"";
    for (char c : key) {
        if (c == '"' || c == '\\') out += '\\';
        appendEscapingControl(out, c);
    }
    out += '"';
    return out;
}

}  // namespace

const platform::DateFormatter& JSONValue::formatter(DateFormat format) {
    // Both formatters are built once, on the first call, and work in UTC, so a date is written as
    // its UTC time whatever offset its source text had.
    static const platform::DateFormatter iso =
        platform::DateFormatter::posix(patternOf(DateFormat::iso8601), *platform::TimeZone::make("UTC"));
    static const platform::DateFormatter millis =
        platform::DateFormatter::posix(patternOf(DateFormat::iso8601WithMilliseconds), *platform::TimeZone::make("UTC"));
    return format == DateFormat::iso8601 ? iso : millis;
}

JSONValue JSONValue::dictionaryLiteral(std::initializer_list<std::pair<std::string, JSONValue>> entries) {
    Object members;
    for (const auto& [key, value] : entries) {
        // emplace refuses a key that is already there; a repeated key in a literal ends the
        // program instead of silently losing a value.
        if (!members.emplace(key, value).second) platform::fatalError(fmt::format("Duplicate values for key: '{}'", key));
    }
    return object(std::move(members));
}

// The typed getters do not convert: a value held as a double gives none here, even when it is a
// whole number.
std::optional<std::int64_t> JSONValue::intValue() const noexcept {
    if (auto* p = std::get_if<std::int64_t>(&v_)) return *p;
    return std::nullopt;
}
std::optional<double> JSONValue::doubleValue() const noexcept {
    if (auto* p = std::get_if<double>(&v_)) return *p;
    return std::nullopt;
}
std::optional<bool> JSONValue::boolValue() const noexcept {
    if (auto* p = std::get_if<bool>(&v_)) return *p;
    return std::nullopt;
}
std::optional<JSONValue::DateValue> JSONValue::dateValue() const noexcept {
    if (auto* p = std::get_if<DateValue>(&v_)) return *p;
    return std::nullopt;
}

// A date goes out as a text, which decode() can read as a date again. A string value that looks
// like a date also goes out as plain text, so it comes back as a date rather than a string.
void JSONValue::encode(platform::Encoder& encoder) const {
    auto c = encoder.singleValueContainer();
    switch (kind()) {
        case Kind::string: c.encode(std::get<std::string>(v_)); break;
        case Kind::int_: c.encode(std::get<std::int64_t>(v_)); break;
        case Kind::double_: c.encode(std::get<double>(v_)); break;
        case Kind::bool_: c.encode(std::get<bool>(v_)); break;
        case Kind::object: c.encode(std::get<Object>(v_)); break;
        case Kind::array: c.encode(std::get<Array>(v_)); break;
        case Kind::date: {
            const auto& d = std::get<DateValue>(v_);
            c.encode(formatter(d.format).string(d.date));
            break;
        }
        case Kind::null: c.encodeNil(); break;
    }
}

JSONValue JSONValue::decode(platform::Decoder& decoder) {
    using platform::JSONNode;
    const JSONNode& node = decoder.node();
    const auto& options = decoder.options();
    // 1. a 64-bit integer; 2. a (finite) double.
    if (node.isNumber()) {
        if (auto i = node.integerValue()) return int_(*i);
        double d = *node.doubleValue();
        // A number that reads as infinity fits none of the later steps either and ends in the
        // typeMismatch error.
        if (std::isfinite(d)) return double_(d);
    }
    // A decoder that reads non-finite doubles from agreed texts reads them here too.
    if (const std::string* s = node.stringValue(); s && options.nonConformingFloatDecodingStrategy.convertsFromString) {
        // These texts are tested before the date and text steps, which would otherwise take them
        // as plain strings.
        const auto& st = options.nonConformingFloatDecodingStrategy;
        if (*s == st.positiveInfinity) return double_(INFINITY);
        if (*s == st.negativeInfinity) return double_(-INFINITY);
        if (*s == st.nan) return double_(NAN);
    }
    // 3. a boolean.
    if (auto b = node.boolValue()) return bool_(*b);
    // 4. a map of values; 5. a list of values. A member that cannot be read
    // makes the whole attempt fail.
    if (node.isObject()) {
        // The member's own error is dropped. No later step accepts an object, so the caller gets
        // the typeMismatch below, with the path of this value rather than of the member.
        try {
            return object(decoder.singleValueContainer().decode<Object>());
        } catch (const platform::DecodingError&) {
        }
    }
    if (node.isArray()) {
        try {
            return array(decoder.singleValueContainer().decode<Array>());
        } catch (const platform::DecodingError&) {
        }
    }
    // 6. a date text; 7. a text.
    if (const std::string* s = node.stringValue()) {
        // A text such as "12 apples" is a candidate by its first character, fits no format and
        // stays a string.
        if (auto d = readDate(*s)) return date(d->date, d->format);
        return string(*s);
    }
    // 8. null.
    if (node.isNull()) return null();
    throw platform::DecodingError::typeMismatch("JSONValue", {decoder.codingPath(), "Not a JSON", nullptr});
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    using K = JSONValue::Kind;
    // Kinds are never converted for comparison: the integer 1 and the double 1.0 differ.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case K::string: return platform::canonicallyEquivalent(std::get<std::string>(a.v_), std::get<std::string>(b.v_));
        case K::int_: return std::get<std::int64_t>(a.v_) == std::get<std::int64_t>(b.v_);
        case K::double_: return std::get<double>(a.v_) == std::get<double>(b.v_);
        case K::bool_: return std::get<bool>(a.v_) == std::get<bool>(b.v_);
        case K::object: {
            const auto& x = std::get<JSONValue::Object>(a.v_);
            const auto& y = std::get<JSONValue::Object>(b.v_);
            // The loop looks up just x's keys, so without the size check extra members in y would
            // go unnoticed.
            if (x.size() != y.size()) return false;
            for (const auto& [key, value] : x) {
                const JSONValue* other = findKey(y, key);
                if (!other || !(value == *other)) return false;
            }
            return true;
        }
        case K::array: return std::get<JSONValue::Array>(a.v_) == std::get<JSONValue::Array>(b.v_);
        case K::date: return std::get<JSONValue::DateValue>(a.v_) == std::get<JSONValue::DateValue>(b.v_);
        case K::null: return true;
    }
    return false;
}

std::size_t JSONValue::hashValue() const {
    std::size_t h = std::hash<std::size_t>{}(v_.index());
    switch (kind()) {
        case Kind::string: return mix(h, hashText(std::get<std::string>(v_)));
        case Kind::int_: return mix(h, std::hash<std::int64_t>{}(std::get<std::int64_t>(v_)));
        case Kind::double_: return mix(h, hashDouble(std::get<double>(v_)));
        case Kind::bool_: return mix(h, std::get<bool>(v_) ? 1U : 0U);
        case Kind::object: {
            std::size_t combined = 0;
            // Members are added up, which makes the result independent of their order; equal
            // objects may list their members differently. Arrays below are mixed in sequence
            // instead, because there order counts.
            for (const auto& [key, value] : std::get<Object>(v_)) combined += mix(hashText(key), value.hashValue());
            return mix(h, combined);
        }
        case Kind::array: {
            const auto& a = std::get<Array>(v_);
            h = mix(h, a.size());
            for (const auto& e : a) h = mix(h, e.hashValue());
            return h;
        }
        case Kind::date: {
            const auto& d = std::get<DateValue>(v_);
            h = mix(h, hashDouble(d.date.timeIntervalSinceReferenceDate()));
            return mix(h, static_cast<std::size_t>(d.format));
        }
        case Kind::null: return h;
    }
    return h;
}

std::string JSONValue::description() const {
    switch (kind()) {
        case Kind::string: return quotedText(std::get<std::string>(v_));
        case Kind::int_: return std::to_string(std::get<std::int64_t>(v_));
        case Kind::double_: return platform::JSONWriter::doubleText(std::get<double>(v_));
        case Kind::bool_: return std::get<bool>(v_) ? "true" : "false";
        case Kind::object: {
            const auto& o = std::get<Object>(v_);
            // An empty object prints as "[:]" to tell it from an empty array, "[]".
            if (o.empty()) return "[:]";
            std::string out = "[";
            bool first = true;
            for (const auto& [key, value] : o) {
                if (!first) out += ", ";
                first = false;
                out += quotedKey(key);
                out += ": ";
                out += value.description();
            }
            return out + "]";
        }
        case Kind::array: {
            std::string out = "[";
            bool first = true;
            for (const auto& e : std::get<Array>(v_)) {
                if (!first) out += ", ";
                first = false;
                out += e.description();
            }
            return out + "]";
        }
        case Kind::date: {
            const auto& d = std::get<DateValue>(v_);
            return formatter(d.format).string(d.date);
        }
        case Kind::null: return "null";
    }
    return "null";
}

}  // namespace brasko
