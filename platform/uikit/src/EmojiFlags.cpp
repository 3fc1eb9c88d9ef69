/*
 * Draws country flags out of the colour emoji font and scales bitmaps to a given size. For a flag,
 * the two letters become regional indicator glyphs, ligature() finds the glyph that joins them in
 * the font's GSUB table, and FreeType's bitmap of it is converted to RGBA and cropped. The library
 * and the face are opened once and shared by later calls, under one mutex. The scaling function
 * uses none of that shared state.
 */
#include "EmojiFlags.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "BitmapBounds.hpp"
#include "platform/core/LateLibrary.hpp"

#ifndef QUORVO_FREETYPE_SONAME
#error "QUORVO_FREETYPE_SONAME must name libfreetype's soname"
#endif

namespace platform::ui::assets {
namespace {

// The member types are taken from FreeType's own declarations, so calls through these pointers are
// checked against the real signatures.
struct FreeType {
    decltype(&::FT_Init_FreeType) init = nullptr;
    decltype(&::FT_New_Face) newFace = nullptr;
    decltype(&::FT_Select_Size) selectSize = nullptr;
    decltype(&::FT_Get_Char_Index) charIndex = nullptr;
    decltype(&::FT_Load_Glyph) loadGlyph = nullptr;
    decltype(&::FT_Load_Sfnt_Table) loadTable = nullptr;
};

LateFunctions<FreeType> freeTypeLibrary(QUORVO_FREETYPE_SONAME, [](FreeType& f) {
    // Each symbol name has to stay beside the member of the same function, or a call would go
    // through the wrong signature.
    return std::vector<LateSymbol>{{"FT_Init_FreeType", slot(f.init)},       {"FT_New_Face", slot(f.newFace)},
                                   {"FT_Select_Size", slot(f.selectSize)},   {"FT_Get_Char_Index", slot(f.charIndex)},
                                   {"FT_Load_Glyph", slot(f.loadGlyph)},     {"FT_Load_Sfnt_Table", slot(f.loadTable)}};
});

// Where the colour emoji face that setup installs (fonts-noto-color-emoji) lies.
constexpr std::array<const char*, 2> kEmojiFaces{"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                                                 "/usr/share/fonts/noto/NotoColorEmoji.ttf"};

// Big-endian reads inside a table, 0 past its end (a damaged table gives no
// flag rather than a read out of bounds).
struct Table {
    std::vector<std::uint8_t> bytes;
    std::uint32_t u16(std::size_t at) const {
        // The bytes 01 02 read as 258. A read that starts on the last byte gives 0, as it would
        // need one byte more.
        return at + 2 <= bytes.size() ? std::uint32_t(bytes[at] << 8 | bytes[at + 1]) : 0;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) << 16 | u16(at + 2); }
};

// The coverage index of `glyph` in the coverage table at `at`, or -1.
long coverageIndex(const Table& t, std::size_t at, std::uint32_t glyph) {
    const auto format = t.u16(at);
    const auto count = t.u16(at + 2);
    if (format == 1) {
        // Format 1 is a plain list of glyphs, and the position in the list is the coverage index.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (t.u16(at + 4 + 2 * i) == glyph) return long(i);
        }
    } else if (format == 2) {
        for (std::uint32_t i = 0; i < count; ++i) {
            // Format 2 holds six-byte ranges of first glyph, last glyph and the index of the
            // first. With a range 10 to 20 starting at index 5, glyph 12 gets 5 + 12 - 10 = 7.
            const std::size_t range = at + 4 + 6 * i;
            if (glyph >= t.u16(range) && glyph <= t.u16(range + 2)) return long(t.u16(range + 4) + glyph - t.u16(range));
        }
    }
    return -1;
}

// The ligature glyph that the substitution table makes of `first` followed
// by `second` (the face's flags are ligatures of two regional indicators),
// or 0.
std::uint32_t ligature(const Table& gsub, std::uint32_t first, std::uint32_t second) {
    // The GSUB header keeps the offset of its lookup list at byte 8. Offsets further in are
    // relative to the structure that holds them, so each step adds to the base found before it.
    const std::size_t lookups = gsub.u16(8);
    const auto lookupCount = gsub.u16(lookups);
    for (std::uint32_t l = 0; l < lookupCount; ++l) {
        const std::size_t lookup = lookups + gsub.u16(lookups + 2 + 2 * l);
        const auto type = gsub.u16(lookup);
        const auto subtables = gsub.u16(lookup + 4);
        for (std::uint32_t s = 0; s < subtables; ++s) {
            std::size_t table = lookup + gsub.u16(lookup + 6 + 2 * s);
            auto kind = type;
            if (kind == 7) {  // an extension: the real subtable further on
                // The real type is read before `table` moves, because both fields belong to the
                // extension record. The 32-bit offset counts from the start of that record.
                kind = gsub.u16(table + 2);
                table += gsub.u32(table + 4);
            }
            // Only ligature substitutions (type 4) in format 1 are searched, and other subtables
            // are passed over.
            if (kind != 4 || gsub.u16(table) != 1) continue;
            const long index = coverageIndex(gsub, table + gsub.u16(table + 2), first);
            // An index past the number of ligature sets would take unrelated bytes for an offset.
            if (index < 0 || std::uint32_t(index) >= gsub.u16(table + 4)) continue;
            const std::size_t set = table + gsub.u16(table + 6 + 2 * std::size_t(index));
            const auto count = gsub.u16(set);
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::size_t lig = set + gsub.u16(set + 2 + 2 * k);
                // The component count includes the first glyph, which the coverage table has
                // already matched. A count of 2 therefore means that just one more glyph is
                // stored, and it must be `second`.
                if (gsub.u16(lig + 2) == 2 && gsub.u16(lig + 4) == second) return gsub.u16(lig);
            }
        }
    }
    return 0;
}

