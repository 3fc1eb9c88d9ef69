/*
 * Draws a recording's waveform as a row of bars with a draggable thumb, and reports the chosen
 * position as a fraction from 0 to 1. The row exists twice, in elapsed and remaining colours, and
 * setValue moves the border between the copies together with the thumb. A drag runs from the
 * thumb's pan recognizer through its callbacks into setValue and then on to the scrubber's owner.
 * load shows a placeholder, has the bars worked out on a background queue and takes them over on
 * the main queue, where a generation number tells whether they are still wanted.
 */
#include "QuorvoPlayer/AudioScrubber.hpp"

#include <algorithm>
#include <cmath>

#include "PlayerInterfaceFiles.hpp"
#include "QuorvoPlayer/WaveformSamples.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"

namespace quorvo::player {

using namespace platform::ui;

namespace {

constexpr double barCornerRadius = 2.5;
constexpr double thumbCornerRadius = 2.5;
constexpr float hapticArmDistance = 0.05F;
// Stored in lastHapticFeedbackValue once the thumb has left an end. It lies half the range from
// both 0 and 1, so reaching either end passes the distance check in setValue.
constexpr float hapticArmed = 0.5F;
// How far left and right of its bounds the thumb takes touches.
constexpr double thumbReach = 1000;

}  // namespace

// --- Thumb --------------------------------------------------------------------

AudioScrubberThumb::AudioScrubberThumb() : AudioScrubberThumb(Rect{}) {}

AudioScrubberThumb::AudioScrubberThumb(Rect frame) : View(frame) { setup(); }

void AudioScrubberThumb::setup() {
    registerPlayerInterfaceFiles();
    view = ui::loadHostedContent(*this, "AudioScrubberThumb");
    ui::requireOutlet(face, "AudioScrubberThumb", "face").layer().setCornerRadius(thumbCornerRadius);
    ui::requireOutlet(shadow, "AudioScrubberThumb", "shadow");
    // The handler holds a plain pointer. A shared pointer to the thumb would tie thumb and
    // recognizer into an ownership cycle.
    panGesture = std::make_shared<PanGestureRecognizer>(
        [this](GestureRecognizer& recognizer) { draggedView(static_cast<PanGestureRecognizer&>(recognizer)); });
    setUserInteractionEnabled(true);
    addGestureRecognizer(panGesture);
    isEnabled = true;
    // Reads both panGesture and face, so it has to come after they are in place.
    updateEnabledAppearance();
}

void AudioScrubberThumb::updateEnabledAppearance() {
    panGesture->setEnabled(isEnabled);
    face->setBackgroundColor(isEnabled ? palette().audioPlayerThumbColor : palette().audioPlayerDisabledColor);
}

void AudioScrubberThumb::applyShadowTint() {
    shadow->setTintColor(shadowTintColor);
    auto image = Image::named("Scrubber.Shadow");
    if (!image) {
        shadow->setImage(std::nullopt);
        return;
    }
    // The 3-point edges keep their size while the middle stretches, and template mode makes the
    // image take the tint colour set above.
    shadow->setImage(image->resizableImage(EdgeInsets{3, 3, 3, 3}).withRenderingMode(ImageRenderingMode::alwaysTemplate));
}

// Widens the touch area sideways only: a thumb 20 points wide with its origin at 0 takes touches
// from -1000 to 1020. It returns the thumb itself, not a subview, so the pan recognizer gets the
// touch.
View* AudioScrubberThumb::hitTest(Point point, const Event*) {
    const Rect area = bounds();
    const Rect widened{area.origin.x - thumbReach, area.origin.y, area.size.width + 2 * thumbReach, area.size.height};
    return widened.contains(point) ? this : nullptr;
}

void AudioScrubberThumb::draggedView(PanGestureRecognizer& recognizer) {
    // The flag changes before the callbacks run. The callback for the end of a drag therefore sees
    // isDragging as false, which LargeAudioPlayer uses to tell a seek from a thumb still moving.
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::began) {
        isDragging = true;
    } else if (state == GestureRecognizerState::ended || state == GestureRecognizerState::cancelled ||
               state == GestureRecognizerState::failed) {
        isDragging = false;
    }
    if (auto* parent = superview()) {
        const double width = parent->bounds().size.width;
        const double x = std::clamp(center().x + recognizer.translation(this).x, 0.0, std::max(0.0, width));
        const bool rightToLeft = effectiveUserInterfaceLayoutDirection() == LayoutDirection::rightToLeft;
        // The fraction follows the reading direction. With a width of 300 and x at 75 it is 0.25
        // from left to right, and (300 - 75) / 300 = 0.75 from right to left.
        const auto fraction = static_cast<float>((rightToLeft ? width - x : x) / width);
        if (onValueChanged) onValueChanged(fraction);
        if (state == GestureRecognizerState::ended && onFinishedDragging) onFinishedDragging(fraction);
    }
    // The callbacks have already moved the thumb, so the translation must start again from zero.
    // Otherwise a drag of 10 and then 5 points from 100 would add 15 to 110 and land at 125
    // instead of 115.
    recognizer.setTranslation({0, 0}, this);
}

