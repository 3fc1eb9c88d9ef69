/*
 * Turns the main bundle's Assets.json into images and colours. Each lookup takes the catalogue's
 * mutex, lets loadCatalogLocked read the document again if the main bundle object changed, and
 * then searches by name. A new image entry goes through draw, which checks it and turns its shapes
 * into paths at once but leaves the pixels to a closure; the accepted image is then cached by name
 * until the document is replaced or reset.
 */
#include "AssetCatalog.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "EmojiFlags.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/GraphicsImageRenderer.hpp"

namespace platform::ui::assets {
namespace {

constexpr double kDrawingBox = 24;
// Images are drawn at twice their size in points, as for a 2x screen.
constexpr double kCatalogScale = 2;

// The mutex guards the other fields. The weak pointer lets a replaced bundle be destroyed, and
// `std::less<>` lets `drawn` be searched with a string_view without building a string.
struct Catalog {
    std::mutex mutex;
    std::weak_ptr<Bundle> bundle;  // the main bundle the document was read from
    bool loaded = false;
    JSONNode document;
    std::map<std::string, Image, std::less<>> drawn;
};

Catalog& catalog() {
    static Catalog c;
    static const bool hooked = [] {
        registerResetHook("platform.ui.assetCatalog", [] {
            // The hook takes the mutex itself, so a reset must not be run by a thread that already
            // holds it.
            std::lock_guard lock(c.mutex);
            c.bundle.reset();
            c.loaded = false;
            c.document = JSONNode();
            c.drawn.clear();
        });
        return true;
    }();
    (void)hooked;
    return c;
}

void reportBadAsset(const std::string& what) {
    console::log(console::Level::error, "Assets.json: " + what, "UIKit", "Image");
}

// Reads the main bundle's catalogue when the main bundle changed (a new
// bundle object: the main bundle set again reads its files again); the lock
// is held.
void loadCatalogLocked(Catalog& c) {
    const auto bundle = Bundle::main();
    // A weak pointer to a destroyed bundle locks to null, so a new bundle that happens to reuse
    // the old address is still seen as new.
    if (c.loaded && c.bundle.lock() == bundle) return;
    const auto file = bundle->path("Assets", "json");
    // Set before the file is looked for, so a missing or unreadable catalogue is remembered too
    // and is not tried again on each lookup.
    c.loaded = true;
    c.bundle = bundle;
    c.document = JSONNode();
    c.drawn.clear();
    if (!file) return;
    std::ifstream in(*file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
        c.document = JSONSerialization::jsonObject(text.str());
    } catch (const std::exception& e) {
        reportBadAsset(fmt::format("the catalogue cannot be read ({}); the bundle has no images", e.what()));
        c.document = JSONNode();
    }
}

// Reads two hex digits per channel, and alpha stays 255 when the text has only six digits.
// "#FF8000" gives the channels 255, 128, 0 and 255, so the colour is 1, about 0.502, 0 and 1.
std::optional<Color> hexColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text.front() != '#') return std::nullopt;
    unsigned channels[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const char* from = text.data() + 1 + i * 2;
        const auto [end, error] = std::from_chars(from, from + 2, channels[i], 16);
        // Both digits must be consumed: without the check on `end`, "1G" would pass as the value
        // 1.
        if (error != std::errc() || end != from + 2) return std::nullopt;
    }
    return Color{channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, channels[3] / 255.0};
}

struct Palette {
    Color color = Color::black();
    Color accent = Color::white();
};

// The two words are looked up in `palette` before the text is tried as hex. An absent node and a
// malformed colour both give nothing, so callers cannot tell them apart.
std::optional<Color> paint(const JSONNode* node, const Palette& palette) {
    if (!node || !node->stringValue()) return std::nullopt;
    const std::string& text = *node->stringValue();
    if (text == "color") return palette.color;
    if (text == "accent") return palette.accent;
    return hexColor(text);
}

std::vector<double> numbers(const JSONNode* node) {
    std::vector<double> out;
    if (!node || !node->arrayValue()) return out;
    for (const auto& n : *node->arrayValue()) {
        // One element that is not a number empties the whole list. [12, "x", 5] must not become
        // {12, 5}, because callers check only the count and would read shifted values.
        if (auto v = n.doubleValue()) out.push_back(*v);
        else return {};
    }
    return out;
}

// An SVG path's data ("M L H V C Q Z", upper case absolute, lower case
// relative, numbers repeating their command); nothing when it is malformed.
class PathReader {
public:
    explicit PathReader(std::string_view text) : text_(text) {}

