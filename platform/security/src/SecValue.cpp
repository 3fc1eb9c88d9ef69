/*
 * Implements a value that holds one of several kinds in a variant, together with its equality, its
 * text description and its dictionary. The dictionary is a plain list of entries: a lookup walks
 * it and compares keys, so the cost grows with its size and entries keep the order in which they
 * were first set. Descriptions recurse, each container collecting the texts of its elements and
 * handing them to shared formatting helpers.
 */
#include "platform/security/SecValue.hpp"

#include <algorithm>

#include "platform/foundation/ObjectDescription.hpp"

namespace platform::security {
namespace {

// A string inside a container goes through nestedText, whereas at the top level description
// returns it as it is. Other kinds are described first and then passed to indented.
std::string nestedDescription(const SecValue& value) {
    if (const auto* s = value.get_if<std::string>()) return description::nestedText(*s);
    return description::indented(value.description());
}

// Escapes the quote, the backslash and the newline, so a"b becomes "a\"b" with its outer quotes.
// Other bytes pass through unchanged, including those of multi-byte UTF-8 characters.
std::string quotedForStrings(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default: out.push_back(c);
        }
    }
    return out + "\"";
}

}  // namespace

SecValue::SecValue() noexcept {
    // The moves are declared noexcept: the storage's own must be.
    static_assert(std::is_nothrow_move_constructible_v<Storage> && std::is_nothrow_move_assignable_v<Storage>);
}
SecValue::SecValue(std::nullptr_t) noexcept {}
SecValue::SecValue(bool v) noexcept : value_(v) {}
// The integer overloads all store 64 bits, so 1 and 1L give equal values. Without this one, an int
// argument would be ambiguous between bool, long and double.
SecValue::SecValue(int v) noexcept : value_(static_cast<std::int64_t>(v)) {}
SecValue::SecValue(long v) noexcept : value_(static_cast<std::int64_t>(v)) {}
SecValue::SecValue(long long v) noexcept : value_(static_cast<std::int64_t>(v)) {}
SecValue::SecValue(double v) noexcept : value_(v) {}
SecValue::SecValue(std::string v) : value_(std::move(v)) {}
SecValue::SecValue(std::string_view v) : value_(std::string(v)) {}
// Without this overload a string literal would convert to bool. The pointer must not be null, as
// std::string requires.
SecValue::SecValue(const char* v) : value_(std::string(v)) {}
SecValue::SecValue(Data v) : value_(std::move(v)) {}
SecValue::SecValue(Date v) noexcept : value_(v) {}
SecValue::SecValue(Array v) : value_(std::move(v)) {}
SecValue::SecValue(Dictionary v) : value_(std::move(v)) {}
SecValue::SecValue(Opaque v) : value_(std::move(v)) {}
SecValue::SecValue(const SecValue&) = default;
SecValue::SecValue(SecValue&&) noexcept = default;
SecValue& SecValue::operator=(const SecValue&) = default;
SecValue& SecValue::operator=(SecValue&&) noexcept = default;
SecValue::~SecValue() = default;

// The kinds must match as well as the contents, so the integer 1 equals neither 1.0 nor true.
// Reals compare as doubles do: 0.0 equals -0.0, and NaN does not equal itself.
bool SecValue::operator==(const SecValue& other) const { return value_ == other.value_; }

SecValue::Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (const auto& [k, v] : entries) set(k, v);
}

// The pointer leads into the entry list, so it must not be used after a set or an erase.
const SecValue* SecValue::Dictionary::find(const SecValue& key) const {
    for (const auto& [k, v] : entries_) {
        if (k == key) return &v;
    }
    return nullptr;
}

const SecValue* SecValue::Dictionary::find(std::string_view key) const {
    for (const auto& [k, v] : entries_) {
        // Keys of other kinds are passed over, and no SecValue is built for the comparison.
        if (const auto* s = k.get_if<std::string>(); s && *s == key) return &v;
    }
    return nullptr;
}

// An existing key keeps its place and only its value changes; a new key goes to the end.
void SecValue::Dictionary::set(SecValue key, SecValue value) {
    for (auto& [k, v] : entries_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

bool SecValue::Dictionary::erase(const SecValue& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool SecValue::Dictionary::erase(std::string_view key) { return erase(SecValue(key)); }

// Writes one line for each entry, in list order. Keys and values that are not strings use their
// description, so a key a with the integer 1 gives "a" = "1"; on its line.
std::string SecValue::Dictionary::descriptionInStringsFileFormat() const {
    std::string out;
    for (const auto& [k, v] : entries_) {
        const auto* ks = k.get_if<std::string>();
        const auto* vs = v.get_if<std::string>();
        out += quotedForStrings(ks ? *ks : k.description());
        out += " = ";
        out += quotedForStrings(vs ? *vs : v.description());
        out += ";\n";
    }
    return out;
}

// Order plays no part. Because set replaces the value of an equal key, equal sizes and one pass
// over this side are enough. A NaN value makes a dictionary differ even from its own copy.
bool SecValue::Dictionary::operator==(const Dictionary& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    return std::all_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        const SecValue* v = other.find(e.first);
        return v != nullptr && *v == e.second;
    });
}

// The text is for reading and cannot be turned back into a value: true and the integer 1 both give
// 1.
std::string SecValue::description() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return "<null>"; }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return description::ofDouble(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const Data& d) const { return description::ofData(d); }
        std::string operator()(const Date& d) const { return description::ofDate(d); }
        std::string operator()(const Array& a) const {
            std::vector<std::string> elements;
            for (const auto& v : a) elements.push_back(nestedDescription(v));
            return description::ofArray(elements);
        }
        std::string operator()(const Dictionary& d) const {
            std::vector<std::pair<std::string, std::string>> entries;
            for (const auto& [k, v] : d.entries()) {
                entries.emplace_back(nestedDescription(k), nestedDescription(v));
            }
            return description::ofDictionary(entries);
        }
        std::string operator()(const Opaque& o) const { return o.description; }
    };
    return std::visit(Visitor{}, value_);
}

}  // namespace platform::security
