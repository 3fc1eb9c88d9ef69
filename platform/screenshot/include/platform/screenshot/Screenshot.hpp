#pragma once
// A picture of the screen. The visible windows are drawn back to front at one
// pixel a point: each visible view with its background colour, alpha, corner
// radius and border, the texts of labels, buttons, text fields and text views
// (font size, weight and colour from the view, each attributed run in its
// own, aligned as it says; in a monospaced face whose every character is as
// wide as the text layout measures one, so a line is drawn as wide as it
// was laid out; characters that face lacks come from a proportional face,
// one with ideographs, kana and Hangul, or the colour emoji, each fitted to
// the width the layout gave them; right-to-left text in its reading order,
// Arabic letters in their joined forms), image
// views (their pixels, or a box with the image's name when the image has
// none), switches, sliders, progress bars, shape and gradient layers, and
// line charts. A secure text field is drawn as dots, never its text.
//
//   platform::screenshot::writeScreenPng("login.png");
//
// Main thread only, like the views it reads.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/View.hpp"

namespace platform::screenshot {

/// A drawing that could not be made or written (a file that cannot be
/// written, a screen without a size).
class ScreenshotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Picture {
    ui::Bitmap bitmap;
    /// Every text drawn, in drawing order (secure fields as their dots).
    std::vector<std::string> texts;
};

/// The visible windows over the screen's bounds (black where no window is).
Picture drawScreen();
/// One view and its subviews at the view's own size, its top left corner at
/// the picture's.
Picture drawView(const ui::View& view);

/// How many pixels of `area` (in the picture's points, clipped to it) stand
/// far from `color` (their red, green and blue apart by more than half the
/// range in sum): whether an icon or a text is seen on what lies behind it.
int pixelsUnlike(const Picture& picture, const ui::Rect& area, const ui::Color& color);

/// Draws the screen and writes it as a PNG file (replacing one that is
/// there); throws ScreenshotError when the file cannot be written.
void writeScreenPng(const std::filesystem::path& file);

}  // namespace platform::screenshot
