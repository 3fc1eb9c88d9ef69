#pragma once
// The live input level of the voice-memo recorder: a row of thin bars that
// scrolls from right to left, one bar per level sample (0.05 s), each as high
// as its level (1 → 40 % of the view's height, centred), with the elapsed
// time above. The recorder appends `levels`, moves `timeElapsed`, writes the
// time text and asks for a redraw; the view does no audio work. It starts
// invisible; show() fades it in over 0.2 s, hide() out over 0.1 s, and both
// empty the row and reset the time to 00:00. Main thread only.
#include <memory>
#include <vector>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::player {

class LiveMeterView : public platform::ui::View {
public:
    LiveMeterView();
    explicit LiveMeterView(platform::ui::Rect frame);

    double timeElapsed = 0;
    platform::ui::Color color;
    std::vector<double> levels;
    double barWidth = 1.5;
    double barSpacing = 4.5;
    double barUnit = 0.05;
    std::shared_ptr<platform::ui::Label> timeLabel;

    void show();
    void hide();
    /// Fills one bar per level into the current graphics context.
    void draw(platform::ui::Rect rect) override;

private:
    void setup();
};

}  // namespace quorvo::player
