// Storyboards and nibs as factories, haptics and accessibility.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/NotificationFeedbackGenerator.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/SelectionFeedbackGenerator.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Two empty classes are enough here: each factory makes a different type, so a cast tells which
// factory ran.
class Settings : public ViewController {};
class Other : public ViewController {};

class MiscTest : public UITest {};

TEST_F(MiscTest, StoryboardsAreFactoriesByNameAndIdentifier) {
    // The second argument makes the initial controller, and the list maps identifiers to further
    // factories. Each call to instantiate runs a factory, so controllers are made on request and
    // not at registration.
    Storyboard::registerStoryboard("Settings", [] { return std::make_shared<Settings>(); },
                                   {{"other", [] { return std::make_shared<Other>(); }}});
    // A null factory still registers the name. Constructing the storyboard then succeeds and only
    // its initial controller is null, whereas a name never registered throws from the constructor.
    Storyboard::registerStoryboard("Empty", nullptr);
    Storyboard board("Settings");
    EXPECT_TRUE(std::dynamic_pointer_cast<Settings>(board.instantiateInitialViewController()));
    EXPECT_TRUE(board.instantiateViewController<Other>("other"));
    // A known identifier whose controller is of the wrong type gives null, while an unknown
    // identifier throws. Callers must check the typed result even when the identifier is right.
    EXPECT_FALSE(board.instantiateViewController<Settings>("other"));  // another class
    EXPECT_EQ(Storyboard("Empty").instantiateInitialViewController(), nullptr);
    try {
        board.instantiateViewController("missing");
        FAIL();
    } catch (const platform::FatalError& e) {
        // The whole text is compared, including the storyboard's description with its name, so any
        // rewording shows up here.
        EXPECT_EQ(e.message(),
                  "Storyboard (<UIStoryboard: Settings>) doesn't contain a view controller with identifier 'missing'");
    }
    EXPECT_THROW(Storyboard("Nowhere"), platform::FatalError);
    // Registration goes through static functions and not through `board`, so the test takes back
    // both names itself.
    Storyboard::unregister("Settings");
    Storyboard::unregister("Empty");
}

TEST_F(MiscTest, AStoryboardsInitialControllerCanBeSetBesideScenesAddedEarlier) {
    // Adding a scene to a name not yet registered is enough to create that storyboard. The initial
    // factory set afterwards must leave "picker" in place, which the later hasController call
    // checks.
    Storyboard::registerController("Flow", "picker", [] { return std::make_shared<Other>(); });
    EXPECT_FALSE(Storyboard::hasController("Flow", "main"));
    Storyboard::setInitialController("Flow", [] { return std::make_shared<Settings>(); });
    EXPECT_TRUE(std::dynamic_pointer_cast<Settings>(Storyboard("Flow").instantiateInitialViewController()));
    EXPECT_TRUE(Storyboard::hasController("Flow", "picker"));
    // Asking about an unknown storyboard answers false and does not throw, unlike constructing
    // one.
    EXPECT_FALSE(Storyboard::hasController("Nowhere", "picker"));
    Storyboard::unregister("Flow");
}

class CardView : public View {
public:
    bool awoke = false;
    // Filled in by the nib's factory when this view is the owner. It does not own the label, so it
    // must not be followed once the loaded views are gone; the test only compares it with null.
    Label* title = nullptr;
    void awakeFromNib() override { awoke = true; }
};

TEST_F(MiscTest, NibsWireTheirOwnerAndAwake) {
    Nib::registerNib("CardView", [](Responder* owner) {
        auto content = std::make_shared<View>();
        auto label = std::make_shared<Label>();
        content->addSubview(label);
        // The owner comes in as a plain Responder. For a null owner or one of another class the
        // cast gives null, and the views are still built, with no outlet set.
        if (auto* card = dynamic_cast<CardView*>(owner)) card->title = label.get();
        return std::vector<std::shared_ptr<View>>{content};
    });
    auto card = std::make_shared<CardView>();
    auto views = Nib::load("CardView", card.get());
    // Only top-level views are returned: the label hangs under `content`, so the count is 1 and
    // not 2.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_NE(card->title, nullptr);
    EXPECT_TRUE(Nib::exists("CardView"));
    try {
        // The constructor itself throws for an unregistered name, so a temporary is enough.
        // Nib::exists is the way to ask without an exception.
        Nib("Missing");
        FAIL();
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(e.message(), "Could not load NIB in bundle: 'NSBundle <main> (loaded)' with name 'Missing'");
    }
    Nib::unregister("CardView");
}

