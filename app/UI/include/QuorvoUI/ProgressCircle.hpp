#pragma once
// The download indicator of a recording: the "Icon.ProgressCircle" circle,
// replaced by a spinner while the download starts, then a disc that fills
// clockwise from twelve o'clock with the progress (a stroke of width w/4 on
// a circle of radius w/8, w the circle image's width).
//
//   circle->showSyncIndicator(true, false);           // download started
//   circle->setProgress(0, 0); circle->showSyncIndicator(false, true);
//   circle->setProgress(0.3, 0.2);                    // every 0.2 s
//
// Content from the interface file "ProgressCircle" (outlets
// `imageViewCircle`, `syncIndicator`). Main thread only.
#include <functional>
#include <memory>

#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class ProgressCircle : public platform::ui::View {
public:
    ProgressCircle();
    explicit ProgressCircle(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::ImageView> imageViewCircle;
    std::shared_ptr<SyncIndicatorView> syncIndicator;
    const std::shared_ptr<platform::ui::ShapeLayer> shapeProgress = std::make_shared<platform::ui::ShapeLayer>();
    std::shared_ptr<platform::ui::View> view;
    double progress = 0;
    bool isShowingSyncIndicator = false;

    /// Tints the spinner, the circle and the progress stroke.
    void setTintColor(platform::ui::Color color);
    void applyTint();
    void showSyncIndicator(bool show, bool animated, std::function<void()> completion = {});
    void setProgress(double progress, double duration);

    void layoutSubviews() override;
    void prepareForInterfaceBuilder() override { setupView(); }

private:
    void setupView();
};

}  // namespace quorvo::ui
