/*
 * Runs a view's drawing code against a recorder that stores drawing commands instead of painting
 * pixels. During the draw the recorder is reachable through current(); afterwards it is returned
 * with its commands in call order.
 */
#include "platform/uikit/GraphicsContext.hpp"

#include "platform/uikit/View.hpp"

namespace platform::ui {

namespace {
GraphicsContext* currentContext = nullptr;
}

GraphicsContext* GraphicsContext::current() { return currentContext; }

GraphicsContext GraphicsContext::display(View& view, Rect rect) {
    GraphicsContext context;
    // Kept so that one display can run inside another. It is restored on a throw too, because
    // currentContext would otherwise point at a destroyed local.
    GraphicsContext* previous = currentContext;
    currentContext = &context;
    try {
        view.draw(rect);
    } catch (...) {
        currentContext = previous;
        throw;
    }
    currentContext = previous;
    return context;
}

void GraphicsContext::clear(Rect rect) { commands_.push_back({Command::Kind::clear, rect, fill_, stroke_, lineWidth_}); }

void GraphicsContext::fill(Rect rect) { commands_.push_back({Command::Kind::fill, rect, fill_, stroke_, lineWidth_}); }

std::vector<Rect> GraphicsContext::filledRects() const {
    std::vector<Rect> rects;
    for (const auto& c : commands_) {
        if (c.kind == Command::Kind::fill) rects.push_back(c.rect);
    }
    return rects;
}

}  // namespace platform::ui
