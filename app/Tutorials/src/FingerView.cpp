/*
 * Draws the finger as one image view that fills its bounds. A press swaps in the clicked picture,
 * fires a haptic and queues the swap back to the default picture on the main queue.
 */
#include "QuorvoTutorials/FingerView.hpp"

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;

namespace {

// Falls back to a 44 by 58 image of the same name when the lookup finds none, so callers need no
// missing-asset case.
Image fingerImage(const char* name) { return Image::named(name).value_or(Image(name, {44, 58})); }

}  // namespace

FingerView::FingerView(Rect frame) : View(frame), imageView(std::make_shared<ImageView>()) {
    setBackgroundColor(Color::clear());
    imageView->setFrame(bounds());
    imageView->contentMode = ContentMode::scaleAspectFit;
    imageView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    imageView->setImage(fingerImage(defaultImage));
    addSubview(imageView);
}

void FingerView::click(std::optional<double> duration) {
    imageView->setImage(fingerImage(clickedImage));
    ImpactFeedbackGenerator(ImpactFeedbackStyle::medium).impactOccurred();
    // Every press schedules its own return; none is cancelled.
    auto image = imageView;
    // Captures the image view and not the finger view, so a pending return does not keep the
    // finger alive. Without a duration it comes after 0.3 s.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + duration.value_or(0.3),
                                               [image] { image->setImage(fingerImage(defaultImage)); });
}

}  // namespace quorvo::tutorials
