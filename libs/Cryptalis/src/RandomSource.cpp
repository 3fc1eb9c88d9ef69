/*
 * Fills buffers with random bytes from a process-wide function pointer, or from OpenSSL when none
 * is installed; the pointer is atomic, so it can be swapped while other threads draw.
 */
#include "RandomSource.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace cryptalis::detail {

namespace {

std::int32_t fillFromOpenSSL(std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        // RAND_bytes takes its count as an int, so larger requests are drawn in pieces.
        const auto chunk = std::min<std::size_t>(count, INT_MAX);
        if (RAND_bytes(bytes, static_cast<int>(chunk)) != 1) return -1;
        bytes += chunk;
        count -= chunk;
    }
    return 0;
}

std::atomic<RandomFill> installed{nullptr};

}  // namespace

std::int32_t fillRandom(std::uint8_t* bytes, std::size_t count) {
    const RandomFill fill = installed.load(std::memory_order_acquire);
    return fill ? fill(bytes, count) : fillFromOpenSSL(bytes, count);
}

RandomFill replaceRandomFill(RandomFill fill) {
    return installed.exchange(fill, std::memory_order_acq_rel);
}

}  // namespace cryptalis::detail
