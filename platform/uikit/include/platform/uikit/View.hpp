#pragma once
// The headless view: geometry, hierarchy, look, layout, accessibility and a
// text dump, with no pixels.
//
// Layout. `layoutIfNeeded` lays out this view and, below it, every view that
// needs layout: `layoutSubviews` (whose base resolves constraints, see
// below), then the subviews. Frame size changes, subview changes and
// constraint changes mark views as needing layout; a window lays out its
// tree before the driver reads it.
//
// Constraints resolved by the base `layoutSubviews` for the subviews (and
// custom layout guides) that do not translate their autoresizing mask:
// equalities between edges, centres and sizes of the view itself, its
// guides, siblings and other views (converted into this view's coordinates),
// with multiplier and constant, in either direction; the higher priority
// wins when two settle the same attribute; a size left open takes the
// intrinsic content size, then the current size; inequalities then clamp;
// leading and trailing follow the layout direction; baselines are the top
// and bottom edges. There is no general solver: a system that needs one
// (two views sharing leftover space) takes the first answer found.
// Subviews that translate their mask keep their frames and follow
// `autoresizingMask` when this view's size changes.
//
// Dump: `dump()` gives one line per view, indented two spaces per level:
// class name, "#identifier" when set, the text ("label text", button title,
// field text) in quotes, then "hidden" when hidden, "alpha=0.5" when alpha is
// not 1, extras of the class (state of controls), and the frame in the
// superview's coordinates. Subviews of hidden views are left out unless asked.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Accessibility.hpp"
#include "platform/uikit/AffineTransform.hpp"
#include "platform/uikit/AnimationOptions.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Layer.hpp"
#include "platform/uikit/LayoutGuide.hpp"
#include "platform/uikit/LayoutItem.hpp"
#include "platform/uikit/LayoutPriority.hpp"
#include "platform/uikit/Rect.hpp"
#include "platform/uikit/Responder.hpp"
#include "platform/uikit/TraitCollection.hpp"

namespace platform::ui {

class GestureRecognizer;
class ViewController;
class Window;

enum class ContentMode {
    scaleToFill = 0,
    scaleAspectFit,
    scaleAspectFill,
    redraw,
    center,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
};

namespace AutoresizingMask {
inline constexpr unsigned none = 0;
inline constexpr unsigned flexibleLeftMargin = 1;
inline constexpr unsigned flexibleWidth = 2;
inline constexpr unsigned flexibleRightMargin = 4;
inline constexpr unsigned flexibleTopMargin = 8;
inline constexpr unsigned flexibleHeight = 16;
inline constexpr unsigned flexibleBottomMargin = 32;
}  // namespace AutoresizingMask

/// `UIView.noIntrinsicMetric`.
inline constexpr double noIntrinsicMetric = -1;
/// Each side of `UILayoutFittingExpandedSize`: as large as the layout allows.
inline constexpr double layoutFittingExpandedSize = 10000;

struct DumpOptions {
    bool includeHidden = false;   // list the subviews of hidden views too
    int maxDepth = -1;            // -1: unlimited
};

class View : public Responder, public LayoutItem {
public:
    View();
    explicit View(Rect frame);
    ~View() override;

