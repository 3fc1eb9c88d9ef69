#pragma once
// Cells registered and dequeued by type: every cell type has a reuse
// identifier, by default its class name without namespaces (a cell class
// `BasicCell` is "BasicCell"); a type can name its own with a static
// `reuseIdentifier()`.
#include <string>
#include <typeinfo>

#include "platform/uikit/Responder.hpp"

namespace frittel {

template <class T>
concept HasOwnReuseIdentifier = requires {
    { T::reuseIdentifier() } -> std::convertible_to<std::string>;
};

/// The reuse identifier of the cell, header or footer type T.
template <class T>
std::string reuseIdentifier() {
    if constexpr (HasOwnReuseIdentifier<T>) {
        return T::reuseIdentifier();
    } else {
        return platform::ui::unqualifiedClassName(typeid(T));
    }
}

}  // namespace frittel
