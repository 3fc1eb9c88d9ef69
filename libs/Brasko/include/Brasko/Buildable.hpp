#pragma once
// Types built by configuring a default value: derive from Buildable<Self>
// (Self default-constructible) to get Self::build([](Self& v) { ... }).
#include <concepts>
#include <functional>

namespace brasko {

template <class Self>
struct Buildable {
    /// A default value handed to `configure` for in-place change.
    template <class Configure>
        requires std::invocable<Configure&, Self&>
    static Self build(Configure configure) {
        Self value{};
        std::invoke(configure, value);
        return value;
    }
};

}  // namespace brasko
