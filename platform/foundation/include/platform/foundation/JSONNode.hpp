#pragma once
// The JSON document model of the platform: what JSONSerialization reads and
// writes, what the structured coders build and read, and the value type of
// user-info dictionaries. Integers, unsigned integers beyond the signed range,
// doubles and booleans stay apart, so a document read and written again
// keeps its numbers and booleans exactly. Objects keep their members in
// insertion order (the order in which a document or an encoder wrote them).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class JSONNode;

namespace detail {
/// A heap-held value with value semantics: copying copies the value. The
/// heap address stays put when the holder moves, which keeps containers that
/// point into a document valid while their parent grows.
template <class T>
class Boxed {
public:
    Boxed() : p_(std::make_unique<T>()) {}
    explicit Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = std::make_unique<T>(*o.p_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    T& operator*() noexcept { return *p_; }
    const T& operator*() const noexcept { return *p_; }
    T* operator->() noexcept { return p_.get(); }
    const T* operator->() const noexcept { return p_.get(); }

private:
    std::unique_ptr<T> p_;
};

/// A number read from text that a double only approximates and that no
/// integer type can take: an integer literal beyond the 64-bit ranges, or a
/// non-zero literal whose exponent underflows.
struct InexactNumber {
    double value;
};
}  // namespace detail

/// Members of a JSON object, in insertion order, keys unique.
class JSONObject {
public:
    using Member = std::pair<std::string, JSONNode>;
    using iterator = std::vector<Member>::iterator;
    using const_iterator = std::vector<Member>::const_iterator;

    JSONObject() = default;
    JSONObject(std::initializer_list<Member> members);
    // Copies, moves and the destructor are defined in JSONNode.cpp, so that
    // the members' vector code is generated once for every source.
    JSONObject(const JSONObject&);
    JSONObject(JSONObject&&) noexcept;
    JSONObject& operator=(const JSONObject&);
    JSONObject& operator=(JSONObject&&) noexcept;
    ~JSONObject();

    std::size_t size() const noexcept;
    bool empty() const noexcept;
    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    const JSONNode* find(std::string_view key) const noexcept;
    JSONNode* find(std::string_view key) noexcept;
    bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
    /// Sets the member, replacing an existing one in place or appending.
    JSONNode& set(std::string key, JSONNode value);
    /// The member under `key`, appended as null when missing.
    JSONNode& operator[](std::string_view key);
    bool erase(std::string_view key);
    void reserve(std::size_t n);
    /// Appends without looking for an existing key; the caller guarantees
    /// uniqueness (or calls removeDuplicateKeys afterwards).
    JSONNode& appendUnchecked(std::string key, JSONNode value);
    /// Keeps the last value of each repeated key, at the place of its first
    /// occurrence.
    void removeDuplicateKeys();

    std::vector<std::string> keys() const;
    const std::vector<Member>& members() const noexcept { return members_; }

    friend bool operator==(const JSONObject& a, const JSONObject& b);

private:
    std::vector<Member> members_;
};

using JSONArray = std::vector<JSONNode>;

class JSONNode {
public:
    enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, number, string, array, object };

    JSONNode() noexcept = default;
    JSONNode(std::nullptr_t) noexcept {}
    // The constructors below, copies, moves and the destructor are defined
    // with the storage in JSONNode.cpp: its variant code is then generated
    // once instead of in each source that builds or holds a node.
    JSONNode(bool value) noexcept;
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    JSONNode(I value) noexcept : JSONNode(IntegerTag{}, widened(value)) {}
    JSONNode(double value) noexcept;
    JSONNode(float value) noexcept;
    JSONNode(std::string value);
    JSONNode(std::string_view value);
    JSONNode(const char* value);
    JSONNode(JSONArray value);
    JSONNode(JSONObject value);
    JSONNode(const JSONNode&);
    JSONNode(JSONNode&&) noexcept;
    JSONNode& operator=(const JSONNode&);
    JSONNode& operator=(JSONNode&&) noexcept;
    ~JSONNode();

    /// A number only approximated by `value` (see detail::InexactNumber): it
    /// reads as that double, never as an integer.
    static JSONNode inexactNumber(double value) noexcept;
    static JSONNode array(JSONArray elements = {}) { return JSONNode(std::move(elements)); }
    static JSONNode object(JSONObject members = {}) { return JSONNode(std::move(members)); }

    Kind kind() const noexcept {
        return std::holds_alternative<detail::InexactNumber>(v_) ? Kind::number : static_cast<Kind>(v_.index());
    }
    bool isNull() const noexcept { return kind() == Kind::null; }
    bool isBool() const noexcept { return kind() == Kind::boolean; }
    /// Integer, unsigned integer or double.
    bool isNumber() const noexcept {
        auto k = kind();
        return k == Kind::integer || k == Kind::unsignedInteger || k == Kind::number;
    }
    bool isString() const noexcept { return kind() == Kind::string; }
    bool isArray() const noexcept { return kind() == Kind::array; }
    bool isObject() const noexcept { return kind() == Kind::object; }

    std::optional<bool> boolValue() const noexcept;
    /// An integer node, an unsigned one within range, or a whole double
    /// within the 64-bit range (never an inexact number).
    std::optional<std::int64_t> integerValue() const noexcept;
    std::optional<std::uint64_t> unsignedValue() const noexcept;
    /// Any number as a double.
    std::optional<double> doubleValue() const noexcept;
    const std::string* stringValue() const noexcept { return std::get_if<std::string>(&v_); }
    const JSONArray* arrayValue() const noexcept;
    JSONArray* arrayValue() noexcept;
    const JSONObject* objectValue() const noexcept;
    JSONObject* objectValue() noexcept;

    /// Object member lookup; null when this is no object or has no such key.
    const JSONNode* find(std::string_view key) const noexcept;

    /// Equal kinds of equal value; numbers compare by value whatever their
    /// representation (1 == 1.0), booleans never equal numbers, objects
    /// compare without regard to member order.
    friend bool operator==(const JSONNode& a, const JSONNode& b);

private:
    using Storage = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string,
                                 detail::Boxed<JSONArray>, detail::Boxed<JSONObject>, detail::InexactNumber>;

    struct IntegerTag {};
    template <class I>
    static auto widened(I value) noexcept {
        if constexpr (std::is_signed_v<I>) {
            return static_cast<std::int64_t>(value);
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }
    JSONNode(IntegerTag, std::int64_t value) noexcept;
    /// Unsigned values within the signed range are integers; larger ones
    /// keep their own kind.
    JSONNode(IntegerTag, std::uint64_t value) noexcept;

    Storage v_;
};

inline std::size_t JSONObject::size() const noexcept { return members_.size(); }
inline bool JSONObject::empty() const noexcept { return members_.empty(); }
inline JSONObject::iterator JSONObject::begin() noexcept { return members_.begin(); }
inline JSONObject::iterator JSONObject::end() noexcept { return members_.end(); }
inline JSONObject::const_iterator JSONObject::begin() const noexcept { return members_.begin(); }
inline JSONObject::const_iterator JSONObject::end() const noexcept { return members_.end(); }
inline void JSONObject::reserve(std::size_t n) { members_.reserve(n); }

}  // namespace platform
