#pragma once
// Values made of two components of one type (points, sizes), seen as a
// horizontal and a vertical component. A type conforms by specialising
// TwoDimensionalElementTraits with `using Element = ...;` and
// `static Element& horizontal(T&)`, `static Element& vertical(T&)` (and the
// const forms); its default construction gives both components zero.
#include <concepts>

namespace brasko {

template <class T>
struct TwoDimensionalElementTraits;

template <class T>
concept TwoDimensionalElement =
    std::default_initializable<T> &&
    requires(T& value, const T& constant) {
        typename TwoDimensionalElementTraits<T>::Element;
        { TwoDimensionalElementTraits<T>::horizontal(value) }
            -> std::same_as<typename TwoDimensionalElementTraits<T>::Element&>;
        { TwoDimensionalElementTraits<T>::vertical(value) }
            -> std::same_as<typename TwoDimensionalElementTraits<T>::Element&>;
        { TwoDimensionalElementTraits<T>::horizontal(constant) }
            -> std::convertible_to<typename TwoDimensionalElementTraits<T>::Element>;
        { TwoDimensionalElementTraits<T>::vertical(constant) }
            -> std::convertible_to<typename TwoDimensionalElementTraits<T>::Element>;
    };

template <TwoDimensionalElement T>
using TwoDimensionalElementType = typename TwoDimensionalElementTraits<T>::Element;

/// The first component, readable and writable.
template <TwoDimensionalElement T>
auto& horizontal(T& value) {
    return TwoDimensionalElementTraits<T>::horizontal(value);
}
template <TwoDimensionalElement T>
decltype(auto) horizontal(const T& value) {
    return TwoDimensionalElementTraits<T>::horizontal(value);
}

/// The second component, readable and writable.
template <TwoDimensionalElement T>
auto& vertical(T& value) {
    return TwoDimensionalElementTraits<T>::vertical(value);
}
template <TwoDimensionalElement T>
decltype(auto) vertical(const T& value) {
    return TwoDimensionalElementTraits<T>::vertical(value);
}

}  // namespace brasko
