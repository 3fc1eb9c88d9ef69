// Constraints, the layout pass, stack views and autoresizing.
#include <gmock/gmock.h>

#include "platform/uikit/testing/Printers.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {
namespace {

// The root is 300 x 600 and most tests keep it out of any window, so they ask for layout
// themselves with layoutIfNeeded(). The world is declared first, so it exists before the root view
// and is destroyed after it.
class LayoutTest : public ::testing::Test {
protected:
    platform::test::World world;
    std::shared_ptr<View> root = std::make_shared<View>(Rect{0, 0, 300, 600});

    std::shared_ptr<View> child(Rect frame = {}) {
        auto v = std::make_shared<View>(frame);
        // Without this the view's own frame would be turned into constraints that compete with the
        // test's. A frame passed in is therefore just a starting value that the layout may
        // replace.
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(v);
        return v;
    }
};

TEST_F(LayoutTest, EdgesCentresAndSizesResolve) {
    auto a = child();
    auto b = child();
    auto c = child();
    // The links form a chain: b's height needs b's width, which needs a's width, which needs both
    // of the root's side edges. Trailing constants are negative because they point inwards from
    // the right.
    LayoutConstraint::activate({
        a->topAnchor().constraint(root->topAnchor(), 10),
        a->leadingAnchor().constraint(root->leadingAnchor(), 16),
        a->trailingAnchor().constraint(root->trailingAnchor(), -16),
        a->heightAnchor().constraint(44),
        b->topAnchor().constraint(a->bottomAnchor(), 8),
        b->centerXAnchor().constraint(root->centerXAnchor()),
        b->widthAnchor().constraint(a->widthAnchor(), 0.5),
        b->heightAnchor().constraint(b->widthAnchor(), 0.25),
        // the container is the first item: the child's bottom follows it
        root->bottomAnchor().constraint(c->bottomAnchor(), 20),
        c->leftAnchor().constraint(root->leftAnchor()),
        c->widthAnchor().constraint(100),
        c->heightAnchor().constraint(50),
    });
    root->layoutIfNeeded();
    // The width is what the two margins leave: 300 - 16 - 16 = 268.
    EXPECT_EQ(a->frame(), Rect(16, 10, 268, 44));
    // The top is 10 + 44 + 8 = 62, the width half of 268, the height a quarter of 134, and x is
    // (300 - 134) / 2 = 83.
    EXPECT_EQ(b->frame(), Rect(83, 62, 134, 33.5));
    // The root's bottom is 20 below c's, so c ends at 600 - 20 = 580 and starts at 580 - 50 = 530.
    EXPECT_EQ(c->frame(), Rect(0, 530, 100, 50));
}

TEST_F(LayoutTest, ConstantsAreKeptAndChangesRelayout) {
    auto a = child();
    auto top = a->topAnchor().constraint(root->topAnchor(), 10);
    LayoutConstraint::activate({top, a->leftAnchor().constraint(root->leftAnchor()), a->widthAnchor().constraint(10),
                                a->heightAnchor().constraint(10)});
    root->layoutIfNeeded();
    EXPECT_EQ(top->constant(), 10);
    // A constraint between two views is held by their nearest common ancestor, which for a view
    // and its superview is the superview.
    EXPECT_EQ(top->holder(), root.get());
    top->setConstant(50);
    // A new constant marks the holder as needing layout; the frame is read after the next pass.
    EXPECT_TRUE(root->needsLayout());
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().minY(), 50);
    top->setActive(false);
    EXPECT_FALSE(top->isActive());
    EXPECT_EQ(root->constraints().size(), 1u);  // the left edge; sizes are held by the view
    EXPECT_EQ(a->constraints().size(), 2u);
}

