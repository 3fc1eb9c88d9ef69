/*
 * Binds C++ types to JSONNode trees at compile time: specialisations chosen by type give the name
 * that errors print, a direct node reader and writer, and the Encoder and Decoder form. Leaf types
 * touch a node directly through detail::Leaf, and their Coding adapter only forwards to a
 * single-value container. Optionals, sequences and maps open a container and hand each element on
 * to the coding of its own type, so nested types resolve by recursion. Options and the path travel
 * down with each leaf call, so a reader can apply a strategy and an error can say where it arose.
 * Nothing here keeps state between calls.
 */
#pragma once
// The codable layer: include this file to write or read codable types.
//
//     struct Contact {
//         std::string name;
//         std::optional<std::int64_t> age;          // omitted when absent
//         std::vector<platform::Date> calls;
//
//         void encode(platform::Encoder& encoder) const {
//             auto c = encoder.container();
//             c.encode("name", name);
//             c.encode("age", age);
//             c.encode("calls", calls);
//         }
//         static Contact decode(platform::Decoder& decoder) {
//             auto c = decoder.container();
//             return {c.decode<std::string>("name"), c.decodeIfPresent<std::int64_t>("age"),
//                     c.decode<std::vector<platform::Date>>("calls")};
//         }
//     };
//
// Braced initialisation evaluates in order, so members decode in
// declaration order and the first failure is the one thrown.
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/foundation/CodingErrorTexts.hpp"
#include "platform/foundation/CodingKey.hpp"
#include "platform/foundation/CodingTraits.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Decoder.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/Encoder.hpp"
#include "platform/foundation/EncodingError.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/RawRepresentable.hpp"
#include "platform/foundation/UUID.hpp"

