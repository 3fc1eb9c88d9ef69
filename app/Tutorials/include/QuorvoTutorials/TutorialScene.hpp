#pragma once
// The base of every tutorial scene, and the contract through which a scene
// directs the player's stage.
//
// A scene is a view of the phone's screen whose content comes from the
// interface file named after its class (the scene as owner, so the file
// connects its outlets; a file without a view gives an empty view). The
// player presents it in its `presentationStyle`, makes itself the scene's
// `delegate` and calls `play()`, which starts the scene's chain of timed
// steps: each step runs on the main queue a fixed wait after the step before
// it ran (a few waits are longer while VoiceOver runs, as the step finds it
// when it schedules its successor). The scheduled steps hold the scene and
// are never cancelled; they reach the stage only through the weak delegate,
// so once the player is gone they change nothing outside the scene.
//
// Positions are fractions (0 to 1) of the phone screen's width and height,
// from its top-left corner. Main thread only.
//
//   auto scene = std::make_shared<Scene3_ACR>(screen.bounds());
//   scene->delegate = player;
//   scene->play();
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {
class PulsingView;
}

namespace quorvo::tutorials {

class FingerView;

/// Where the tooltip's arrow points: up (only the upper arrow shows), down
/// (only the lower one) or none. An absent direction means down.
enum class ArrowDirection { up, down, none };

/// A point of the phone screen in fractions of its width and height.
struct ScreenPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

/// What a scene asks of the player. Scenes hold it weakly.
class TutorialSceneDelegate {
public:
    virtual ~TutorialSceneDelegate() = default;
    /// The stage's finger (`fingerView`); scenes press it with `click`.
    virtual FingerView* finger() = 0;
    /// Animates the finger's centre to the point over `duration` seconds.
    virtual void moveFinger(double x, double y, double duration) = 0;
    /// Shows the (localised) text pointing at the point; without a point the
    /// tooltip is hidden, without a text it is hidden but still placed.
    virtual void showToolTip(std::optional<std::string> text, std::optional<ScreenPoint> at,
                             std::optional<ArrowDirection> arrow) = 0;
    virtual void hideFinger() = 0;
    /// Presents the scene after the current one and plays it.
    virtual void showNextScene() = 0;
};

/// What a scene's interface file offers its owner; each scene class keeps
/// the outlets it has.
struct SceneOutlets {
    std::shared_ptr<ui::PulsingView> pulsingView;
    std::shared_ptr<platform::ui::ImageView> imageView;
    std::shared_ptr<platform::ui::Label> label;
    /// The title scene's play button.
    std::shared_ptr<platform::ui::Button> button;
    /// The button wired to `continueButtonTapped:`.
    std::shared_ptr<platform::ui::Button> continueButton;
};

class TutorialScene : public platform::ui::View {
public:
    enum class PresentationStyle { FadeIn, RevealDown, RevealZoom, SlideUp, ZoomIn, None };

    /// One step of a chain: runs `wait` seconds (plus `voiceOverExtra` while
    /// VoiceOver runs) after the step before it.
    struct Step {
        double wait = 0;
        double voiceOverExtra = 0;
        std::function<void()> action;
    };

    explicit TutorialScene(platform::ui::Rect frame);

    std::weak_ptr<TutorialSceneDelegate> delegate;
    PresentationStyle presentationStyle = PresentationStyle::None;
    /// The press time the scenes give the finger.
    double defaultClickDuration = 0.1;
    /// The root view taken from the interface file.
    std::shared_ptr<platform::ui::View> view;

    /// The class's own set-up (interface file, style, targets); `makeScene`
    /// runs it right after creation.
    virtual void setup() {}
    /// Starts the scene's steps; the base does nothing.
    virtual void play() {}
    /// The interface file connects its outlets here.
    virtual void connectOutlets(const SceneOutlets& outlets) { (void)outlets; }

    /// Writes the touch's position in fractions of the scene, "(0.50, 0.47)".
    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

    /// The interface file named `name` with this scene as owner: its first
    /// view, or a new empty view when it has none.
    std::shared_ptr<platform::ui::View> loadViewFromNib(std::string_view name);

protected:
    /// Loads the class's file, keeps its view in `view` (bounds, clipped,
    /// flexible size) and adds it.
    void setupView(std::string_view nibName);
    /// Schedules the steps, the first `wait` seconds from now.
    void runSteps(std::vector<Step> steps);

    // What the steps do on the stage (nothing without a player).
    void showToolTip(std::string text, double x, double y, ArrowDirection arrow = ArrowDirection::down);
    void hideToolTip();
    void moveFinger(double x, double y, double duration);
    void pressFinger();
    void hideFinger();
    void showNextScene();
    /// Hides the tooltip, then asks for the next scene.
    void finishOnTap();
    /// A tap handler that hides the tooltip and asks for the next scene
    /// (holds the scene weakly).
    std::function<void()> tapHandler();
    /// Starts the target's pulse, then gives it the tap handler.
    void armTarget(ui::PulsingView& target);
    /// Starts the target's pulse (after a layout pass, so that its disc exists).
    void startPulsing(ui::PulsingView& target);
    /// Tooltip `text` at `at` after `wait`; the target armed `armWait` (plus
    /// `voiceOverExtra` with VoiceOver) later.
    std::vector<Step> tooltipThenArm(double wait, std::string text, ScreenPoint at, double armWait,
                                     double voiceOverExtra, ui::PulsingView& target);
    /// The dialler: after 0.7 s the finger moves to the keypad; a second later
    /// ten key presses, 0.15 s apart, each pressing the finger and then
    /// showing the next dialled text in `label`; 0.5 s after the tenth the
    /// finger moves to the call button; a second later `atCallButton` runs
    /// (the tooltip), and 0.5 s after that the target is armed.
    std::vector<Step> diallerSteps(const std::shared_ptr<platform::ui::Label>& label, ui::PulsingView& target,
                                   std::function<void()> atCallButton);

private:
    static void scheduleStep(std::shared_ptr<TutorialScene> scene, std::shared_ptr<std::vector<Step>> steps,
                             std::size_t index);
};

/// A scene whose interface file gives it one pulsing target, `pulsingView`.
class TargetScene : public TutorialScene {
public:
    using TutorialScene::TutorialScene;

    std::shared_ptr<ui::PulsingView> pulsingView;

    void connectOutlets(const SceneOutlets& outlets) override { pulsingView = outlets.pulsingView; }

protected:
    /// Loads the file, sets the style and tunes the target's pulse (an
    /// absent value keeps the default).
    void setupTarget(std::string_view nibName, PresentationStyle style, std::optional<double> scale,
                     std::optional<float> opacity = std::nullopt);
};

/// The access-number scene of both tutorials: the tooltip and the finger on
/// the dialled number at 0.7 s, then it waits for its continue button, whose
/// action hides the tooltip and the finger and moves on 0.15 s later.
class AccessNumberScene : public TutorialScene {
public:
    using TutorialScene::TutorialScene;

    void play() override;
    void connectOutlets(const SceneOutlets& outlets) override;
    /// The continue button's action.
    void continueButtonTapped();
};

/// A new scene of class T over `frame`, set up.
template <class T>
std::shared_ptr<T> makeScene(platform::ui::Rect frame) {
    auto scene = std::make_shared<T>(frame);
    scene->setup();
    return scene;
}

/// The stage's name of a style ("FadeIn", ...), for dumps and tests.
std::string_view presentationStyleName(TutorialScene::PresentationStyle style);

}  // namespace quorvo::tutorials
