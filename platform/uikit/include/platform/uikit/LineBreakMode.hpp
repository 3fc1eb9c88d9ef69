#pragma once
namespace platform::ui {

/// How text wraps or is cut when it does not fit (raw values as the platform's).
enum class LineBreakMode {
    byWordWrapping = 0,
    byCharWrapping = 1,
    byClipping = 2,
    byTruncatingHead = 3,
    byTruncatingTail = 4,
    byTruncatingMiddle = 5,
};

}  // namespace platform::ui