    // Each pass takes a command letter, if one is next, and then one full set of its numbers;
    // without a letter the previous command repeats. "M 2 2 l 3 0 0 3" moves to (2, 2), draws a
    // line to (5, 2) and, repeating the relative line, another to (5, 5).
    std::optional<BezierPath> read() {
        BezierPath path;
        char command = 0;
        Point current, start;
        while (skipSpace(), pos_ < text_.size()) {
            if (std::isalpha(static_cast<unsigned char>(text_[pos_]))) command = text_[pos_++];
            else if (command == 0) return std::nullopt;
            const bool relative = std::islower(static_cast<unsigned char>(command));
            // Fixed before the command moves `current`, so the control points and the end point of
            // a relative curve are all measured from where the segment starts.
            const Point origin = relative ? current : Point{0, 0};
            auto at = [&](double x, double y) { return Point{origin.x + x, origin.y + y}; };
            switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M': {
                auto p = pair();
                if (!p) return std::nullopt;
                current = start = at(p->x, p->y);
                path.move(current);
                command = relative ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L': {
                auto p = pair();
                if (!p) return std::nullopt;
                current = at(p->x, p->y);
                path.addLine(current);
                break;
            }
            case 'H': {
                auto x = number();
                if (!x) return std::nullopt;
                current = {relative ? current.x + *x : *x, current.y};
                path.addLine(current);
                break;
            }
            case 'V': {
                auto y = number();
                if (!y) return std::nullopt;
                current = {current.x, relative ? current.y + *y : *y};
                path.addLine(current);
                break;
            }
            case 'C': {
                // The declarators are evaluated from left to right, which reads the three pairs in
                // the order they stand in the text.
                auto c1 = pair(), c2 = pair(), p = pair();
                if (!c1 || !c2 || !p) return std::nullopt;
                const Point to = at(p->x, p->y);
                path.addCurve(to, at(c1->x, c1->y), at(c2->x, c2->y));
                current = to;
                break;
            }
            case 'Q': {
                auto c = pair(), p = pair();
                if (!c || !p) return std::nullopt;
                const Point to = at(p->x, p->y);
                path.addQuadCurve(to, at(c->x, c->y));
                current = to;
                break;
            }
            case 'Z':
                path.close();
                // The pen goes back to the start of the subpath, so a relative command after the
                // close is measured from there.
                current = start;
                // Z takes no numbers. Were it kept as the repeating command, a number after it
                // would never be consumed and the loop would not end; cleared, such text is
                // refused as malformed.
                command = 0;
                break;
            default:
                return std::nullopt;
            }
        }
        if (path.isEmpty()) return std::nullopt;
        return path;
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ','))
            ++pos_;
    }
    std::optional<double> number() {
        skipSpace();
        double value = 0;
        const char* from = text_.data() + pos_;
        // The conversion stops where the number ends, so separators are optional: "10-5" reads as
        // 10 and then -5. `pos_` moves only on success.
        const auto [end, error] = std::from_chars(from, text_.data() + text_.size(), value);
        if (error != std::errc() || end == from) return std::nullopt;
        pos_ += std::size_t(end - from);
        return value;
    }
    std::optional<Point> pair() {
        auto x = number();
        if (!x) return std::nullopt;
        auto y = number();
        if (!y) return std::nullopt;
        return Point{*x, *y};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The shape's outline in the drawing's box; nothing when it is malformed.
std::optional<BezierPath> outline(const JSONNode& shape) {
    // The keys are tried in the order path, circle, rect. A path given as a string settles the
    // matter: if it is malformed the shape has no outline, even when a circle is given as well.
    if (const auto* d = shape.find("path"); d && d->stringValue()) return PathReader(*d->stringValue()).read();
    if (const auto circle = numbers(shape.find("circle")); circle.size() == 3 && circle[2] > 0) {
        // The centre and radius become a bounding box: [12, 12, 10] gives the square at (2, 2)
        // with sides of 20.
        return BezierPath::ovalIn({circle[0] - circle[2], circle[1] - circle[2], 2 * circle[2], 2 * circle[2]});
    }
    if (const auto rect = numbers(shape.find("rect")); (rect.size() == 4 || rect.size() == 5) && rect[2] > 0 &&
                                                        rect[3] > 0) {
        const Rect r{rect[0], rect[1], rect[2], rect[3]};
        return rect.size() == 5 && rect[4] > 0 ? BezierPath::roundedRect(r, rect[4]) : BezierPath::rect(r);
    }
    return std::nullopt;
}

// Rebuilds the path element by element, scaling each point first and shifting it afterwards, so
// `offset` is in the image's points and not in the drawing's units.
BezierPath scaled(const BezierPath& path, Size factor, Point offset) {
    BezierPath out;
    auto map = [&](Point p) { return Point{offset.x + p.x * factor.width, offset.y + p.y * factor.height}; };
    using Kind = BezierPath::ElementKind;
    for (const auto& e : path.elements()) {
        switch (e.kind) {
        case Kind::moveTo: out.move(map(e.points.back())); break;
        case Kind::lineTo: out.addLine(map(e.points.back())); break;
        // An element stores its control points before its end point, while the add calls take the
        // end point first; hence the swapped indexes here and for cubic curves.
        case Kind::quadCurveTo: out.addQuadCurve(map(e.points[1]), map(e.points[0])); break;
        case Kind::curveTo: out.addCurve(map(e.points[2]), map(e.points[0]), map(e.points[1])); break;
        case Kind::arc:
            // An arc has a single radius, so with unequal factors it takes the smaller one and
            // stays circular, while its centre follows both factors.
            out.addArc(map(e.center), e.radius * std::min(factor.width, factor.height), e.startAngle, e.endAngle,
                       e.clockwise);
            break;
        case Kind::close: out.close(); break;
        }
    }
    return out;
}

// The entry's image, its pixels drawn on first use; nothing (and a console
// line) when any part is malformed.
std::optional<Image> draw(const Catalog& c, std::string_view name, const JSONNode& entry) {
    const auto size = numbers(entry.find("size"));
    if (size.size() != 2 || !(size[0] > 0 && size[1] > 0 && size[0] <= 2048 && size[1] <= 2048)) {
        reportBadAsset(fmt::format("the image \"{}\" has no size of two positive numbers up to 2048", name));
        return std::nullopt;
    }
    const JSONNode* shapes = entry.find("drawing");
    // A string refers to a shared drawing in the document and an array is used as it stands. An
    // unknown name leaves `shapes` null, which the next check refuses.
    if (shapes && shapes->stringValue()) {
        const auto* drawings = c.document.find("drawings");
        shapes = drawings ? drawings->find(*shapes->stringValue()) : nullptr;
    }
    if (!shapes || !shapes->arrayValue()) {
        reportBadAsset(fmt::format("the image \"{}\" names no drawing the catalogue has", name));
        return std::nullopt;
    }
    // "flag": a region code whose flag the colour emoji face draws; the
    // drawing stands in where the face has none.
    if (const auto* region = entry.find("flag"); region && region->stringValue()) {
        // The drawing has been checked by now, so a flag entry needs one even when the emoji is
        // found. This branch returns without reading colours, shapes or the template key. A 20 x
        // 15 point image asks for 40 x 30 pixels, and copies of the closure share the one source
        // bitmap.
        if (auto flag = emojiFlag(*region->stringValue())) {
            const Size box{size[0], size[1]};
            auto pixels = std::make_shared<Bitmap>(std::move(*flag));
            return Image::drawnOnFirstUse(box, kCatalogScale, [box, pixels] {
                return Image::fromBitmap(fittedBitmap(*pixels, int(std::lround(box.width * kCatalogScale)),
                                                      int(std::lround(box.height * kCatalogScale))),
                                         kCatalogScale);
            });
        }
    }
    Palette palette;
    // Resolved against a default palette, so an entry's own colours cannot refer to each other:
    // "color": "accent" gives white, whatever accent the entry names.
    if (auto color = paint(entry.find("color"), {})) palette.color = *color;
    if (auto accent = paint(entry.find("accent"), {})) palette.accent = *accent;
    const Size box{size[0], size[1]};
    const bool stretch = entry.find("stretch") && entry.find("stretch")->boolValue().value_or(false);
    // "inset": a clear margin on every side, which the background and the
    // drawing stay inside.
    const double inset = std::clamp(entry.find("inset") ? entry.find("inset")->doubleValue().value_or(0) : 0.0, 0.0,
                                    std::min(box.width, box.height) / 2);
    // `inset` is at most half of the shorter side, so neither side of the remaining area goes
    // below zero.
    const Size art{box.width - 2 * inset, box.height - 2 * inset};
    const double fit = std::min(art.width, art.height) / kDrawingBox;
    // For a size of [48, 32] and an inset of 4, `art` is 40 x 24 and `fit` is 24 / 24 = 1, so the
    // offset is (4 + 16 / 2, 4) = (12, 4) and the drawing is centred. With "stretch" the factors
    // are about 1.67 and 1, and the offset is (4, 4).
    const Size factor = stretch ? Size{art.width / kDrawingBox, art.height / kDrawingBox} : Size{fit, fit};
    const Point offset{inset + (art.width - kDrawingBox * factor.width) / 2,
                       inset + (art.height - kDrawingBox * factor.height) / 2};

    struct Step {
        BezierPath path;
        std::optional<Color> fill, stroke;
        double width = 2;
        bool evenOdd = false;
    };
    // The shapes are read now, so that a bad entry is refused when it is
    // asked for; their pixels are drawn when they are first needed.
    auto steps = std::make_shared<std::vector<Step>>();
    if (auto background = paint(entry.find("background"), palette)) {
        // The corner radius is in the image's points and is not scaled with the drawing, unlike
        // the rounding of a rect shape's outline.
        const double corner = entry.find("corner") ? entry.find("corner")->doubleValue().value_or(0) : 0;
        const Rect all{inset, inset, art.width, art.height};
        // Pushed before the shapes, since steps are painted in order and the background has to lie
        // beneath them.
        steps->push_back({corner > 0 ? BezierPath::roundedRect(all, corner) : BezierPath::rect(all), background});
    }
    for (const auto& shape : *shapes->arrayValue()) {
        auto path = outline(shape);
        const auto fill = paint(shape.find("fill"), palette);
        const auto stroke = paint(shape.find("stroke"), palette);
        // One bad shape refuses the whole image, so no image is handed out with a part missing.
        // Either paint alone is enough.
        if (!path || (!fill && !stroke)) {
            reportBadAsset(fmt::format("the image \"{}\" has a shape without an outline or a paint", name));
            return std::nullopt;
        }
        Step step{scaled(*path, factor, offset), fill, stroke};
        if (const auto* width = shape.find("width")) step.width = width->doubleValue().value_or(2);
        if (const auto* evenOdd = shape.find("evenOdd")) step.evenOdd = evenOdd->boolValue().value_or(false);
        steps->push_back(std::move(step));
    }
    // Line widths are given in drawing units: the default 2 becomes 4 points in a 48 x 48 image,
    // whose factor is 2. With unequal factors the smaller one is used.
    const double lineScale = std::min(factor.width, factor.height);
    // The closure owns all it needs and holds nothing of the catalogue, so it can run later
    // without the lock and after the document has been replaced.
    const auto image = Image::drawnOnFirstUse(box, kCatalogScale, [box, steps, lineScale] {
        GraphicsImageRendererFormat format;
        format.scale = kCatalogScale;
        return GraphicsImageRenderer(box, format).image([&](GraphicsImageRendererContext& context) {
            for (const auto& step : *steps) {
                if (step.fill) context.fill(step.path, *step.fill, step.evenOdd);
                if (step.stroke) {
                    StrokeStyle style;
                    style.lineWidth = step.width * lineScale;
                    style.lineCap = LineCap::round;
                    style.lineJoin = LineJoin::round;
                    context.stroke(step.path, *step.stroke, style);
                }
            }
        });
    });
    if (const auto* templated = entry.find("template"); templated && templated->boolValue().value_or(false)) {
        return image.withRenderingMode(ImageRenderingMode::alwaysTemplate);
    }
    return image;
}

}  // namespace