TEST_F(LayoutTest, HigherPriorityWinsAndIntrinsicSizeFillsOpenSizes) {
    auto label = std::make_shared<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(Font::systemFont(10));
    label->setText("Hello");
    root->addSubview(label);
    auto weak = label->leftAnchor().constraint(root->leftAnchor(), 5);
    // The priority is lowered while the constraint is still inactive. Taking it below required on
    // an active constraint is a fatal error, as PlatformTrapsForBadConstraints checks.
    weak->setPriority(LayoutPriorities::defaultLow);
    LayoutConstraint::activate({weak, label->leftAnchor().constraint(root->leftAnchor(), 40),
                                label->topAnchor().constraint(root->topAnchor())});
    root->layoutIfNeeded();
    // The required 40 beats the weak 5. Nothing sets a width or height, so both come from the
    // text: five letters at 5 points each, and one line of 12.
    EXPECT_EQ(label->frame(), Rect(40, 0, 25, 12));
}

TEST_F(LayoutTest, ASubviewPinnedToItsParentsEdgesDoesNotSizeTheParentFromItsOldFrame) {
    // A card centred in its superview, with a fixed size set before a label
    // is pinned inside it (the label's constraints are made first).
    auto card = child();
    auto label = std::make_shared<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The text has to be wider than the 130 points left for it; otherwise a card sized from its
    // label could pass unnoticed.
    label->setText("A text much wider than the card it is in, on one line");
    card->addSubview(label);
    LayoutConstraint::activate({label->leadingAnchor().constraint(card->leadingAnchor(), 20),
                                label->trailingAnchor().constraint(card->trailingAnchor(), -20),
                                label->topAnchor().constraint(card->topAnchor(), 10)});
    LayoutConstraint::activate({card->widthAnchor().constraint(170.0), card->heightAnchor().constraint(100.0),
                                card->centerXAnchor().constraint(root->centerXAnchor()),
                                card->centerYAnchor().constraint(root->centerYAnchor())});
    root->layoutIfNeeded();
    // The card keeps its own size and is centred: (300 - 170) / 2 = 65 and (600 - 100) / 2 = 250.
    EXPECT_EQ(card->frame(), (Rect{65, 250, 170, 100}));
    EXPECT_EQ(label->frame().minX(), 20);
    // 170 less 20 on each side, so the label gives way to the card and not the other way round.
    EXPECT_EQ(label->frame().width(), 130);
}

TEST_F(LayoutTest, InequalitiesClampAndGiveOpenAttributesTheirBound) {
    auto a = child();
    // Nothing else says how wide the view is, so the lower bound itself becomes the width.
    LayoutConstraint::activate({a->leftAnchor().constraint(root->leftAnchor()), a->topAnchor().constraint(root->topAnchor()),
                                a->widthAnchor().constraintGreaterThanOrEqual(44),
                                a->heightAnchor().constraint(10)});
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 44);

    // The starting width of 500 is over the limit, so it is cut to the root's 300.
    auto b = child(Rect{0, 0, 500, 10});
    LayoutConstraint::activate({b->leftAnchor().constraint(root->leftAnchor()), b->topAnchor().constraint(root->topAnchor()),
                                b->widthAnchor().constraintLessThanOrEqual(root->widthAnchor())});
    root->layoutIfNeeded();
    EXPECT_EQ(b->frame().width(), 300);
}

TEST_F(LayoutTest, LeadingAndTrailingFollowTheLayoutDirection) {
    root->semanticContentAttribute = SemanticContentAttribute::forceRightToLeft;
    auto a = child();
    LayoutConstraint::activate({a->leadingAnchor().constraint(root->leadingAnchor(), 10),
                                a->topAnchor().constraint(root->topAnchor()), a->widthAnchor().constraint(50),
                                a->heightAnchor().constraint(10)});
    root->layoutIfNeeded();
    // Leading is the right edge here, and a positive constant still points inwards: 300 - 10 - 50
    // = 240.
    EXPECT_EQ(a->frame(), Rect(240, 0, 50, 10));
}

