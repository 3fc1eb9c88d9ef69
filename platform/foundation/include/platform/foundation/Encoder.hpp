#pragma once
// The structured encoder and its containers. An encoder writes one value
// into a JSONNode document: through a keyed container (an object), an
// unkeyed container (an array) or a single-value container. Include
// "platform/foundation/Coding.hpp" rather than this file: it brings the
// built-in codable types along.
//
// Keyed containers omit a member whose optional value is empty (use
// encodeNil for an explicit null); unkeyed and single-value containers write
// an empty optional as null.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/CodingKey.hpp"
#include "platform/foundation/CodingStrategies.hpp"
#include "platform/foundation/CodingTraits.hpp"
#include "platform/foundation/JSONNode.hpp"

namespace platform {

struct EncodingOptions {
    DateEncodingStrategy dateEncodingStrategy;
    DataEncodingStrategy dataEncodingStrategy;
    NonConformingFloatEncodingStrategy nonConformingFloatEncodingStrategy;
    KeyEncodingStrategy keyEncodingStrategy;
};

class KeyedEncodingContainer;
class UnkeyedEncodingContainer;
class SingleValueEncodingContainer;

namespace detail {
/// Built-in values that the containers write into a node directly.
template <class T>
struct Leaf {
    static constexpr bool isLeaf = false;
};
template <class T>
inline constexpr bool isLeaf = Leaf<std::remove_cvref_t<T>>::isLeaf;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};
}  // namespace detail

class Encoder {
public:
    Encoder(const EncodingOptions& options, JSONNode& slot, CodingPath path)
        : options_(&options), slot_(&slot), path_(std::move(path)) {}
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    const CodingPath& codingPath() const noexcept { return path_; }
    const EncodingOptions& options() const noexcept { return *options_; }

    /// The object of this value; asking again gives the same object.
    KeyedEncodingContainer container();
    /// The array of this value; asking again gives the same array.
    UnkeyedEncodingContainer unkeyedContainer();
    SingleValueEncodingContainer singleValueContainer();

    /// Whether the value asked for any container.
    bool hasEncoded() const noexcept { return touched_; }

private:
    friend class SingleValueEncodingContainer;
    const EncodingOptions* options_;
    JSONNode* slot_;
    CodingPath path_;
    bool touched_ = false;
    bool singleValueWritten_ = false;
};

namespace detail {
/// Writes `value` into `slot`: built-ins directly, everything else through a
/// nested encoder. A value that asks for no container becomes an empty object.
template <class T>
void encodeInto(const T& value, JSONNode& slot, const EncodingOptions& options, const PathRef& path) {
    using V = std::remove_cvref_t<T>;
    if constexpr (IsOptional<V>::value) {
        if (!value) {
            slot = nullptr;
        } else {
            encodeInto(*value, slot, options, path);
        }
    } else if constexpr (isLeaf<V>) {
        Leaf<V>::write(value, slot, options, path);
    } else {
        Encoder child(options, slot, path.materialize());
        Coding<V>::encode(value, child);
        if (!child.hasEncoded()) slot = JSONNode::object();
    }
}
}  // namespace detail

class KeyedEncodingContainer {
public:
    KeyedEncodingContainer(const EncodingOptions& options, JSONObject& object, CodingPath path)
        : options_(&options), object_(&object), path_(std::move(path)) {}

    const CodingPath& codingPath() const noexcept { return path_; }

    /// Writes the member; an empty optional writes nothing.
    template <class T>
        requires Encodable<T>
    void encode(std::string_view key, const T& value) {
        if constexpr (detail::IsOptional<T>::value) {
            if (value) encode(key, *value);
        } else {
            JSONNode& slot = object_->set(memberName(key), JSONNode());
            detail::encodeInto(value, slot, *options_, detail::PathRef::member(path_, key));
        }
    }
    void encode(std::string_view key, std::string_view text);
    void encode(std::string_view key, const char* text) { encode(key, std::string_view(text)); }

    template <class T>
        requires Encodable<T>
    void encodeIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value) encode(key, *value);
    }
    /// Writes an explicit null.
    void encodeNil(std::string_view key);

    KeyedEncodingContainer nestedContainer(std::string_view key);
    UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view key);

    /// Writes a dictionary entry under exactly this name (no key strategy).
    /// `knownNew` skips the look-up for an existing member: the caller knows
    /// the name is not there yet.
    template <class T>
        requires Encodable<T>
    void encodeEntry(const std::string& key, const T& value, bool knownNew = false) {
        JSONNode& slot = knownNew ? object_->appendUnchecked(key, JSONNode()) : object_->set(key, JSONNode());
        detail::encodeInto(value, slot, *options_, detail::PathRef::entry(path_, key));
    }
    /// Whether nothing has been written into this object yet.
    bool isEmpty() const noexcept { return object_->empty(); }

private:
    std::string memberName(std::string_view key) const;
    const EncodingOptions* options_;
    JSONObject* object_;
    CodingPath path_;
};

class UnkeyedEncodingContainer {
public:
    UnkeyedEncodingContainer(const EncodingOptions& options, JSONArray& array, CodingPath path)
        : options_(&options), array_(&array), path_(std::move(path)) {}

    const CodingPath& codingPath() const noexcept { return path_; }
    int count() const noexcept { return static_cast<int>(array_->size()); }

    template <class T>
        requires Encodable<T>
    void encode(const T& value) {
        int index = count();
        array_->emplace_back();
        detail::encodeInto(value, array_->back(), *options_, detail::PathRef::at(path_, index));
    }
    void encode(std::string_view text) { array_->emplace_back(std::string(text)); }
    void encode(const char* text) { encode(std::string_view(text)); }
    void encodeNil() { array_->emplace_back(); }

    KeyedEncodingContainer nestedContainer();
    UnkeyedEncodingContainer nestedUnkeyedContainer();

private:
    const EncodingOptions* options_;
    JSONArray* array_;
    CodingPath path_;
};

class SingleValueEncodingContainer {
public:
    explicit SingleValueEncodingContainer(Encoder& encoder) : encoder_(&encoder) {}

    const CodingPath& codingPath() const noexcept { return encoder_->codingPath(); }

    template <class T>
        requires Encodable<T>
    void encode(const T& value) {
        willWrite();
        detail::encodeInto(value, *encoder_->slot_, *encoder_->options_, detail::PathRef::of(encoder_->path_));
    }
    void encode(std::string_view text);
    void encode(const char* text) { encode(std::string_view(text)); }
    void encodeNil();

private:
    void willWrite();
    Encoder* encoder_;
};

}  // namespace platform