// The lock is held through draw, so when two threads ask for the same new name, one reads the
// entry and the other finds it cached.
std::optional<Image> catalogImage(std::string_view name) {
    auto& c = catalog();
    std::lock_guard lock(c.mutex);
    loadCatalogLocked(c);
    if (auto it = c.drawn.find(name); it != c.drawn.end()) return it->second;
    const auto* images = c.document.find("images");
    const auto* entry = images ? images->find(name) : nullptr;
    if (!entry || !entry->isObject()) return std::nullopt;
    auto image = draw(c, name, *entry);
    if (!image) return std::nullopt;
    c.drawn.emplace(std::string(name), *image);
    return image;
}

std::optional<Color> catalogColor(std::string_view name, UserInterfaceStyle style) {
    auto& c = catalog();
    std::lock_guard lock(c.mutex);
    loadCatalogLocked(c);
    const auto* colors = c.document.find("colors");
    const auto* entry = colors ? colors->find(name) : nullptr;
    if (!entry) return std::nullopt;
    // A colour with appearances: {"any": "#...", "dark": "#..."}, the dark
    // one (when given) for the dark appearance.
    if (entry->isObject()) {
        const auto* dark = style == UserInterfaceStyle::dark ? entry->find("dark") : nullptr;
        entry = dark ? dark : entry->find("any");
    }
    // An unknown name has already returned quietly. An object without a usable key leaves `entry`
    // null here, and that is reported just like malformed text.
    const auto* text = entry ? entry->stringValue() : nullptr;
    auto color = text ? hexColor(*text) : std::nullopt;
    if (!color) reportBadAsset(fmt::format("the colour \"{}\" is not \"#RRGGBB[AA]\"", name));
    return color;
}

// Lists the keys under "images" without checking the entries, so catalogImage may still give
// nothing for a listed name. Names compare by character code, which puts "Zoo" before "apple".
std::vector<std::string> catalogNames() {
    auto& c = catalog();
    std::lock_guard lock(c.mutex);
    loadCatalogLocked(c);
    const auto* images = c.document.find("images");
    std::vector<std::string> names;
    if (images && images->objectValue()) names = images->objectValue()->keys();
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform::ui::assets