TEST_F(LayoutTest, SafeAreaGuideOfAWindow) {
    auto window = std::make_shared<Window>();
    auto v = std::make_shared<View>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(v);
    // The guide belongs to the window and is taken by reference, so the window has to outlive its
    // use.
    auto& guide = window->safeAreaLayoutGuide();
    LayoutConstraint::activate({v->topAnchor().constraint(guide.topAnchor()), v->bottomAnchor().constraint(guide.bottomAnchor()),
                                v->leadingAnchor().constraint(guide.leadingAnchor()),
                                v->trailingAnchor().constraint(guide.trailingAnchor())});
    window->layoutIfNeeded();
    // The window is 393 x 852 by default, with safe area insets of 59 at the top and 34 at the
    // bottom, which leaves a height of 759.
    EXPECT_EQ(v->frame(), Rect(0, 59, 393, 852 - 59 - 34));
}

TEST_F(LayoutTest, VisibleWindowsLayOutOnALaterMainTurn) {
    auto window = std::make_shared<Window>();
    window->makeKeyAndVisible();
    // Work caused by showing the window is finished first, so the layout seen later comes from the
    // new view and its constraints.
    world.runUntilIdle();
    auto v = std::make_shared<View>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(v);
    LayoutConstraint::activate({v->widthAnchor().constraint(10), v->heightAnchor().constraint(10),
                                v->centerXAnchor().constraint(window->centerXAnchor()),
                                v->centerYAnchor().constraint(window->centerYAnchor())});
    EXPECT_EQ(v->frame(), Rect());  // not inside the caller
    world.runUntilIdle();
    // No call to layoutIfNeeded() is made: the window lays itself out on the later turn. The
    // centre gives (393 - 10) / 2 = 191.5 and (852 - 10) / 2 = 421.
    EXPECT_EQ(v->frame(), Rect(191.5, 421, 10, 10));
}

TEST_F(LayoutTest, VisualFormatPinsToTheEdges) {
    auto content = child();
    auto constraints = LayoutConstraint::constraints("H:|[view]|", {{"view", content.get()}});
    auto vertical = LayoutConstraint::constraints("V:|-(20)-[view(>=100)]-8-|", {{"view", content.get()}});
    constraints.insert(constraints.end(), vertical.begin(), vertical.end());
    LayoutConstraint::activate(constraints);
    root->layoutIfNeeded();
    // The height is 600 - 20 - 8 = 572, which also meets the minimum of 100.
    EXPECT_EQ(content->frame(), Rect(0, 20, 300, 572));
    // Two come from the horizontal string and three from the vertical one: the top gap, the
    // minimum height and the bottom gap.
    EXPECT_EQ(constraints.size(), 5u);
    // A name that is not in the map and a bracket that is not closed are both fatal errors, not
    // empty results.
    EXPECT_THROW(LayoutConstraint::constraints("H:|[nope]|", {{"view", content.get()}}), FatalError);
    EXPECT_THROW(LayoutConstraint::constraints("H:|[view", {{"view", content.get()}}), FatalError);
}

TEST_F(LayoutTest, PlatformTrapsForBadConstraints) {
    auto a = child();
    // This view has no superview, so it shares no ancestor with a. Making the constraint is
    // allowed; the trap comes on activation.
    auto stranger = std::make_shared<View>();
    auto c = a->topAnchor().constraint(stranger->topAnchor());
    try {
        c->setActive(true);
        // Reached if activation does not throw. FAIL() returns from the test and throws nothing,
        // so the handler below cannot swallow it.
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_THAT(e.message(), ::testing::HasSubstr("because they have no common ancestor"));
    }
    auto required = a->widthAnchor().constraint(10);
    required->setActive(true);
    EXPECT_THROW(required->setPriority(LayoutPriorities::defaultHigh), FatalError);
}

TEST_F(LayoutTest, ConstraintsEndWithTheirViews) {
    auto a = child();
    auto c = a->widthAnchor().constraint(root->widthAnchor());
    c->setActive(true);
    // Once removed, the view shares no tree with the root, so a constraint between the two has no
    // view left to hold it.
    a->removeFromSuperview();  // crosses the cut: deactivated
    EXPECT_FALSE(c->isActive());
    // The root gave up its reference on removal, so this drops the last one. The constraint does
    // not keep its views alive, and its item reads as null afterwards.
    a.reset();
    EXPECT_EQ(c->firstItem(), nullptr);
    c->setActive(true);  // nothing to hold on to: stays inactive
    EXPECT_FALSE(c->isActive());
}

