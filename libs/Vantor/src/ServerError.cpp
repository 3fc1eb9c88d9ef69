/*
 * Decodes a backend error by reading the fixed keys first, then gathering what remains of the same
 * JSON object into a catch-all map.
 */
#include "Vantor/ServerError.hpp"

namespace vantor::VantorImplementation {

ServerError ServerError::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    std::string message = container.decode<std::string>(codingKeys[0]);
    std::int64_t errorCode = container.decode<std::int64_t>(codingKeys[1]);
    std::optional<std::string> devMessage = container.decodeIfPresent<std::string>(codingKeys[2]);
    OtherFields otherFields = platform::Coding<OtherFields>::decode(decoder);
    // OtherFields is decoded from the whole object, so the keys already read must be dropped here.
    for (std::string_view key : codingKeys) otherFields.erase(std::string(key));
    return ServerError(std::move(message), errorCode, std::move(devMessage), std::move(otherFields));
}

}  // namespace vantor::VantorImplementation
