#include "platform/screenshot/Screenshot.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>
#include <unicode/ushape.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/charts/LineChart.hpp"
#include "platform/core/LateLibrary.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/uikit/ContentModePlacement.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/GradientLayer.hpp"
#include "platform/uikit/GraphicsContext.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/ProgressView.hpp"
#include "platform/uikit/Responder.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/Slider.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/webkit/WebView.hpp"

namespace platform::screenshot {
namespace {
// cairo, and fontconfig with it, are opened by the first picture rather than
// at the program's start: with pixman, freetype, the X client libraries and
// the rest they bring, they are some twenty shared libraries that a run
// without a screenshot would load, relocate and initialise for nothing.
#define QUORVO_CAIRO_FUNCTIONS(X) \
    X(cairo_arc) \
    X(cairo_arc_negative) \
    X(cairo_clip) \
    X(cairo_clip_preserve) \
    X(cairo_close_path) \
    X(cairo_create) \
    X(cairo_curve_to) \
    X(cairo_debug_reset_static_data) \
    X(cairo_destroy) \
    X(cairo_fill) \
    X(cairo_fill_preserve) \
    X(cairo_font_options_create) \
    X(cairo_font_options_destroy) \
    X(cairo_font_options_set_hint_metrics) \
    X(cairo_get_current_point) \
    X(cairo_get_scaled_font) \
    X(cairo_glyph_free) \
    X(cairo_has_current_point) \
    X(cairo_image_surface_create) \
    X(cairo_image_surface_get_data) \
    X(cairo_image_surface_get_height) \
    X(cairo_image_surface_get_stride) \
    X(cairo_image_surface_get_width) \
    X(cairo_line_to) \
    X(cairo_mask) \
    X(cairo_matrix_init) \
    X(cairo_matrix_invert) \
    X(cairo_move_to) \
    X(cairo_new_path) \
    X(cairo_new_sub_path) \
    X(cairo_paint) \
    X(cairo_paint_with_alpha) \
    X(cairo_pattern_add_color_stop_rgba) \
    X(cairo_pattern_create_for_surface) \
    X(cairo_pattern_create_linear) \
    X(cairo_pattern_destroy) \
    X(cairo_pattern_set_extend) \
    X(cairo_pattern_set_filter) \
    X(cairo_pop_group_to_source) \
    X(cairo_push_group) \
    X(cairo_rectangle) \
    X(cairo_restore) \
    X(cairo_save) \
    X(cairo_scale) \
    X(cairo_scaled_font_text_to_glyphs) \
    X(cairo_select_font_face) \
    X(cairo_set_font_matrix) \
    X(cairo_set_font_options) \
    X(cairo_set_font_size) \
    X(cairo_set_line_width) \
    X(cairo_set_source) \
    X(cairo_set_source_rgb) \
    X(cairo_set_source_rgba) \
    X(cairo_show_text) \
    X(cairo_status_to_string) \
    X(cairo_stroke) \
    X(cairo_surface_destroy) \
    X(cairo_surface_flush) \
    X(cairo_surface_mark_dirty) \
    X(cairo_surface_status) \
    X(cairo_text_extents) \
    X(cairo_transform) \
    X(cairo_translate)
#define QUORVO_FONTCONFIG_FUNCTIONS(X) X(FcFini)

struct Drawing {
#define QUORVO_DRAWING_POINTER(name) decltype(&::name) name = nullptr;
    QUORVO_CAIRO_FUNCTIONS(QUORVO_DRAWING_POINTER)
    QUORVO_FONTCONFIG_FUNCTIONS(QUORVO_DRAWING_POINTER)
#undef QUORVO_DRAWING_POINTER
};

Drawing openDrawing() {
    Drawing d;
#define QUORVO_DRAWING_SYMBOL(name) LateSymbol{#name, slot(d.name)},
    const LateSymbol cairo[] = {QUORVO_CAIRO_FUNCTIONS(QUORVO_DRAWING_SYMBOL)};
    const LateSymbol fontconfig[] = {QUORVO_FONTCONFIG_FUNCTIONS(QUORVO_DRAWING_SYMBOL)};
#undef QUORVO_DRAWING_SYMBOL
    auto error = openLateLibrary("libcairo.so.2", cairo);
    if (!error) error = openLateLibrary("libfontconfig.so.1", fontconfig);
    if (error) throw ScreenshotError("cannot draw: " + *error);
    return d;
}

// The drawing library, opened once; throws ScreenshotError when it cannot be.
const Drawing& lib() {
    static const Drawing drawing = openDrawing();
    return drawing;
}


using ui::Color;
using ui::Rect;

// Views more transparent than this are not drawn (as hit-testing skips them).
constexpr double kInvisibleAlpha = 0.01;
// The look of the parts the platform draws itself.
constexpr Color kFieldBorder{0.8, 0.8, 0.8, 1};
constexpr Color kMissingImageFill{0.93, 0.93, 0.94, 1};
constexpr Color kMissingImageEdge{0.6, 0.6, 0.62, 1};
constexpr Color kSwitchOff = Color::systemGray5();
constexpr Color kTrack{0.47, 0.47, 0.5, 0.2};
// A search bar's field: a grey fill that reads on a light and a dark bar,
// its magnifier in the system's secondary grey.
constexpr Color kSearchFieldFill{0.46, 0.46, 0.5, 0.24};
constexpr Color kSearchIcon{0.56, 0.56, 0.58, 1};
constexpr double kSearchFieldRadius = 10;
constexpr double kSearchIconSize = 16;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { lib().cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { lib().cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

void setColor(cairo_t* cr, const Color& c) { lib().cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// A rectangle with the given corners rounded (the layer's corner mask).
void roundedRect(cairo_t* cr, const Rect& r, double radius, unsigned corners) {
    radius = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2);
    const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    if (radius <= 0) {
        lib().cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double pi = std::numbers::pi;
    auto corner = [&](unsigned bit, double cx, double cy, double from, double fallbackX, double fallbackY) {
        if (corners & bit) lib().cairo_arc(cr, cx, cy, radius, from, from + pi / 2);
        else lib().cairo_line_to(cr, fallbackX, fallbackY);
    };
    lib().cairo_new_sub_path(cr);
    corner(ui::CornerMask::maxXMinY, x + w - radius, y + radius, -pi / 2, x + w, y);
    corner(ui::CornerMask::maxXMaxY, x + w - radius, y + h - radius, 0, x + w, y + h);
    corner(ui::CornerMask::minXMaxY, x + radius, y + h - radius, pi / 2, x, y + h);
    corner(ui::CornerMask::minXMinY, x + radius, y + radius, pi, x, y);
    lib().cairo_close_path(cr);
}

void appendPath(cairo_t* cr, const ui::BezierPath& path) {
    using Kind = ui::BezierPath::ElementKind;
    lib().cairo_new_path(cr);
    for (const auto& e : path.elements()) {
        switch (e.kind) {
        case Kind::moveTo:
            if (!e.points.empty()) lib().cairo_move_to(cr, e.points.back().x, e.points.back().y);
            break;
        case Kind::lineTo:
            if (!e.points.empty()) lib().cairo_line_to(cr, e.points.back().x, e.points.back().y);
            break;
        case Kind::quadCurveTo:
            if (e.points.size() >= 2) {
                double x0 = 0, y0 = 0;
                if (lib().cairo_has_current_point(cr)) lib().cairo_get_current_point(cr, &x0, &y0);
                const auto& c = e.points[0];
                const auto& p = e.points[1];
                lib().cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0),
                               p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
            }
            break;
        case Kind::curveTo:
            if (e.points.size() >= 3) {
                lib().cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                               e.points[2].x, e.points[2].y);
            }
            break;
        case Kind::arc:
            if (e.clockwise) lib().cairo_arc(cr, e.center.x, e.center.y, e.radius, e.startAngle, e.endAngle);
            else lib().cairo_arc_negative(cr, e.center.x, e.center.y, e.radius, e.startAngle, e.endAngle);
            break;
        case Kind::close:
            lib().cairo_close_path(cr);
            break;
        }
    }
}

// cairo's font faces and fontconfig's configuration live until the process
// ends; they are given back at exit so that a leak checker sees none.
void releaseFontsAtExit() {
    static const bool registered = [] {
        std::atexit([] {
            lib().cairo_debug_reset_static_data();
            lib().FcFini();
        });
        return true;
    }();
    (void)registered;
}

// The text with every byte that is not part of well-formed UTF-8 replaced
// by U+FFFD: cairo refuses malformed text and then draws nothing more.
// The font a label draws its text in: its own, or, when it shrinks its text
// to fit and the text does not, the largest size down to its minimum scale
// at which the text fits its frame (the smallest when none does).
ui::Font drawnFont(const ui::Label& label, const std::string& text, const ui::TextLayoutRequest& request,
                   double height) {
    const ui::Font font = label.font();
    const auto fits = [&](const ui::Font& f) {
        const auto layout = ui::TextMetrics::layout(text, f, request);
        return !layout.truncated && (layout.lines.size() <= 1 || double(layout.lines.size()) * f.lineHeight() <= height);
    };
    if (!label.adjustsFontSizeToFitWidth || label.minimumScaleFactor <= 0 || label.minimumScaleFactor >= 1 || fits(font))
        return font;
    for (double scale = 0.98; scale > label.minimumScaleFactor; scale -= 0.02) {
        const ui::Font smaller = font.withSize(font.pointSize() * scale);
        if (fits(smaller)) return smaller;
    }
    return font.withSize(font.pointSize() * label.minimumScaleFactor);
}

std::string drawable(std::string_view text) {
    if (isValidUTF8(text)) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (n != 0 && i + n <= text.size() && isValidUTF8(text.substr(i, n))) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\uFFFD";
            ++i;
        }
    }
    return out;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A line's characters in the order they stand on the screen, left to right:
// a right-to-left stretch (Hebrew, Arabic) reversed as the bidirectional
// algorithm orders it, mirrored brackets and all, and Arabic letters in
// their joined forms (the presentation forms the faces have), one for one.
// A line with nothing right-to-left is given back as it is.
std::string visualOrder(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    icu::UnicodeString logical = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
    if (!bidi) return std::string(text);
    ubidi_setPara(bidi.get(), logical.getBuffer(), logical.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_FAILURE(status) || ubidi_getDirection(bidi.get()) == UBIDI_LTR) return std::string(text);
    std::vector<UChar> shaped(std::size_t(logical.length()) + 1);
    const std::int32_t length =
        u_shapeArabic(logical.getBuffer(), logical.length(), shaped.data(), std::int32_t(shaped.size()),
                      U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
                      &status);
    if (U_FAILURE(status)) return std::string(text);
    ubidi_setPara(bidi.get(), shaped.data(), length, UBIDI_DEFAULT_LTR, nullptr, &status);
    std::vector<UChar> visual(std::size_t(length) + 1);
    const std::int32_t written = ubidi_writeReordered(bidi.get(), visual.data(), std::int32_t(visual.size()),
                                                      UBIDI_DO_MIRRORING, &status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    icu::UnicodeString(visual.data(), written).toUTF8String(out);
    return out;
}

// The text without its variation selectors (U+FE0E, U+FE0F).
std::string withoutVariationSelectors(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == "\uFE0E" || text.substr(i, 3) == "\uFE0F") {
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// What the drawing face is given for a line: a tab as the blank it lays out
// as (the face has no glyph for it and would draw a missing-glyph box).
std::string glyphsOf(std::string_view line) {
    std::string out(line);
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

// An image surface of the bitmap's pixels (cairo keeps premultiplied BGRA
// in native words); null for a bitmap whose size and pixels disagree.
Surface surfaceOf(const ui::Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.rgba.size() != std::size_t(bitmap.width) * std::size_t(bitmap.height) * 4) {
        return nullptr;
    }
    Surface surface(lib().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height));
    if (lib().cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    lib().cairo_surface_flush(surface.get());
    unsigned char* data = lib().cairo_image_surface_get_data(surface.get());
    const int stride = lib().cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < bitmap.width; ++x) {
            const auto* p = &bitmap.rgba[(std::size_t(y) * bitmap.width + x) * 4];
            const std::uint32_t a = p[3];
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    lib().cairo_surface_mark_dirty(surface.get());
    return surface;
}

ui::Bitmap bitmapOf(cairo_surface_t* surface) {
    lib().cairo_surface_flush(surface);
    ui::Bitmap out;
    out.width = lib().cairo_image_surface_get_width(surface);
    out.height = lib().cairo_image_surface_get_height(surface);
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    const unsigned char* data = lib().cairo_image_surface_get_data(surface);
    const int stride = lib().cairo_image_surface_get_stride(surface);
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < out.width; ++x) {
            const std::uint32_t px = row[x];
            const std::uint32_t a = px >> 24;
            auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            auto* o = &out.rgba[(std::size_t(y) * out.width + x) * 4];
            o[0] = std::uint8_t(un((px >> 16) & 0xff));
            o[1] = std::uint8_t(un((px >> 8) & 0xff));
            o[2] = std::uint8_t(un(px & 0xff));
            o[3] = std::uint8_t(a);
        }
    }
    return out;
}

class Painter {
public:
    // Glyph advances are kept exact (not rounded to whole pixels), so that a
    // line of glyphs ends where the layout's advances end.
    explicit Painter(cairo_t* cr) : cr_(cr) {
        std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
            lib().cairo_font_options_create(), lib().cairo_font_options_destroy);
        lib().cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        lib().cairo_set_font_options(cr_, options.get());
    }