namespace platform {

// ---------------------------------------------------------------------------
// Type names as the errors print them.

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct CodingTypeName<I> {
    // Chosen by size and sign, not by the spelling of the type, so long and long long both print
    // "Int" where both have eight bytes. For example std::uint16_t has size 2 and is unsigned,
    // which gives "UInt16".
    static std::string get() {
        constexpr bool s = std::is_signed_v<I>;
        switch (sizeof(I)) {
            case 1: return s ? "Int8" : "UInt8";
            case 2: return s ? "Int16" : "UInt16";
            case 4: return s ? "Int32" : "UInt32";
            default: return s ? "Int" : "UInt";
        }
    }
};
template <> struct CodingTypeName<bool> { static std::string get() { return "Bool"; } };
template <> struct CodingTypeName<double> { static std::string get() { return "Double"; } };
template <> struct CodingTypeName<float> { static std::string get() { return "Float"; } };
template <> struct CodingTypeName<std::string> { static std::string get() { return "String"; } };
template <> struct CodingTypeName<Date> { static std::string get() { return "Date"; } };
template <> struct CodingTypeName<Data> { static std::string get() { return "Data"; } };
template <> struct CodingTypeName<UUID> { static std::string get() { return "UUID"; } };
template <> struct CodingTypeName<JSONNode> { static std::string get() { return "JSONNode"; } };
template <class T>
struct CodingTypeName<std::optional<T>> {
    // Wrapper names are built by recursion on the element: an optional vector of std::int32_t
    // prints "Optional<Array<Int32>>".
    static std::string get() { return "Optional<" + codingTypeName<T>() + ">"; }
};
template <class T, class A>
struct CodingTypeName<std::vector<T, A>> {
    static std::string get() { return "Array<" + codingTypeName<T>() + ">"; }
};
template <class T, class C, class A>
struct CodingTypeName<std::set<T, C, A>> {
    static std::string get() { return "Set<" + codingTypeName<T>() + ">"; }
};
template <class K, class V, class C, class A>
struct CodingTypeName<std::map<K, V, C, A>> {
    // Comparator and allocator are left out of the name, so an ordered and an unordered map with
    // the same key and value types print alike.
    static std::string get() { return "Dictionary<" + codingTypeName<K>() + ", " + codingTypeName<V>() + ">"; }
};
template <class K, class V, class H, class E, class A>
struct CodingTypeName<std::unordered_map<K, V, H, E, A>> {
    static std::string get() { return "Dictionary<" + codingTypeName<K>() + ", " + codingTypeName<V>() + ">"; }
};

// ---------------------------------------------------------------------------
// Built-in leaves: written into and read from a node directly.

namespace detail {
using TypeNameFn = std::string (*)();

bool readBool(const JSONNode& node, const PathRef& path);
// The caller casts the result to a narrower type, so min and max must be the limits of that type.
// The type name comes as a function, so its text has to be built only where it is needed.
std::int64_t readSigned(const JSONNode& node, const PathRef& path, std::int64_t min, std::int64_t max,
                        TypeNameFn typeName);
std::uint64_t readUnsigned(const JSONNode& node, const PathRef& path, std::uint64_t max, TypeNameFn typeName);
// Both floating-point widths share this reader; isFloat tells it which one the caller will return.
double readDouble(const JSONNode& node, const DecodingOptions& options, const PathRef& path, bool isFloat);
std::string readString(const JSONNode& node, const PathRef& path);
void writeDouble(double value, JSONNode& slot, const EncodingOptions& options, const PathRef& path,
                 bool isFloat);
void writeDate(Date value, JSONNode& slot, const EncodingOptions& options, const PathRef& path);
Date readDate(const JSONNode& node, const DecodingOptions& options, const PathRef& path);
void writeData(const Data& value, JSONNode& slot, const EncodingOptions& options, const PathRef& path);
Data readData(const JSONNode& node, const DecodingOptions& options, const PathRef& path);
UUID readUUID(const JSONNode& node, const PathRef& path);
// Must not return: Leaf<E>::read ends with this call and has no value to give back after it.
[[noreturn]] void throwInvalidRawValue(const PathRef& path, const std::string& typeName,
                                       const std::string& rawTypeName, const std::string& rawText);
[[noreturn]] void throwIntKeyExpected(const CodingPath& path, const std::string& key);
[[noreturn]] void throwValueNotFound(const std::string& typeName, const CodingPath& path,
                                     const std::string& description);

template <>
struct Leaf<bool> {
    // This flag is what the constrained Coding<T> further down tests, so setting it gives a type
    // its Encoder and Decoder form as well.
    static constexpr bool isLeaf = true;
    static void write(bool v, JSONNode& slot, const EncodingOptions&, const PathRef&) { slot = v; }
    static bool read(const JSONNode& n, const DecodingOptions&, const PathRef& p) { return readBool(n, p); }
};

// Covers every integer width in one template. Plain char is excluded and so gets no leaf from
// here, while std::int8_t, which is signed char on common platforms, still codes as a number.
template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
struct Leaf<I> {
    static constexpr bool isLeaf = true;
    static void write(I v, JSONNode& slot, const EncodingOptions&, const PathRef&) { slot = JSONNode(v); }
    static I read(const JSONNode& n, const DecodingOptions&, const PathRef& p) {
        if constexpr (std::is_signed_v<I>) {
            // The bounds are those of I, for example -128 to 127 for std::int8_t, so a result
            // inside them survives the cast unchanged.
            return static_cast<I>(readSigned(n, p, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(),
                                             &codingTypeName<I>));
        } else {
            // Unsigned types need their own reader because the largest std::uint64_t does not fit
            // the signed one. Only an upper bound is passed, since the lower one is zero.
            return static_cast<I>(readUnsigned(n, p, std::numeric_limits<I>::max(), &codingTypeName<I>));
        }
    }
};

template <>
struct Leaf<double> {
    static constexpr bool isLeaf = true;
    static void write(double v, JSONNode& slot, const EncodingOptions& o, const PathRef& p) {
        // Finite values skip the options altogether. NaN and the infinities have no JSON number
        // form, so they go to writeDouble, which receives the options and the path.
        if (std::isfinite(v)) {
            slot = v;
        } else {
            writeDouble(v, slot, o, p, false);
        }
    }
    static double read(const JSONNode& n, const DecodingOptions& o, const PathRef& p) {
        return readDouble(n, o, p, false);
    }
};

template <>
struct Leaf<float> {
    static constexpr bool isLeaf = true;
    static void write(float v, JSONNode& slot, const EncodingOptions& o, const PathRef& p) {
        // Unlike double, even finite values take the long way. Widening is exact but exposes extra
        // digits, 0.1f becoming about 0.10000000149, so the flag tells writeDouble that the value
        // began as a float.
        writeDouble(static_cast<double>(v), slot, o, p, true);
    }
    static float read(const JSONNode& n, const DecodingOptions& o, const PathRef& p) {
        return static_cast<float>(readDouble(n, o, p, true));
    }
};

template <>
struct Leaf<std::string> {
    static constexpr bool isLeaf = true;
    static void write(const std::string& v, JSONNode& slot, const EncodingOptions&, const PathRef&) { slot = v; }
    static std::string read(const JSONNode& n, const DecodingOptions&, const PathRef& p) { return readString(n, p); }
};

template <>
struct Leaf<Date> {
    static constexpr bool isLeaf = true;
    // Dates and bytes depend on the options in both directions, so a document has to be read with
    // options that match those it was written with.
    static void write(Date v, JSONNode& slot, const EncodingOptions& o, const PathRef& p) { writeDate(v, slot, o, p); }
    static Date read(const JSONNode& n, const DecodingOptions& o, const PathRef& p) { return readDate(n, o, p); }
};

template <>
struct Leaf<Data> {
    static constexpr bool isLeaf = true;
    static void write(const Data& v, JSONNode& slot, const EncodingOptions& o, const PathRef& p) {
        writeData(v, slot, o, p);
    }
    static Data read(const JSONNode& n, const DecodingOptions& o, const PathRef& p) { return readData(n, o, p); }
};

template <>
struct Leaf<UUID> {
    static constexpr bool isLeaf = true;
    static void write(const UUID& v, JSONNode& slot, const EncodingOptions&, const PathRef&) {
        // Stored as text in one fixed form; the options play no part.
        slot = v.uuidString();
    }
    static UUID read(const JSONNode& n, const DecodingOptions&, const PathRef& p) { return readUUID(n, p); }
};

/// A document node codes as itself (an escape hatch for free-form members).
template <>
struct Leaf<JSONNode> {
    static constexpr bool isLeaf = true;
    // Copied as it stands: options are ignored, so no date, data or key strategy reaches anything
    // inside the node.
    static void write(const JSONNode& v, JSONNode& slot, const EncodingOptions&, const PathRef&) { slot = v; }
    // Accepts a node of any kind, null included, since nothing is checked here.
    static JSONNode read(const JSONNode& n, const DecodingOptions&, const PathRef&) { return n; }
};

template <class T>
std::string rawText(const T& raw) {
    // Used for error texts only. A raw type other than std::string must be one that std::to_string
    // accepts.
    if constexpr (std::is_same_v<T, std::string>) {
        return raw;
    } else {
        return std::to_string(raw);
    }
}

/// Raw-representable types code as their raw value.
template <RawRepresentableType E>
struct Leaf<E> {
    static constexpr bool isLeaf = true;
    using Raw = RawValueOf<E>;
    static void write(const E& v, JSONNode& slot, const EncodingOptions& o, const PathRef& p) {
        // The raw value goes through its own coding with the same slot, options and path, so the
        // document shows no trace of the wrapping type.
        encodeInto(platform::rawValue(v), slot, o, p);
    }
    static E read(const JSONNode& n, const DecodingOptions& o, const PathRef& p) {
        // The raw value is decoded first, so a node of the wrong kind fails as Raw would. Only a
        // well-formed raw value that matches no E reaches the throw below, for example 7 for an
        // enumeration with the values 1 to 3, reported with the text "7".
        Raw raw = decodeFrom<Raw>(n, o, p);
        if (auto value = platform::fromRawValue<E>(raw)) return *value;
        throwInvalidRawValue(p, codingTypeName<E>(), codingTypeName<Raw>(), rawText(raw));
    }
};
}  // namespace detail

/// Every built-in leaf is codable through a single-value container.
template <class T>
    requires(detail::Leaf<T>::isLeaf)
struct Coding<T> {
    // The container has to finish the work through Leaf<T>; if it came back to Coding<T>, the two
    // would call each other without end.
    static void encode(const T& value, Encoder& encoder) { encoder.singleValueContainer().encode(value); }
    static T decode(Decoder& decoder) { return decoder.singleValueContainer().decode<T>(); }
};

// ---------------------------------------------------------------------------
// Optionals and collections.

template <class T>
struct Coding<std::optional<T>> {
    // The constraint sits on each function and not on the specialisation, so an optional of a type
    // that can only be encoded still encodes. An empty optional that reaches this function writes
    // an explicit nil; it does not leave its place out.
    static void encode(const std::optional<T>& value, Encoder& encoder)
        requires Encodable<T>
    {
        auto c = encoder.singleValueContainer();
        if (value) {
            c.encode(*value);
        } else {
            c.encodeNil();
        }
    }
    // Nil is tested before T is decoded, so T's own reader does not have to accept null.
    static std::optional<T> decode(Decoder& decoder)
        requires Decodable<T>
    {
        auto c = decoder.singleValueContainer();
        if (c.decodeNil()) return std::nullopt;
        return c.decode<T>();
    }
};

namespace detail {
template <class Seq>
void encodeSequence(const Seq& values, Encoder& encoder) {
    // The container is opened before the loop, so an empty sequence still asks for an array.
    // Elements follow in iteration order, which for a set is the order of its comparator.
    auto c = encoder.unkeyedContainer();
    for (const auto& v : values) c.encode(v);
}
}  // namespace detail

template <class T, class A>
struct Coding<std::vector<T, A>> {
    static void encode(const std::vector<T, A>& values, Encoder& encoder)
        requires Encodable<T>
    {
        detail::encodeSequence(values, encoder);
    }
    // The array's length is dereferenced without a test, so count() must hold a value here; it
    // serves only to reserve space, and isAtEnd() ends the loop. If an element throws, the partly
    // filled vector is discarded.
    static std::vector<T, A> decode(Decoder& decoder)
        requires Decodable<T>
    {
        auto c = decoder.unkeyedContainer();
        std::vector<T, A> out;
        out.reserve(static_cast<std::size_t>(*c.count()));
        while (!c.isAtEnd()) out.push_back(c.template decode<T>());
        return out;
    }
};

template <class T, class C, class A>
struct Coding<std::set<T, C, A>> {
    static void encode(const std::set<T, C, A>& values, Encoder& encoder)
        requires Encodable<T>
    {
        detail::encodeSequence(values, encoder);
    }
    // Duplicates are no error: 1, 2, 2 yields a set of two, and the first of two equal elements
    // stays. The comparator is default-constructed, so one that carries state does not come back
    // from a document.
    static std::set<T, C, A> decode(Decoder& decoder)
        requires Decodable<T>
    {
        auto c = decoder.unkeyedContainer();
        std::set<T, C, A> out;
        while (!c.isAtEnd()) out.insert(c.template decode<T>());
        return out;
    }
};

namespace detail {
template <class K>
inline constexpr bool isTextKey = std::is_same_v<K, std::string>;
// Keys that are neither texts nor these integers, bool and char among them, take the array form in
// MapCoding.
template <class K>
inline constexpr bool isIntegerKey = std::is_integral_v<K> && !std::is_same_v<K, bool> && !std::is_same_v<K, char>;

// Success only says that the number fits std::int64_t; the caller still has to check the range of
// its own key type.
bool parseIntegerKey(const std::string& text, std::int64_t& out);

/// Maps code as objects when their keys are texts or integers (integer keys
/// written in decimal), and as an array of alternating keys and values
/// otherwise. Dictionary keys are written as they are: the key strategies
/// apply to member names only.
template <class Map>
struct MapCoding {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;

