#pragma once
namespace platform::ui {

/// Horizontal alignment of text (raw values as the platform's).
enum class TextAlignment { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

}  // namespace platform::ui
