#pragma once
// A layer: the look of a view (corners, border, shadow, mask) and a host of
// sublayers and animations. A view's own layer shares the view's geometry,
// opacity, visibility and background colour: setting either side sets both.
// Standalone layers keep their own geometry. Nothing is rendered.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/AffineTransform.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Rect.hpp"

namespace platform::ui {

class View;

/// Corners of `maskedCorners` (raw values as the platform's).
namespace CornerMask {
inline constexpr unsigned minXMinY = 1;  // top left
inline constexpr unsigned maxXMinY = 2;  // top right
inline constexpr unsigned minXMaxY = 4;  // bottom left
inline constexpr unsigned maxXMaxY = 8;  // bottom right
inline constexpr unsigned all = 15;
}  // namespace CornerMask

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    /// The view whose layer this is, or null.
    View* owningView() const { return owner_; }

    Rect frame() const;
    void setFrame(Rect frame);
    Rect bounds() const;
    void setBounds(Rect bounds);
    Point position() const;
    void setPosition(Point position);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point p) { anchorPoint_ = p; }
    AffineTransform affineTransform() const;
    void setAffineTransform(AffineTransform t);
    double zPosition = 0;

    float opacity() const;
    void setOpacity(float opacity);
    bool isHidden() const;
    void setHidden(bool hidden);
    std::optional<Color> backgroundColor() const;
    void setBackgroundColor(std::optional<Color> color);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    unsigned maskedCorners = CornerMask::all;
    bool masksToBounds = false;
    double borderWidth = 0;
    std::optional<Color> borderColor;
    std::optional<Color> shadowColor;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    float shadowOpacity = 0;
    std::optional<BezierPath> shadowPath;
    std::optional<Image> contents;
    std::string contentsGravity = "resize";
    double contentsScale = 1;
    bool shouldRasterize = false;
    double rasterizationScale = 1;
    std::string name;

    // Sublayers (the layers of subviews are not listed here).
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    Layer* superlayer() const { return superlayer_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
    void insertSublayer(std::shared_ptr<Layer> layer, const Layer* below);
    void removeFromSuperlayer();
    std::shared_ptr<Layer> mask;

    // Animations.
    /// Adds a copy under `key` (an empty key gets a unique one); a running
    /// animation under the same key is removed first.
    void add(const Animation& animation, const std::string& key = {});
    std::shared_ptr<const Animation> animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    void removeAnimation(const std::string& key);
    void removeAllAnimations();

    /// Counts calls, for tests of redraw requests.
    void setNeedsDisplay() { ++displayRequests_; }
    int displayRequests() const { return displayRequests_; }
    void layoutIfNeeded() {}
    /// "Layer" or the subclass name, for dumps.
    virtual std::string typeName() const { return "Layer"; }

private:
    friend class View;
    struct Running {
        std::shared_ptr<Animation> animation;
        std::uint64_t token = 0;
    };
    void finishAnimation(const std::string& key, std::uint64_t token);

    View* owner_ = nullptr;
    Rect bounds_;
    Point position_;
    Point anchorPoint_{0.5, 0.5};
    AffineTransform transform_;
    float opacity_ = 1;
    bool hidden_ = false;
    std::optional<Color> background_;
    double cornerRadius_ = 0;
    Layer* superlayer_ = nullptr;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::map<std::string, Running> animations_;
    std::vector<std::string> animationOrder_;
    int displayRequests_ = 0;
};

}  // namespace platform::ui
