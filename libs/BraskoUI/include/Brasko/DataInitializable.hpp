#pragma once
// Types that can be made from downloaded bytes: `DataInitializable<T>::make`
// builds a value or throws. Text (the bytes as UTF-8) and images (PNG or
// JPEG) conform; both throw RemoteContentError::nilContentFromData when the
// bytes do not make a value.
#include <concepts>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/uikit/Image.hpp"

namespace brasko {

template <class T>
struct DataInitializable;

template <>
struct DataInitializable<std::string> {
    static std::string make(const platform::Data& data);
};

template <>
struct DataInitializable<platform::ui::Image> {
    static platform::ui::Image make(const platform::Data& data);
};

template <class T>
concept DataInitializableType = requires(const platform::Data& data) {
    { DataInitializable<T>::make(data) } -> std::same_as<T>;
};

}  // namespace brasko
