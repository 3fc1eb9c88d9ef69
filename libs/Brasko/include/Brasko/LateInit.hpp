#pragma once
// A holder for a property that is set after its owner is constructed and
// must never be read before. Reading an unset holder is a programming error
// and stops the process with "Trying to access <Type> before setting it."
// (the type's unqualified name as the coders print it).
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/Coding.hpp"

namespace brasko {

template <class T>
class LateInit {
public:
    /// Unset.
    LateInit() = default;
    /// Set at once to a first value.
    LateInit(T value) : storage_(std::move(value)) {}  // NOLINT: implicit like the platform's wrapper
    /// A text holder made from a text literal is set to that text.
    LateInit(const char* text)
        requires std::same_as<T, std::string>
        : storage_(std::string(text)) {}

    bool isSet() const noexcept { return storage_.has_value(); }
    bool isNotSet() const noexcept { return !storage_.has_value(); }

    /// The stored value; stops the process when unset.
    const T& wrappedValue() const {
        if (!storage_) failUnset();
        return *storage_;
    }

    /// In-place access for changing the value (for example appending to a
    /// wrapped collection); stops the process when unset.
    T& wrappedValue() {
        if (!storage_) failUnset();
        return *storage_;
    }

    void setWrappedValue(T value) { storage_ = std::move(value); }

    LateInit& operator=(T value) {
        storage_ = std::move(value);
        return *this;
    }
    LateInit& operator=(const char* text)
        requires std::same_as<T, std::string>
    {
        storage_ = std::string(text);
        return *this;
    }

    /// Reads the current value (stopping when unset), lets `change` edit a
    /// copy of it and stores the result.
    template <class Change>
        requires std::invocable<Change&, T&>
    void modify(Change change) {
        T value = wrappedValue();
        std::invoke(change, value);
        storage_ = std::move(value);
    }

    /// The value when set, none otherwise; never stops.
    const std::optional<T>& storage() const noexcept { return storage_; }

    /// Two unset holders are equal; set and unset differ; two set holders
    /// compare their values.
    friend bool operator==(const LateInit& a, const LateInit& b)
        requires std::equality_comparable<T>
    {
        return a.storage_ == b.storage_;
    }

    /// Coded as one single value: null while unset, the bare value once set.
    void encode(platform::Encoder& encoder) const
        requires platform::Encodable<T>
    {
        auto container = encoder.singleValueContainer();
        if (storage_) {
            container.encode(*storage_);
        } else {
            container.encodeNil();
        }
    }

    /// A null gives an unset holder; anything else decodes the wrapped type.
    static LateInit decode(platform::Decoder& decoder)
        requires platform::Decodable<T>
    {
        const auto container = decoder.singleValueContainer();
        if (container.decodeNil()) return LateInit();
        return LateInit(container.template decode<T>());
    }

private:
    [[noreturn]] static void failUnset() {
        platform::fatalError("Trying to access " + platform::codingTypeName<T>() + " before setting it.");
    }

    std::optional<T> storage_;
};

}  // namespace brasko
