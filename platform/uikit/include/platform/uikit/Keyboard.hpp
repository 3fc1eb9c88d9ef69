#pragma once
// The software keyboard. It shows when a text input becomes first
// responder and hides when none is; each change posts the platform's
// notifications on the default notification centre ("UIKeyboardWillShowNotification",
// then "UIKeyboardDidShowNotification" after the animation, likewise for
// hide, with "UIKeyboardWillChangeFrameNotification" and
// "UIKeyboardDidChangeFrameNotification" around each), carrying the begin
// and end frames (Rect), the duration (0.25 s) and the curve (7).
// Its height is 336 points on screens 812 points high or more and 260
// otherwise, unless the test or host sets one.
#include <optional>
#include <string>

#include "platform/uikit/Rect.hpp"

namespace platform::ui {

class Keyboard {
public:
    static inline const std::string willShowNotification = "UIKeyboardWillShowNotification";
    static inline const std::string didShowNotification = "UIKeyboardDidShowNotification";
    static inline const std::string willHideNotification = "UIKeyboardWillHideNotification";
    static inline const std::string didHideNotification = "UIKeyboardDidHideNotification";
    static inline const std::string willChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
    static inline const std::string didChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
    static inline const std::string frameBeginKey = "UIKeyboardFrameBeginUserInfoKey";
    static inline const std::string frameEndKey = "UIKeyboardFrameEndUserInfoKey";
    static inline const std::string durationKey = "UIKeyboardAnimationDurationUserInfoKey";
    static inline const std::string curveKey = "UIKeyboardAnimationCurveUserInfoKey";
    static constexpr double animationDuration = 0.25;

    static bool isVisible();
    /// The keyboard's frame on screen (below the screen when hidden).
    static Rect frame();
    static double height();
    /// Sets the height (nothing: the default); a visible keyboard changes frame.
    static void setHeight(std::optional<double> height);
    static void show();
    static void hide();
};

}  // namespace platform::ui