    // Draws the view in its superview's bounds space (the current one).
    void view(const ui::View& v) {
        if (v.isHidden() || v.alpha() < kInvisibleAlpha) return;
        const Rect b = v.bounds();
        const auto t = v.transform();
        cairo_matrix_t m;
        lib().cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_matrix_t inverse = m;
        // A transform that flattens the view (a zero scale) leaves nothing to see.
        if (lib().cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
        lib().cairo_save(cr_);
        lib().cairo_translate(cr_, v.center().x, v.center().y);
        lib().cairo_transform(cr_, &m);
        lib().cairo_translate(cr_, -b.size.width / 2 - b.origin.x, -b.size.height / 2 - b.origin.y);
        body(v);
        lib().cairo_restore(cr_);
    }

    // Draws the view at the origin at its own size (its place and transform
    // in a superview left out).
    void root(const ui::View& v) {
        if (v.isHidden() || v.alpha() < kInvisibleAlpha) return;
        lib().cairo_save(cr_);
        lib().cairo_translate(cr_, -v.bounds().origin.x, -v.bounds().origin.y);
        body(v);
        lib().cairo_restore(cr_);
    }

    // The software keyboard over the windows, where it stands: its panel
    // and the key caps with their characters, in the rows of a letter
    // keyboard (shift, delete, "123", space and return on theirs), or the
    // digits' pad for a number or phone field, light or dark as the focused
    // field asks.
    void keyboard(const Rect& frame) {
        const auto* field = dynamic_cast<const ui::TextField*>(ui::Responder::currentFirstResponder());
        const bool dark = field && field->traits.keyboardAppearance == ui::KeyboardAppearance::dark;
        const Color panel = dark ? Color{0.17, 0.17, 0.18, 1} : Color{0.82, 0.83, 0.85, 1};
        const Color key = dark ? Color{0.42, 0.42, 0.44, 1} : Color::white();
        const Color ink = dark ? Color::white() : Color::black();
        lib().cairo_rectangle(cr_, frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
        setColor(cr_, panel);
        lib().cairo_fill(cr_);
        // Ten keys to a row 6 points apart, rows 42 points high and 12 apart.
        const double gap = 6, pitch = (frame.size.width - gap / 2) / 10, keyWidth = pitch - gap, keyHeight = 42;
        const double rowsTop = frame.origin.y + 8;
        const auto cap = [&](double x, double row, double width, std::string_view label, double size) {
            const Rect area{{frame.origin.x + gap / 2 + x, rowsTop + row * (keyHeight + 12)}, {width, keyHeight}};
            roundedRect(cr_, area, 5, ui::CornerMask::all);
            setColor(cr_, key);
            lib().cairo_fill(cr_);
            if (label.empty()) return;
            const auto font = ui::Font::systemFont(size);
            useFont(font);
            text({std::string(label)}, font, ink, ui::TextAlignment::center, area,
                 area.origin.y + (keyHeight - font.lineHeight()) / 2);
        };
        const auto type = field ? field->traits.keyboardType : ui::KeyboardType::defaultType;
        if (type == ui::KeyboardType::numberPad || type == ui::KeyboardType::phonePad ||
            type == ui::KeyboardType::decimalPad || type == ui::KeyboardType::asciiCapableNumberPad) {
            // The digits' pad: four rows of three wide keys, the last row's
            // middle the zero (the phone pad's corners "+*#" and delete).
            static constexpr std::array<std::string_view, 12> kDigits{"1", "2", "3", "4", "5", "6",
                                                                      "7", "8", "9", "", "0", "\u232B"};
            const double third = (frame.size.width - gap / 2) / 3;
            for (int row = 0; row < 4; ++row) {
                for (int k = 0; k < 3; ++k) {
                    std::string_view label = kDigits[std::size_t(row * 3 + k)];
                    if (row == 3 && k == 0) {
                        label = type == ui::KeyboardType::phonePad      ? "+*#"
                                : type == ui::KeyboardType::decimalPad ? "."
                                                                       : "";
                    }
                    cap(k * third, row, third - gap, label, 24);
                }
            }
            return;
        }
        static constexpr std::string_view kRows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        for (int k = 0; k < 10; ++k) cap(k * pitch, 0, keyWidth, kRows[0].substr(std::size_t(k), 1), 22);
        for (int k = 0; k < 9; ++k) cap(pitch / 2 + k * pitch, 1, keyWidth, kRows[1].substr(std::size_t(k), 1), 22);
        cap(0, 2, pitch * 1.4 - gap, "\u21E7", 18);
        for (int k = 0; k < 7; ++k) cap(pitch * 1.5 + k * pitch, 2, keyWidth, kRows[2].substr(std::size_t(k), 1), 22);
        cap(pitch * 8.6, 2, pitch * 1.4 - gap, "\u232B", 18);
        cap(0, 3, pitch * 2.5 - gap, "123", 16);
        cap(pitch * 2.5, 3, pitch * 5 - gap, "space", 16);
        cap(pitch * 7.5, 3, pitch * 2.5 - gap, "return", 16);
    }

    std::vector<std::string> texts;

private:
    // The view in its own bounds space: background, layers, content,
    // subviews and border, at the view's alpha.
    void body(const ui::View& v) {
        const Rect b = v.bounds();
        const bool group = v.alpha() < 1;
        if (group) lib().cairo_push_group(cr_);

        const auto& layer = v.layer();
        const double radius = layer.cornerRadius();
        if (auto bg = v.backgroundColor(); bg && bg->alpha > 0) {
            roundedRect(cr_, b, radius, layer.maskedCorners);
            setColor(cr_, *bg);
            lib().cairo_fill(cr_);
            barBehindStatusBar(v, *bg);
        }
        if (v.clipsToBounds()) {
            roundedRect(cr_, b, radius, layer.maskedCorners);
            lib().cairo_clip(cr_);
        }
        if (layer.contents) image(*layer.contents, b, ui::ContentMode::scaleToFill, v.tintColor());
        for (const auto& sub : layer.sublayers()) sublayer(*sub);
        content(v);
        for (const auto& sub : v.subviews()) view(*sub);
        if (layer.borderWidth > 0 && layer.borderColor) {
            const double inset = layer.borderWidth / 2;
            roundedRect(cr_, {{b.origin.x + inset, b.origin.y + inset},
                              {b.size.width - 2 * inset, b.size.height - 2 * inset}},
                        std::max(0.0, radius - inset), layer.maskedCorners);
            setColor(cr_, *layer.borderColor);
            lib().cairo_set_line_width(cr_, layer.borderWidth);
            lib().cairo_stroke(cr_);
        }

        if (group) {
            lib().cairo_pop_group_to_source(cr_);
            lib().cairo_paint_with_alpha(cr_, v.alpha());
        }
    }

    // The parts of a view that its class draws.
    void content(const ui::View& v) {
        const Rect b = v.bounds();
        ownDrawing(v, b);
        if (const auto* barButton = dynamic_cast<const ui::BarButton*>(&v)) {
            barButtonContent(*barButton);
        } else if (const auto* field = dynamic_cast<const ui::TextField*>(&v)) {
            textField(*field);
        } else if (const auto* label = dynamic_cast<const ui::Label*>(&v)) {
            const auto attributed = label->attributedText();
            if (attributed && !attributed->string().empty()) {
                // Laid out as the label lays it out, in its runs' fonts (a
                // button's attributed title in the title's), and each run
                // drawn in its own font.
                const ui::TextLayoutRequest request{b.size.width, label->numberOfLines(), label->lineBreakMode()};
                // A label that shrinks its text to fit is drawn at the size it
                // shrank to, in its own font.
                const ui::Font shrunk = drawnFont(*label, attributed->string(), request, b.size.height);
                const bool shrinks = shrunk.pointSize() != label->font().pointSize();
                const auto laidOut = shrinks ? ui::TextMetrics::layout(attributed->string(), shrunk, request)
                                             : ui::TextMetrics::layout(*attributed, label->font(), request);
                const auto& lines = laidOut.lines;
                const ui::Font font = shrinks ? shrunk : label->font();
                // The lines with their paragraphs' spacing, as the layout
                // placed them, centred in the label.
                const double height = laidOut.size.height;
                attachments_ = attachmentsOf(*label);
                nextAttachment_ = 0;
                // A shrunk text is laid out, and so drawn, in the one shrunk font.
                textRuns_ = textRunsOf(attributed, label->textColor(), shrinks ? nullptr : &font);
                laidOut_ = &laidOut;
                text(lines, font, label->textColor(), label->textAlignment, b, b.origin.y + (b.size.height - height) / 2);
                laidOut_ = nullptr;
                attachments_.clear();
                nextAttachment_ = 0;
                textRuns_ = {};
            }
        } else if (const auto* textView = dynamic_cast<const ui::TextView*>(&v)) {
            const std::string shown = textView->text();
            if (!shown.empty()) {
                // The text container's insets and its line fragments'
                // padding, as the view measures its text.
                const auto inset = textView->textContainerInset;
                const double padding = textView->lineFragmentPadding;
                const Rect area{{b.origin.x + inset.left + padding, b.origin.y},
                                {std::max(0.0, b.size.width - inset.left - inset.right - 2 * padding), b.size.height}};
                // Laid out as the view measures it: in its runs' fonts when
                // its text is attributed.
                const ui::TextLayoutRequest request{area.size.width, 0, ui::LineBreakMode::byWordWrapping};
                const auto attributed = textView->attributedText();
                const auto laidOut = attributed && attributed->string() == shown
                                         ? ui::TextMetrics::layout(*attributed, textView->font, request)
                                         : ui::TextMetrics::layout(shown, textView->font, request);
                textRuns_ = textRunsOf(attributed, textView->drawnTextColor(), &textView->font);
                laidOut_ = &laidOut;
                text(laidOut.lines, textView->font, textView->drawnTextColor(), textView->textAlignment, area,
                     b.origin.y + inset.top);
                laidOut_ = nullptr;
                textRuns_ = {};
            }
        } else if (const auto* imageView = dynamic_cast<const ui::ImageView*>(&v)) {
            const auto& shown = imageView->isHighlighted && imageView->highlightedImage()
                                    ? imageView->highlightedImage()
                                    : imageView->image();
            if (shown && !shown->isEmpty()) image(*shown, b, imageView->contentMode, imageView->tintColor());
        } else if (const auto* button = dynamic_cast<const ui::Button*>(&v)) {
            if (auto background = button->currentBackgroundImage()) {
                image(*background, button->backgroundRect(b), ui::ContentMode::scaleToFill, button->tintColor());
            }
        } else if (const auto* segments = dynamic_cast<const ui::SegmentedControl*>(&v)) {
            segmentedControl(*segments);
        } else if (const auto* toggle = dynamic_cast<const ui::Switch*>(&v)) {
            switchControl(*toggle);
        } else if (const auto* slider = dynamic_cast<const ui::Slider*>(&v)) {
            sliderControl(*slider);
        } else if (const auto* progress = dynamic_cast<const ui::ProgressView*>(&v)) {
            const double fraction = std::clamp(double(progress->progress()), 0.0, 1.0);
            bar(b, progress->trackTintColor.value_or(kTrack), fraction,
                progress->progressTintColor.value_or(progress->tintColor()));
        } else if (const auto* page = dynamic_cast<const web::WebView*>(&v)) {
            webPage(*page, b);
        } else if (const auto* chart = dynamic_cast<const charts::LineChartView*>(&v)) {
            if (chart->data() && b.size.width >= 1 && b.size.height >= 1) {
                const auto drawn = chart->render();
                if (drawn.bitmap()) bitmap(*drawn.bitmap(), b);
            }
        }
    }

    // A navigation bar on the top edge of its window's safe area reaches up
    // behind the status bar to the screen's top, as the system draws it.
    void barBehindStatusBar(const ui::View& v, const Color& background) {
        if (!dynamic_cast<const ui::NavigationBar*>(&v)) return;
        const auto* window = v.window();
        if (!window) return;
        const Rect b = v.bounds();
        const double top = v.convert(b, nullptr).minY();
        const double safeTop = window->safeAreaInsets().top;
        if (top <= 0 || std::abs(top - safeTop) > 0.5) return;
        lib().cairo_rectangle(cr_, b.origin.x, b.origin.y - top, b.size.width, top);
        setColor(cr_, background);
        lib().cairo_fill(cr_);
    }

    // What the view's own draw(rect) fills (the memo screen's level bars).
    // Its clearing erases only what it drew before, which a picture does not
    // hold: the background under it stays.
    void ownDrawing(const ui::View& v, const Rect& b) {
        const auto drawn = ui::GraphicsContext::display(const_cast<ui::View&>(v), b);
        for (const auto& command : drawn.commands()) {
            if (command.kind != ui::GraphicsContext::Command::Kind::fill || command.fillColor.alpha <= 0) continue;
            const Rect& r = command.rect;
            lib().cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
            setColor(cr_, command.fillColor);
            lib().cairo_fill(cr_);
        }
    }

    // A bar button item as the navigation bar shows it, in the button's tint:
    // a back button's chevron (or the bar's back indicator image) before its
    // title; another item's image, else its title.
    void barButtonContent(const ui::BarButton& button) {
        const Rect b = button.bounds();
        const auto& item = *button.item();
        if (item.customView()) return;  // a view of its own, drawn as a subview
        const Color tint = button.isEnabled() ? button.tintColor() : button.tintColor().withAlphaComponent(0.35);
        const auto font = ui::Font::systemFont(17);
        double x = b.origin.x + 8;
        if (button.isBackButton()) {
            const auto* bar = dynamic_cast<const ui::NavigationBar*>(button.superview());
            if (bar && bar->backIndicatorImage && !bar->backIndicatorImage->isEmpty()) {
                const ui::Size size = bar->backIndicatorImage->size();
                image(*bar->backIndicatorImage, {{x, b.origin.y + (b.size.height - size.height) / 2}, size},
                      ui::ContentMode::scaleToFill, tint);
                x += size.width + 6;
            } else {
                const double midY = b.origin.y + b.size.height / 2;
                lib().cairo_new_path(cr_);
                lib().cairo_move_to(cr_, x + 9, midY - 10);
                lib().cairo_line_to(cr_, x + 1, midY);
                lib().cairo_line_to(cr_, x + 9, midY + 10);
                setColor(cr_, tint);
                lib().cairo_set_line_width(cr_, 3);
                lib().cairo_stroke(cr_);
                x += 16;
            }
        } else if (item.image() && !item.image()->isEmpty()) {
            const ui::Size size = item.image()->size();
            auto shown = *item.image();
            if (shown.renderingMode() == ui::ImageRenderingMode::automatic) {
                shown = shown.withRenderingMode(ui::ImageRenderingMode::alwaysTemplate);
            }
            image(shown, {{b.origin.x + (b.size.width - size.width) / 2, b.origin.y + (b.size.height - size.height) / 2},
                          size},
                  ui::ContentMode::scaleToFill, tint);
            return;
        }
        const std::string title = item.displayTitle();
        if (title.empty()) return;
        const Rect area{{x, b.origin.y}, {std::max(0.0, b.origin.x + b.size.width - x), b.size.height}};
        text({title}, font, tint, button.isBackButton() ? ui::TextAlignment::left : ui::TextAlignment::center, area,
             b.origin.y + (b.size.height - font.lineHeight()) / 2);
    }

    void textField(const ui::TextField& field) {
        const Rect b = field.bounds();
        if (const auto* bar = dynamic_cast<const ui::SearchBar*>(field.superview())) {
            searchField(field, *bar);
            return;
        }
        switch (field.borderStyle) {
        case ui::TextBorderStyle::none:
            break;
        case ui::TextBorderStyle::line:
        case ui::TextBorderStyle::bezel:
            lib().cairo_rectangle(cr_, b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1);
            setColor(cr_, field.borderStyle == ui::TextBorderStyle::line ? Color::black() : Color::gray());
            lib().cairo_set_line_width(cr_, 1);
            lib().cairo_stroke(cr_);
            break;
        case ui::TextBorderStyle::roundedRect:
            roundedRect(cr_, {{b.origin.x + 0.5, b.origin.y + 0.5}, {b.size.width - 1, b.size.height - 1}}, 5,
                        ui::CornerMask::all);
            setColor(cr_, kFieldBorder);
            lib().cairo_set_line_width(cr_, 1);
            lib().cairo_stroke(cr_);
            break;
        }
        const double pad = field.borderStyle == ui::TextBorderStyle::roundedRect ? 7 : 2;
        const Rect area{{b.origin.x + pad, b.origin.y}, {std::max(0.0, b.size.width - 2 * pad), b.size.height}};
        const double top = b.origin.y + (b.size.height - field.font.lineHeight()) / 2;
        // displayText() is the dots of a secure field: its text is never drawn.
        if (const std::string shown = field.displayText(); !shown.empty()) {
            text({shown}, field.font, field.drawnTextColor(), field.textAlignment, area, top);
        } else if (field.placeholder() && !field.placeholder()->empty()) {
            // The attributed placeholder's colour, else the system's grey.
            text({*field.placeholder()}, field.font, field.drawnPlaceholderColor(), field.textAlignment, area, top);
        }
    }

    // A search bar's field as the system draws it: a rounded grey field,
    // the magnifier (the bar's own search icon when it has one) at its
    // leading edge, the text or the placeholder after it.
    void searchField(const ui::TextField& field, const ui::SearchBar& bar) {
        const Rect b = field.bounds();
        roundedRect(cr_, b, kSearchFieldRadius, ui::CornerMask::all);
        setColor(cr_, kSearchFieldFill);
        lib().cairo_fill(cr_);
        const Rect icon{{b.origin.x + 8, b.origin.y + (b.size.height - kSearchIconSize) / 2},
                        {kSearchIconSize, kSearchIconSize}};
        if (const auto own = bar.image(ui::SearchBarIcon::search)) {
            image(*own, icon, ui::ContentMode::scaleAspectFit, kSearchIcon);
        } else {
            // A ring and its handle, down to the right.
            const double radius = kSearchIconSize * 0.34;
            const double cx = icon.origin.x + radius + 1, cy = icon.origin.y + radius + 1;
            lib().cairo_new_path(cr_);
            lib().cairo_arc(cr_, cx, cy, radius, 0, 2 * std::numbers::pi);
            lib().cairo_move_to(cr_, cx + radius * 0.72, cy + radius * 0.72);
            lib().cairo_line_to(cr_, icon.origin.x + kSearchIconSize - 1, icon.origin.y + kSearchIconSize - 1);
            setColor(cr_, kSearchIcon);
            lib().cairo_set_line_width(cr_, 2);
            lib().cairo_stroke(cr_);
        }
        const double textLeft = icon.origin.x + kSearchIconSize + 6;
        const Rect area{{textLeft, b.origin.y}, {std::max(0.0, b.origin.x + b.size.width - 8 - textLeft), b.size.height}};
        const double top = b.origin.y + (b.size.height - field.font.lineHeight()) / 2;
        if (const std::string shown = field.displayText(); !shown.empty()) {
            text({shown}, field.font, field.drawnTextColor(), field.textAlignment, area, top);
        } else if (field.placeholder() && !field.placeholder()->empty()) {
            text({*field.placeholder()}, field.font, field.drawnPlaceholderColor(), field.textAlignment, area, top);
        }
    }

    // The images of a label's attachments, in the order of the text.
    static std::vector<ui::Image> attachmentsOf(const ui::Label& label) {
        std::vector<ui::Image> out;
        const auto attributed = label.attributedText();
        if (!attributed) return out;
        for (const auto& run : attributed->runs()) {
            const auto& attachment = run.attributes.attachment;
            if (!attachment) continue;
            std::optional<ui::Image> image = attachment->image;
            if (!image && !attachment->contents.empty()) image = ui::Image::fromData(attachment->contents);
            if (!image) image = ui::Image();
            const Rect bounds = attachment->bounds;
            if (bounds.size.width > 0 && bounds.size.height > 0) {
                out.push_back(image->bitmap() ? ui::Image::fromBitmap(*image->bitmap(),
                                                                     image->bitmap()->width / bounds.size.width)
                                              : ui::Image(image->name(), bounds.size));
            } else {
                out.push_back(*image);
            }
        }
        return out;
    }

    // The colours and fonts of a text's attributed runs, as byte ranges of
    // its text (runs count UTF-16 units).
    struct TextRun {
        std::size_t begin = 0;
        std::size_t end = 0;
        Color color;
        std::optional<Color> background;  // a marked run (a search's match)
        std::optional<ui::Font> font;     // the run's own font, when it has one
        std::optional<Color> underline;   // an underlined run (a link), in this colour
    };
    struct TextRuns {
        std::string text;
        std::vector<TextRun> runs;
        std::size_t searchFrom = 0;  // where the next drawn line is looked for
    };
    // The runs of a text drawn in `base` and `baseFont` unless a run says
    // otherwise: none when every run is drawn alike. Without `baseFont` the
    // runs' fonts are not used (a text laid out in one font).
    static TextRuns textRunsOf(const std::optional<ui::AttributedString>& attributed, const Color& base,
                               const ui::Font* baseFont) {
        TextRuns out;
        if (!attributed) return out;
        bool mixed = false;
        for (const auto& run : attributed->runs()) {
            const auto& a = run.attributes;
            mixed = mixed || (a.foregroundColor && *a.foregroundColor != base) || a.backgroundColor ||
                    (baseFont && a.font && *a.font != *baseFont) ||
                    (a.underlineStyle && *a.underlineStyle != ui::UnderlineStyle::none);
        }
        if (!mixed) return out;
        out.text = attributed->string();
        // The byte offset of each UTF-16 offset that starts a character.
        std::vector<std::size_t> byteAt;
        for (std::size_t i = 0; i < out.text.size();) {
            const auto lead = static_cast<unsigned char>(out.text[i]);
            const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            byteAt.push_back(i);
            if (bytes == 4) byteAt.push_back(i);  // a surrogate pair
            i += bytes;
        }
        byteAt.push_back(out.text.size());
        auto toByte = [&](long offset16) {
            return byteAt[std::size_t(std::clamp(offset16, 0L, long(byteAt.size()) - 1))];
        };
        for (const auto& run : attributed->runs()) {
            const auto& a = run.attributes;
            const Color color = a.foregroundColor.value_or(base);
            std::optional<Color> underline;
            if (a.underlineStyle && *a.underlineStyle != ui::UnderlineStyle::none) underline = a.underlineColor.value_or(color);
            out.runs.push_back({toByte(run.range.location), toByte(run.range.end()), color, a.backgroundColor,
                                baseFont ? a.font : std::nullopt, underline});
        }
        return out;
    }

    // A piece of a drawn line in one run: bytes [from, to) of the line.
    struct Piece {
        std::size_t from = 0;
        std::size_t to = 0;
        const TextRun* run = nullptr;  // none: the text's own colour and font
    };
    // The pieces of the next drawn line by the runs of the text (the whole
    // line, in the text's colour and font, when it has no runs or the line
    // is not the text's own, as a shortened one).
    std::vector<Piece> piecesOf(const std::string& line, bool asLaidOut) {
        TextRuns& c = textRuns_;
        const std::size_t at = c.runs.empty() || !asLaidOut ? std::string::npos : c.text.find(line, c.searchFrom);
        if (at == std::string::npos) return {{0, line.size(), nullptr}};
        c.searchFrom = at + line.size();
        std::vector<Piece> pieces;
        std::size_t from = 0;
        while (from < line.size()) {
            const std::size_t offset = at + from;
            Piece piece{from, line.size(), nullptr};
            for (const auto& run : c.runs) {
                if (offset >= run.begin && offset < run.end) {
                    piece.run = &run;
                    piece.to = std::min(piece.to, run.end - at);
                    break;
                }
            }
            pieces.push_back(piece);
            from = piece.to;
        }
        return pieces;
    }

    // The faces a text is drawn from, in the order they are tried for a
    // character: the monospaced face that the layout's advances follow, the
    // proportional one (Hebrew, for one), a face with ideographs, kana and
    // Hangul, and the colour emoji (tried first for a character that shows
    // as an emoji). fontconfig opens each when a text first needs it, so a
    // picture of Latin text loads only the first.
    enum Face { monospaced, proportional, ideographs, emoji, kFaceCount };
    static constexpr const char* kFaceFamilies[kFaceCount] = {"monospace", "sans-serif", "WenQuanYi Micro Hei",
                                                              "Noto Color Emoji"};

    // Selects the drawing face for `font`, at the font's point size, its
    // glyphs as wide as the layout's advance for the font (narrowed by
    // `narrower`). The layout gives every character the same advance (a
    // wide one twice that), so the face is a monospaced one, scaled across
    // to that advance: a line of it is as wide as the layout measured, in
    // every size and weight alike. Characters it lacks are drawn from the
    // other faces (showGlyphs).
    void useFont(const ui::Font& font, double narrower = 1) {
        font_ = font;
        narrower_ = narrower;
        slant_ = font.isItalic() ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL;
        weight_ = font.weight() >= ui::FontWeight::semibold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL;
        const double size = font.pointSize();
        selectFace(monospaced, size);
        cairo_text_extents_t extents;
        lib().cairo_text_extents(cr_, "0", &extents);
        across_ = extents.x_advance > 0 ? size * font.advance() / extents.x_advance : size;
        selectFace(monospaced, across_ * narrower_);
    }

    void selectFace(Face face, double across) {
        cairo_matrix_t matrix;
        lib().cairo_select_font_face(cr_, kFaceFamilies[face], slant_, weight_);
        lib().cairo_matrix_init(&matrix, across, 0, 0, font_.pointSize(), 0, 0);
        lib().cairo_set_font_matrix(cr_, &matrix);
    }

    // Whether the face selected now has a glyph for every character of
    // `text` (a tab is drawn as a blank).
    bool hasGlyphs(std::string_view text) {
        const std::string checked = glyphsOf(text);
        if (checked.empty()) return true;
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        const auto status = lib().cairo_scaled_font_text_to_glyphs(lib().cairo_get_scaled_font(cr_), 0, 0, checked.data(),
                                                                   int(checked.size()), &glyphs, &count, nullptr,
                                                                   nullptr, nullptr);
        bool all = status == CAIRO_STATUS_SUCCESS;
        for (int i = 0; all && i < count; ++i) all = glyphs[i].index != 0;
        lib().cairo_glyph_free(glyphs);
        return all;
    }

    // A stretch of text drawn from one face.
    struct FaceRun {
        std::string text;
        Face face = monospaced;
    };

    // The face that draws `character`: the first in order that has it (an
    // emoji's own face first for one shown as an emoji); the monospaced
    // face, with its missing-glyph box, when none has.
    Face faceFor(std::string_view character, bool asEmoji) {
        if (asEmoji) {
            selectFace(emoji, font_.pointSize());
            if (hasGlyphs(character)) return emoji;
        }
        for (int face = monospaced; face < kFaceCount; ++face) {
            selectFace(Face(face), font_.pointSize());
            if (hasGlyphs(character)) return Face(face);
        }
        return monospaced;
    }

    // `text` cut into stretches by the face that has their characters; a
    // combining mark, a joiner, a variation selector or a skin tone stays
    // with the character before it.
    std::vector<FaceRun> faceRunsOf(std::string_view text) {
        selectFace(monospaced, across_ * narrower_);
        if (isAscii(text) || hasGlyphs(text)) return {{std::string(text), monospaced}};
        std::vector<FaceRun> runs;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto n = std::int32_t(text.size());
        for (std::int32_t i = 0; i < n;) {
            const std::int32_t start = i;
            UChar32 c = 0;
            U8_NEXT(bytes, i, n, c);
            const std::string_view character = text.substr(std::size_t(start), std::size_t(i - start));
            const auto breakKind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
            const bool joins = c == 0xFE0F || c == 0x200D || breakKind == U_GCB_EXTEND || breakKind == U_GCB_ZWJ ||
                               breakKind == U_GCB_SPACING_MARK || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER);
            if (joins && !runs.empty()) {
                runs.back().text.append(character);
                continue;
            }
            std::int32_t after = i;
            UChar32 next = 0;
            if (after < n) U8_NEXT(bytes, after, n, next);
            const bool asEmoji = u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) || next == 0xFE0F;
            const Face face = c < 0 ? monospaced : faceFor(character, asEmoji);
            if (runs.empty() || runs.back().face != face) runs.push_back({std::string(character), face});
            else runs.back().text.append(character);
        }
        return runs;
    }