// --- Word indicator -------------------------------------------------------------

WordIndicator::WordIndicator() : WordIndicator(Rect{}) {}

WordIndicator::WordIndicator(Rect frame) : View(frame) { setup(); }

void WordIndicator::setup() {
    setBackgroundColor(Color::clear());
    // The order matters: the shadow is added first and so lies beneath the marker.
    for (auto* image : {&shadowImageView, &imageView}) {
        (*image)->setFrame(bounds());
        (*image)->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
        addSubview(*image);
    }
    shadowImageView->setImage(Image::named("Icon.WordIndicatorShadow"));
    imageView->setTintColor(Color::systemRed());
    auto marker = Image::named("Icon.WordIndicator");
    imageView->setImage(marker ? std::optional(marker->withRenderingMode(ImageRenderingMode::alwaysTemplate)) : std::nullopt);
}

// --- Scrubber -------------------------------------------------------------------

AudioScrubber::AudioScrubber() : AudioScrubber(Rect{}) {}

AudioScrubber::AudioScrubber(Rect frame) : View(frame) { setup(); }

void AudioScrubber::setup() {
    registerPlayerInterfaceFiles();
    view = ui::loadHostedContent(*this, "AudioScrubber");
    view->setBackgroundColor(Color::clear());
    ui::requireOutlet(constraintContainerElapsedWidth, "AudioScrubber", "constraintContainerElapsedWidth");
    ui::requireOutlet(constraintThumbLeading, "AudioScrubber", "constraintThumbLeading");
    ui::requireOutlet(elapsedView, "AudioScrubber", "elapsedView");
    ui::requireOutlet(remainingView, "AudioScrubber", "remainingView");
    ui::requireOutlet(thumb, "AudioScrubber", "thumb");
    elapsedShape->fillColor = palette().audioPlayerMinTrackColor;
    elapsedShape->lineWidth = 1;
    elapsedView->layer().addSublayer(elapsedShape);
    remainingShape->fillColor = palette().audioPlayerMaxTrackColor;
    remainingShape->lineWidth = 1;
    remainingView->layer().addSublayer(remainingShape);
    thumb->shadowTintColor = palette().audioPlayerThumbShadowColor;
    // Reads shadowTintColor, so the colour has to be assigned first.
    thumb->applyShadowTint();
    // The thumb is part of this scrubber's content and ends with it.
    const auto dragged = [this](float fraction) {
        // Taken before setValue overwrites value_, because the haptic check there compares the old
        // position with the new one.
        const float previous = value_;
        setValue(fraction, std::nullopt, previous);
        if (onValueChanged) onValueChanged(fraction);
    };
    thumb->onFinishedDragging = dragged;
    thumb->onValueChanged = dragged;
    setValue(value_, std::nullopt, 0);
}

void AudioScrubber::setEnabled(bool enabled) {
    isEnabled_ = enabled;
    updateEnabledAppearance();
}

// n bars need only n - 1 gaps, so one spacing is added to the width before dividing. With bars of
// 3 and gaps of 2, say, 98 points hold (98 + 2) / 5 = 20 bars.
int AudioScrubber::numberOfBuckets() const {
    const double width = bounds().size.width;
    return static_cast<int>(std::floor((width + bucketSpacing) / (bucketSpacing + bucketWidth)));
}

// Gives each bar a height equal to its width, stated as a share of the row because drawBuckets
// multiplies by the row height again. The lower limit of 0 keeps a negative count from turning
// into a huge size.
void AudioScrubber::drawPlaceholder() {
    const auto height = static_cast<float>(elapsedView->bounds().size.height);
    drawBuckets(std::vector<float>(static_cast<std::size_t>(std::max(0, numberOfBuckets())),
                                   static_cast<float>(bucketWidth) / height));
}

void AudioScrubber::layoutSubviews() {
    View::layoutSubviews();
    // The content is laid out first because the row height is read from the elapsed view's
    // container.
    view->layoutIfNeeded();
    // Both bar views span the whole row; the elapsed container clips its copy.
    const Rect row{0, 0, bounds().size.width, elapsedView->superview() ? elapsedView->superview()->bounds().size.height : 0};
    elapsedView->setFrame(row);
    remainingView->setFrame(row);
    // A layout pass redraws what the row shows: the loaded bars once they
    // came, else the placeholder. Progress ticks, pauses and seeks lay out
    // the player, and must not take the waveform away.
    if (loadedBuckets_.empty()) {
        drawPlaceholder();
    } else {
        drawBuckets(loadedBuckets_);
    }
}

