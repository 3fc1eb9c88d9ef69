#pragma once
// The codable shape of the project.
//
// A type is encodable when Coding<T>::encode(const T&, Encoder&) exists and
// decodable when Coding<T>::decode(Decoder&) -> T exists. For a type of our
// own, write the members
//
//     void encode(platform::Encoder& encoder) const;
//     static T decode(platform::Decoder& decoder);
//
// and the primary Coding<T> forwards to them. The built-in types (texts,
// integers, doubles, booleans, optionals, vectors, sets, maps, Date, Data,
// UUID, JSONNode, raw-representable enumerations) have their own
// specialisations in Coding.hpp. A type outside our control gets a
// specialisation of Coding<T> with the same two static functions.
//
// The type name that decoding errors print ("Expected to decode Int but ...")
// comes from CodingTypeName<T>: a `static constexpr std::string_view
// codingTypeName` member of the type, a specialisation, or else the type's
// unqualified C++ name.
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace platform {

class Encoder;
class Decoder;

template <class T>
struct Coding {
    static void encode(const T& value, Encoder& encoder)
        requires requires(const T& v, Encoder& e) { v.encode(e); }
    {
        value.encode(encoder);
    }
    static T decode(Decoder& decoder)
        requires requires(Decoder& d) {
            { T::decode(d) } -> std::same_as<T>;
        }
    {
        return T::decode(decoder);
    }
};

template <class T>
concept Encodable = requires(const T& v, Encoder& e) { Coding<std::remove_cvref_t<T>>::encode(v, e); };

template <class T>
concept Decodable = requires(Decoder& d) {
    { Coding<std::remove_cvref_t<T>>::decode(d) } -> std::same_as<std::remove_cvref_t<T>>;
};

template <class T>
concept Codable = Encodable<T> && Decodable<T>;

namespace detail {
/// The unqualified, demangled name of a type ("Fruit" for app::Fruit).
std::string unqualifiedTypeName(const std::type_info& type);
}  // namespace detail

template <class T>
struct CodingTypeName {
    static std::string get() {
        if constexpr (requires { T::codingTypeName; }) {
            return std::string(T::codingTypeName);
        } else {
            return detail::unqualifiedTypeName(typeid(T));
        }
    }
};

/// The type's name as coding errors print it.
template <class T>
std::string codingTypeName() {
    return CodingTypeName<std::remove_cvref_t<T>>::get();
}

}  // namespace platform
