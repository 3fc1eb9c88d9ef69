#pragma once
// Three small bars that rise and fall out of step while a recording plays
// (interface file "PlayingIndicatorView": outlets `contentView`, the bars
// `firstView`, `secondView`, `thirdView`, `stackView` and each bar's height
// constraint). At rest every bar is 0.1 × the view's height; animating, the
// bars swing forever to 0.4, 0.2 and 0.7 × the height over 0.45, 0.35 and
// 0.6 s (delays 0, 0.1, 0.2 s), reversing each pass. startAnimating resets
// at once and starts the animations on the next turn of the main queue.
// Main thread only.
#include <memory>

#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

class PlayingIndicatorView : public platform::ui::View {
public:
    PlayingIndicatorView();
    explicit PlayingIndicatorView(platform::ui::Rect frame);

    std::shared_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::View> firstView;
    std::shared_ptr<platform::ui::View> secondView;
    std::shared_ptr<platform::ui::View> thirdView;
    std::shared_ptr<platform::ui::StackView> stackView;
    std::shared_ptr<platform::ui::LayoutConstraint> thirdViewHeightConstraint;
    std::shared_ptr<platform::ui::LayoutConstraint> secondViewHeightConstraint;
    std::shared_ptr<platform::ui::LayoutConstraint> firstViewHeightConstraint;

    void stopAnimating();
    void startAnimating();

private:
    void setup();
    void startBarAnimations();
};

}  // namespace quorvo::player