// Takes heights as shares of the row from 0 to 1 and centres the bars vertically. Larger shares
// are cut to the full height, and an empty list removes the drawing.
void AudioScrubber::drawBuckets(const std::vector<float>& buckets) {
    if (buckets.empty()) {
        elapsedShape->path.reset();
        remainingShape->path.reset();
        return;
    }
    const double height = elapsedView->bounds().size.height;
    const auto minimum = static_cast<float>(bucketWidth / height);
    BezierPath path;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        float v = buckets[i];
        // Written as a negated comparison so that NaN, which fails every comparison, is raised to
        // the minimum too. In a row 40 high with bars 3 wide the minimum is 0.075, which draws a
        // bar 3 high.
        if (!(v >= minimum)) v = minimum;
        const double h = height * std::min(v, 1.0F);
        const double x = (bucketWidth + bucketSpacing) * static_cast<double>(i);
        path.append(BezierPath::roundedRect(Rect{x, height / 2 - h / 2, bucketWidth, h}, barCornerRadius));
    }
    elapsedShape->path = path;
    remainingShape->path = path;
}

// Must run on the main queue, with the scrubber owned by a shared pointer and already laid out,
// since the bar count comes from its width. Without a URL the placeholder stays.
void AudioScrubber::load(const std::optional<platform::URL>& url) {
    loadedBuckets_.clear();
    // Raised before the check for a missing URL, so that clearing the scrubber also discards bars
    // still being computed for the previous file.
    const std::uint64_t generation = ++loadGeneration_;
    drawPlaceholder();
    if (!url) return;
    const int count = numberOfBuckets();
    rememberWaveformBucketCount(count);
    std::weak_ptr<AudioScrubber> weak = std::static_pointer_cast<AudioScrubber>(shared_from_this());
    platform::DispatchQueue::global(platform::DispatchQoS::userInitiated).async([weak, url = *url, count, generation] {
        // Spares the work on the samples when the scrubber is already gone.
        if (weak.expired()) return;
        // Read from the bars kept beside the file, computed once.
        auto buckets = waveformSamples(url, count);
        if (buckets.empty()) {
            platform::console::print("[AudioScrubber] Failed to draw buckets because no buckets were generated");
            return;
        }
        // Views are touched on the main queue only, so the bars travel back there. They are stored
        // before drawing so that the next layout pass finds them.
        platform::DispatchQueue::main().async([weak, buckets = std::move(buckets), generation] {
            auto scrubber = weak.lock();
            // The bars of an earlier file never cover the file loaded since.
            if (!scrubber || scrubber->loadGeneration_ != generation) return;
            scrubber->loadedBuckets_ = buckets;
            scrubber->drawBuckets(buckets);
        });
    });
}

void AudioScrubber::setValue(float value, std::optional<double> animationDuration, float previousValue) {
    // NaN comes from dividing zero by zero, and std::clamp would pass it on into the constraints.
    if (std::isnan(value) || std::isnan(previousValue)) return;
    value_ = std::clamp(value, 0.0F, 1.0F);
    const double width = bounds().size.width;
    constraintContainerElapsedWidth->setConstant(width * value_);
    // Puts the middle of the thumb on the border. At 0.25 of a width of 300, a thumb 20 wide gets
    // a leading edge of 75 - 10 = 65.
    constraintThumbLeading->setConstant(width * value_ - thumb->bounds().size.width / 2);
    if (animationDuration) {
        auto content = view;
        // The constants are already set, so doing the layout inside the block is what animates the
        // move.
        View::animate(*animationDuration, [content] { content->layoutIfNeeded(); });
    } else {
        view->layoutIfNeeded();
    }
    const float distance = std::fabs(value_ - lastHapticFeedbackValue);
    // Keeps a thumb trembling at an end from tapping repeatedly. After a tap at 1.0, a value of
    // 0.97 stops here, while 0.90 stores 0.5 and so lets the next arrival at 1.0 tap again.
    if (distance < hapticArmDistance) return;
    if (distance > hapticArmDistance) lastHapticFeedbackValue = hapticArmed;
    if (!thumb->isDragging) return;
    if ((value_ == 1.0F && previousValue != 1.0F) || (value_ == 0.0F && previousValue != 0.0F)) {
        lastHapticFeedbackValue = value_;
        ImpactFeedbackGenerator(ImpactFeedbackStyle::light).impactOccurred();
    }
}

void AudioScrubber::updateEnabledAppearance() {
    // Set before the call below, which reads it to choose the thumb's colour and switch its
    // recognizer.
    thumb->isEnabled = isEnabled_;
    thumb->updateEnabledAppearance();
    thumb->setHidden(!isEnabled_);
    elapsedShape->fillColor = isEnabled_ ? palette().audioPlayerMinTrackColor : palette().audioPlayerDisabledColor;
    remainingShape->fillColor = isEnabled_ ? palette().audioPlayerMaxTrackColor : palette().audioPlayerDisabledColor;
}

// Leaves out a check of the scrubber's own bounds so that the thumb's widened area can take
// touches outside them. Children are asked from the topmost down, and a touch that none of them
// takes gives null, not the scrubber.
View* AudioScrubber::hitTest(Point point, const Event* event) {
    if (clipsToBounds() || isHidden() || alpha() == 0 || !isEnabled_) return nullptr;
    const auto& children = view->subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto* hit = (*it)->hitTest((*it)->convertFrom(point, this), event)) return hit;
    }
    return nullptr;
}

}  // namespace quorvo::player
