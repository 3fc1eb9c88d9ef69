/*
 * Turns JSON text into a JSONNode tree for decoding and packs the decoder's strategies into one
 * options value.
 */
#include "platform/foundation/JSONDecoder.hpp"

#include "JSONReader.hpp"

namespace platform {

DecodingOptions JSONDecoder::decodingOptions() const {
    return DecodingOptions{dateDecodingStrategy, dataDecodingStrategy, nonConformingFloatDecodingStrategy,
                           keyDecodingStrategy};
}

const CodingPath& JSONDecoder::emptyPath() {
    static const CodingPath path;
    return path;
}

JSONNode JSONDecoder::parse(std::string_view json) {
    // Dropped here because the reader's one-pass route refuses text that starts with a byte-order
    // mark.
    if (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);
    std::string error;
    auto root = detail::readJSON(json, {}, error);
    if (!root) {
        // The parser's message goes into the underlying error; the path is empty because no
        // container has been entered.
        auto underlying = std::make_shared<const Error>(
            std::string(NSCocoaErrorDomain), 3840, Error::UserInfo{{std::string(NSDebugDescriptionErrorKey), JSONNode(error)}});
        throw DecodingError::dataCorrupted({{}, codingTexts::invalidJSON(), std::move(underlying)});
    }
    return std::move(*root);
}

}  // namespace platform
