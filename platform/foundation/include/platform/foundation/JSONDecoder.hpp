#pragma once
// Decodes codable values from JSON text. Text that is not JSON fails with
// DecodingError.dataCorrupted ("The given data was not valid JSON.") whose
// underlying error carries the parser's message; everything after that is
// the decoders' own errors with their coding paths.
#include <string_view>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Data.hpp"

namespace platform {

class JSONDecoder {
public:
    DateDecodingStrategy dateDecodingStrategy;
    DataDecodingStrategy dataDecodingStrategy;
    NonConformingFloatDecodingStrategy nonConformingFloatDecodingStrategy;
    KeyDecodingStrategy keyDecodingStrategy;

    template <class T>
        requires Decodable<T>
    T decode(const Data& json) const {
        return decode<T>(json.view());
    }

    template <class T>
        requires Decodable<T>
    T decode(std::string_view json) const {
        JSONNode root = parse(json);
        return decodeNode<T>(root);
    }

    /// Reads `T` from a document already parsed.
    template <class T>
        requires Decodable<T>
    T decodeNode(const JSONNode& root) const {
        DecodingOptions options = decodingOptions();
        return detail::decodeFrom<std::remove_cvref_t<T>>(root, options, detail::PathRef::of(emptyPath()));
    }

    DecodingOptions decodingOptions() const;

    /// Parses JSON text (any top-level value, a leading UTF-8 byte-order mark
    /// skipped); throws the data-corrupted error above.
    static JSONNode parse(std::string_view json);

private:
    static const CodingPath& emptyPath();
};

}  // namespace platform
