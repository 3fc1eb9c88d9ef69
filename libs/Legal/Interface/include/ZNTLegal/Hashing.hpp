#pragma once
// Hashing of the style and tracker values: the platform's colours and fonts
// and a running combination in field order.
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Font.hpp"

namespace zntlegal {

class Hasher {
public:
    template <class T>
    Hasher& combine(const T& value) {
        return mix(std::hash<T>{}(value));
    }
    Hasher& combine(std::string_view text) { return mix(std::hash<std::string_view>{}(text)); }
    Hasher& combine(const platform::ui::Color& color);
    Hasher& combine(const platform::ui::Font& font);
    std::size_t finalize() const noexcept { return state_; }

private:
    Hasher& mix(std::size_t value) noexcept {
        state_ ^= value + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
        return *this;
    }
    std::size_t state_ = 0;
};

}  // namespace zntlegal