    // Draws (or, without `draw`, only measures) text without tabs and
    // attachments from `x` on the baseline; its advance. A stretch from the
    // monospaced face keeps that face's scale; a stretch from another face
    // is scaled across to the layout's width for its characters, so that
    // an ideograph or an emoji fills the two advances the layout gave it.
    double showGlyphs(std::string_view text, double x, double baseline, bool draw) {
        if (text.empty()) return 0;
        const std::string visual = visualOrder(text);
        double advance = 0;
        for (const auto& run : faceRunsOf(visual)) {
            cairo_text_extents_t extents;
            std::string drawn = run.text;
            if (run.face == monospaced) {
                selectFace(monospaced, across_ * narrower_);
            } else {
                // A variation selector has chosen the face already; drawn, the
                // emoji face would give it an advance of its own.
                drawn = withoutVariationSelectors(run.text);
                selectFace(run.face, font_.pointSize());
                lib().cairo_text_extents(cr_, drawn.c_str(), &extents);
                const double measured = ui::TextMetrics::measure(run.text, font_).width;
                const double across =
                    extents.x_advance > 0 ? font_.pointSize() * measured / extents.x_advance : font_.pointSize();
                selectFace(run.face, across * narrower_);
            }
            lib().cairo_text_extents(cr_, drawn.c_str(), &extents);
            if (draw) {
                lib().cairo_move_to(cr_, x + advance, baseline);
                lib().cairo_show_text(cr_, drawn.c_str());
            }
            advance += extents.x_advance;
        }
        selectFace(monospaced, across_ * narrower_);
        return advance;
    }

