#pragma once
// A value holding one of two alternatives, `left` (an L) or `right` (an R),
// with a keyed coded form: {"left": ...} or {"right": ...}.
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/Coding.hpp"

namespace brasko {

template <class L, class R>
class Either {
public:
    /// The coding keys: "left" and "right", text-valued only.
    struct CodingKeys {
        enum Value { left, right };
        static std::optional<Value> fromStringValue(std::string_view text) {
            if (text == "left") return left;
            if (text == "right") return right;
            return std::nullopt;
        }
        static std::optional<Value> fromIntValue(int) { return std::nullopt; }
        static std::string_view stringValue(Value key) { return key == left ? "left" : "right"; }
        static std::optional<int> intValue(Value) { return std::nullopt; }
    };

    static Either left(L value) { return Either(std::in_place_index<0>, std::move(value)); }
    static Either right(R value) { return Either(std::in_place_index<1>, std::move(value)); }

    std::optional<L> leftValue() const {
        if (v_.index() == 0) return std::get<0>(v_);
        return std::nullopt;
    }
    std::optional<R> rightValue() const {
        if (v_.index() == 1) return std::get<1>(v_);
        return std::nullopt;
    }
    bool isLeft() const noexcept { return v_.index() == 0; }
    bool isRight() const noexcept { return v_.index() == 1; }

    friend bool operator==(const Either& a, const Either& b)
        requires(std::equality_comparable<L> && std::equality_comparable<R>)
    {
        if (a.v_.index() != b.v_.index()) return false;
        return a.v_.index() == 0 ? std::get<0>(a.v_) == std::get<0>(b.v_) : std::get<1>(a.v_) == std::get<1>(b.v_);
    }

    /// Writes exactly one member: "left" or "right".
    void encode(platform::Encoder& encoder) const
        requires(platform::Encodable<L> && platform::Encodable<R>)
    {
        auto c = encoder.container();
        if (v_.index() == 0) {
            c.encode(CodingKeys::stringValue(CodingKeys::left), std::get<0>(v_));
        } else {
            c.encode(CodingKeys::stringValue(CodingKeys::right), std::get<1>(v_));
        }
    }

    /// "left" when it decodes, else "right" when it decodes; otherwise
    /// keyNotFound for "left", "Neither left nor right could be found".
    static Either decode(platform::Decoder& decoder)
        requires(platform::Decodable<L> && platform::Decodable<R>)
    {
        auto c = decoder.container();
        if (auto l = attempt<L>(c, CodingKeys::left)) return left(std::move(*l));
        if (auto r = attempt<R>(c, CodingKeys::right)) return right(std::move(*r));
        platform::CodingKey key{std::string(CodingKeys::stringValue(CodingKeys::left))};
        throw platform::DecodingError::keyNotFound(
            std::move(key), {c.codingPath(), "Neither left nor right could be found", nullptr});
    }

private:
    template <class... A>
    explicit Either(A&&... args) : v_(std::forward<A>(args)...) {}

    template <class T>
    static std::optional<T> attempt(const platform::KeyedDecodingContainer& c, typename CodingKeys::Value key) {
        auto name = CodingKeys::stringValue(key);
        if (!c.contains(name)) return std::nullopt;
        try {
            return c.template decode<T>(name);
        } catch (const platform::FatalError&) {
            throw;
        } catch (const std::exception&) {
            return std::nullopt;  // any failure of this alternative is discarded
        }
    }

    std::variant<L, R> v_;
};

}  // namespace brasko