TEST_F(MiscTest, HapticsGoToTheEffectLog) {
    ImpactFeedbackGenerator light(ImpactFeedbackStyle::light);
    NotificationFeedbackGenerator notify;
    SelectionFeedbackGenerator select;
    light.impactOccurred();
    notify.notificationOccurred(NotificationFeedbackType::error);
    select.selectionChanged();
    auto effects = UIEffectLog::records();
    // The records are read by index below, so the count must stop the test first. They stand in
    // the order of the calls: impact, notification, selection.
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[0].name, "haptic.impact");
    EXPECT_EQ(effects[0].field("style"), "light");
    EXPECT_EQ(effects[0].field("generator"), light.identity());
    // The notification type is logged as its raw number in text form, and error is 2.
    EXPECT_EQ(effects[1].field("raw"), "2");
    EXPECT_EQ(effects[2].name, "haptic.selection");
    // Each generator has its own identity, which lets a record be traced back to the object that
    // caused it.
    EXPECT_NE(light.identity(), notify.identity());
}

TEST_F(MiscTest, AccessibilityElementsInOrderAndModalViews) {
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    auto title = std::make_shared<Label>(Rect{0, 100, 100, 20});
    title->setText("Title");
    auto group = std::make_shared<View>(Rect{0, 200, 200, 100});
    auto ok = std::make_shared<Button>(Rect{0, 0, 50, 44});
    ok->setTitle("OK");
    // A plain view is no accessibility element, and neither is the group that holds it. Of the
    // four views added, only the label and the button are left.
    auto decoration = std::make_shared<View>(Rect{60, 0, 10, 10});
    group->addSubview(ok);
    group->addSubview(decoration);
    root->view()->addSubview(title);
    root->view()->addSubview(group);
    auto elements = ui.accessibilityElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]->accessibilityLabel(), "Title");
    EXPECT_EQ(elements[1]->accessibilityTraits(), AccessibilityTrait::button);
    // A modal view hides its siblings from the list, so the title drops out. The group's own
    // contents stay, which leaves just the button.
    group->accessibilityViewIsModal = true;
    EXPECT_THAT(ui.accessibilityElements(), ElementsAre(ok.get()));

    EXPECT_FALSE(Accessibility::isVoiceOverRunning());
    // The setting is read from the device profile at each call, so the same question gives another
    // answer once the profile changes.
    world.updateProfile([](platform::DeviceProfile& p) { p.voiceOverRunning = true; });
    EXPECT_TRUE(Accessibility::isVoiceOverRunning());
    Accessibility::post(AccessibilityNotification::screenChanged, "Title");
    EXPECT_EQ(UIEffectLog::records("accessibility.post").at(0).field("notification"), "screenChanged");
}

TEST_F(MiscTest, AppearanceChangesReachTheViews) {
    class Watching : public View {
    public:
        // Counts the callbacks. It must still be 0 after the view joins the window, or the first
        // expectation below would see more than 1.
        int changes = 0;
        void traitCollectionDidChange(const TraitCollection&) override { ++changes; }
    };
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    auto v = std::make_shared<Watching>();
    root->view()->addSubview(v);
    Screen::setUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_EQ(v->changes, 1);
    EXPECT_EQ(v->traitCollection().userInterfaceStyle, UserInterfaceStyle::dark);
    // The override beats the screen's style for this view. Its effective style goes from dark to
    // light, which counts as the second change; when the screen turns light afterwards the view is
    // light already, so the count stays at 2.
    v->setOverrideUserInterfaceStyle(UserInterfaceStyle::light);
    EXPECT_EQ(v->changes, 2);
    Screen::setUserInterfaceStyle(UserInterfaceStyle::light);
    EXPECT_EQ(v->changes, 2);  // its own style did not change
}

}  // namespace
}  // namespace uitest