    // --- Geometry --------------------------------------------------------
    Rect frame() const;
    void setFrame(Rect frame);
    Rect bounds() const { return bounds_; }
    void setBounds(Rect bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(AffineTransform transform);

    Point convert(Point point, const View* to) const;
    Point convertFrom(Point point, const View* from) const;
    Rect convert(Rect rect, const View* to) const;
    Rect convertFrom(Rect rect, const View* from) const;
    virtual bool pointInside(Point point, const Event* event = nullptr) const;
    /// The deepest visible, interactive descendant containing the point (in
    /// this view's coordinates), or null. Skips hidden views, views with
    /// alpha below 0.01 and views without user interaction.
    virtual View* hitTest(Point point, const Event* event = nullptr);

    // --- Look ------------------------------------------------------------
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    std::optional<Color> backgroundColor() const { return background_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    /// The tint: this view's own, else the superview's, else the system tint.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    bool clipsToBounds() const { return layer_->masksToBounds; }
    void setClipsToBounds(bool clips) { layer_->masksToBounds = clips; }
    bool isOpaque = true;
    ContentMode contentMode = ContentMode::scaleToFill;
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    /// This view or the first descendant (depth first) with the tag.
    View* viewWithTag(long tag);
    Layer& layer() const { return *layer_; }
    std::shared_ptr<Layer> layerPtr() const { return layer_; }

    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool enabled) { interaction_ = enabled; }
    bool isMultipleTouchEnabled = false;
    bool isExclusiveTouch = false;
    /// A view of the window's top that stays above what is presented after
    /// it (a banner shown in a window of its own, above the app's, on the
    /// device): presentations go in below it.
    bool staysAbovePresentations = false;

    // --- Hierarchy -------------------------------------------------------
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    /// The superview (null at the top). A plain pointer that the superview
    /// clears when it ends.
    View* superview() const { return superview_; }
    std::shared_ptr<View> superviewShared() const;
    Window* window() const;
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void insertSubview(std::shared_ptr<View> view, const View* below, bool above = false);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t a, std::size_t b);
    bool isDescendant(const View* of) const;
    /// Ends editing of any text field inside; `force` ignores refusals.
    bool endEditing(bool force);

    /// The controller whose root view this is, or null.
    ViewController* viewController() const { return controller_; }

    // --- Traits and direction -------------------------------------------
    SemanticContentAttribute semanticContentAttribute = SemanticContentAttribute::unspecified;
    LayoutDirection effectiveUserInterfaceLayoutDirection() const;
    static LayoutDirection userInterfaceLayoutDirection(SemanticContentAttribute attribute);
    UserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
    void setOverrideUserInterfaceStyle(UserInterfaceStyle style);
    TraitCollection traitCollection() const;
    virtual void traitCollectionDidChange(const TraitCollection& previous) {}

    // --- Layout ----------------------------------------------------------
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
    void invalidateIntrinsicContentSize();
    /// The intrinsic size once the width is known (wrapping text grows in
    /// height); the default ignores the width.
    virtual Size intrinsicSizeForWidth(double width) const { return intrinsicContentSize(); }
    /// The size the constraints inside ask for at the given target size:
    /// `fitting` axes (noIntrinsicMetric) are computed, the others kept.
    Size systemLayoutSizeFitting(Size target) const;

    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    unsigned autoresizingMask = AutoresizingMask::none;
    bool autoresizesSubviews = true;

    /// Constraints installed on this view (it is their nearest common ancestor).
    Constraints constraints() const { return installed_; }
    void addConstraint(std::shared_ptr<LayoutConstraint> constraint);
    void addConstraints(const Constraints& constraints);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraints(const Constraints& constraints);

    LayoutPriority contentHuggingPriority(LayoutAxis axis) const { return hugging_[int(axis)]; }
    void setContentHuggingPriority(LayoutPriority p, LayoutAxis axis) { hugging_[int(axis)] = p; }
    LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const {
        return compression_[int(axis)];
    }
    void setContentCompressionResistancePriority(LayoutPriority p, LayoutAxis axis) {
        compression_[int(axis)] = p;
    }

    LayoutGuide& safeAreaLayoutGuide();
    LayoutGuide& layoutMarginsGuide();
    LayoutGuide& readableContentGuide();
    void addLayoutGuide(std::shared_ptr<LayoutGuide> guide);
    void removeLayoutGuide(const LayoutGuide* guide);
    const std::vector<std::shared_ptr<LayoutGuide>>& layoutGuides() const { return guides_; }

    /// The window's safe area (screen shape, bars of containing controllers)
    /// where it overlaps this view, plus additional insets given to it.
    EdgeInsets safeAreaInsets() const;
    /// Extra safe-area insets (set by containers on their children's views,
    /// and by controllers' additionalSafeAreaInsets).
    EdgeInsets additionalSafeAreaInsets() const { return additionalSafeArea_; }
    void setAdditionalSafeAreaInsets(EdgeInsets insets);
    EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(EdgeInsets margins);
    bool preservesSuperviewLayoutMargins = false;
    bool insetsLayoutMarginsFromSafeArea = true;

