#pragma once
// Encodes codable values as JSON text. Defaults: compact, members in the
// order the types write them, dates as seconds since 2001-01-01, bytes as
// Base64, absent optionals omitted, non-finite doubles refused with
// EncodingError.invalidValue and the coding path of the value.
#include <string>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONWriter.hpp"

namespace platform {

class JSONEncoder {
public:
    /// Output options, combined with |.
    enum class OutputFormatting : unsigned {
        none = 0,
        prettyPrinted = 1U << 0,
        sortedKeys = 1U << 1,
        withoutEscapingSlashes = 1U << 3,
    };

    OutputFormatting outputFormatting = OutputFormatting::none;
    DateEncodingStrategy dateEncodingStrategy;
    DataEncodingStrategy dataEncodingStrategy;
    NonConformingFloatEncodingStrategy nonConformingFloatEncodingStrategy;
    KeyEncodingStrategy keyEncodingStrategy;

    /// The JSON bytes of `value`. Throws EncodingError.
    template <class T>
        requires Encodable<T>
    Data encode(const T& value) const {
        return Data::fromString(encodeToString(value));
    }

    template <class T>
        requires Encodable<T>
    std::string encodeToString(const T& value) const {
        return JSONWriter::write(encodeToNode(value), writerOptions());
    }

    /// The document `value` writes, before it becomes text.
    template <class T>
        requires Encodable<T>
    JSONNode encodeToNode(const T& value) const {
        EncodingOptions options = encodingOptions();
        JSONNode root;
        Encoder encoder(options, root, {});
        Coding<std::remove_cvref_t<T>>::encode(value, encoder);
        if (!encoder.hasEncoded()) throwNothingEncoded(codingTypeName<T>());
        return root;
    }

    EncodingOptions encodingOptions() const;
    JSONWriter::Options writerOptions() const;

private:
    [[noreturn]] static void throwNothingEncoded(const std::string& typeName);
};

constexpr JSONEncoder::OutputFormatting operator|(JSONEncoder::OutputFormatting a,
                                                  JSONEncoder::OutputFormatting b) noexcept {
    return static_cast<JSONEncoder::OutputFormatting>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(JSONEncoder::OutputFormatting set, JSONEncoder::OutputFormatting option) noexcept {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

}  // namespace platform
