/*
 * Draws a row of five stars and turns touches into a rating from 1 to 5. A touch or drag passes
 * its x position to handleTouch, which picks a star and hands it to selectStars; that updates the
 * images and calls onSelected when the rating changes. setStars sets the rating from code without
 * the callback and also accepts 0, which leaves the stars unlit.
 */
#include "QuorvoSettings/ReviewManagerStars.hpp"

#include <algorithm>
#include <string>

#include "platform/uikit/Touch.hpp"

namespace quorvo::settings {

using namespace platform::ui;

namespace {

Image starImage(bool lit, bool alt) {
    const char* name = alt ? (lit ? "Icon.RateStarAltOn" : "Icon.RateStarAltOff")
                           : (lit ? "Icon.RateStarOn" : "Icon.RateStarOff");
    // A missing asset still names the star it stands for.
    return Image::named(name).value_or(Image(name, {30, 30}));
}

}  // namespace

ReviewManagerStars::ReviewManagerStars() : ReviewManagerStars(Rect{}) {}

ReviewManagerStars::ReviewManagerStars(Rect frame) : View(frame) {
    star1 = std::make_shared<ImageView>();
    star2 = std::make_shared<ImageView>();
    star3 = std::make_shared<ImageView>();
    star4 = std::make_shared<ImageView>();
    star5 = std::make_shared<ImageView>();
    setupStars();
}

std::array<ImageView*, 5> ReviewManagerStars::starViews() const {
    return {star1.get(), star2.get(), star3.get(), star4.get(), star5.get()};
}

void ReviewManagerStars::setupStars() {
    int index = 1;
    for (const auto& star : {star1, star2, star3, star4, star5}) {
        star->setImage(starImage(false, altStyle));
        star->contentMode = ContentMode::scaleAspectFit;
        star->setAccessibilityIdentifier("ReviewStar" + std::to_string(index++));
        // Stars that already have a superview are not added again, so the method can be rerun to
        // reset the images.
        if (!star->superview()) addSubview(star);
    }
}

void ReviewManagerStars::layoutSubviews() {
    View::layoutSubviews();
    const double width = frame().width();
    const double height = frame().height();
    const double star = starWidthRatio * height;
    // The space left over is split into the four gaps. At width 190 with stars 30 wide the gap is
    // (190 - 150) / 4 = 10, and the stars start at 0, 40, 80, 120 and 160.
    const double gap = (width - 5 * star) / 4;
    int k = 0;
    for (auto* view : starViews()) view->setFrame({k++ * (star + gap), 0, star, height});
}

bool ReviewManagerStars::pointInside(Point point, const Event*) const {
    // Accepts touches in a margin around the row, so handleTouch can get an x below 0 or beyond
    // the width.
    const Rect b = bounds();
    return point.x >= b.origin.x - hitSlopX && point.x < b.origin.x + b.width() + hitSlopX &&
           point.y >= b.origin.y - hitSlopY && point.y < b.origin.y + b.height() + hitSlopY;
}

void ReviewManagerStars::touched(const Touches& touches) {
    if (!isEnabled || touches.empty() || !touches.front()) return;
    handleTouch(touches.front()->location(this).x);
}

void ReviewManagerStars::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    touched(touches);
}

void ReviewManagerStars::touchesMoved(const Touches& touches, const Event& event) {
    View::touchesMoved(touches, event);
    touched(touches);
}

void ReviewManagerStars::touchesEnded(const Touches& touches, const Event& event) {
    View::touchesEnded(touches, event);
    // Forgets the star, so the next touch is judged afresh.
    touchingStar = 0;
}

void ReviewManagerStars::touchesCancelled(const Touches& touches, const Event& event) {
    View::touchesCancelled(touches, event);
    touchingStar = 0;
}

void ReviewManagerStars::handleTouch(double x) {
    const double width = frame().width();
    // Each star owns a fifth of the width, gaps included. At width 200 an x of 90 gives star 3;
    // left of the row gives 1 and past its end gives 5.
    int star = 5;
    if (x < 0.2 * width) {
        star = 1;
    } else if (x < 0.4 * width) {
        star = 2;
    } else if (x < 0.6 * width) {
        star = 3;
    } else if (x < 0.8 * width) {
        star = 4;
    }
    // Moves within the same fifth stop here, so a drag acts when it crosses into another star.
    if (star == touchingStar) return;
    touchingStar = star;
    selectStars(star);
}

void ReviewManagerStars::setStars(int value) {
    // Values out of range are pulled in: 7 becomes 5 and -2 becomes 0.
    stars = std::clamp(value, 0, 5);
    refreshImages();
}

void ReviewManagerStars::selectStars(int value) {
    // Touching the current rating neither clears it nor calls onSelected.
    if (value == stars) return;
    setStars(value);
    if (onSelected) onSelected(stars);
}

void ReviewManagerStars::refreshImages() {
    int position = 1;
    // With a rating of 3, positions 1 to 3 are lit and 4 and 5 are not.
    for (auto* star : starViews()) star->setImage(starImage(position++ <= stars, altStyle));
}

}  // namespace quorvo::settings
