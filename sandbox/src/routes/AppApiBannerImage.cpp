// The image of the seeded banner configuration: "GET /static/banner.png", a
// small PNG (a 64 x 16 teal strip) that the app downloads and caches. The
// banner configuration names it by path; "/v3/banner" answers such a path
// as an address on the sandbox itself.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "sandbox/Router.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {
namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void appendChunk(std::string& png, const char* type, const std::string& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    appendBigEndian(png, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// An RGB image of one colour, filter type 0 on every row.
std::string solidPNG(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < width; ++x) raw += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string deflated(size, '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    deflated.resize(size);

    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += {8, 2, 0, 0, 0};  // 8-bit RGB, deflate, adaptive filtering, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflated);
    appendChunk(png, "IEND", "");
    return png;
}

void installAppApiBannerImage(Router& router) {
    router.add("GET", "/static/banner.png", [](const Request&, Sandbox&) {
        static const std::string image = solidPNG(64, 16, 0x2B, 0x9D, 0x93);
        return Response::bytes(200, "image/png", image);
    });
}

QUORVO_SANDBOX_ROUTES("appapi.banner_image", nullptr, installAppApiBannerImage);

}  // namespace
}  // namespace quorvo::sandbox
