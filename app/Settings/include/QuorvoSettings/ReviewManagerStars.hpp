#pragma once
// The five-star control of the rating screens: five image views laid out
// edge to edge (each star 1.07 × the height wide, equal gaps), lit up to
// `stars`. Touches and drags select the star under the finger, counting in
// fifths of the width with strict boundaries (a touch beside the control,
// inside its grown hit area of 40 points left and right and 20 above and
// below, gives 1 or 5); each star crossed reports `onSelected` once.
// `setStars` only shows a rating (clamped to 0...5, nothing reported).
//
// Star images: "Icon.RateStarOn"/"Icon.RateStarOff", or with `altStyle`
// "Icon.RateStarAltOn"/"Icon.RateStarAltOff". The star views carry the
// identifiers "ReviewStar1" ... "ReviewStar5". Main thread only.
#include <array>
#include <functional>
#include <memory>

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::settings {

class ReviewManagerStars : public platform::ui::View {
public:
    ReviewManagerStars();
    explicit ReviewManagerStars(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::ImageView> star1, star2, star3, star4, star5;
    bool isEnabled = true;
    bool altStyle = false;
    int stars = 0;
    std::function<void(int)> onSelected;
    int touchingStar = 0;

    static constexpr double starWidthRatio = 1.07;
    static constexpr double hitSlopX = 40;
    static constexpr double hitSlopY = 20;

    void prepareForInterfaceBuilder() override { setupStars(); }
    void setupStars();
    void layoutSubviews() override;
    bool pointInside(platform::ui::Point point, const platform::ui::Event* event = nullptr) const override;
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesMoved(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

    /// Shows `value` stars (clamped to 0...5) without reporting.
    void setStars(int value);
    /// Shows `value` stars and reports the new rating, unless it is the
    /// current one.
    void selectStars(int value);
    /// The star for a position in the control's coordinates (1...5).
    void handleTouch(double x);

private:
    std::array<platform::ui::ImageView*, 5> starViews() const;
    void refreshImages();
    void touched(const platform::ui::Touches& touches);
};

}  // namespace quorvo::settings
