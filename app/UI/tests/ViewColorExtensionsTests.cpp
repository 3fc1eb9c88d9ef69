/*
 * Checks the colour, layout, layer and gradient helpers against exact values. The colour tests
 * compare parsed and fixed colours with ones built from byte channels, and need only a world. The
 * view tests build small view trees, call a helper, run layout where a frame is to be read, and
 * then look at the constraints, frames or layer properties that result. Several of them keep
 * working on the same view, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/GradientView.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "UITestFixture.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;

// Turns 0 to 255 channels into the fractions a colour holds; alpha is already a fraction and
// passes through unchanged. The comparisons are exact, so the division must stay in floating
// point.
Color bytes(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// White space around the text and one "#" are dropped, then exactly six characters must remain, or
// the result is grey. Six characters that aren't all hex digits still count: the number is read up
// to the first bad one. "12GG34" thus gives 0x12, which is 18 and lands in the lowest byte, blue,
// while "GGGGGG" gives 0, black.
TEST(HexColours, SixDigitsOrGrey) {
    platform::test::World world;
    const std::pair<const char*, Color> cases[] = {
        {"#f24726", bytes(242, 71, 38)},
        {"  F24726 \n", bytes(242, 71, 38)},
        {"454545", bytes(69, 69, 69)},
        {"#FFF", Color::gray()},
        {"FFFFFFFF", Color::gray()},
        {"##123456", Color::gray()},  // seven characters after one "#"
        {"GGGGGG", bytes(0, 0, 0)},
        {"12GG34", bytes(0, 0, 18)},  // only the leading 12 is read
        {"", Color::gray()},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(colorFromHex(text), expected) << text;
}

TEST(FixedColours, ValuesOutsideThePalette) {
    platform::test::World world;
    EXPECT_EQ(colors::linkBlue(), bytes(0, 125, 246));
    EXPECT_EQ(colors::separatorGray(), bytes(60, 60, 67, 0.29));
    EXPECT_EQ(colors::charcoalGray(), bytes(69, 69, 69));
    EXPECT_EQ(colors::paleGray(), bytes(233, 233, 233));
    EXPECT_EQ(colors::tabBarSelectedTitle(), Color::white());
    EXPECT_EQ(colors::tabBarNormalTitle(), bytes(117, 117, 117));
    EXPECT_EQ(colors::navigationBarDark(), bytes(28, 28, 30));
    // Black is the fallback while the name isn't registered. This check has to come before the
    // registration below, and the one after it shows that the name is looked up again on a later
    // call.
    EXPECT_EQ(colors::legacyLabel(), Color::black());
    Color::registerNamed("Color.LegacyLabel", bytes(10, 20, 30));
    EXPECT_EQ(colors::legacyLabel(), bytes(10, 20, 30));

    const Image swatch = image(Color(1, 0, 0, 1), Size{2, 3});
    EXPECT_EQ(swatch.size(), (Size{2, 3}));
    ASSERT_TRUE(swatch.bitmap());
    // The bitmap is measured in pixels: 2 points wide at three pixels per point gives 6.
    EXPECT_EQ(swatch.bitmap()->width, 6);
    EXPECT_EQ(image(Color::white(), Size{}), Image());
}

class ViewHelpersTest : public UIKitTest {};

TEST_F(ViewHelpersTest, AnchorMakesOnlyWhatIsGiven) {
    auto parent = std::make_shared<View>(Rect{0, 0, 300, 200});
    auto child = std::make_shared<View>();
    parent->addSubview(child);

    auto top = anchor(*child, {.top = parent->topAnchor(), .paddingTop = 8});
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->firstAttribute(), LayoutAttribute::top);
    EXPECT_EQ(top[0]->constant(), 8);
    EXPECT_TRUE(top[0]->isActive());
    EXPECT_FALSE(child->translatesAutoresizingMaskIntoConstraints());

    // A width or height of 0 means "not given", so only the bottom constraint is made. Its
    // constant is negative because padding at the bottom or trailing edge moves inwards, against
    // the axis.
    auto bottom = anchor(*child, {.bottom = parent->bottomAnchor(), .paddingBottom = 8, .width = 0, .height = 0});
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_EQ(bottom[0]->constant(), -8);

    auto pinned = std::make_shared<View>();
    parent->addSubview(pinned);
    auto all = anchor(*pinned, {.top = parent->topAnchor(), .paddingTop = 8, .leading = parent->leadingAnchor(),
                                .paddingLeading = 10, .trailing = parent->trailingAnchor(), .paddingTrailing = 20,
                                .width = 0, .height = 40});
    // The result's order is relied on below: top, leading, trailing, then height, with nothing in
    // the place of the zero width.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2]->constant(), -20);
    EXPECT_EQ(all[3]->firstAttribute(), LayoutAttribute::height);
    parent->layoutIfNeeded();
    // The width follows from the two sides: 300 - 10 - 20 = 270.
    EXPECT_EQ(pinned->frame(), (Rect{10, 8, 270, 40}));

    auto centred = std::make_shared<View>();
    centred->setFrame({0, 0, 20, 20});
    parent->addSubview(centred);
    centerInView(*centred, *parent, 5, -5);
    parent->layoutIfNeeded();
    // The parent's centre is (150, 100), moved by the offsets 5 and -5.
    EXPECT_EQ(centred->center(), (Point{155, 95}));
}

TEST_F(ViewHelpersTest, FillSuperviewNeedsASuperview) {
    auto orphan = std::make_shared<View>();
    EXPECT_TRUE(fillSuperview(*orphan).empty());
    EXPECT_TRUE(fillSuperviewSafeArea(*orphan).empty());
    // Without a superview the call leaves the view as it was, so its autoresizing still applies.
    EXPECT_TRUE(orphan->translatesAutoresizingMaskIntoConstraints());

    auto parent = std::make_shared<View>(Rect{0, 0, 300, 200});
    auto child = std::make_shared<View>();
    parent->addSubview(child);
    EXPECT_EQ(fillSuperview(*child).size(), 4u);
    parent->layoutIfNeeded();
    EXPECT_EQ(child->frame(), (Rect{0, 0, 300, 200}));

    auto controller = std::make_shared<ViewController>();
    auto window = show(controller);
    auto safe = std::make_shared<View>();
    controller->view()->addSubview(safe);
    fillSuperviewSafeArea(*safe);
    ui.settle();
    // The shown screen is 393 by 852 with safe area insets of 59 at the top and 34 at the bottom,
    // which leaves a height of 759.
    EXPECT_EQ(safe->frame(), (Rect{0, 59, 393, 852 - 59 - 34}));
}

TEST_F(ViewHelpersTest, ShadowsRoundingCornersAndGradients) {
    auto view = std::make_shared<View>(Rect{0, 0, 120, 40});
    view->setBackgroundColor(Color::white());
    // Switched on first so that the check below can see it cleared: a layer that clips to its
    // bounds would cut off its own shadow.
    view->layer().masksToBounds = true;
    addShadow(*view, Color::black(), Size{0, 2}, 4, 0.3F);
    EXPECT_FALSE(view->layer().masksToBounds);
    EXPECT_EQ(view->layer().shadowColor, Color::black());
    EXPECT_EQ(view->layer().shadowOffset, (Size{0, 2}));
    EXPECT_EQ(view->layer().shadowRadius, 4);
    EXPECT_EQ(view->layer().shadowOpacity, 0.3F);
    EXPECT_EQ(view->layer().backgroundColor(), Color::white());

    makeRounded(*view);
    // Half of the view's 40 point height, which makes the short ends semicircles.
    EXPECT_EQ(view->layer().cornerRadius(), 20);
    EXPECT_TRUE(view->clipsToBounds());

    // The radius also decides clipping: 0 turns off what the rounding above turned on, and 6 turns
    // it on again.
    setCornerRadius(*view, 0);
    EXPECT_FALSE(view->clipsToBounds());
    setCornerRadius(*view, 6);
    EXPECT_EQ(cornerRadius(*view), 6);
    EXPECT_TRUE(view->clipsToBounds());

    // Added before the gradient, so that finding the gradient at the front of the list proves it
    // was inserted beneath existing content.
    auto content = std::make_shared<Layer>();
    view->layer().addSublayer(content);
    auto gradient = addGradient(*view, {Color::black(), Color::white()}, {0, 1});
    EXPECT_EQ(view->layer().sublayers().front(), gradient);
    EXPECT_EQ(gradient->frame(), (Rect{0, 0, 120, 40}));  // no superview: the view's own width
    EXPECT_EQ(gradient->colors, (std::vector<Color>{Color::black(), Color::white()}));
    EXPECT_EQ(gradient->locations, (std::vector<double>{0, 1}));
    EXPECT_EQ(gradient->startPoint, (Point{0.5, 0}));

    auto parent = std::make_shared<View>(Rect{0, 0, 390, 100});
    parent->addSubview(view);
    // Once there is a superview, the gradient takes its width (390) but keeps the view's own
    // height (40).
    EXPECT_EQ(addGradient(*view, {}, {})->frame(), (Rect{0, 0, 390, 40}));
}

TEST_F(ViewHelpersTest, GradientViewsDrawOnceAPropertyIsWritten) {
    auto view = std::make_shared<GradientView>(Rect{0, 0, 100, 50});
    EXPECT_TRUE(view->gradientLayer().colors.empty());  // nothing drawn until a property is set
    view->setStart(Color::black());
    // Writing one colour is enough to draw; the end colour not yet set counts as clear.
    EXPECT_EQ(view->gradientLayer().colors, (std::vector<Color>{Color::black(), Color::clear()}));
    EXPECT_EQ(view->gradientLayer().startPoint, (Point{0, 0.5}));
    EXPECT_EQ(view->gradientLayer().endPoint, (Point{1, 0.5}));
    // Changing the direction alone updates the points too, with no layout pass in between. The
    // gradient ran from left to right until now and then runs from top to bottom.
    view->setHorizontal(false);
    EXPECT_EQ(view->gradientLayer().startPoint, (Point{0.5, 0}));
    EXPECT_EQ(view->gradientLayer().endPoint, (Point{0.5, 1}));
    view->setEnd(Color::white());
    EXPECT_EQ(view->gradientLayer().colors, (std::vector<Color>{Color::black(), Color::white()}));
    // The gradient layer's frame is checked only after layout, unlike the colours and points,
    // which the setters write at once.
    view->layoutIfNeeded();
    EXPECT_EQ(view->gradientLayer().frame(), (Rect{0, 0, 100, 50}));
}

}  // namespace
}  // namespace quorvo::ui::test
