/*
 * Implements the in-memory JSON tree: a node holding one value of a variant, and an object that
 * keeps its members in a vector in insertion order. Lookup by key is a linear scan from the front,
 * so the first match decides. The ordinary setters keep keys unique, while appendUnchecked skips
 * that check and relies on a later removeDuplicateKeys. Numbers have several stored forms, signed,
 * unsigned, double and inexact double; the constructors choose one, and the accessors and equality
 * bridge between them.
 */
#include "platform/foundation/JSONNode.hpp"

#include <cmath>
#include <unordered_map>

namespace platform {

JSONObject::JSONObject(const JSONObject&) = default;
JSONObject::JSONObject(JSONObject&&) noexcept = default;
JSONObject& JSONObject::operator=(const JSONObject&) = default;
JSONObject& JSONObject::operator=(JSONObject&&) noexcept = default;
JSONObject::~JSONObject() = default;

// The moves are declared noexcept: the storage's own must be.
static_assert(std::is_nothrow_move_constructible_v<std::vector<JSONObject::Member>> &&
              std::is_nothrow_move_assignable_v<std::vector<JSONObject::Member>>);

JSONNode::JSONNode(bool value) noexcept : v_(value) {}
JSONNode::JSONNode(IntegerTag, std::int64_t value) noexcept : v_(std::in_place_index<2>, value) {}
// Only values beyond INT64_MAX take the unsigned alternative, so an integer has one stored form:
// 9223372036854775807 is signed, 9223372036854775808 unsigned. Equality and integerValue rely on
// this.
JSONNode::JSONNode(IntegerTag, std::uint64_t value) noexcept {
    if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
        v_.emplace<2>(static_cast<std::int64_t>(value));
    } else {
        v_.emplace<3>(value);
    }
}
JSONNode::JSONNode(double value) noexcept : v_(value) {}
JSONNode::JSONNode(float value) noexcept : v_(static_cast<double>(value)) {}
JSONNode::JSONNode(std::string value) : v_(std::move(value)) {}
JSONNode::JSONNode(std::string_view value) : v_(std::string(value)) {}
JSONNode::JSONNode(const char* value) : v_(std::string(value)) {}
JSONNode::JSONNode(JSONArray value) : v_(detail::Boxed<JSONArray>(std::move(value))) {}
JSONNode::JSONNode(JSONObject value) : v_(detail::Boxed<JSONObject>(std::move(value))) {}
JSONNode::JSONNode(const JSONNode&) = default;
JSONNode::JSONNode(JSONNode&&) noexcept = default;
JSONNode& JSONNode::operator=(const JSONNode&) = default;
JSONNode& JSONNode::operator=(JSONNode&&) noexcept = default;
JSONNode::~JSONNode() = default;

// Stores the double under its own variant alternative, so doubleValue still returns it but
// integerValue and unsignedValue refuse it. The reader uses this for 1e-400, whose rounded 0 must
// not pass for an exact integer.
JSONNode JSONNode::inexactNumber(double value) noexcept {
    // The node's moves are declared noexcept: the storage's own must be.
    static_assert(std::is_nothrow_move_constructible_v<Storage> && std::is_nothrow_move_assignable_v<Storage>);
    JSONNode node;
    node.v_.emplace<detail::InexactNumber>(detail::InexactNumber{value});
    return node;
}

JSONObject::JSONObject(std::initializer_list<Member> members) {
    members_.reserve(members.size());
    // Going through set makes a repeated key overwrite the earlier value instead of adding a
    // second member.
    for (const auto& m : members) set(m.first, m.second);
}

const JSONNode* JSONObject::find(std::string_view key) const noexcept {
    for (const auto& m : members_) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

JSONNode* JSONObject::find(std::string_view key) noexcept {
    for (auto& m : members_) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

// Replaces the value in place when the key exists, keeping its position, and appends otherwise.
// The returned reference points into the vector, so a later append or erase can invalidate it.
JSONNode& JSONObject::set(std::string key, JSONNode value) {
    if (JSONNode* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    members_.emplace_back(std::move(key), std::move(value));
    return members_.back().second;
}

// A missing key is added with a null value, so even a read through this can grow the object; find
// does not.
JSONNode& JSONObject::operator[](std::string_view key) {
    if (JSONNode* existing = find(key)) return *existing;
    members_.emplace_back(std::string(key), JSONNode());
    return members_.back().second;
}

bool JSONObject::erase(std::string_view key) {
    for (auto it = members_.begin(); it != members_.end(); ++it) {
        if (it->first == key) {
            members_.erase(it);
            return true;
        }
    }
    return false;
}

// Skips the search that set makes, so filling an object of n members stays linear. Duplicates may
// remain, and find would return the oldest, until removeDuplicateKeys runs.
JSONNode& JSONObject::appendUnchecked(std::string key, JSONNode value) {
    members_.emplace_back(std::move(key), std::move(value));
    return members_.back().second;
}

// Keeps each key at its first position with its last value: a:1, b:2, a:3 becomes a:3, b:2. A scan
// for duplicates comes first, so an object without any is left untouched.
void JSONObject::removeDuplicateKeys() {
    const std::size_t n = members_.size();
    if (n < 2) return;
    bool duplicates = false;
    // Up to 16 members are compared pairwise, at most 120 comparisons, which needs no hash table.
    if (n <= 16) {
        for (std::size_t i = 1; i < n && !duplicates; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (members_[i].first == members_[j].first) {
                    duplicates = true;
                    break;
                }
            }
        }
    } else {
        std::unordered_map<std::string_view, std::size_t> seen;
        seen.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (!seen.emplace(members_[i].first, i).second) {
                duplicates = true;
                break;
            }
        }
    }
    if (!duplicates) return;
    std::vector<Member> kept;
    // Owns copies of the keys, since the members are moved out below and views into them would not
    // last.
    std::unordered_map<std::string, std::size_t> where;
    for (auto& m : members_) {
        // kept.size() is the index a new key's member is about to take; for a repeated key the
        // stored index is left as it was.
        auto [it, inserted] = where.emplace(m.first, kept.size());
        if (inserted) {
            kept.push_back(std::move(m));
        } else {
            kept[it->second].second = std::move(m.second);
        }
    }
    members_ = std::move(kept);
}

std::vector<std::string> JSONObject::keys() const {
    std::vector<std::string> out;
    out.reserve(members_.size());
    for (const auto& m : members_) out.push_back(m.first);
    return out;
}

// Member order is ignored. With unique keys, equal sizes and every key of a found in b suffice; no
// reverse check is needed.
bool operator==(const JSONObject& a, const JSONObject& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const JSONNode* other = b.find(key);
        if (!other || !(*other == value)) return false;
    }
    return true;
}

