#pragma once
// The outgoing-call tutorial, one scene per moment: open the app, the record
// icon, the call icon, dial the access number, add a call, dial the number
// to record, merge the calls, the call is recording. `Scene1_Outgoing` is a
// title scene with a play button that no sequence of the player uses. Each
// takes its look from the interface file named after its class. Main
// thread only.
#include <memory>

#include "QuorvoTutorials/TutorialScene.hpp"
#include "QuorvoUI/PulsingView.hpp"

namespace quorvo::tutorials {

/// The title: a play button that moves on (style RevealDown from then on).
class Scene1_Outgoing : public TutorialScene {
public:
    using TutorialScene::TutorialScene;
    std::shared_ptr<platform::ui::Button> button;
    std::shared_ptr<platform::ui::Label> label;
    void setup() override;
    void connectOutlets(const SceneOutlets& outlets) override;
    /// The play button's action.
    void pressedPlay();
    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;
};

/// Open the app: tappable from the start, pulsing from 0.6 s.
class Scene2_Outgoing : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// The record icon: armed at 1.1 s.
class Scene3_Outgoing : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// The call icon: armed at 2.2 s (4.2 s with VoiceOver).
class Scene3a_Outgoing : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// Dial the access number: waits for its continue button.
class Scene3b_Outgoing : public AccessNumberScene {
public:
    using AccessNumberScene::AccessNumberScene;
    void setup() override;
};

/// Add a call once it is enabled: armed at 3.85 s (7.85 s with VoiceOver).
class Scene4_Outgoing : public TargetScene {
public:
    using TargetScene::TargetScene;
    std::shared_ptr<platform::ui::ImageView> imageView;
    void connectOutlets(const SceneOutlets& outlets) override;
    void setup() override;
    void play() override;
};

/// The dialler: complete at 3.05 s, armed at 5.05 s.
class Scene5_Outgoing : public TargetScene {
public:
    using TargetScene::TargetScene;
    std::shared_ptr<platform::ui::ImageView> imageView;
    /// The number display.
    std::shared_ptr<platform::ui::Label> label;
    void connectOutlets(const SceneOutlets& outlets) override;
    void setup() override;
    void play() override;
};

/// Merge the calls: armed at 2.4 s (4.4 s with VoiceOver).
class Scene6_Outgoing : public TargetScene {
public:
    using TargetScene::TargetScene;
    void setup() override;
    void play() override;
};

/// The call is recording: moves on by itself at 2.7 s.
class Scene7_Outgoing : public TutorialScene {
public:
    using TutorialScene::TutorialScene;
    void setup() override;
    void play() override;
};

}  // namespace quorvo::tutorials
