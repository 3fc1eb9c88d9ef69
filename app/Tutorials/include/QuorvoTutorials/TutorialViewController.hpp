#pragma once
// The animated how-to-record tutorial: the "tutorial" screen of the
// storyboard "Tutorial". It holds the drawn phone, the finger (kept hidden:
// its moves and presses run unseen, each press felt as a haptic), the
// tooltip and a close button; builds a sequence of scenes; presents them one
// after the other on the phone's screen in each scene's presentation style;
// serves the scenes as their stage (TutorialSceneDelegate); reports the
// tutorial's events and closes itself.
//
// The phone, the finger and the tooltip stand on one stage, laid out at full
// size: where the phone centred on the screen would reach under the close
// button's row or past the bottom, the stage moves into the room below that
// row and is scaled down as a whole until the phone fits, every position,
// frame and animation on it unchanged; the close button keeps its size. The
// tooltip, once shown, and the finger stand on the stage outside the phone,
// which does not clip them.
//
// Normal mode: the intro waits for its incoming or outgoing button; a button
// starts a sequence of fresh scenes after the intro; after the last scene the
// intro slides back and waits again. From the automatic-recording settings
// (`shownFromACRSettings`): the three automatic-recording scenes play once
// and the screen closes after the last. Embedded (onboarding: no appear
// animation, `dismissOnClose` false) closing only reports and calls
// `onClose`.
//
// Closing does not stop the scenes: their pending steps act through the weak
// delegate and do nothing once the screen is gone. Main thread only.
//
//   auto tutorial = Storyboard("Tutorial").instantiateViewController<TutorialViewController>("tutorial");
//   tutorial->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
//   presenter.present(tutorial, true);
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoRecord/AutomaticRecordingSettingsViewController.hpp"
#include "QuorvoTutorials/FingerView.hpp"
#include "QuorvoTutorials/PhoneSimulator.hpp"
#include "QuorvoTutorials/ToolTipView.hpp"
#include "QuorvoTutorials/TutorialScene.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::tutorials {

class Scene_Intro;

class TutorialViewController : public ui::BaseViewController,
                               public TutorialSceneDelegate,
                               public record::AutomaticRecordingTutorial {
public:
    static constexpr const char* storyboardName = "Tutorial";
    static constexpr const char* storyboardIdentifier = "tutorial";
    static constexpr const char* viewIdentifier = "TutorialViewController";
    static constexpr const char* closeButtonIdentifier = "TutorialCloseButton";
    static constexpr const char* stageIdentifier = "TutorialStage";
    /// The remote value that offers the automatic-recording sequence.
    static constexpr const char* automaticRecordingEnabledKey = "automatic_call_recording_enabled";

    // Outlets of the storyboard.
    std::shared_ptr<platform::ui::LayoutConstraint> constraintPhoneSimulatorCenterX;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintPhoneSimulatorCenterY;
    std::shared_ptr<platform::ui::Button> closeButton;
    std::shared_ptr<FingerView> fingerView;
    std::shared_ptr<PhoneSimulator> phoneSimulator;
    std::shared_ptr<ToolTipView> toolTipView;
    /// What holds the phone, the tooltip and the finger (see above).
    std::shared_ptr<platform::ui::View> stageView;

    /// Play the appear animation in viewWillAppear.
    bool animateDisplay = true;
    /// Closing animates the phone away and dismisses the screen.
    bool dismissOnClose = true;
    /// Called on every close.
    std::function<void()> onClose;
    /// The scene last presented.
    std::shared_ptr<TutorialScene> currentScene;
    /// The running sequence.
    std::vector<std::shared_ptr<TutorialScene>> scenes;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    ui::AnalyticsScreen analyticsScreen() const override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

    /// Brings the scene onto the phone's screen in its presentation style;
    /// it is current at once.
    virtual void present(std::shared_ptr<TutorialScene> scene);
    virtual void setupScenes();
    virtual void removeScenes(const TutorialScene* except);
    virtual void close();

    /// The intro's buttons.
    void playOutgoingTutorial(const std::shared_ptr<Scene_Intro>& intro);
    void playIncomingTutorial(const std::shared_ptr<Scene_Intro>& intro);
    /// The close button's action.
    void pressedClose();

    // TutorialSceneDelegate
    FingerView* finger() override { return fingerView.get(); }
    void moveFinger(double x, double y, double duration) override;
    void showToolTip(std::optional<std::string> text, std::optional<ScreenPoint> at,
                     std::optional<ArrowDirection> arrow) override;
    void hideFinger() override;
    void showNextScene() override;

private:
    platform::ui::Rect sceneFrame() const;
    std::weak_ptr<TutorialSceneDelegate> asDelegate();
};

/// Whether the outgoing button plays the automatic-recording sequence: the
/// remote value "automatic_call_recording_enabled" when it is a Boolean,
/// else whether automatic recording is offered for the account; and the
/// user has it on.
bool playsAutomaticRecordingSequence();

}  // namespace quorvo::tutorials
