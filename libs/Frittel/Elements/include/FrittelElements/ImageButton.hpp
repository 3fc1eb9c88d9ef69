#pragma once
// Two twin buttons that show one content in every state and dim it by an
// alpha per control state instead of per-state variants: `ImageButton`
// shows an image (its image view is dimmed), `TextButton` an attributed
// title (its title label is dimmed).
//
// `opacities` maps the raw control state to the alpha (normal 1.0,
// highlighted 0.6, disabled 0.4); the current state is looked up as an exact
// key, so selected or combined states take 1.0. The content is set for the
// normal state only and refreshed when it changes, when the opacity table
// changes, and when the button is highlighted or enabled (selection does
// not refresh). Main thread only.
#include <cstdint>
#include <map>
#include <optional>

#include "FrittelElements/UIButtonWithMinimumHitArea.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Image.hpp"

namespace frittel {

/// Per-state values keyed by the raw control state.
template <class T>
using PerStateMap = std::map<std::uint64_t, T>;

/// The default dimming of the twins: normal 1.0, highlighted 0.6, disabled 0.4.
PerStateMap<double> defaultButtonOpacities();

class ImageButton : public UIButtonWithMinimumHitArea {
public:
    ImageButton();
    explicit ImageButton(platform::ui::Rect frame);

    PerStateMap<double> opacities = defaultButtonOpacities();

    const std::optional<platform::ui::Image>& image() const { return image_; }
    virtual void setImage(std::optional<platform::ui::Image> image);
    virtual void setImageOpacity(double opacity, platform::ui::ControlState state);
    virtual void updateImage();

    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;

private:
    std::optional<platform::ui::Image> image_;
};

class TextButton : public UIButtonWithMinimumHitArea {
public:
    TextButton();
    explicit TextButton(platform::ui::Rect frame);

    PerStateMap<double> opacities = defaultButtonOpacities();

    const std::optional<platform::ui::AttributedString>& attributedTitle() const { return attributedTitle_; }
    virtual void setAttributedTitle(std::optional<platform::ui::AttributedString> title);
    virtual void setTitleOpacity(double opacity, platform::ui::ControlState state);
    virtual void updateTitle();

    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;

private:
    std::optional<platform::ui::AttributedString> attributedTitle_;
};

}  // namespace frittel