    // How far the faces advance over `text` (its tabs as blanks).
    double advanceOf(std::string_view text) { return showGlyphs(glyphsOf(text), 0, 0, false); }

    // Text without attachments from `x` on the baseline, each tab a blank
    // to the stop the layout found for it (never back over what is drawn);
    // the x after it.
    double showText(std::string_view text, double x, double baseline) {
        std::size_t from = 0;
        while (true) {
            const std::size_t tab = text.find('\t', from);
            x += showGlyphs(text.substr(from, tab == std::string::npos ? std::string::npos : tab - from), x, baseline,
                            true);
            if (tab == std::string::npos) return x;
            if (tabEnds_ && nextTab_ < tabEnds_->size()) {
                x = std::max(x, lineStart_ + (*tabEnds_)[nextTab_++]);
            } else {
                x += showGlyphs(" ", x, baseline, false);
            }
            from = tab + 1;
        }
    }

    // One line with its attachment characters (U+FFFC) drawn as the
    // attachments' images, each standing on the baseline; the x after it.
    double lineWithAttachments(const std::string& line, double x, double baseline) {
        static const std::string kAttachment = "\uFFFC";
        std::size_t from = 0;
        while (true) {
            const std::size_t at = line.find(kAttachment, from);
            x = showText(std::string_view(line).substr(from, at == std::string::npos ? std::string::npos : at - from), x,
                         baseline);
            if (at == std::string::npos) return x;
            if (nextAttachment_ < attachments_.size()) {
                const ui::Image& image = attachments_[nextAttachment_++];
                const ui::Size size = image.size();
                lib().cairo_save(cr_);
                this->image(image, {{x, baseline - size.height}, size}, ui::ContentMode::scaleToFill, Color::black());
                lib().cairo_restore(cr_);
                x += size.width;
            }
            from = at + kAttachment.size();
        }
    }

