#pragma once
// The pointing finger of the tutorial stage: an image view that fills it
// and shows "Finger.Default", or "Finger.Clicked" while it presses. Every
// press is felt as a medium impact. Main thread only.
#include <memory>
#include <optional>

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::tutorials {

class FingerView : public platform::ui::View {
public:
    static constexpr const char* defaultImage = "Finger.Default";
    static constexpr const char* clickedImage = "Finger.Clicked";

    explicit FingerView(platform::ui::Rect frame = {0, 0, 44, 58});

    std::shared_ptr<platform::ui::ImageView> imageView;

    /// Shows the pressed finger, fires a medium impact and shows the default
    /// finger again after `duration` seconds (0.3 when absent).
    void click(std::optional<double> duration = std::nullopt);
};

}  // namespace quorvo::tutorials