TEST_F(LayoutTest, FittingSizeFollowsContent) {
    auto card = child();
    auto title = std::make_shared<Label>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setFont(Font::systemFont(10));
    // Zero means no limit on the number of lines, so the label may wrap as far as its width
    // demands.
    title->setNumberOfLines(0);
    title->setText("one two three four");
    card->addSubview(title);
    LayoutConstraint::activate({title->topAnchor().constraint(card->topAnchor(), 8),
                                title->leadingAnchor().constraint(card->leadingAnchor(), 10),
                                title->trailingAnchor().constraint(card->trailingAnchor(), -10),
                                card->bottomAnchor().constraint(title->bottomAnchor(), 8)});
    // 40 points of text width: "one two" / "three" / "four"
    EXPECT_EQ(card->systemLayoutSizeFitting({60, noIntrinsicMetric}), (Size{60, 8 + 36 + 8}));
}

// Views that only a link to the far edge or the centre line places (a
// button on a cell's bottom, a badge centred in it) ask for room for
// themselves, not for the size the container had when they were last laid
// out: fitting a container that was taller before gives the same size.
TEST_F(LayoutTest, FittingSizeIsNotTheOldSizeOfViewsOnlyTheFarEdgeOrCentrePlaces) {
    auto card = child();
    auto title = std::make_shared<Label>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setFont(Font::systemFont(10));
    title->setText("one");
    auto button = std::make_shared<View>();
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto badge = std::make_shared<View>();
    badge->setTranslatesAutoresizingMaskIntoConstraints(false);
    card->addSubview(title);
    card->addSubview(button);
    card->addSubview(badge);
    // The title ties the top to the bottom, the button hangs from the bottom alone and the badge
    // from the centre line alone. The last two have no link to the top that would show how much
    // room they need.
    LayoutConstraint::activate({title->topAnchor().constraint(card->topAnchor(), 8),
                                title->leadingAnchor().constraint(card->leadingAnchor(), 10),
                                card->bottomAnchor().constraint(title->bottomAnchor(), 8),
                                button->widthAnchor().constraint(20), button->heightAnchor().constraint(20),
                                button->trailingAnchor().constraint(card->trailingAnchor()),
                                button->bottomAnchor().constraint(card->bottomAnchor(), -3),
                                badge->widthAnchor().constraint(10), badge->heightAnchor().constraint(30),
                                badge->leadingAnchor().constraint(card->leadingAnchor()),
                                badge->centerYAnchor().constraint(card->centerYAnchor())});
    const Size fresh = card->systemLayoutSizeFitting({60, noIntrinsicMetric});
    EXPECT_EQ(fresh, (Size{60, 30})) << "the badge's 30 points, more than the title's 8 + 12 + 8 or the button's 23";
    // Lay the card out much taller than it needs, so that the button and the badge have old frames
    // that could leak into the next fitting.
    card->setFrame({0, 0, 60, 200});
    card->layoutIfNeeded();
    // 200 - 3 = 197 shows that the tall layout really took place; without it the last comparison
    // would prove nothing.
    ASSERT_EQ(button->frame().maxY(), 197);
    EXPECT_EQ(card->systemLayoutSizeFitting({60, noIntrinsicMetric}), fresh);
}

