/*
 * Draws a sound level history as bars that move left as time passes, beneath a centred time label.
 * show and hide reset the shared levels and timeElapsed and fade the view, while draw works out
 * the bar positions from those two fields.
 */
#include "QuorvoPlayer/LiveMeterView.hpp"

#include "QuorvoLocalization/DateHelpers.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GraphicsContext.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::player {

using namespace platform::ui;

LiveMeterView::LiveMeterView() : LiveMeterView(Rect{}) {}

LiveMeterView::LiveMeterView(Rect frame) : View(frame), color(ui::colorFromHex("2BB0C9")) { setup(); }

void LiveMeterView::setup() {
    setBackgroundColor(Color::clear());
    // Starts transparent and stays so until show fades it in.
    setAlpha(0);
    timeLabel = std::make_shared<Label>();
    timeLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(timeLabel);
    LayoutConstraint::activate({timeLabel->centerXAnchor().constraint(centerXAnchor()),
                                timeLabel->topAnchor().constraint(topAnchor(), 0)});
    timeLabel->setTextColor(Color::white());
    timeLabel->textAlignment = TextAlignment::center;
    timeLabel->setFont(Font::systemFont(20, FontWeight::bold));
}

void LiveMeterView::show() {
    // Cleared before the fade, so bars from the previous use do not show through.
    levels.clear();
    timeElapsed = 0;
    timeLabel->setText(ui::positionalTimeText(0));
    View::animate(0.2, [this] { setAlpha(1); });
    timeLabel->setText(ui::positionalTimeText(timeElapsed));
}

void LiveMeterView::hide() {
    levels.clear();
    timeElapsed = 0;
    timeLabel->setText(ui::positionalTimeText(0));
    View::animate(0.1, [this] { setAlpha(0); });
}

void LiveMeterView::draw(Rect rect) {
    auto* context = GraphicsContext::current();
    if (!context) return;
    const double w = rect.size.width;
    const double h = rect.size.height;
    context->clear(rect);
    context->setFillColor(Color(0, 0, 0, 0));
    context->fill(rect);
    context->setLineWidth(1);
    context->setFillColor(color);
    context->setStrokeColor(color);
    // Elapsed time sets the left start. With 0.1 seconds per bar and a pitch of 5, say, 2 seconds
    // take 100 points, so x0 is 200 in a width of 300; later it turns negative and old bars leave
    // on the left.
    const double x0 = w - (timeElapsed / barUnit) * (barWidth + barSpacing);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The bar extends this far above and below the middle, so a level of 1 fills two fifths of
        // the height.
        const double half = levels[i] * h / 5;
        context->fill(Rect{x0 + (barWidth + barSpacing) * static_cast<double>(i), h / 2 - half, barWidth, 2 * half});
    }
}

}  // namespace quorvo::player