struct Face {
    const FreeType* ft = nullptr;
    FT_Face face = nullptr;
    Table gsub;
};

// The face, opened once; null when the library or the face is missing.
const Face* emojiFace() {
    static std::once_flag once;
    static Face face;
    // Set only after every step has worked. A failure at any point leaves it false for good, since
    // call_once does not run the body again after a normal return.
    static bool ready = false;
    std::call_once(once, [] {
        auto library = freeTypeLibrary.get();
        if (!library) return;
        face.ft = *library;
        FT_Library ft = nullptr;
        if (face.ft->init(&ft) != 0) return;
        for (const char* path : kEmojiFaces) {
            if (!std::filesystem::exists(path)) continue;
            if (face.ft->newFace(ft, path, 0, &face.face) == 0) break;
            // Cleared so that a failed open is not taken for a usable face after the loop.
            face.face = nullptr;
        }
        // The colour glyphs are stored as bitmaps of fixed sizes, so one of those sizes has to be
        // selected before a glyph is loaded.
        if (!face.face || face.face->num_fixed_sizes < 1 || face.ft->selectSize(face.face, 0) != 0) return;
        FT_ULong length = 0;
        const FT_ULong tag = FT_MAKE_TAG('G', 'S', 'U', 'B');
        // With a null buffer FreeType only reports the table's length. The second call then fills
        // a buffer of that size.
        if (face.ft->loadTable(face.face, tag, 0, nullptr, &length) != 0 || length == 0) return;
        face.gsub.bytes.resize(length);
        if (face.ft->loadTable(face.face, tag, 0, face.gsub.bytes.data(), &length) != 0) return;
        ready = true;
    });
    return ready ? &face : nullptr;
}

}  // namespace