TEST_F(LayoutTest, StackViewDistributions) {
    auto stack = std::make_shared<StackView>();
    stack->setFrame({0, 0, 200, 40});
    root->addSubview(stack);
    auto a = std::make_shared<View>(Rect{0, 0, 30, 10});
    auto b = std::make_shared<View>(Rect{0, 0, 50, 20});
    auto hidden = std::make_shared<View>(Rect{0, 0, 99, 99});
    // A hidden view takes neither width nor spacing, so there is one gap of 10, between a and b.
    // If it counted, its 99 points would upset each sum below.
    hidden->setHidden(true);
    stack->addArrangedSubview(a);
    stack->addArrangedSubview(hidden);
    stack->addArrangedSubview(b);
    stack->setSpacing(10);
    stack->layoutIfNeeded();
    // fill: the last view (equal hugging) takes the leftover 110
    EXPECT_EQ(a->frame(), Rect(0, 0, 30, 40));
    // The leftover is 200 - 30 - 10 - 50 = 110, so b becomes 50 + 110 = 160 wide and starts after
    // a and the gap, at 40.
    EXPECT_EQ(b->frame(), Rect(40, 0, 160, 40));

    stack->setDistribution(StackViewDistribution::fillEqually);
    stack->layoutIfNeeded();
    // The gap comes off before the split: (200 - 10) / 2 = 95 each, with b starting at 95 + 10 =
    // 105.
    EXPECT_EQ(a->frame(), Rect(0, 0, 95, 40));
    EXPECT_EQ(b->frame(), Rect(105, 0, 95, 40));

    stack->setAlignment(StackViewAlignment::center);
    stack->setDistribution(StackViewDistribution::equalSpacing);
    // The test keeps no reference to this constraint; once active, it is held by the view.
    b->widthAnchor().constraint(60)->setActive(true);
    stack->layoutIfNeeded();
    // The space left between the views is 200 - 30 - 60 = 110, so b starts at 140 and ends at the
    // stack's edge. Centring gives y = (40 - 20) / 2 = 10.
    EXPECT_EQ(b->frame(), Rect(140, 10, 60, 20));
    // 30 + 10 + 60 = 100 wide and as tall as the taller view. The first view counts with its own
    // 30 again, not with the 95 it was stretched to before.
    EXPECT_EQ(stack->intrinsicContentSize(), (Size{100, 20}));
}

TEST_F(LayoutTest, AConstraintToAStacksArrangedViewHoldsOnTheFirstLayout) {
    // A separator placed before the second view of a stack beside it, as the
    // statistics screen's most-active box does.
    auto row = std::make_shared<StackView>();
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    row->setDistribution(StackViewDistribution::fillEqually);
    root->addSubview(row);
    // Both halves start without a size, so the separator can be placed correctly only if the stack
    // has arranged them within the same pass.
    auto left = std::make_shared<View>();
    auto right = std::make_shared<View>();
    row->addArrangedSubview(left);
    row->addArrangedSubview(right);
    auto separator = child();
    LayoutConstraint::activate({row->leadingAnchor().constraint(root->leadingAnchor(), 18),
                                row->trailingAnchor().constraint(root->trailingAnchor(), -10),
                                row->topAnchor().constraint(root->topAnchor(), 10),
                                row->heightAnchor().constraint(50.0),
                                separator->widthAnchor().constraint(1.0),
                                separator->heightAnchor().constraint(40.0),
                                separator->topAnchor().constraint(root->topAnchor(), 15),
                                separator->trailingAnchor().constraint(right->leadingAnchor(), -18)});
    root->layoutIfNeeded();
    // The row is 272 wide from x 18: the right half starts at 154.
    EXPECT_EQ(right->frame(), Rect(136, 0, 136, 50));
    // The frame of the right half is in the row's coordinates, so its 136 has to be moved by the
    // row's 18 before the separator is placed from it.
    EXPECT_EQ(separator->frame(), Rect(154 - 18 - 1, 15, 1, 40));
}

