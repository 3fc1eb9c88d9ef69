#pragma once
// The intro scene, on which the user picks the incoming-call or the
// outgoing-call tutorial, and the three scenes that show a call recorded
// under automatic call recording: the record icon (`Scene1_ACR`), the
// outgoing-call choice (`Scene2_ACR`) and the dialler (`Scene3_ACR`). Each
// takes its look from the interface file named after its class. Main
// thread only.
//
//   auto intro = makeScene<Scene_Intro>(screen.bounds());
//   intro->onPressedOutgoing = [] { ... };
#include <functional>
#include <memory>

#include "QuorvoTutorials/TutorialPlayButton.hpp"
#include "QuorvoTutorials/TutorialScene.hpp"
#include "QuorvoUI/PulsingView.hpp"

namespace quorvo::tutorials {

class Scene_Intro : public TutorialScene {
public:
    static constexpr const char* incomingButtonIdentifier = "TutorialIncomingPlayButton";
    static constexpr const char* outgoingButtonIdentifier = "TutorialOutgoingPlayButton";

    using TutorialScene::TutorialScene;

    std::shared_ptr<platform::ui::Label> label;
    std::shared_ptr<TutorialPlayButton> incomingPlayButton;
    std::shared_ptr<TutorialPlayButton> outgoingPlayButton;
    std::shared_ptr<platform::ui::View> overlay;
    std::function<void()> onPressedIncoming;
    std::function<void()> onPressedOutgoing;

    void setup() override;
};

/// The record icon: tooltip at 0.6 s, armed 0.5 s later.
class Scene1_ACR : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// The outgoing-call choice: tooltip at 0.7 s, armed 1.5 s later (3.5 s
/// with VoiceOver).
class Scene2_ACR : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// The dialler: the number typed press by press, then the call button armed.
class Scene3_ACR : public TargetScene {
public:
    using TargetScene::TargetScene;
    /// Not changed by the scene.
    std::shared_ptr<platform::ui::ImageView> imageView;
    /// The number being dialled.
    std::shared_ptr<platform::ui::Label> label;
    void setup() override;
    void play() override;
    void connectOutlets(const SceneOutlets& outlets) override;
};

}  // namespace quorvo::tutorials
