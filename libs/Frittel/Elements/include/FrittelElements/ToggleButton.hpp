#pragma once
// The on/off button: a gradient Button with an optional image on each side,
// an attributed title, a background and a border colour that depend on
// whether it is on, and titles for the pressed and disabled looks. A tap
// flips it, refreshes the look, then reports the new value to
// `didToggleOnStatus`; setting `isOn` in code changes the look only.
//
// Per-state maps are keyed by the raw ToggleButton state (normal 0,
// highlighted 1, disabled 2, on 3); an entry may hold no value (storing
// none keeps an empty entry). Images and colours use on (when on) or
// normal; titles also use highlighted and disabled. Look values run
// `update()` and layout values request a layout, each only when the value
// really changes. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "FrittelElements/Button.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/ImageView.hpp"

namespace frittel {

class ToggleButton : public platform::ui::View {
public:
    enum class State : std::uint64_t { normal = 0, highlighted = 1, disabled = 2, on = 3 };
    /// The state of a raw value; none above 3.
    static std::optional<State> state(std::uint64_t rawValue);

    template <class T>
    using StateMap = std::map<std::uint64_t, std::optional<T>>;

    ToggleButton();
    explicit ToggleButton(platform::ui::Rect frame);

    const std::shared_ptr<Button> button = std::make_shared<Button>();
    const std::shared_ptr<platform::ui::ImageView> rightImageView = std::make_shared<platform::ui::ImageView>();
    const std::shared_ptr<platform::ui::ImageView> leftImageView = std::make_shared<platform::ui::ImageView>();
    std::function<void(bool)> didToggleOnStatus;

    bool isOn() const { return isOn_; }
    virtual void setOn(bool on);
    bool isEnabled() const { return isEnabled_; }
    virtual void setEnabled(bool enabled);
    int numberOfLines() const { return numberOfLines_; }
    virtual void setNumberOfLines(int lines);
    double borderWidth() const { return borderWidth_; }
    virtual void setBorderWidth(double width);
    double cornerRadius() const { return cornerRadius_; }
    virtual void setCornerRadius(double radius);
    bool isShrinkable() const { return isShrinkable_; }
    virtual void setShrinkable(bool shrinkable);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    virtual void setMinimumScaleFactor(double factor);
    double rightImageMargin() const { return rightImageMargin_; }
    virtual void setRightImageMargin(double margin);
    double leftImageMargin() const { return leftImageMargin_; }
    virtual void setLeftImageMargin(double margin);
    platform::ui::Size imageSize() const { return imageSize_; }
    virtual void setImageSize(platform::ui::Size size);
    double titleHorizontalSpacing() const { return titleHorizontalSpacing_; }
    virtual void setTitleHorizontalSpacing(double spacing);

    StateMap<platform::ui::AttributedString> attributesTitles;
    StateMap<platform::ui::Image> leftImages;
    StateMap<platform::ui::Image> rightImages;
    StateMap<platform::ui::Color> backgroundColors;
    StateMap<platform::ui::Color> borderColors;

    void setLeftImage(std::optional<platform::ui::Image> image, State state);
    void setRightImage(std::optional<platform::ui::Image> image, State state);
    void setAttributedTitle(std::optional<platform::ui::AttributedString> title, State state);
    void setBackgroundColor(std::optional<platform::ui::Color> color, State state);
    using platform::ui::View::setBackgroundColor;
    void setBorderColor(std::optional<platform::ui::Color> color, State state);

    std::optional<platform::ui::Image> currentLeftImage() const;
    std::optional<platform::ui::Image> currentRightImage() const;
    std::optional<platform::ui::Color> currentBorderColor() const;
    std::optional<platform::ui::Color> currentBackgroundColor() const;

    virtual void setup();
    /// Applies every look value to the button, the titles and the images.
    virtual void update();
    void layoutSubviews() override;

private:
    template <class T>
    std::optional<T> current(const StateMap<T>& map) const;
    void updateTitles();
    void alignTitle(const std::optional<platform::ui::AttributedString>& title);
    template <class T>
    void setLook(T& field, T value);
    template <class T>
    void setLayout(T& field, T value);

    /// Ends with this view; the toggle action checks it (the inner control,
    /// and so the action, may outlive the view).
    std::shared_ptr<bool> aliveToken_ = std::make_shared<bool>(true);
    bool isOn_ = false;
    bool isEnabled_ = true;
    int numberOfLines_ = 0;
    double borderWidth_ = 2;
    double cornerRadius_ = 10;
    bool isShrinkable_ = false;
    double minimumScaleFactor_ = 0.7;
    double rightImageMargin_ = 13;
    double leftImageMargin_ = 13;
    platform::ui::Size imageSize_{26, 26};
    double titleHorizontalSpacing_ = 8;
};

}  // namespace frittel