std::optional<bool> JSONNode::boolValue() const noexcept {
    if (const bool* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

// Converts only without loss: the double 3.0 gives 3, while 3.5, a NaN or an inexact number gives
// nothing.
std::optional<std::int64_t> JSONNode::integerValue() const noexcept {
    switch (kind()) {
        case Kind::integer: return std::get<std::int64_t>(v_);
        case Kind::unsignedInteger: return std::nullopt;  // beyond the signed range by construction
        case Kind::number: {
            if (std::holds_alternative<detail::InexactNumber>(v_)) return std::nullopt;
            double d = std::get<double>(v_);
            // 2^63 itself is out of range; every double below it converts exactly.
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
                return static_cast<std::int64_t>(d);
            }
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

std::optional<std::uint64_t> JSONNode::unsignedValue() const noexcept {
    switch (kind()) {
        case Kind::integer: {
            auto v = std::get<std::int64_t>(v_);
            if (v < 0) return std::nullopt;
            return static_cast<std::uint64_t>(v);
        }
        case Kind::unsignedInteger: return std::get<std::uint64_t>(v_);
        case Kind::number: {
            if (std::holds_alternative<detail::InexactNumber>(v_)) return std::nullopt;
            double d = std::get<double>(v_);
            // The upper bound is 2^64, itself excluded because the result type cannot hold it;
            // -0.0 passes d >= 0 and gives 0.
            if (std::isfinite(d) && d == std::trunc(d) && d >= 0 && d < 18446744073709551616.0) {
                return static_cast<std::uint64_t>(d);
            }
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// Unlike the integer accessors this may round: the integer 9007199254740993 comes back as
// 9007199254740992.0.
std::optional<double> JSONNode::doubleValue() const noexcept {
    switch (kind()) {
        case Kind::integer: return static_cast<double>(std::get<std::int64_t>(v_));
        case Kind::unsignedInteger: return static_cast<double>(std::get<std::uint64_t>(v_));
        case Kind::number: {
            if (const auto* inexact = std::get_if<detail::InexactNumber>(&v_)) return inexact->value;
            return std::get<double>(v_);
        }
        default: return std::nullopt;
    }
}

const JSONArray* JSONNode::arrayValue() const noexcept {
    if (auto* b = std::get_if<detail::Boxed<JSONArray>>(&v_)) return &**b;
    return nullptr;
}
JSONArray* JSONNode::arrayValue() noexcept {
    if (auto* b = std::get_if<detail::Boxed<JSONArray>>(&v_)) return &**b;
    return nullptr;
}
const JSONObject* JSONNode::objectValue() const noexcept {
    if (auto* b = std::get_if<detail::Boxed<JSONObject>>(&v_)) return &**b;
    return nullptr;
}
JSONObject* JSONNode::objectValue() noexcept {
    if (auto* b = std::get_if<detail::Boxed<JSONObject>>(&v_)) return &**b;
    return nullptr;
}

const JSONNode* JSONNode::find(std::string_view key) const noexcept {
    const JSONObject* o = objectValue();
    return o ? o->find(key) : nullptr;
}

bool operator==(const JSONNode& a, const JSONNode& b) {
    using K = JSONNode::Kind;
    if (a.isNumber() && b.isNumber()) {
        // One double operand makes this a comparison of doubles, so 1 equals 1.0, a NaN differs
        // even from itself, and the integer 9007199254740993 equals 9007199254740992.0 after
        // rounding.
        if (a.kind() == K::number || b.kind() == K::number) return *a.doubleValue() == *b.doubleValue();
        if (a.kind() == b.kind()) {
            return a.kind() == K::integer ? std::get<std::int64_t>(a.v_) == std::get<std::int64_t>(b.v_)
                                          : std::get<std::uint64_t>(a.v_) == std::get<std::uint64_t>(b.v_);
        }
        return false;  // a signed integer never equals one beyond the signed range
    }
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case K::null: return true;
        case K::boolean: return std::get<bool>(a.v_) == std::get<bool>(b.v_);
        case K::string: return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
        case K::array: return *a.arrayValue() == *b.arrayValue();
        case K::object: return *a.objectValue() == *b.objectValue();
        default: return false;
    }
}

}  // namespace platform
