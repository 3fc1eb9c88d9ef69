#pragma once
// The check box: a control that shows one of four images (checked or not,
// enabled or not; no fallback between them), toggles itself on touch down,
// and lets its owner veto or observe each change:
//   touch: valueShouldChange(box, proposed) -> false vetoes everything;
//          valueWillChange(box, current); the value flips;
//          valueDidChange(box, previous).
//   `setChecked` in code: the image refreshes, then valueDidChange (also
//          when the value does not change); the other two are not asked.
// Touches count within `hitTestInsets` around the bounds (positive insets
// enlarge the area); a disabled or hidden box takes none. The box sends no
// control events. Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/Control.hpp"
#include "platform/uikit/EdgeInsets.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"

namespace frittel {

class Checkbox : public platform::ui::Control {
public:
    Checkbox();
    explicit Checkbox(platform::ui::Rect frame);

    platform::ui::EdgeInsets hitTestInsets;

    const std::optional<platform::ui::Image>& isEnabledAndCheckedImg() const { return enabledChecked_; }
    void setEnabledAndCheckedImg(std::optional<platform::ui::Image> image);
    const std::optional<platform::ui::Image>& isEnabledAndNotCheckedImg() const { return enabledUnchecked_; }
    void setEnabledAndNotCheckedImg(std::optional<platform::ui::Image> image);
    const std::optional<platform::ui::Image>& isDisabledAndCheckedImg() const { return disabledChecked_; }
    void setDisabledAndCheckedImg(std::optional<platform::ui::Image> image);
    const std::optional<platform::ui::Image>& isDisabledAndNotCheckedImg() const { return disabledUnchecked_; }
    void setDisabledAndNotCheckedImg(std::optional<platform::ui::Image> image);
    /// The image for the current checked and enabled state.
    const std::optional<platform::ui::Image>& currentImage() const;

    const std::shared_ptr<platform::ui::ImageView> checkboxImage = std::make_shared<platform::ui::ImageView>();

    bool isChecked() const { return isChecked_; }
    virtual void setChecked(bool checked);

    std::function<bool(Checkbox&, bool proposed)> valueShouldChange;
    std::function<void(Checkbox&, bool current)> valueWillChange;
    std::function<void(Checkbox&, bool previous)> valueDidChange;

    void setEnabled(bool enabled) override;
    void layoutSubviews() override;
    bool pointInside(platform::ui::Point point, const platform::ui::Event* event = nullptr) const override;
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    // The touch never starts the control's tracking, so the rest of it sends
    // nothing either.
    void touchesMoved(const platform::ui::Touches&, const platform::ui::Event&) override {}
    void touchesEnded(const platform::ui::Touches&, const platform::ui::Event&) override {}
    void touchesCancelled(const platform::ui::Touches&, const platform::ui::Event&) override {}
    void appendDumpDetails(std::string& out) const override;

private:
    void refresh();
    std::optional<platform::ui::Image> enabledChecked_, enabledUnchecked_, disabledChecked_, disabledUnchecked_;
    bool isChecked_ = false;
};

}  // namespace frittel
