#pragma once
// The app API client's one result type is std::expected<T, platform::Error>.
// The platform's JSON decoder throws its errors (as the platform's decoder
// does); this is where the client turns them into that result.
#include <expected>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace quorvo::sdk {

/// The body decoded as T, or the decoder's error.
template <class T>
std::expected<T, platform::Error> decoded(const platform::Data& body, platform::JSONDecoder decoder = {}) {
    try {
        return decoder.decode<T>(body);
    } catch (const platform::Error& error) {
        return std::unexpected(error);
    }
}

}  // namespace quorvo::sdk