    // --- Hooks -----------------------------------------------------------
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}
    virtual void awakeFromNib() {}
    virtual void prepareForInterfaceBuilder() {}
    virtual void tintColorDidChange() {}
    /// Counts calls (there is nothing to draw).
    void setNeedsDisplay();
    int displayRequests() const { return displayRequests_; }
    virtual void draw(Rect rect) {}

    // --- Gestures --------------------------------------------------------
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }
    /// Asked before a recogniser of this view begins; the default says yes.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }

    // --- Accessibility ---------------------------------------------------
    /// Whether assistive technology sees this view as one element. The
    /// default is the class's (labels, buttons, controls and images: yes).
    bool isAccessibilityElement() const;
    void setAccessibilityElement(bool is) { accessibilityElement_ = is; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
    /// The label: the one set, else the class's (a label's text, a button's title).
    virtual std::string accessibilityLabel() const;
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
    std::string accessibilityHint() const { return accessibilityHint_.value_or(""); }
    void setAccessibilityHint(std::optional<std::string> hint) { accessibilityHint_ = std::move(hint); }
    std::string accessibilityValue() const;
    void setAccessibilityValue(std::optional<std::string> value) { accessibilityValue_ = std::move(value); }
    virtual AccessibilityTraits accessibilityTraits() const;
    void setAccessibilityTraits(AccessibilityTraits traits) { accessibilityTraits_ = traits; }
    /// An explicit element order; empty means "the subviews, in order".
    std::vector<std::weak_ptr<View>> accessibilityElements;
    bool accessibilityElementsHidden = false;
    bool accessibilityViewIsModal = false;
    bool shouldGroupAccessibilityChildren = false;
    /// Frame in window coordinates.
    Rect accessibilityFrame() const;

    // --- Animation ------------------------------------------------------------
    // The animated properties (frame, bounds, center, transform, alpha,
    // background colour, layer properties) take their end values at once;
    // the animation is logged (AnimationLog.hpp) with the properties its
    // block changed, and the completion runs on the main executor with true
    // when the platform clock passes delay + duration (a zero duration: the
    // next main turn). Repeating animations complete, with false, only when
    // the view's layer removes its animations; so do others cut short.
    using Completion = std::function<void(bool finished)>;
    static void animate(double duration, const std::function<void()>& animations, Completion completion = {});
    static void animate(double duration, double delay, AnimationOptions options,
                        const std::function<void()>& animations, Completion completion = {});
    /// The spring form.
    static void animate(double duration, double delay, double dampingRatio, double initialVelocity,
                        AnimationOptions options, const std::function<void()>& animations,
                        Completion completion = {});
    static void transition(View& view, double duration, AnimationOptions options,
                           const std::function<void()>& animations, Completion completion = {});
    /// Replaces `from` with `to` in from's superview (or hides and shows them
    /// with showHideTransitionViews).
    static void transition(View& from, const std::shared_ptr<View>& to, double duration, AnimationOptions options,
                           Completion completion = {});
    static void animateKeyframes(double duration, double delay, AnimationOptions options,
                                 const std::function<void()>& animations, Completion completion = {});
    static void addKeyframe(double relativeStartTime, double relativeDuration, const std::function<void()>& animations);
    static void performWithoutAnimation(const std::function<void()>& actions);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    /// The duration of the animation block being declared (0 outside one).
    static double inheritedAnimationDuration();

    // --- Dump --------------------------------------------------------------
    /// The indented text tree of this view and its subviews.
    std::string dump(DumpOptions options = {}) const;
    /// This view's own line, without indentation.
    std::string dumpLine() const;
    /// The class name shown in dumps (the run-time class name by default).
    virtual std::string dumpClassName() const { return className(); }
    /// The text of the view (label text, button title, field text); empty
    /// when it has none.
    virtual std::string displayText() const { return {}; }
    /// Extra facts of the class for the dump line ("on", "selected", ...).
    virtual void appendDumpDetails(std::string& out) const;
    /// The subviews a dump lists (the default: all of them).
    virtual std::vector<View*> dumpChildren() const;
    /// For a view that draws a picture of its own rather than through an
    /// image (an animation): why it draws nothing now ("no animation
    /// \"intro\"", "frame 3 draws nothing"), empty while it draws. The
    /// audit reports it as a missing image.
    virtual std::string missingPicture() const { return {}; }

    // LayoutItem
    View* layoutContainer() const override { return superview_; }
    Rect layoutItemFrame() const override { return frame(); }
    bool placedByConstraints() const override;
    std::string layoutItemDescription() const override;

    Responder* nextResponder() const override;
    /// This view as a window, or null (windows override).
    virtual Window* asWindow() { return nullptr; }
    virtual const Window* asWindow() const { return nullptr; }

protected:
    /// A view backed by a layer of its own class (the platform's
    /// `layerClass`), for example a gradient layer.
    View(Rect frame, std::shared_ptr<Layer> backingLayer);
    /// The class's default for isAccessibilityElement.
    virtual bool defaultIsAccessibilityElement() const { return false; }
    virtual std::string defaultAccessibilityLabel() const { return {}; }
    virtual std::string defaultAccessibilityValue() const { return {}; }
    virtual AccessibilityTraits defaultAccessibilityTraits() const { return AccessibilityTrait::none; }
    /// Whether this view places `subview` itself (stack views do), so that
    /// the constraint pass leaves it alone.
    virtual bool arrangesSubview(const View* subview) const { return false; }
    /// Runs the constraint pass for this view's subviews and guides.
    void resolveConstraints();
    /// Called after isHidden changed.
    virtual void didChangeHidden() {}
    /// Called when a subview's intrinsic size changed.
    virtual void subviewIntrinsicSizeChanged(View* subview) {}

private:
    friend class ViewController;
    friend class Screen;
    friend class LayoutConstraint;
    friend class ConstraintSolver;
    friend class Window;
    void detachFromSuperview(bool notify);
    void attach(std::shared_ptr<View> view, std::size_t index);
    void propagateWindowChange(Window* oldWindow, Window* newWindow);
    void propagateTraitChange(const TraitCollection& previous);
    void applyAutoresizing(Size oldSize);
    void dumpInto(std::string& out, int depth, const DumpOptions& options) const;
    void dropConstraintsCrossing(View* subtreeRoot);
    void markAncestorsForLayout();
    void sizeChanged(Size oldSize);

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    std::optional<Color> background_;
    std::optional<Color> tint_;
    long tag_ = 0;
    bool interaction_ = true;
    std::shared_ptr<Layer> layer_;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    ViewController* controller_ = nullptr;
    UserInterfaceStyle overrideStyle_ = UserInterfaceStyle::unspecified;
    bool needsLayout_ = true;
    bool descendantNeedsLayout_ = false;
    bool inLayout_ = false;
    bool translatesMask_ = true;
    Constraints installed_;
    LayoutPriority hugging_[2] = {LayoutPriorities::defaultLow, LayoutPriorities::defaultLow};
    LayoutPriority compression_[2] = {LayoutPriorities::defaultHigh, LayoutPriorities::defaultHigh};
    std::shared_ptr<LayoutGuide> safeAreaGuide_;
    std::shared_ptr<LayoutGuide> marginsGuide_;
    std::shared_ptr<LayoutGuide> readableGuide_;
    std::vector<std::shared_ptr<LayoutGuide>> guides_;
    EdgeInsets additionalSafeArea_;
    EdgeInsets layoutMargins_{8, 8, 8, 8};
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::optional<bool> accessibilityElement_;
    std::string accessibilityIdentifier_;
    std::optional<std::string> accessibilityLabel_;
    std::optional<std::string> accessibilityHint_;
    std::optional<std::string> accessibilityValue_;
    std::optional<AccessibilityTraits> accessibilityTraits_;
    int displayRequests_ = 0;
};

/// Formats a number for dumps: whole numbers without a fraction, others with
/// up to two decimals ("16", "20.33").
std::string formatNumber(double value);
/// "(x,y,w,h)".
std::string formatRect(const Rect& rect);

}  // namespace platform::ui
