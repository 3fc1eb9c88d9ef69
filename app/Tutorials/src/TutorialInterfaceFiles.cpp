/*
 * Builds in code the view trees that the tutorial's views load by name, and registers them under
 * those names. A builder receives the owner being loaded, makes a root view with its children,
 * stores the children the owner needs in it if the owner has the expected type, and returns the
 * root. The numbered scenes share one builder, which reads a table of rectangles; the intro,
 * phone, tooltip and play button have their own. registerTutorialInterfaceFiles also registers the
 * two tutorial screens as storyboard controllers, so it belongs before the first load of any of
 * these.
 */
#include "QuorvoTutorials/TutorialInterfaceFiles.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoTutorials/IntroScenes.hpp"
#include "QuorvoTutorials/OnboardingTutorialViewController.hpp"
#include "QuorvoTutorials/PhoneSimulator.hpp"
#include "QuorvoTutorials/ToolTipView.hpp"
#include "QuorvoTutorials/TutorialPlayButton.hpp"
#include "QuorvoTutorials/TutorialViewController.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/PulsingView.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;
using quorvo::ui::addChild;

namespace {

// A child with this mask is resized along with its parent, so it keeps its margins to the parent's
// edges.
constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
// The same size as the display in phoneSimulatorFile, so a scene's rectangles map onto the display
// one to one. Change the two together.
constexpr Rect sceneBounds{0, 0, 280, 510};

/// A pulsing target. Its covering button (made on the first layout) takes
/// the target's identifier with "Button" after it, so that the host can tap
/// it, and says what the target says (VoiceOver reads the button).
class TutorialTarget : public quorvo::ui::PulsingView {
public:
    // The base class has to lay out first, because the button does not exist before that. The
    // identifier is filled in once, while the button's own is empty: "Scene2_ACRTarget" gives
    // "Scene2_ACRTargetButton". The label is compared on every layout, so a label changed later
    // reaches the button with the next layout pass.
    void layoutSubviews() override {
        PulsingView::layoutSubviews();
        if (!button) return;
        if (button->accessibilityIdentifier().empty() && !accessibilityIdentifier().empty()) {
            button->setAccessibilityIdentifier(accessibilityIdentifier() + "Button");
        }
        if (button->accessibilityLabel() != accessibilityLabel()) button->setAccessibilityLabel(accessibilityLabel());
    }
};

// When no image of that name is found, an Image made from the name and the given size takes its
// place, so the callers never have to handle a missing picture.
Image asset(const std::string& name, Size size) { return Image::named(name).value_or(Image(name, size)); }

// --- Stage elements -----------------------------------------------------------------------

std::vector<std::shared_ptr<View>> phoneSimulatorFile(Responder* owner) {
    auto root = std::make_shared<View>(Rect{0, 0, 300, 610});
    root->setBackgroundColor(Color::black());
    root->layer().setCornerRadius(44);
    auto body = addChild<ImageView>(*root, root->bounds(), flexibleSize);
    body->setImage(asset("TutorialNew.Phone", {300, 610}));
    // The display leaves 10 points at either side and 50 above and below the body: 300 - 2 * 10 =
    // 280 and 610 - 2 * 50 = 510.
    auto screen = addChild<View>(*root, {10, 50, 280, 510}, flexibleSize);
    screen->setBackgroundColor(Color::white());
    // The display's corners are rounded as the scenes' pictures are.
    screen->layer().setCornerRadius(24);
    // Scenes slide past the display's edges while one replaces another. Without clipping they
    // would be drawn over the phone's body and beyond it.
    screen->setClipsToBounds(true);
    // The cast gives null for a null owner or one of another type; the tree is then still built
    // and returned, just not connected.
    if (auto* phone = dynamic_cast<PhoneSimulator*>(owner)) phone->screen = screen;
    return {root};
}

std::vector<std::shared_ptr<View>> toolTipFile(Responder* owner) {
    auto root = std::make_shared<View>(Rect{0, 0, 200, 60});
    auto screen = addChild<View>(*root, root->bounds(), flexibleSize);
    auto bubble = addChild<View>(*root, root->bounds(), flexibleSize);
    bubble->setBackgroundColor(Color(0.15, 0.15, 0.15, 0.95));
    bubble->layer().setCornerRadius(12);
    // Margins of 15 at the sides and 20 above and below. The flexible mask keeps them when the
    // bubble is resized, and zero lines below lets the text wrap freely.
    auto label = addChild<Label>(*root, {15, 20, 170, 20}, flexibleSize);
    label->setNumberOfLines(0);
    label->setTextColor(Color::white());
    label->textAlignment = TextAlignment::center;
    // The arrows are placed by the constraints below, so their masks must not be turned into
    // constraints as well; the two sets would conflict.
    auto makeArrow = [&](const char* image, const char* identifier, double y) {
        auto arrow = addChild<ImageView>(*root, {90, y, 20, 10});
        arrow->setImage(asset(image, {20, 10}));
        arrow->setTranslatesAutoresizingMaskIntoConstraints(false);
        arrow->setAccessibilityIdentifier(identifier);
        return arrow;
    };
    auto arrow = makeArrow("Tooltip.ArrowDown", ToolTipView::arrowIdentifier, 60);
    auto arrowUp = makeArrow("Tooltip.ArrowUp", ToolTipView::arrowUpIdentifier, -10);
    // 90 centres a 20 point arrow under a bubble 200 wide: 90 + 20 / 2 = 100. The two leading
    // constraints are kept in variables because the owner receives them along with the arrows; the
    // other six are only activated.
    auto leading = arrow->leadingAnchor().constraint(root->leadingAnchor(), 90);
    auto upLeading = arrowUp->leadingAnchor().constraint(root->leadingAnchor(), 90);
    // The down arrow hangs from the bubble's bottom edge and the up arrow stands on its top edge,
    // so both lie outside the root's bounds and follow its height.
    LayoutConstraint::activate({leading, arrow->topAnchor().constraint(root->bottomAnchor()),
                                arrow->widthAnchor().constraint(20), arrow->heightAnchor().constraint(10), upLeading,
                                arrowUp->bottomAnchor().constraint(root->topAnchor()),
                                arrowUp->widthAnchor().constraint(20), arrowUp->heightAnchor().constraint(10)});
    if (auto* tooltip = dynamic_cast<ToolTipView*>(owner)) {
        tooltip->screen = screen;
        tooltip->label = label;
        tooltip->arrow = arrow;
        tooltip->arrowUp = arrowUp;
        tooltip->constraintArrowLeading = leading;
        tooltip->constraintArrowUpLeading = upLeading;
    }
    return {root};
}

std::vector<std::shared_ptr<View>> playButtonFile(Responder* owner) {
    auto root = std::make_shared<View>(Rect{0, 0, 120, 150});
    // The pulsing view and the icon share the centre (60, 50): 20 + 80 / 2 and 35 + 50 / 2 across,
    // 10 + 80 / 2 and 25 + 50 / 2 down. The icon is added second, so it is drawn over the pulse.
    auto pulsing = addChild<TutorialTarget>(*root, {20, 10, 80, 80});
    auto icon = addChild<ImageView>(*root, {35, 25, 50, 50});
    icon->setImage(asset("Tutorial.PlayIcon", {50, 50}));
    auto label = addChild<Label>(*root, {0, 100, 120, 44}, AutoresizingMask::flexibleWidth);
    label->setNumberOfLines(2);
    label->textAlignment = TextAlignment::center;
    label->setFont(Font::systemFont(15, FontWeight::semibold));
    if (auto* button = dynamic_cast<TutorialPlayButton*>(owner)) {
        button->pulsingView = pulsing;
        button->iconPlay = icon;
        button->label = label;
    }
    return {root};
}

// --- Scenes ---------------------------------------------------------------------------------------

std::shared_ptr<View> sceneRoot(const std::string& name) {
    auto root = std::make_shared<View>(sceneBounds);
    root->setAccessibilityIdentifier(name);
    root->setBackgroundColor(Color::white());
    return root;
}

std::vector<std::shared_ptr<View>> introFile(Responder* owner) {
    auto root = sceneRoot("Scene_Intro");
    root->setBackgroundColor(Color::black());
    // Added before the label and the buttons, so it lies beneath them, and it takes no touches
    // itself.
    auto overlay = addChild<View>(*root, sceneBounds, flexibleSize);
    overlay->setUserInteractionEnabled(false);
    auto label = addChild<Label>(*root, {20, 40, 240, 110}, AutoresizingMask::flexibleWidth);
    label->setNumberOfLines(0);
    label->textAlignment = TextAlignment::center;
    label->setTextColor(Color::white());
    label->setFont(Font::systemFont(24, FontWeight::bold));
    // Each button loads the "TutorialPlayButton" file in turn. At 120 wide they leave 10 points at
    // either edge of the 280 point scene and 20 between them.
    auto incoming = TutorialPlayButton::make({10, 200, 120, 150});
    auto outgoing = TutorialPlayButton::make({150, 200, 120, 150});
    root->addSubview(incoming);
    root->addSubview(outgoing);
    if (auto* intro = dynamic_cast<Scene_Intro*>(owner)) {
        intro->label = label;
        intro->incomingPlayButton = incoming;
        intro->outgoingPlayButton = outgoing;
        intro->overlay = overlay;
    }
    return {root};
}

/// What one scene's file holds besides its picture.
struct SceneLayout {
    // The key the file is registered under. It is also the root's identifier, the end of the
    // picture's name and the start of the children's identifiers, so a change here reaches all of
    // those.
    const char* name;
    // An empty rectangle means that the scene has no such child, and its entry in SceneOutlets
    // stays unset. A scene class that uses an outlet therefore needs the matching rectangle in the
    // table.
    std::optional<Rect> target;
    std::optional<Rect> label;
    std::optional<Rect> continueButton;
    std::optional<Rect> playButton;
};

std::vector<std::shared_ptr<View>> sceneFile(const SceneLayout& layout, Responder* owner) {
    const std::string name = layout.name;
    auto root = sceneRoot(name);
    SceneOutlets outlets;
    // The picture goes in first, so that the target, label and buttons lie above it.
    outlets.imageView = addChild<ImageView>(*root, sceneBounds, flexibleSize);
    outlets.imageView->setImage(asset("TutorialNew." + name, sceneBounds.size));
    if (layout.target) {
        auto target = addChild<TutorialTarget>(*root, *layout.target);
        target->setAccessibilityIdentifier(name + "Target");
        // A tap on the target moves the tutorial on.
        target->setAccessibilityLabel(quorvo::ui::localized("label.continue"));
        outlets.pulsingView = target;
    }
    if (layout.label) {
        outlets.label = addChild<Label>(*root, *layout.label, AutoresizingMask::flexibleWidth);
        outlets.label->textAlignment = TextAlignment::center;
        // A scene with a play button gets the larger title; in the table that is Scene1_Outgoing.
        outlets.label->setFont(Font::systemFont(layout.playButton ? 30 : 28, FontWeight::regular));
        outlets.label->setNumberOfLines(0);
        outlets.label->setAccessibilityIdentifier(name + "Label");
    }
    if (layout.continueButton) {
        outlets.continueButton = addChild<Button>(*root, *layout.continueButton, AutoresizingMask::flexibleWidth);
        outlets.continueButton->setTitle(quorvo::ui::localized("label.continue"));
        // A dark plate with a white title: it reads on the scene's light screen.
        outlets.continueButton->setTitleColor(Color::white());
        outlets.continueButton->titleLabel().setFont(Font::systemFont(17, FontWeight::semibold));
        outlets.continueButton->setBackgroundColor(Color{28.0 / 255, 28.0 / 255, 30.0 / 255, 1});
        outlets.continueButton->layer().setCornerRadius(12);
        outlets.continueButton->setAccessibilityIdentifier(name + "ContinueButton");
    }
    if (layout.playButton) {
        outlets.button = addChild<Button>(*root, *layout.playButton);
        outlets.button->setImage(asset("Tutorial.Play", {80, 80}));
        outlets.button->setAccessibilityIdentifier(name + "PlayButton");
    }
    // Called last, once the children exist, so connectOutlets sees the complete set for this
    // layout.
    if (auto* scene = dynamic_cast<TutorialScene*>(owner)) scene->connectOutlets(outlets);
    return {root};
}

// Turns a centre given as fractions of the scene into a square in points. around(0.5, 0.9) gives x
// = 280 * 0.5 - 30 = 110 and y = 510 * 0.9 - 30 = 429, with sides of 60.
Rect around(double x, double y, double size = 60) {
    return {sceneBounds.width() * x - size / 2, sceneBounds.height() * y - size / 2, size, size};
}

const std::vector<SceneLayout>& sceneLayouts() {
    // The fractions follow the pictures, so a new picture may need new ones. Scene3_Incoming has a
    // smaller target because it sits near the bottom edge: with 30 it ends at 494.7 + 15 = 509.7,
    // inside the 510 points, while 60 would reach 524.7.
    static const std::vector<SceneLayout> layouts = {
        {"Scene1_ACR", around(0.5, 0.9), {}, {}, {}},
        {"Scene2_ACR", around(0.26, 0.8), {}, {}, {}},
        {"Scene3_ACR", around(0.5, 0.84), Rect{20, 40, 240, 40}, {}, {}},
        {"Scene1_Outgoing", {}, Rect{20, 60, 240, 120}, {}, Rect{100, 215, 80, 80}},
        {"Scene2_Outgoing", around(0.63, 0.25), {}, {}, {}},
        {"Scene3_Outgoing", around(0.5, 0.9), {}, {}, {}},
        {"Scene3a_Outgoing", around(0.26, 0.8), {}, {}, {}},
        {"Scene3b_Outgoing", {}, {}, Rect{40, 440, 200, 44}, {}},
        {"Scene4_Outgoing", around(0.225, 0.6), {}, {}, {}},
        {"Scene5_Outgoing", around(0.5, 0.84), Rect{20, 40, 240, 40}, {}, {}},
        {"Scene6_Outgoing", around(0.225, 0.6), {}, {}, {}},
        {"Scene7_Outgoing", {}, {}, {}, {}},
        {"Scene1_Incoming", {}, {}, {}, {}},
        {"Scene2_Incoming", around(0.76, 0.8), {}, {}, {}},
        {"Scene3_Incoming", around(0.5, 0.97, 30), {}, {}, {}},
        {"Scene4_Incoming", around(0.63, 0.25), {}, {}, {}},
        {"Scene5_Incoming", around(0.5, 0.9), {}, {}, {}},
        {"Scene6_Incoming", around(0.26, 0.8), {}, {}, {}},
        {"Scene7_Incoming", {}, {}, Rect{40, 440, 200, 44}, {}},
        {"Scene8_Incoming", around(0.225, 0.55), {}, {}, {}},
        {"Scene9_Incoming", {}, {}, {}, {}},
    };
    return layouts;
}

template <class Screen>
void screen(const char* storyboard, const char* identifier) {
    // A controller registered earlier under the same names is kept. The factory makes a new
    // controller each time it is called.
    if (Storyboard::hasController(storyboard, identifier)) return;
    Storyboard::registerController(storyboard, identifier, [] { return std::make_shared<Screen>(); });
}

}  // namespace

void registerTutorialInterfaceFiles() {
    quorvo::ui::registerInterfaceFileIfAbsent("PhoneSimulator", phoneSimulatorFile);
    quorvo::ui::registerInterfaceFileIfAbsent("ToolTipView", toolTipFile);
    quorvo::ui::registerInterfaceFileIfAbsent("TutorialPlayButton", playButtonFile);
    quorvo::ui::registerInterfaceFileIfAbsent("Scene_Intro", introFile);
    for (const auto& layout : sceneLayouts()) {
        // The lambda keeps a reference to the table row. That holds because the table is a static
        // constant which is never changed after it is built; a local copy of the table would leave
        // the reference dangling.
        quorvo::ui::registerInterfaceFileIfAbsent(layout.name,
                                                  [&layout](Responder* owner) { return sceneFile(layout, owner); });
    }
    screen<TutorialViewController>(TutorialViewController::storyboardName, TutorialViewController::storyboardIdentifier);
    screen<OnboardingTutorialViewController>(OnboardingTutorialViewController::storyboardName,
                                             OnboardingTutorialViewController::storyboardIdentifier);
}

}  // namespace quorvo::tutorials
