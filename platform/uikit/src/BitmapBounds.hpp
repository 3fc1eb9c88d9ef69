#pragma once
// The part of a bitmap that its pixels paint: the smallest box (in pixels)
// around every pixel at least `alpha` opaque.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/uikit/Image.hpp"

namespace platform::ui::detail {

struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

/// Nothing when no pixel is that opaque (or the bitmap holds fewer bytes
/// than its size says).
inline std::optional<PixelBox> paintedBox(const Bitmap& bitmap, std::uint8_t alpha) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.rgba.size() < std::size_t(bitmap.width) * std::size_t(bitmap.height) * 4)
        return std::nullopt;
    PixelBox box{bitmap.width, bitmap.height, -1, -1};
    for (int y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* row = &bitmap.rgba[std::size_t(y) * std::size_t(bitmap.width) * 4];
        for (int x = 0; x < bitmap.width; ++x) {
            if (row[x * 4 + 3] < alpha) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    }
    if (box.right < 0) return std::nullopt;
    return box;
}

}  // namespace platform::ui::detail