    // A web page as the browser draws one without styles: on white, its text
    // in black at the body's 16 points, 8 points from the edges, scrolled
    // with the page and cut at the view's edges.
    void webPage(const web::WebView& page, const Rect& b) {
        lib().cairo_save(cr_);
        lib().cairo_rectangle(cr_, b.origin.x, b.origin.y, b.size.width, b.size.height);
        lib().cairo_clip_preserve(cr_);
        setColor(cr_, Color::white());
        lib().cairo_fill(cr_);
        if (!page.pageText().empty() && b.size.width > 16) {
            const auto font = ui::Font::systemFont(16);
            const Rect area{{b.origin.x + 8, b.origin.y}, {b.size.width - 16, b.size.height}};
            const ui::TextLayoutRequest request{area.size.width, 0, ui::LineBreakMode::byWordWrapping};
            const double scrolled = page.scrollView() ? page.scrollView()->contentOffset().y : 0;
            text(ui::TextMetrics::layout(page.pageText(), font, request).lines, font, Color::black(),
                 ui::TextAlignment::left, area, b.origin.y + 8 - scrolled);
        }
        lib().cairo_restore(cr_);
    }

    // Lines of text from `top` (a label's where its layout put them, other
    // texts' one line height apart), aligned in `area`, each piece of a line
    // in its run's colour and font (a marked piece on its background). The
    // layout's width of a line is its bound: a line drawn wider (characters
    // the face lacks, drawn from another face) narrows the glyphs of the
    // whole block alike, by what its widest-drawn line needs, never widens them.
    void text(const std::vector<std::string>& lines, const ui::Font& font, const Color& color,
              ui::TextAlignment alignment, const Rect& area, double top) {
        releaseFontsAtExit();
        lib().cairo_save(cr_);
        struct Shown {
            std::string line;
            std::vector<Piece> pieces;
            double width = 0;  // as drawn, before narrowing
            ui::Font largest;  // the largest font on the line, which sets its baseline
        };
        std::vector<Shown> shown;
        shown.reserve(lines.size());
        double narrower = 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Shown s{drawable(lines[i]), {}, 0, font};
            s.pieces = piecesOf(s.line, s.line == lines[i]);
            for (const auto& piece : s.pieces) {
                const ui::Font& f = piece.run && piece.run->font ? *piece.run->font : font;
                const auto part = std::string_view(s.line).substr(piece.from, piece.to - piece.from);
                useFont(f);
                s.width += advanceOf(part);
                if (f.pointSize() > s.largest.pointSize()) s.largest = f;
            }
            const double measured = laidOut_ && i < laidOut_->lineSizes.size()
                                        ? laidOut_->lineSizes[i].width
                                        : ui::TextMetrics::measure(s.line, font).width;
            if (measured > 0 && s.width > measured) narrower = std::min(narrower, measured / s.width);
            shown.push_back(std::move(s));
        }
        // A label's lines stand where its layout put them, with their
        // paragraphs' spacing; other texts' one line height apart.
        const auto lineTop = [&](std::size_t i) {
            return laidOut_ && i < laidOut_->lineTops.size() ? top + laidOut_->lineTops[i]
                                                             : top + double(i) * font.lineHeight();
        };
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Shown& s = shown[i];
            texts.push_back(s.line);
            // The baseline sits where the ascender of the line's largest font
            // ends, centred in the line.
            const ui::Font& big = s.largest;
            const double lineHeight = laidOut_ && i < laidOut_->lineSizes.size() ? laidOut_->lineSizes[i].height
                                                                                  : big.lineHeight();
            const double baseline = lineTop(i) + (lineHeight - (big.ascender() - big.descender())) / 2 + big.ascender();
            // A line starts at its paragraph's indent; its tabs end at the
            // stops the layout found.
            const bool laidOutLine = laidOut_ && i < laidOut_->lineIndents.size() && i < laidOut_->lineTabEnds.size();
            const double indent = laidOutLine ? std::clamp(laidOut_->lineIndents[i], 0.0, area.size.width) : 0.0;
            const double width = s.width * narrower;
            double x = area.origin.x + indent;
            if (alignment == ui::TextAlignment::center) x += (area.size.width - indent - width) / 2;
            else if (alignment == ui::TextAlignment::right) x = area.origin.x + area.size.width - width;
            lineStart_ = x - indent;
            tabEnds_ = laidOutLine ? &laidOut_->lineTabEnds[i] : nullptr;
            nextTab_ = 0;
            for (const auto& piece : s.pieces) {
                const ui::Font& f = piece.run && piece.run->font ? *piece.run->font : font;
                const std::string part = s.line.substr(piece.from, piece.to - piece.from);
                useFont(f, narrower);
                if (piece.run && piece.run->background) {
                    lib().cairo_rectangle(cr_, x, baseline - f.ascender(), advanceOf(part), f.ascender() - f.descender());
                    setColor(cr_, *piece.run->background);
                    lib().cairo_fill(cr_);
                }
                setColor(cr_, piece.run ? piece.run->color : color);
                const double from = x;
                x = lineWithAttachments(part, x, baseline);
                if (piece.run && piece.run->underline && x > from) {
                    // A line under the piece's glyphs, a little below the
                    // baseline, on whole pixels so that it reads as one line.
                    const double thickness = std::max(1.0, std::round(f.pointSize() / 14));
                    lib().cairo_rectangle(cr_, from, std::round(baseline + thickness), x - from, thickness);
                    setColor(cr_, *piece.run->underline);
                    lib().cairo_fill(cr_);
                }
            }
        }
        tabEnds_ = nullptr;
        lib().cairo_restore(cr_);
    }

    // Pixels scaled into `into`.
    void bitmap(const ui::Bitmap& pixels, const Rect& into, std::optional<Color> templateColor = std::nullopt) {
        auto surface = surfaceOf(pixels);
        if (!surface || into.size.width <= 0 || into.size.height <= 0) return;
        lib().cairo_save(cr_);
        lib().cairo_rectangle(cr_, into.origin.x, into.origin.y, into.size.width, into.size.height);
        lib().cairo_clip(cr_);
        lib().cairo_translate(cr_, into.origin.x, into.origin.y);
        lib().cairo_scale(cr_, into.size.width / pixels.width, into.size.height / pixels.height);
        // Smooth scaling, the edge pixels repeated outwards (not faded to nothing).
        std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> pattern(
            lib().cairo_pattern_create_for_surface(surface.get()), lib().cairo_pattern_destroy);
        lib().cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
        lib().cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        if (templateColor) {
            setColor(cr_, *templateColor);
            lib().cairo_mask(cr_, pattern.get());
        } else {
            lib().cairo_set_source(cr_, pattern.get());
            lib().cairo_paint(cr_);
        }
        lib().cairo_restore(cr_);
    }

    void image(const ui::Image& img, const Rect& box, ui::ContentMode mode, const Color& tint) {
        if (box.size.width <= 0 || box.size.height <= 0) return;
        const Rect at = ui::placedInContentMode(img.size(), box, mode);
        if (const auto* pixels = img.bitmap()) {
            const bool tinted = img.renderingMode() == ui::ImageRenderingMode::alwaysTemplate;
            bitmap(*pixels, at, tinted ? std::optional<Color>(tint) : std::nullopt);
            return;
        }
        // An asset without pixels: a box with its name.
        lib().cairo_save(cr_);
        lib().cairo_rectangle(cr_, at.origin.x, at.origin.y, at.size.width, at.size.height);
        lib().cairo_clip_preserve(cr_);
        setColor(cr_, kMissingImageFill);
        lib().cairo_fill_preserve(cr_);
        setColor(cr_, kMissingImageEdge);
        lib().cairo_set_line_width(cr_, 1);
        lib().cairo_stroke(cr_);
        if (!img.name().empty()) {
            // As large as fits the box, from 12 points down to 5.
            double size = std::clamp(at.size.height / 3, 5.0, 12.0);
            const double width = ui::TextMetrics::measure(img.name(), ui::Font::systemFont(size)).width;
            if (width > at.size.width - 2 && width > 0) size = std::max(5.0, size * (at.size.width - 2) / width);
            const auto font = ui::Font::systemFont(size);
            // The name is a text of its own, also where the box stands in a
            // label's line: the label's layout, runs and tabs are kept aside.
            const auto* laidOut = std::exchange(laidOut_, nullptr);
            auto runs = std::exchange(textRuns_, {});
            const auto* tabEnds = tabEnds_;
            const std::size_t nextTab = nextTab_;
            const double lineStart = lineStart_;
            text({img.name()}, font, kMissingImageEdge, ui::TextAlignment::center, at,
                 at.origin.y + (at.size.height - font.lineHeight()) / 2);
            laidOut_ = laidOut;
            textRuns_ = std::move(runs);
            tabEnds_ = tabEnds;
            nextTab_ = nextTab;
            lineStart_ = lineStart;
        }
        lib().cairo_restore(cr_);
    }

    void bar(const Rect& b, const Color& track, double fraction, const Color& fill) {
        const double height = std::min(b.size.height, 4.0);
        const Rect line{{b.origin.x, b.origin.y + (b.size.height - height) / 2}, {b.size.width, height}};
        roundedRect(cr_, line, height / 2, ui::CornerMask::all);
        setColor(cr_, track);
        lib().cairo_fill(cr_);
        roundedRect(cr_, {line.origin, {line.size.width * fraction, height}}, height / 2, ui::CornerMask::all);
        setColor(cr_, fill);
        lib().cairo_fill(cr_);
    }

    void switchControl(const ui::Switch& s) {
        const Rect b = s.bounds();
        const Color on = s.onTintColor.value_or(Color::systemGreen());
        roundedRect(cr_, b, b.size.height / 2, ui::CornerMask::all);
        setColor(cr_, s.isOn() ? on : kSwitchOff);
        lib().cairo_fill(cr_);
        const double r = std::max(0.0, b.size.height / 2 - 2);
        const double cx = s.isOn() ? b.origin.x + b.size.width - 2 - r : b.origin.x + 2 + r;
        lib().cairo_new_sub_path(cr_);
        lib().cairo_arc(cr_, cx, b.origin.y + b.size.height / 2, r, 0, 2 * std::numbers::pi);
        setColor(cr_, s.thumbTintColor.value_or(Color::white()));
        lib().cairo_fill(cr_);
    }

    // The track and the selected segment's plate; the titles are its labels.
    void segmentedControl(const ui::SegmentedControl& s) {
        roundedRect(cr_, s.bounds(), 8, ui::CornerMask::all);
        setColor(cr_, s.trackColor());
        lib().cairo_fill(cr_);
        const Rect plate = s.selectedPlateRect();
        if (plate.isNull()) return;
        roundedRect(cr_, plate, 7, ui::CornerMask::all);
        setColor(cr_, s.selectedPlateColor());
        lib().cairo_fill(cr_);
    }

    void sliderControl(const ui::Slider& s) {
        const Rect b = s.bounds();
        const double span = double(s.maximumValue()) - s.minimumValue();
        const double fraction = span > 0 ? std::clamp((double(s.value()) - s.minimumValue()) / span, 0.0, 1.0) : 0;
        bar(b, s.maximumTrackTintColor.value_or(kTrack), fraction, s.minimumTrackTintColor.value_or(s.tintColor()));
        const double r = std::min(14.0, b.size.height / 2);
        lib().cairo_new_sub_path(cr_);
        lib().cairo_arc(cr_, b.origin.x + r + (b.size.width - 2 * r) * fraction, b.origin.y + b.size.height / 2, r, 0,
                  2 * std::numbers::pi);
        setColor(cr_, s.thumbTintColor.value_or(Color::white()));
        lib().cairo_fill_preserve(cr_);
        setColor(cr_, kFieldBorder);
        lib().cairo_set_line_width(cr_, 0.5);
        lib().cairo_stroke(cr_);
    }

    // A standalone layer, in its superlayer's bounds space.
    void sublayer(const ui::Layer& layer) {
        if (layer.isHidden() || layer.opacity() < kInvisibleAlpha) return;
        const Rect frame = layer.frame();
        const Rect b = layer.bounds();
        lib().cairo_save(cr_);
        lib().cairo_translate(cr_, frame.origin.x - b.origin.x, frame.origin.y - b.origin.y);
        const bool group = layer.opacity() < 1;
        if (group) lib().cairo_push_group(cr_);
        if (auto bg = layer.backgroundColor(); bg && bg->alpha > 0) {
            roundedRect(cr_, b, layer.cornerRadius(), layer.maskedCorners);
            setColor(cr_, *bg);
            lib().cairo_fill(cr_);
        }
        if (const auto* gradient = dynamic_cast<const ui::GradientLayer*>(&layer); gradient && !gradient->colors.empty()) {
            std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> pattern(
                lib().cairo_pattern_create_linear(b.origin.x + gradient->startPoint.x * b.size.width,
                                            b.origin.y + gradient->startPoint.y * b.size.height,
                                            b.origin.x + gradient->endPoint.x * b.size.width,
                                            b.origin.y + gradient->endPoint.y * b.size.height),
                lib().cairo_pattern_destroy);
            const auto& colors = gradient->colors;
            for (std::size_t i = 0; i < colors.size(); ++i) {
                const double at = gradient->locations.size() == colors.size() ? gradient->locations[i]
                                  : colors.size() == 1                        ? 0
                                                                              : double(i) / double(colors.size() - 1);
                lib().cairo_pattern_add_color_stop_rgba(pattern.get(), at, colors[i].red, colors[i].green, colors[i].blue,
                                                  colors[i].alpha);
            }
            roundedRect(cr_, b, layer.cornerRadius(), layer.maskedCorners);
            lib().cairo_set_source(cr_, pattern.get());
            lib().cairo_fill(cr_);
        }
        if (const auto* shape = dynamic_cast<const ui::ShapeLayer*>(&layer); shape && shape->path) {
            if (shape->fillColor) {
                appendPath(cr_, *shape->path);
                setColor(cr_, *shape->fillColor);
                lib().cairo_fill(cr_);
            }
            if (shape->strokeColor && shape->lineWidth > 0) {
                appendPath(cr_, *shape->path);
                setColor(cr_, *shape->strokeColor);
                lib().cairo_set_line_width(cr_, shape->lineWidth);
                lib().cairo_stroke(cr_);
            }
        }
        if (layer.contents) image(*layer.contents, b, ui::ContentMode::scaleToFill, Color::black());
        for (const auto& sub : layer.sublayers()) sublayer(*sub);
        if (layer.borderWidth > 0 && layer.borderColor) {
            roundedRect(cr_, b, layer.cornerRadius(), layer.maskedCorners);
            setColor(cr_, *layer.borderColor);
            lib().cairo_set_line_width(cr_, layer.borderWidth);
            lib().cairo_stroke(cr_);
        }
        if (group) {
            lib().cairo_pop_group_to_source(cr_);
            lib().cairo_paint_with_alpha(cr_, layer.opacity());
        }
        lib().cairo_restore(cr_);
    }

    cairo_t* cr_;
    // The images a label's text holds, while it is drawn.
    std::vector<ui::Image> attachments_;
    std::size_t nextAttachment_ = 0;
    TextRuns textRuns_;
    // The label's layout while its lines are drawn (their tops, indents and
    // tab stops), the leading edge of the line being drawn and its tabs' ends.
    const ui::TextLayout* laidOut_ = nullptr;
    double lineStart_ = 0;
    // The font the text drawn now is in, as useFont set it.
    ui::Font font_;
    double narrower_ = 1;
    double across_ = 0;
    cairo_font_slant_t slant_ = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t weight_ = CAIRO_FONT_WEIGHT_NORMAL;
    const std::vector<double>* tabEnds_ = nullptr;
    std::size_t nextTab_ = 0;
};

