#pragma once
// The waveform scrubber of the large player: the recording drawn as a row of
// bars (bucketWidth 2, spacing 1) from its samples (WaveformSamples.hpp),
// the part left of `value` in the elapsed colour and the rest in the
// remaining colour, with a draggable thumb reporting a fraction 0…1.
//
// Interface files: "AudioScrubber" (outlets `constraintContainerElapsedWidth`,
// `constraintThumbLeading`, `containerElapsed`, `containerRemaining`,
// `elapsedView`, `remainingView`, `thumb`) and "AudioScrubberThumb"
// (`face`, `shadow`).
//
// load(url) draws placeholder bars at once, reads the bars kept beside the
// file or reduces the file (WaveformSamples.hpp) on a global queue
// (user-initiated) and draws the real bars on main; a layout pass redraws
// the bars of the last load (the placeholder until they came), and the bars
// of an earlier load arriving late are dropped. setValue ignores NaN; dragging to either end
// gives one light haptic, re-armed once the value leaves the end by more
// than 0.05; with right-to-left layout dragging left increases the value.
// A disabled scrubber hides the thumb, greys its bars and takes no touches.
// Main thread only, except the reduction.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/URL.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

class AudioScrubberThumb : public platform::ui::View {
public:
    AudioScrubberThumb();
    explicit AudioScrubberThumb(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::View> face;
    std::shared_ptr<platform::ui::ImageView> shadow;
    std::shared_ptr<platform::ui::View> view;
    bool isDragging = false;
    bool isEnabled = true;
    std::function<void(float)> onFinishedDragging;
    std::function<void(float)> onValueChanged;
    platform::ui::Color shadowTintColor = platform::ui::Color::black();
    std::shared_ptr<platform::ui::PanGestureRecognizer> panGesture;

    void updateEnabledAppearance();
    void applyShadowTint();
    /// Hit within the bounds widened by 1000 points left and right.
    platform::ui::View* hitTest(platform::ui::Point point, const platform::ui::Event* event = nullptr) override;

private:
    void setup();
    void draggedView(platform::ui::PanGestureRecognizer& recognizer);
};

class WordIndicator : public platform::ui::View {
public:
    WordIndicator();
    explicit WordIndicator(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::ImageView> imageView = std::make_shared<platform::ui::ImageView>();
    std::shared_ptr<platform::ui::ImageView> shadowImageView = std::make_shared<platform::ui::ImageView>();
    /// The position in the recording the marker stands for.
    std::optional<double> seconds;

private:
    void setup();
};

class AudioScrubber : public platform::ui::View {
public:
    AudioScrubber();
    explicit AudioScrubber(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::LayoutConstraint> constraintContainerElapsedWidth;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintThumbLeading;
    std::shared_ptr<platform::ui::View> containerElapsed;
    std::shared_ptr<platform::ui::View> containerRemaining;
    std::shared_ptr<platform::ui::ShapeLayer> elapsedShape = std::make_shared<platform::ui::ShapeLayer>();
    std::shared_ptr<platform::ui::View> elapsedView;
    std::shared_ptr<platform::ui::ShapeLayer> remainingShape = std::make_shared<platform::ui::ShapeLayer>();
    std::shared_ptr<platform::ui::View> remainingView;
    std::shared_ptr<AudioScrubberThumb> thumb;
    std::shared_ptr<platform::ui::View> view;
    std::function<void(float)> onValueChanged;
    double bucketSpacing = 1;
    double bucketWidth = 2;
    float lastHapticFeedbackValue = 0.5F;

    bool isEnabled() const noexcept { return isEnabled_; }
    void setEnabled(bool enabled);
    float value() const noexcept { return value_; }

    void load(const std::optional<platform::URL>& url);
    void drawBuckets(const std::vector<float>& buckets);
    int numberOfBuckets() const;
    void updateEnabledAppearance();
    void setValue(float value, std::optional<double> animationDuration, float previousValue);

    void layoutSubviews() override;
    platform::ui::View* hitTest(platform::ui::Point point, const platform::ui::Event* event = nullptr) override;
    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
    void drawPlaceholder();

    bool isEnabled_ = true;
    float value_ = 0;
    /// The bars of the file last loaded, once reduced; empty until then.
    std::vector<float> loadedBuckets_;
    std::uint64_t loadGeneration_ = 0;
};

}  // namespace quorvo::player
