#pragma once
// The structured decoder and its containers. A decoder reads one value of a
// JSONNode document: through a keyed container (an object), an unkeyed
// container (an array) or a single-value container. Every failure throws
// DecodingError with the coding path of the value concerned. Include
// "platform/foundation/Coding.hpp" rather than this file.
//
// Keyed containers: decode<T>(key) needs the member (keyNotFound) and a
// non-null value (valueNotFound); decode<std::optional<T>>(key) and
// decodeIfPresent<T>(key) give nothing for a missing or null member.
// Members decode in the order the type asks for them, so the first failure
// is the one reported.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/CodingKey.hpp"
#include "platform/foundation/CodingStrategies.hpp"
#include "platform/foundation/CodingTraits.hpp"
#include "platform/foundation/Encoder.hpp"
#include "platform/foundation/JSONNode.hpp"

namespace platform {

struct DecodingOptions {
    DateDecodingStrategy dateDecodingStrategy;
    DataDecodingStrategy dataDecodingStrategy;
    NonConformingFloatDecodingStrategy nonConformingFloatDecodingStrategy;
    KeyDecodingStrategy keyDecodingStrategy;
};

class KeyedDecodingContainer;
class UnkeyedDecodingContainer;
class SingleValueDecodingContainer;

class Decoder {
public:
    Decoder(const DecodingOptions& options, const JSONNode& node, CodingPath path)
        : options_(&options), node_(&node), path_(std::move(path)) {}

    const CodingPath& codingPath() const noexcept { return path_; }
    const DecodingOptions& options() const noexcept { return *options_; }
    /// The document node this decoder reads.
    const JSONNode& node() const noexcept { return *node_; }

    /// Throws typeMismatch (not an object) or valueNotFound (null).
    KeyedDecodingContainer container() const;
    /// Throws typeMismatch (not an array) or valueNotFound (null).
    UnkeyedDecodingContainer unkeyedContainer() const;
    SingleValueDecodingContainer singleValueContainer() const;

private:
    const DecodingOptions* options_;
    const JSONNode* node_;
    CodingPath path_;
};

namespace detail {
[[noreturn]] void throwKeyNotFound(const CodingPath& path, std::string_view key);
[[noreturn]] void throwAtEnd(const std::string& typeName, const CodingPath& path, int index);

/// Reads a `T` from `node`: built-ins directly, everything else through a
/// nested decoder.
template <class T>
T decodeFrom(const JSONNode& node, const DecodingOptions& options, const PathRef& path) {
    if constexpr (IsOptional<T>::value) {
        if (node.isNull()) return std::nullopt;
        return decodeFrom<typename IsOptional<T>::Inner>(node, options, path);
    } else if constexpr (isLeaf<T>) {
        return Leaf<T>::read(node, options, path);
    } else {
        Decoder child(options, node, path.materialize());
        return Coding<T>::decode(child);
    }
}

/// The member lookup of a keyed container (key strategy, large objects).
class KeyIndex;
}  // namespace detail

class KeyedDecodingContainer {
public:
    KeyedDecodingContainer(const DecodingOptions& options, const JSONObject& object, CodingPath path);

    const CodingPath& codingPath() const noexcept { return path_; }
    /// The member names, after the key strategy, in document order.
    std::vector<std::string> allKeys() const;
    bool contains(std::string_view key) const { return lookup(key) != nullptr; }

    template <class T>
        requires Decodable<T>
    T decode(std::string_view key) const {
        if constexpr (detail::IsOptional<T>::value) {
            return decodeIfPresent<typename detail::IsOptional<T>::Inner>(key);
        } else {
            const JSONNode* node = lookup(key);
            if (!node) detail::throwKeyNotFound(path_, key);
            return detail::decodeFrom<T>(*node, *options_, detail::PathRef::member(path_, key));
        }
    }

    template <class T>
        requires Decodable<T>
    std::optional<T> decodeIfPresent(std::string_view key) const {
        const JSONNode* node = lookup(key);
        if (!node || node->isNull()) return std::nullopt;
        return detail::decodeFrom<T>(*node, *options_, detail::PathRef::member(path_, key));
    }

    /// Whether the member is null; throws keyNotFound when it is missing.
    bool decodeNil(std::string_view key) const;

    KeyedDecodingContainer nestedContainer(std::string_view key) const;
    UnkeyedDecodingContainer nestedUnkeyedContainer(std::string_view key) const;
    /// A decoder of the member (of null when it is missing).
    Decoder superDecoder(std::string_view key) const;

    /// The member as written in the document, or null when missing.
    const JSONNode* lookup(std::string_view key) const;

private:
    const DecodingOptions* options_;
    const JSONObject* object_;
    CodingPath path_;
    mutable std::shared_ptr<const detail::KeyIndex> index_;
};

class UnkeyedDecodingContainer {
public:
    UnkeyedDecodingContainer(const DecodingOptions& options, const JSONArray& array, CodingPath path)
        : options_(&options), array_(&array), path_(std::move(path)) {}

    const CodingPath& codingPath() const noexcept { return path_; }
    std::optional<int> count() const noexcept { return static_cast<int>(array_->size()); }
    bool isAtEnd() const noexcept { return static_cast<std::size_t>(index_) >= array_->size(); }
    int currentIndex() const noexcept { return index_; }

    /// Reads the next element and moves on; a failure leaves the position.
    template <class T>
        requires Decodable<T>
    T decode() {
        if constexpr (detail::IsOptional<T>::value) {
            return decodeIfPresent<typename detail::IsOptional<T>::Inner>();
        } else {
            if (isAtEnd()) detail::throwAtEnd(codingTypeName<T>(), path_, index_);
            T value = detail::decodeFrom<T>((*array_)[index_], *options_, detail::PathRef::at(path_, index_));
            ++index_;
            return value;
        }
    }

    /// Nothing at the end or for a null element (which is consumed).
    template <class T>
        requires Decodable<T>
    std::optional<T> decodeIfPresent() {
        if (isAtEnd()) return std::nullopt;
        if ((*array_)[index_].isNull()) {
            ++index_;
            return std::nullopt;
        }
        return decode<T>();
    }

    /// True (and moves on) when the next element is null.
    bool decodeNil();

    KeyedDecodingContainer nestedContainer();
    UnkeyedDecodingContainer nestedUnkeyedContainer();
    Decoder superDecoder();

private:
    const DecodingOptions* options_;
    const JSONArray* array_;
    CodingPath path_;
    int index_ = 0;
};

class SingleValueDecodingContainer {
public:
    explicit SingleValueDecodingContainer(const Decoder& decoder) : decoder_(&decoder) {}

    const CodingPath& codingPath() const noexcept { return decoder_->codingPath(); }
    bool decodeNil() const noexcept { return decoder_->node().isNull(); }

    template <class T>
        requires Decodable<T>
    T decode() const {
        return detail::decodeFrom<T>(decoder_->node(), decoder_->options(),
                                     detail::PathRef::of(decoder_->codingPath()));
    }

private:
    const Decoder* decoder_;
};

}  // namespace platform
