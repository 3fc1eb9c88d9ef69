#pragma once
// The application's usual spinner: the "Icon.Sync" template image turning
// once every 2 s while animating. Hidden and still until started; starting
// twice adds the rotation once; stopping fades it out over 0.2 s, then hides
// it and removes the rotation.
//
//   auto spinner = std::make_shared<SyncIndicatorView>(Rect{0, 0, 24, 24});
//   spinner->setTintColor(Color::white());
//   spinner->startAnimating();  ...  spinner->stopAnimating();
//
// Main thread only.
#include <memory>

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class SyncIndicatorView : public platform::ui::View {
public:
    SyncIndicatorView();
    explicit SyncIndicatorView(platform::ui::Rect frame);

    const std::shared_ptr<platform::ui::ImageView> imageView = std::make_shared<platform::ui::ImageView>();
    bool isAnimating = false;

    /// The spinner's tint (never absent); writing re-tints the image at once.
    platform::ui::Color tintColor() const { return tintColor_; }
    void setTintColor(platform::ui::Color color);

    void updateImage();
    void startAnimating();
    void stopAnimating();
    void prepareForInterfaceBuilder() override { setupView(); }

private:
    void setupView();
    platform::ui::Color tintColor_ = platform::ui::Color::black();
};

}  // namespace quorvo::ui
