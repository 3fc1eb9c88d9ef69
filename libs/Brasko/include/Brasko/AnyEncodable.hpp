#pragma once
// A value of any encodable type behind one concrete type, held by value, so
// that such values fit in fields, optionals and collections of one type and
// are encoded later. Encoding hands the encoder to the wrapped value and
// adds nothing of its own. Wrapping an AnyEncodable keeps its wrapped value.
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/foundation/Coding.hpp"

namespace brasko {

class AnyEncodable {
public:
    template <class T>
        requires(platform::Encodable<T> && !std::is_same_v<std::remove_cvref_t<T>, AnyEncodable>)
    AnyEncodable(T value) : impl_(std::make_unique<Model<std::remove_cvref_t<T>>>(std::move(value))) {}

    AnyEncodable(const AnyEncodable& other) : impl_(other.impl_->clone()) {}
    AnyEncodable(AnyEncodable&&) noexcept = default;
    AnyEncodable& operator=(const AnyEncodable& other) {
        if (this != &other) impl_ = other.impl_->clone();
        return *this;
    }
    AnyEncodable& operator=(AnyEncodable&&) noexcept = default;

    /// The wrapped value when it is a `T`.
    template <class T>
    const T* encodable() const noexcept {
        if (impl_->type() != typeid(T)) return nullptr;
        return &static_cast<const Model<T>&>(*impl_).value;
    }
    const std::type_info& type() const noexcept { return impl_->type(); }

    /// Exactly what the wrapped value writes; its errors pass through.
    void encode(platform::Encoder& encoder) const { impl_->encode(encoder); }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual std::unique_ptr<Concept> clone() const = 0;
        virtual void encode(platform::Encoder& encoder) const = 0;
        virtual const std::type_info& type() const noexcept = 0;
    };
    template <class T>
    struct Model final : Concept {
        explicit Model(T v) : value(std::move(v)) {}
        std::unique_ptr<Concept> clone() const override { return std::make_unique<Model>(value); }
        void encode(platform::Encoder& encoder) const override { platform::Coding<T>::encode(value, encoder); }
        const std::type_info& type() const noexcept override { return typeid(T); }
        T value;
    };

    std::unique_ptr<Concept> impl_;
};

}  // namespace brasko
