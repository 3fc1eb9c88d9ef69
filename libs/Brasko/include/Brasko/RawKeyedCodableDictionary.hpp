#pragma once
// A dictionary whose keys have raw values (see platform/foundation/
// RawRepresentable.hpp), coded with the raw values as keys: the plain map a
// backend sends. A coded key that is no key's raw value fails the whole
// decode with a data-corrupted error
// "Invalid key: cannot initialize <Key> from invalid <Raw> value <raw>".
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/RawRepresentable.hpp"

namespace brasko {

template <platform::RawRepresentableType Key, class Value, class Hash = std::hash<Key>>
class RawKeyedCodableDictionary {
public:
    using Map = std::unordered_map<Key, Value, Hash>;
    using Raw = platform::RawValueOf<Key>;

    RawKeyedCodableDictionary() = default;
    RawKeyedCodableDictionary(Map map) : wrappedValue(std::move(map)) {}

    /// The held map (plain read, write and in-place change).
    Map wrappedValue;

    /// One single value: the map from raw value to value (members sorted by
    /// raw value, so the written form is stable).
    void encode(platform::Encoder& encoder) const
        requires(platform::Encodable<Value> && platform::Encodable<Raw>)
    {
        std::map<Raw, Value> raw;
        for (const auto& [key, value] : wrappedValue) raw.emplace(platform::rawValue(key), value);
        encoder.singleValueContainer().encode(raw);
    }

    static RawKeyedCodableDictionary decode(platform::Decoder& decoder)
        requires(platform::Decodable<Value> && platform::Decodable<Raw>)
    {
        auto container = decoder.singleValueContainer();
        auto raw = container.template decode<std::map<Raw, Value>>();
        Map out;
        out.reserve(raw.size());
        for (auto& [rawKey, value] : raw) {
            auto key = platform::fromRawValue<Key>(rawKey);
            if (!key) {
                throw platform::DecodingError::dataCorrupted(
                    {container.codingPath(),
                     "Invalid key: cannot initialize " + platform::codingTypeName<Key>() + " from invalid " +
                         platform::codingTypeName<Raw>() + " value " + platform::detail::rawText(rawKey),
                     nullptr});
            }
            out.insert_or_assign(std::move(*key), std::move(value));
        }
        return RawKeyedCodableDictionary(std::move(out));
    }

    friend bool operator==(const RawKeyedCodableDictionary& a, const RawKeyedCodableDictionary& b)
        requires std::equality_comparable<Value>
    {
        return a.wrappedValue == b.wrappedValue;
    }
};

}  // namespace brasko
