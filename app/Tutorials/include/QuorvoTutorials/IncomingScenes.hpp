#pragma once
// The incoming-call tutorial, one scene per moment: the call comes in,
// answer it, go to the home screen, open the app, the record icon, the call
// icon, dial the access number, merge the calls, the call is recording.
// Each takes its look from the interface file named after its class. Main
// thread only.
#include <memory>

#include "QuorvoTutorials/TutorialScene.hpp"
#include "QuorvoUI/PulsingView.hpp"

namespace quorvo::tutorials {

/// The call comes in: moves on by itself at 1.0 s.
class Scene1_Incoming : public TutorialScene {
public:
    using TutorialScene::TutorialScene;
    void setup() override;
    void play() override;
};

/// Answer the call: armed at 2.3 s (5.3 s with VoiceOver).
class Scene2_Incoming : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// Go to the home screen: pulsing at 2.0 s, tappable at 3.0 s (5.0 s and 6.0 s with VoiceOver).
class Scene3_Incoming : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// Open the app: tappable at 1.0 s, pulsing at 1.3 s.
class Scene4_Incoming : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// The record icon: armed at 1.5 s. Its target is `pulsingContinueView`.
class Scene5_Incoming : public TutorialScene {
public:
    using TutorialScene::TutorialScene;
    std::shared_ptr<ui::PulsingView> pulsingContinueView;
    void setup() override;
    void play() override;
    void connectOutlets(const SceneOutlets& outlets) override;
};

/// The call icon: armed at 2.2 s (4.2 s with VoiceOver).
class Scene6_Incoming : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// Dial the access number: waits for its continue button.
class Scene7_Incoming : public AccessNumberScene {
public:
    using AccessNumberScene::AccessNumberScene;
    void setup() override;
};

/// Merge the calls: armed at 2.2 s (4.2 s with VoiceOver).
class Scene8_Incoming : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// The call is recording: moves on by itself at 3.3 s.
class Scene9_Incoming : public TutorialScene {
public:
    using TutorialScene::TutorialScene;
    void setup() override;
    void play() override;
};

}  // namespace quorvo::tutorials
