/*
 * Holds one property-list value in a variant and offers typed construction, lookup, comparison and
 * a readable description. The constructors narrow the C++ number types down to a 64-bit integer, a
 * double or a Boolean. Description visits the variant and recurses through `nested` for arrays and
 * dictionaries, leaving the layout to the description helpers.
 */
#include "platform/foundation/PropertyList.hpp"

#include "VariantEquality.hpp"

#include "platform/foundation/ObjectDescription.hpp"

namespace platform {
namespace {

// Only a string inside a container may get quotes. Other values have their later lines indented,
// and as each level does this again, the indent grows with depth.
std::string nested(const PropertyList& value) {
    if (const auto* s = value.stringValue()) return description::nestedText(*s);
    return description::indented(value.description());
}

}  // namespace

// A default value is the empty string; there is no null kind.
PropertyList::PropertyList() : v_(std::string()) {
    // The moves below are declared noexcept: the storage's own must be.
    static_assert(std::is_nothrow_move_constructible_v<Storage> && std::is_nothrow_move_assignable_v<Storage>);
}
PropertyList::PropertyList(std::string v) : v_(std::move(v)) {}
PropertyList::PropertyList(std::string_view v) : v_(std::string(v)) {}
// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion and beats one through a class. The pointer must not be null.
PropertyList::PropertyList(const char* v) : v_(std::string(v)) {}
PropertyList::PropertyList(bool v) : v_(v) {}
PropertyList::PropertyList(int v) : v_(static_cast<std::int64_t>(v)) {}
PropertyList::PropertyList(long v) : v_(static_cast<std::int64_t>(v)) {}
PropertyList::PropertyList(long long v) : v_(static_cast<std::int64_t>(v)) {}
PropertyList::PropertyList(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
PropertyList::PropertyList(unsigned long v) : PropertyList(static_cast<unsigned long long>(v)) {}
// Values above INT64_MAX do not fit the integer alternative and are kept as the nearest double:
// 9223372036854775807 stays an integer, while 9223372036854775808 becomes a real.
PropertyList::PropertyList(unsigned long long v) {
    if (v <= static_cast<unsigned long long>(INT64_MAX)) {
        v_ = static_cast<std::int64_t>(v);
    } else {
        v_ = static_cast<double>(v);
    }
}
PropertyList::PropertyList(double v) : v_(v) {}
PropertyList::PropertyList(Date v) : v_(v) {}
PropertyList::PropertyList(Data v) : v_(std::move(v)) {}
PropertyList::PropertyList(Array v) : v_(std::move(v)) {}
PropertyList::PropertyList(Dictionary v) : v_(std::move(v)) {}
// The range constructor turns each string into a PropertyList element; the map overload below does
// the same for its integers.
PropertyList::PropertyList(const std::vector<std::string>& v) : v_(Array(v.begin(), v.end())) {}
PropertyList::PropertyList(const std::map<std::string, std::int64_t>& v) : v_(Dictionary(v.begin(), v.end())) {}
PropertyList::PropertyList(const PropertyList&) = default;
PropertyList::PropertyList(PropertyList&&) noexcept = default;
PropertyList& PropertyList::operator=(const PropertyList&) = default;
PropertyList& PropertyList::operator=(PropertyList&&) noexcept = default;
PropertyList::~PropertyList() = default;

bool operator==(const PropertyList& a, const PropertyList& b) {
    return detail::sameAlternativeAndValue(a.v_, b.v_);
}

// Integers, reals and Booleans count as numbers, with true as 1. Strings are not parsed and dates
// are not converted. Integers beyond 2^53 may be rounded.
std::optional<double> PropertyList::numberValue() const noexcept {
    if (const auto* i = get_if<std::int64_t>()) return static_cast<double>(*i);
    if (const auto* d = get_if<double>()) return *d;
    if (const auto* b = get_if<bool>()) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

// Null means either that this is no dictionary or that the key is absent. The pointer leads into
// this value's own storage, so it must not outlive the value or a change to it.
const PropertyList* PropertyList::find(std::string_view key) const noexcept {
    const auto* dict = dictionaryValue();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

std::string PropertyList::description() const {
    struct Visitor {
        // A string at the top level comes out bare; quoting happens only when `nested` renders it
        // inside a container.
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return description::ofDouble(d); }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
        std::string operator()(Date d) const { return description::ofDate(d); }
        std::string operator()(const Data& d) const { return description::ofData(d); }
        std::string operator()(const Array& a) const {
            std::vector<std::string> elements;
            for (const auto& v : a) elements.push_back(nested(v));
            return description::ofArray(elements);
        }
        std::string operator()(const Dictionary& d) const {
            std::vector<std::pair<std::string, std::string>> entries;
            // Keys follow the same quoting rule as string values, so a key with a space is quoted.
            for (const auto& [k, v] : d) entries.emplace_back(description::nestedText(k), nested(v));
            return description::ofDictionary(entries);
        }
    };
    return std::visit(Visitor{}, v_);
}

}  // namespace platform
