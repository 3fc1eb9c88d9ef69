// The main screen's recordings button (its badge; its presses are in the
// pressable-controls table of KitControlsTests) and the share button.
#include <memory>

#include "QuorvoUI/PaletteManager.hpp"
#include "QuorvoUI/RecordingsButton.hpp"
#include "QuorvoUI/ShareButton.hpp"
#include "UITestFixture.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;

class RecordingsButtonTest : public KitScreenTest {
protected:
    std::shared_ptr<RecordingsButton> button = place(std::make_shared<RecordingsButton>(), {20, 300, 100, 100}, "rb");
    // The button's label is held weakly, so this needs the badge's views to be alive; lock() would
    // otherwise give null.
    std::string count() const { return button->badgeLabel.lock()->text(); }
};

TEST_F(RecordingsButtonTest, IsOneAccessibleButtonWithAHiddenBadge) {
    EXPECT_TRUE(button->isAccessibilityElement());
    EXPECT_TRUE(button->accessibilityTraits() & AccessibilityTrait::button);
    EXPECT_EQ(button->accessibilityLabel(), "Play");
    EXPECT_EQ(button->accessibilityHint(), "Opens your recordings");
    ASSERT_TRUE(button->badgeView);
    EXPECT_TRUE(button->badgeView->isHidden());
    EXPECT_EQ(button->badgeView->superview(), button->view.get()) << "above the content";
    EXPECT_FALSE(button->badge());
}

TEST_F(RecordingsButtonTest, ABadgeSpringsInAtTheCornerChangesItsNumberAndShrinksOutEmpty) {
    button->setBadge(std::nullopt);
    ui.settle();
    EXPECT_TRUE(button->badgeView->isHidden()) << "no count while hidden: nothing shows";

    button->setBadge(5);
    EXPECT_EQ(button->badge(), 5);
    EXPECT_FALSE(button->badgeView->isHidden());
    // 43 points wide, its corner 30 % of its side beyond the button's.
    const auto frame = button->badgeView->frame();
    // The button is 100 points wide and the badge 43. 30 % of 43 is 12.9, so x is 100 - 43 + 12.9
    // = 69.9, y is -12.9, and the right edge lies at 112.9.
    EXPECT_NEAR(frame.size.width, 43, 1e-9);
    EXPECT_NEAR(frame.origin.x, 100 - 43 + 0.3 * 43, 1e-9);
    EXPECT_NEAR(frame.origin.y, -0.3 * 43, 1e-9);
    EXPECT_EQ(count(), "5");
    ui.settle();
    // `a` is the horizontal scale: 1 means that the spring has come to rest at full size.
    EXPECT_DOUBLE_EQ(button->badgeView->transform().a, 1);

    // Zero is a count and stays visible; only nullopt removes the badge.
    button->setBadge(0);
    EXPECT_EQ(count(), "0") << "a shown badge only changes its number";
    EXPECT_DOUBLE_EQ(button->badgeView->transform().a, 1);

    button->setBadge(std::nullopt);
    // The value is cleared at once, while the view stays visible until its animation has ended.
    // Code that asks for the count must not go by the view.
    EXPECT_FALSE(button->badge());
    ui.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(button->badgeView->isHidden()) << "it grows, then shrinks out";
    ui.settle();
    EXPECT_TRUE(button->badgeView->isHidden());
    // The scale has to be back at 1 once hidden, or the next badge would start from the shrunken
    // size.
    EXPECT_DOUBLE_EQ(button->badgeView->transform().a, 1);
    EXPECT_EQ(count(), "") << "the label ends empty";
}

class ShareButtonTest : public UIKitTest {
protected:
    std::shared_ptr<ShareButton> wake() {
        // Nib registrations are kept by name outside the fixture, and wake() runs several times,
        // so the factory is registered only if absent. Each load still calls the factory and gives
        // a new button.
        if (!Nib::exists("ShareButtonFile"))
            Nib::registerNib("ShareButtonFile", [](Responder*) {
                return std::vector<std::shared_ptr<View>>{std::make_shared<ShareButton>(Rect{0, 0, 160, 48})};
            });
        // The cast is unchecked: the nib of this name has to hold a ShareButton as its first view.
        return std::static_pointer_cast<ShareButton>(Nib::load("ShareButtonFile").front());
    }
};

TEST_F(ShareButtonTest, IsStyledOnlyWhenItWakesFromAFile) {
    auto plain = std::make_shared<ShareButton>();
    EXPECT_FALSE(plain->title(ControlStates::normal));
    // The icon view exists after construction but is attached only on waking.
    EXPECT_EQ(plain->iconImageView->superview(), nullptr);

    auto button = wake();
    const auto& palette = *PaletteManager::shared().palette;
    EXPECT_EQ(button->title(ControlStates::normal), "Share");
    EXPECT_EQ(button->titleColor(ControlStates::normal), palette.shareButtonTitleColor);
    EXPECT_EQ(button->backgroundColor(), palette.shareButtonBackgroundColor);
    EXPECT_EQ(button->layer().cornerRadius(), 12);
    EXPECT_TRUE(button->layer().masksToBounds);
    EXPECT_EQ(button->iconImageView->superview(), button.get());
    EXPECT_EQ(button->icon.name(), "iconRecordingShare");
    EXPECT_EQ(button->contentHorizontalAlignment, ContentHorizontalAlignment::right);
    EXPECT_EQ(button->contentEdgeInsets().left, 10);
    button->layoutIfNeeded();
    // 48 - 18 = 30 for the side, and (48 - 30) / 2 = 9 centres the icon vertically.
    EXPECT_EQ(button->iconImageView->frame(), (Rect{20, 9, 30, 30})) << "18 points shorter than the button";
}

TEST_F(ShareButtonTest, KeepsFiftyPointsOnTheRightOfItsTitleInARightToLeftLayout) {
    struct Case {
        const char* language;
        double right;
    };
    for (const Case c : {Case{"en-US", 20}, Case{"ar-EG", 50}, Case{"he-IL", 50}}) {
        // The language is set before the button wakes, so that each case starts with a new button
        // under its own layout direction.
        platform::updateDeviceProfile([&](platform::DeviceProfile& p) { p.preferredLanguages = {c.language}; });
        auto button = wake();
        EXPECT_EQ(button->titleEdgeInsets().right, c.right) << c.language;
        EXPECT_EQ(button->titleEdgeInsets().left, 0);
    }
}

}  // namespace
}  // namespace quorvo::ui::test
