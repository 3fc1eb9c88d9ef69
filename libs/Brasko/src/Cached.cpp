/*
 * Hands out one shared JSON decoder, built on first use.
 */
#include "Brasko/Cached.hpp"

namespace brasko::detail {

const platform::JSONDecoder& cachedSharedDecoder() {
    static const platform::JSONDecoder decoder{};
    return decoder;
}

}  // namespace brasko::detail
