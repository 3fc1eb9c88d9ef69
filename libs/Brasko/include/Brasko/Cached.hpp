#pragma once
// A value decoded from JSON bytes, kept together with the exact bytes it came
// from. Persisting it stores the bytes (as one byte string: Base64 text with
// the JSON coders' default settings, null when nothing is cached); loading it
// decodes them again with one shared JSON decoder. The decoded value itself
// is never encoded.
//
// Two present states are equal when their bytes are equal byte for byte and
// their decoded values are equal, so the same object written with its keys in
// another order is a different cached value.
#include <concepts>
#include <optional>
#include <utility>
#include <variant>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace brasko {

namespace detail {
/// The one JSON decoder (default settings) every Cached decodes with.
const platform::JSONDecoder& cachedSharedDecoder();
}  // namespace detail

template <class T>
    requires platform::Decodable<T>
class Cached {
public:
    /// Something is cached: the raw bytes and the value decoded from them.
    struct Present {
        platform::Data encoded;
        T typed;

        friend bool operator==(const Present& a, const Present& b)
            requires std::equality_comparable<T>
        {
            return a.encoded == b.encoded && a.typed == b.typed;
        }
    };
    /// Nothing is cached.
    struct NotPresent {
        friend bool operator==(const NotPresent&, const NotPresent&) = default;
    };
    using State = std::variant<Present, NotPresent>;

    /// Nothing cached.
    Cached() : state_(NotPresent{}) {}
    /// The given pair; the caller vouches that `typed` is what `encoded` holds.
    Cached(platform::Data encoded, T typed) : state_(Present{std::move(encoded), std::move(typed)}) {}
    /// Decodes a T from `encoded` with the shared decoder and keeps both;
    /// throws the decoder's error when the bytes are not JSON of a T.
    explicit Cached(platform::Data encoded) : state_(decodePresent(std::move(encoded))) {}

    const State& state() const noexcept { return state_; }
    void setState(State state) { state_ = std::move(state); }

    bool isPresent() const noexcept { return std::holds_alternative<Present>(state_); }
    /// The decoded value, none when nothing is cached.
    std::optional<T> wrappedValue() const {
        if (const auto* p = std::get_if<Present>(&state_)) return p->typed;
        return std::nullopt;
    }
    /// The bytes, none when nothing is cached.
    std::optional<platform::Data> encodedData() const {
        if (const auto* p = std::get_if<Present>(&state_)) return p->encoded;
        return std::nullopt;
    }

    void encode(platform::Encoder& encoder) const {
        auto container = encoder.singleValueContainer();
        if (const auto* p = std::get_if<Present>(&state_)) {
            container.encode(p->encoded);
        } else {
            container.encodeNil();
        }
    }

    static Cached decode(platform::Decoder& decoder) {
        const auto container = decoder.singleValueContainer();
        if (container.decodeNil()) return Cached();
        return Cached(container.template decode<platform::Data>());
    }

    friend bool operator==(const Cached& a, const Cached& b)
        requires std::equality_comparable<T>
    {
        return a.state_ == b.state_;
    }

private:
    static Present decodePresent(platform::Data encoded) {
        T typed = detail::cachedSharedDecoder().template decode<T>(encoded);
        return Present{std::move(encoded), std::move(typed)};
    }

    State state_;
};

}  // namespace brasko