TEST_F(LayoutTest, ABarPlacedFromTheViewBelowItIsNotPushedDownByTheContentAboveIt) {
    // Top to bottom: a strip, the content (pinned to the bar's top), the bar
    // (its bottom a constant above a spacer's top), an empty spacer at the foot.
    root->setFrame({0, 0, 393, 852});
    auto strip = child(), content = child(), bar = child(), spacer = child();
    auto inner = std::make_shared<View>();
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(inner);
    // The spacer's top is 95 above the bar's bottom. With the spacer at the foot, 852, the bar's
    // bottom lies at 947 and its top at 852. The constraint is kept so that its constant can be
    // changed later.
    auto barToSpacer = spacer->topAnchor().constraint(bar->bottomAnchor(), -95);
    LayoutConstraint::activate({
        strip->topAnchor().constraint(root->topAnchor(), 59), strip->heightAnchor().constraint(0.0),
        strip->leadingAnchor().constraint(root->leadingAnchor()), strip->trailingAnchor().constraint(root->trailingAnchor()),
        content->topAnchor().constraint(strip->bottomAnchor()), content->bottomAnchor().constraint(bar->topAnchor()),
        content->leadingAnchor().constraint(root->leadingAnchor()), content->trailingAnchor().constraint(root->trailingAnchor()),
        inner->topAnchor().constraint(content->topAnchor()), inner->bottomAnchor().constraint(content->bottomAnchor()),
        inner->leadingAnchor().constraint(content->leadingAnchor()), inner->trailingAnchor().constraint(content->trailingAnchor()),
        bar->leadingAnchor().constraint(root->leadingAnchor()), bar->trailingAnchor().constraint(root->trailingAnchor()),
        bar->heightAnchor().constraint(95.0), barToSpacer,
        spacer->bottomAnchor().constraint(root->bottomAnchor()), spacer->heightAnchor().constraint(0.0),
        spacer->leadingAnchor().constraint(root->leadingAnchor()), spacer->trailingAnchor().constraint(root->trailingAnchor()),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), Rect(0, 852, 393, 95));  // hidden below
    // With the constant at 0 the bar's bottom meets the spacer's top, which brings the whole bar
    // back into view.
    barToSpacer->setConstant(0);
    root->layoutIfNeeded();
    EXPECT_EQ(bar->frame(), Rect(0, 852 - 95, 393, 95));
    // The content follows the bar's top up to 757 while its own top stays at 59, so it is 698
    // tall.
    EXPECT_EQ(content->frame(), Rect(0, 59, 393, 852 - 95 - 59));
}

TEST_F(LayoutTest, ASheetPinnedOnlyByItsBottomIsAsTallAsItsContentNotWhereItsContentStoodBefore) {
    // A sheet on the root's bottom edge with no top: a button 10 below its
    // top, a box of a set height under the button, 60 to the sheet's bottom.
    auto sheet = child();
    auto button = std::make_shared<View>(), box = std::make_shared<View>();
    for (auto& v : {button, box}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        sheet->addSubview(v);
    }
    // Kept in a variable because the second half of the test changes it to make the box grow.
    auto boxHeight = box->heightAnchor().constraint(40.0);
    LayoutConstraint::activate({
        sheet->bottomAnchor().constraint(root->bottomAnchor()), sheet->leadingAnchor().constraint(root->leadingAnchor()),
        sheet->trailingAnchor().constraint(root->trailingAnchor()),
        button->topAnchor().constraint(sheet->topAnchor(), 10), button->heightAnchor().constraint(40.0),
        button->widthAnchor().constraint(40.0), button->trailingAnchor().constraint(sheet->trailingAnchor(), -20),
        box->topAnchor().constraint(button->bottomAnchor()), boxHeight,
        box->bottomAnchor().constraint(sheet->bottomAnchor(), -60),
        box->leadingAnchor().constraint(sheet->leadingAnchor()), box->trailingAnchor().constraint(sheet->trailingAnchor()),
    });
    root->layoutIfNeeded();
    // The height is the sum of the chain from top to bottom: 10 + 40 + 40 + 60 = 150. The bottom
    // edge is fixed, so the top lands at 450.
    EXPECT_EQ(sheet->frame(), Rect(0, 600 - 150, 300, 150));
    EXPECT_EQ(button->frame().minY(), 10);
    // The box grows: the sheet grows with it, from the same bottom edge.
    boxHeight->setConstant(120);
    root->setNeedsLayout();
    root->layoutIfNeeded();
    // 10 + 40 + 120 + 60 = 230. The old frames from the first pass must not hold the sheet at 150.
    EXPECT_EQ(sheet->frame(), Rect(0, 600 - 230, 300, 230));
    // The box is placed in the sheet's coordinates, under the button: 10 + 40 = 50.
    EXPECT_EQ(box->frame(), Rect(0, 50, 300, 120));
}

