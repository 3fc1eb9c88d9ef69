#pragma once
// The drawing context of a view's draw(rect) (`UIGraphicsGetCurrentContext`
// and the `CGContext` calls the app makes): nothing is rasterised, each call
// is recorded in order as a display list that tests read.
//
//   auto list = platform::ui::GraphicsContext::display(meter, meter.bounds());
//   for (auto& c : list.commands()) ...   // fills with their rectangles and colours
//
// Outside display() there is no current context (current() is null), as
// outside a display pass on the platform. Main thread only.
#include <optional>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Rect.hpp"

namespace platform::ui {

class View;

class GraphicsContext {
public:
    struct Command {
        enum class Kind { clear, fill };
        Kind kind;
        Rect rect;
        Color fillColor;
        Color strokeColor;
        double lineWidth;
    };

    /// The context of the draw(rect) running now, or null.
    static GraphicsContext* current();
    /// Runs `view.draw(rect)` with a fresh context current and returns it.
    static GraphicsContext display(View& view, Rect rect);

    void clear(Rect rect);
    void setFillColor(Color color) { fill_ = color; }
    void setStrokeColor(Color color) { stroke_ = color; }
    void setLineWidth(double width) { lineWidth_ = width; }
    void fill(Rect rect);

    const std::vector<Command>& commands() const { return commands_; }
    /// The filled rectangles, in order.
    std::vector<Rect> filledRects() const;

private:
    Color fill_ = Color::black();
    Color stroke_ = Color::black();
    double lineWidth_ = 1;
    std::vector<Command> commands_;
};

}  // namespace platform::ui