// A canvas of whole pixels for a size in points; throws for a size that is
// empty or absurd.
Surface canvas(ui::Size size) {
    constexpr double kLargest = 16384;
    if (!(size.width >= 1 && size.height >= 1 && size.width <= kLargest && size.height <= kLargest)) {
        throw ScreenshotError("nothing to draw: the size " + ui::formatNumber(size.width) + " x " +
                              ui::formatNumber(size.height) + " is empty or too large");
    }
    Surface surface(lib().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size.width)),
                                               int(std::ceil(size.height))));
    if (lib().cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw ScreenshotError(std::string("cairo cannot make the picture: ") +
                              lib().cairo_status_to_string(lib().cairo_surface_status(surface.get())));
    }
    return surface;
}

}  // namespace

int pixelsUnlike(const Picture& picture, const Rect& area, const ui::Color& color) {
    const int x0 = std::max(0, static_cast<int>(area.minX()));
    const int y0 = std::max(0, static_cast<int>(area.minY()));
    const int x1 = std::min(picture.bitmap.width, static_cast<int>(area.maxX()));
    const int y1 = std::min(picture.bitmap.height, static_cast<int>(area.maxY()));
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto* px = &picture.bitmap.rgba[(static_cast<std::size_t>(y) * picture.bitmap.width + x) * 4];
            const double apart = std::abs(px[0] / 255.0 - color.red) + std::abs(px[1] / 255.0 - color.green) +
                                 std::abs(px[2] / 255.0 - color.blue);
            if (apart > 1.5) ++count;
        }
    }
    return count;
}