    // The form is fixed by the key type at compile time, never by the contents: the map 1 to "a"
    // gives an object with the key "1", and an empty map still opens its container.
    static void encode(const Map& map, Encoder& encoder) {
        if constexpr (isTextKey<K> || isIntegerKey<K>) {
            auto c = encoder.container();
            // Must be read before the loop, because the first entry makes the object non-empty. If
            // the object already holds entries, the flag is false and a clash with an existing key
            // remains possible.
            const bool fresh = c.isEmpty();  // map keys are unique, so a fresh object needs no look-ups
            for (const auto& [k, v] : map) {
                if constexpr (isTextKey<K>) {
                    c.encodeEntry(k, v, fresh);
                } else {
                    c.encodeEntry(std::to_string(k), v, fresh);
                }
            }
        } else {
            auto c = encoder.unkeyedContainer();
            for (const auto& [k, v] : map) {
                // Key first, then value: decode reads the pairs back in this order.
                c.encode(k);
                c.encode(v);
            }
        }
    }

    static Map decode(Decoder& decoder) {
        // Comparator, hasher and allocator are default-constructed, so those types must allow it.
        Map out;
        if constexpr (isTextKey<K> || isIntegerKey<K>) {
            (void)decoder.container();  // checks the kind of the value
            // Dereferenced without a test, which relies on the container() call above having
            // thrown for anything but an object. Entries are then read from the node itself, so
            // keys arrive exactly as written.
            const JSONObject& object = *decoder.node().objectValue();
            for (const auto& [key, node] : object) {
                // Each value gets a path that ends in its own key, so an error deep inside names
                // the entry it came from.
                auto path = PathRef::entry(decoder.codingPath(), key);
                if constexpr (isTextKey<K>) {
                    out.insert_or_assign(key, decodeFrom<V>(node, decoder.options(), path));
                } else {
                    std::int64_t n = 0;
                    // The lower limit is compared as signed and the upper as unsigned, because the
                    // maximum of std::uint64_t would turn negative as std::int64_t. The test n > 0
                    // keeps negative numbers out of the unsigned comparison. With std::uint8_t
                    // keys, "-1" fails the first limit and "300" exceeds 255.
                    if (!parseIntegerKey(key, n) || n < static_cast<std::int64_t>(std::numeric_limits<K>::min()) ||
                        (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<K>::max()))) {
                        // Reports the path of the whole object with the key beside it, whereas a
                        // bad value carries the path of its entry.
                        throwIntKeyExpected(decoder.codingPath(), key);
                    }
                    // The cast loses nothing after the range check. If two texts parse to the same
                    // number, the later entry replaces the earlier.
                    out.insert_or_assign(static_cast<K>(n), decodeFrom<V>(node, decoder.options(), path));
                }
            }
        } else {
            auto c = decoder.unkeyedContainer();
            while (!c.isAtEnd()) {
                K key = c.template decode<K>();
                // An odd number of elements, such as k1, v1, k2, leaves the last key alone.
                // Testing here lets the error name the type of the missing value and the position
                // where it was expected.
                if (c.isAtEnd()) {
                    throwValueNotFound(codingTypeName<V>(), appending(c.codingPath(), CodingKey::index(c.currentIndex())),
                                       codingTexts::keyValuePairMissingValue());
                }
                // The order in which the two arguments are evaluated does not matter: std::move
                // only casts, and the key is moved from inside the call, after the value has been
                // decoded. A repeated key keeps its last value.
                out.insert_or_assign(std::move(key), c.template decode<V>());
            }
        }
        return out;
    }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Coding<std::map<K, V, C, A>> {
    using Map = std::map<K, V, C, A>;
    // Both key and value must be encodable, even for text or integer keys that are written as
    // member names. Entries are passed on in the order of the comparator, so equal maps produce
    // them in the same sequence.
    static void encode(const Map& m, Encoder& e)
        requires(Encodable<K> && Encodable<V>)
    {
        detail::MapCoding<Map>::encode(m, e);
    }
    static Map decode(Decoder& d)
        requires(Decodable<K> && Decodable<V>)
    {
        return detail::MapCoding<Map>::decode(d);
    }
};

template <class K, class V, class H, class E, class A>
struct Coding<std::unordered_map<K, V, H, E, A>> {
    using Map = std::unordered_map<K, V, H, E, A>;
    // Entries are passed on in the table's iteration order, which the standard leaves unspecified,
    // so two equal maps may hand them over in different sequences.
    static void encode(const Map& m, Encoder& e)
        requires(Encodable<K> && Encodable<V>)
    {
        detail::MapCoding<Map>::encode(m, e);
    }
    static Map decode(Decoder& d)
        requires(Decodable<K> && Decodable<V>)
    {
        return detail::MapCoding<Map>::decode(d);
    }
};

}  // namespace platform