std::optional<Bitmap> emojiFlag(std::string_view region) {
    if (region.size() != 2 || !std::isalpha(static_cast<unsigned char>(region[0])) ||
        !std::isalpha(static_cast<unsigned char>(region[1])))
        return std::nullopt;
    static std::mutex mutex;
    // Held until the pixels are copied: FreeType loads each glyph into the face's single glyph
    // slot, so a second caller would overwrite the bitmap being read.
    std::lock_guard lock(mutex);
    const Face* face = emojiFace();
    if (!face) return std::nullopt;
    const auto indicator = [&](char letter) {
        // The indicators follow the alphabet from U+1F1E6 for A, so "gb" gives U+1F1EC and
        // U+1F1E7.
        return face->ft->charIndex(face->face, 0x1F1E6 + FT_ULong(std::toupper(static_cast<unsigned char>(letter)) - 'A'));
    };
    const std::uint32_t glyph = ligature(face->gsub, indicator(region[0]), indicator(region[1]));
    if (glyph == 0 || face->ft->loadGlyph(face->face, glyph, FT_LOAD_COLOR) != 0) return std::nullopt;
    const FT_Bitmap& drawn = face->face->glyph->bitmap;
    if (drawn.pixel_mode != FT_PIXEL_MODE_BGRA || drawn.width == 0 || drawn.rows == 0) return std::nullopt;
    // The glyph's premultiplied BGRA rows as RGBA, then cropped to the flag
    // (its clear margins left out).
    Bitmap glyphPixels{int(drawn.width), int(drawn.rows), {}};
    glyphPixels.rgba.reserve(std::size_t(drawn.width) * drawn.rows * 4);
    for (unsigned y = 0; y < drawn.rows; ++y) {
        // The pitch is the distance in bytes between rows. It may include padding or be negative,
        // so it cannot be replaced by width * 4.
        const std::uint8_t* row = drawn.buffer + std::ptrdiff_t(y) * drawn.pitch;
        for (unsigned x = 0; x < drawn.width; ++x) {
            const std::uint8_t* p = row + std::size_t(x) * 4;
            const int a = p[3];
            // Undoes the premultiplication: a stored 64 at alpha 128 becomes 64 * 255 / 128 = 127.
            // A clear pixel gives 0 without dividing by zero, and the cap handles a colour larger
            // than its alpha.
            const auto un = [a](int c) { return std::uint8_t(a == 0 ? 0 : std::min(255, c * 255 / a)); };
            glyphPixels.rgba.insert(glyphPixels.rgba.end(), {un(p[2]), un(p[1]), un(p[0]), std::uint8_t(a)});
        }
    }
    const auto box = detail::paintedBox(glyphPixels, 16);
    if (!box) return std::nullopt;
    Bitmap out{box->width(), box->height(), {}};
    out.rgba.reserve(std::size_t(out.width) * std::size_t(out.height) * 4);
    // The bottom edge is itself a row of the flag, hence the <=.
    for (int y = box->top; y <= box->bottom; ++y) {
        const auto from = glyphPixels.rgba.begin() + (std::ptrdiff_t(y) * glyphPixels.width + box->left) * 4;
        out.rgba.insert(out.rgba.end(), from, from + std::ptrdiff_t(out.width) * 4);
    }
    return out;
}

Bitmap fittedBitmap(const Bitmap& source, int width, int height) {
    Bitmap out{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4, 0)};
    // An empty source leaves the whole result clear, and the return comes before any division by
    // its size.
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return out;
    // Aspect-fit, centred; each pixel the average of the source pixels it covers.
    const double scale = std::min(double(width) / source.width, double(height) / source.height);
    // A 200 x 100 source in a 20 x 20 target has scale 0.1 and covers 20 x 10 pixels. y0 is then
    // 5, so rows 0 to 4 and 15 to 19 stay clear.
    const double w = source.width * scale, h = source.height * scale;
    const double x0 = (width - w) / 2, y0 = (height - h) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double sx0 = (x - x0) / scale, sx1 = (x + 1 - x0) / scale;
            const double sy0 = (y - y0) / scale, sy1 = (y + 1 - y0) / scale;
            // Rounding outwards counts a partly covered source pixel as a whole one, so enlarging
            // still finds at least one pixel to read. The clamps keep the indices inside the
            // source.
            const int ax = std::max(0, int(std::floor(sx0))), bx = std::min(source.width, int(std::ceil(sx1)));
            const int ay = std::max(0, int(std::floor(sy0))), by = std::min(source.height, int(std::ceil(sy1)));
            if (ax >= bx || ay >= by) continue;
            double sum[4] = {0, 0, 0, 0};
            int n = 0;
            for (int sy = ay; sy < by; ++sy) {
                for (int sx = ax; sx < bx; ++sx) {
                    const auto* p = &source.rgba[(std::size_t(sy) * std::size_t(source.width) + std::size_t(sx)) * 4];
                    const double a = p[3] / 255.0;
                    // Colours are weighted by alpha so that clear pixels do not darken an edge.
                    // One opaque red pixel averaged with one clear pixel stays at red 255, with
                    // alpha 128.
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
                    sum[3] += a;
                    ++n;
                }
            }
            auto* o = &out.rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) o[c] = std::uint8_t(sum[3] > 0 ? std::lround(sum[c] / sum[3]) : 0);
            o[3] = std::uint8_t(std::lround(255 * sum[3] / n));
        }
    }
    return out;
}

}  // namespace platform::ui::assets
