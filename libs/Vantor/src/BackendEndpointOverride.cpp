/*
 * Stores an endpoint override as a nested container: the outer key is the raw value of the case,
 * and the URL sits inside under "_0". Decoding finds the case from the outer key first, because
 * that key is needed to open the payload.
 */
#include "Vantor/BackendEndpointOverride.hpp"

#include "URLCoding.hpp"

namespace vantor {

namespace {
constexpr std::string_view associatedValueKey = "_0";
constexpr std::string_view invalidNumberOfKeys = "Invalid number of keys found, expected one.";
}  // namespace

void BackendEndpointOverride::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    auto payload = container.nestedContainer(platform::rawValue(kind_));
    detail::encodeURL(payload, associatedValueKey, url_);
}

BackendEndpointOverride BackendEndpointOverride::decode(platform::Decoder& decoder) {
    const auto container = decoder.container();
    std::optional<Case> found;
    int known = 0;
    for (const std::string& key : container.allKeys()) {
        if (auto kind = platform::fromRawValue<Case>(key)) {
            found = kind;
            ++known;
        }
    }
    // Only recognised keys count: one case key beside two unknown keys gives 1 and passes, while
    // an empty container (0) or two case keys (2) throws.
    if (known != 1) {
        throw platform::DecodingError::typeMismatch(platform::codingTypeName<BackendEndpointOverride>(),
                                                    {container.codingPath(), std::string(invalidNumberOfKeys), nullptr});
    }
    const auto payload = container.nestedContainer(platform::rawValue(*found));
    return BackendEndpointOverride(*found, detail::decodeURL(payload, associatedValueKey));
}

}  // namespace vantor
