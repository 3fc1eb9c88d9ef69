#pragma once
// The rounded share button placed through interface files: a system button
// that styles itself once, when it wakes from its interface file (a button
// made in code stays unstyled until something styles it): the localised
// "label.share" in the palette's share colours (system font 16 medium,
// corner radius 12, clipped), the icon "iconRecordingShare" 20 points from
// the leading edge, 9 points inside top and bottom, the content aligned to
// the right with 10 points on the left, and the title kept 20 points from the
// right edge (50 in a right-to-left layout). It has no action of its own:
// its screen connects the tap. Main thread only.
#include <memory>
#include <string_view>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"

namespace quorvo::ui {

class ShareButton : public platform::ui::Button {
public:
    static constexpr std::string_view iconName = "iconRecordingShare";

    ShareButton();
    explicit ShareButton(platform::ui::Rect frame);

    const std::shared_ptr<platform::ui::ImageView> iconImageView;
    platform::ui::Image icon;

    void awakeFromNib() override;

protected:
    virtual void setup();
    virtual void layoutIcon();
};

}  // namespace quorvo::ui