TEST_F(LayoutTest, AutoresizingFollowsTheSuperviewsSize) {
    // Made without child(), so the mask and not constraints decides how the view follows its
    // superview.
    auto a = std::make_shared<View>(Rect{10, 10, 100, 100});
    a->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin;
    root->addSubview(a);
    root->setFrame({0, 0, 400, 700});
    // The root grew by 100 each way. The extra width goes to the view, 100 to 200, and the extra
    // height to the margin above it, 10 to 110. This happens in setFrame() itself, with no layout
    // pass.
    EXPECT_EQ(a->frame(), Rect(10, 110, 200, 100));
}

TEST_F(LayoutTest, ContentPassingThroughAnEmptySizeKeepsItsLayoutForItsDesignSize) {
    // A control's file made for 375 x 64, put first into the control's empty
    // frame, then given the control's real size: the subviews follow the
    // change from 375 x 64, as if the empty size had never been.
    auto content = std::make_shared<View>(Rect{0, 0, 375, 64});
    auto title = std::make_shared<View>(Rect{184, 10, 95, 22});
    title->autoresizingMask = AutoresizingMask::flexibleWidth;
    auto share = std::make_shared<View>(Rect{283, 10, 40, 44});
    share->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    content->addSubview(title);
    content->addSubview(share);
    // An empty size must leave the subviews alone; shrinking them to fit it would lose the
    // proportions that the next size is worked out from.
    content->setFrame({0, 0, 0, 0});
    EXPECT_EQ(title->frame(), Rect(184, 10, 95, 22));
    content->setFrame({0, 0, 393, 85});
    // 393 is 18 more than 375, so the title widens from 95 to 113, and the share view moves from
    // 283 to 301. Neither mask has a vertical part, so the taller frame changes nothing.
    EXPECT_EQ(title->frame(), Rect(184, 10, 113, 22));
    EXPECT_EQ(share->frame(), Rect(301, 10, 40, 44));
    // A view made empty keeps the plain rule: it grows from nothing.
    auto born = std::make_shared<View>();
    auto fill = std::make_shared<View>(Rect{0, 0, 0, 0});
    fill->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    born->addSubview(fill);
    born->setFrame({0, 0, 40, 40});
    EXPECT_EQ(fill->frame(), Rect(0, 0, 40, 40));
}

TEST_F(LayoutTest, ConvertAndHitTestHonourTransformsAndVisibility) {
    auto a = std::make_shared<View>(Rect{100, 100, 50, 50});
    auto inner = std::make_shared<View>(Rect{10, 10, 10, 10});
    a->addSubview(inner);
    root->addSubview(a);
    // The offsets of both levels add up: 100 + 10 = 110.
    EXPECT_EQ(inner->convert(Point{0, 0}, root.get()), (Point{110, 110}));
    EXPECT_EQ(root->hitTest({115, 115}), inner.get());
    a->setTransform(AffineTransform::scale(2, 2));
    // Scaling works from the centre, which stays at (125, 125), so a size of 100 puts the corner
    // at 75.
    EXPECT_EQ(a->frame(), Rect(75, 75, 100, 100));
    EXPECT_EQ(root->hitTest({95, 95}), inner.get());  // inner sits at 95...115 now
    // A view this close to transparent is skipped by hit testing, so the same spot now belongs to
    // the view behind it.
    inner->setAlpha(0.005);
    EXPECT_EQ(root->hitTest({100, 100}), a.get());
    // Turning interaction off takes out the view together with its subviews, and the touch falls
    // through to the root.
    a->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({100, 100}), root.get());
}

}  // namespace
}  // namespace platform::ui