Picture drawScreen() {
    const Rect screen = ui::Screen::bounds();
    auto surface = canvas(screen.size);
    Context cr(lib().cairo_create(surface.get()));
    lib().cairo_set_source_rgb(cr.get(), 0, 0, 0);
    lib().cairo_paint(cr.get());
    lib().cairo_translate(cr.get(), -screen.origin.x, -screen.origin.y);
    Painter painter(cr.get());
    for (auto* window : ui::Window::visibleWindows()) {
        window->layoutIfNeeded();
        painter.view(*window);
    }
    if (ui::Keyboard::isVisible()) painter.keyboard(ui::Keyboard::frame());
    return {bitmapOf(surface.get()), std::move(painter.texts)};
}

Picture drawView(const ui::View& view) {
    const Rect b = view.bounds();
    auto surface = canvas(b.size);
    Context cr(lib().cairo_create(surface.get()));
    Painter painter(cr.get());
    painter.root(view);
    return {bitmapOf(surface.get()), std::move(painter.texts)};
}

void writeScreenPng(const std::filesystem::path& file) {
    auto picture = drawScreen();
    auto png = ui::Image::fromBitmap(std::move(picture.bitmap)).pngData();
    if (!png) throw ScreenshotError("the picture could not be encoded as PNG");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw ScreenshotError("cannot write " + file.string());
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    out.close();
    if (!out) throw ScreenshotError("cannot write " + file.string());
}

}  // namespace platform::screenshot
