#pragma once
// The record screens' controls, each hosting the interface file named after
// its class.
//
// RecordButton: the large round record button. It presses like the kit's
// other pressable controls (0.95 while touched, a light haptic, a tap only
// when lifted within 30 points while pressed, 10 while released) and can
// pulse a red glow: an oval 12 points outside its bounds whose opacity
// swings 0.3 … 0.7 every 0.8 s; the oval follows the bounds at each layout
// and the pulse restarts when the application becomes active again.
//
// RecordingsButtonView: the recordings button of the record screen, which
// also shows a voice memo's progress: `started` dims and disables it,
// `saved` flashes "label.saved" on green (0.2 s later) and comes back 1.5 s
// after that, `error` brings it back at once. Nothing happens while its
// button has no title.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string_view>

#include "QuorvoRecord/VoiceMemoViewModel.hpp"
#include "QuorvoUI/PressFeedback.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/ShapeLayer.hpp"

namespace quorvo::record {

/// Registers the interface files "RecordButton" and "RecordingsButtonView"
/// that are not registered yet.
void registerRecordInterfaceFiles();

class RecordButton : public ui::PressableView {
public:
    static constexpr std::string_view glowAnimationKey = "glow";
    static constexpr double glowOutset = 12;

    RecordButton();
    explicit RecordButton(platform::ui::Rect frame);
    ~RecordButton() override;

    std::weak_ptr<platform::ui::ImageView> imageView;
    std::shared_ptr<platform::ui::ShapeLayer> shapeGlow;
    std::shared_ptr<platform::ui::View> view;
    bool isGlowing = false;

    virtual void setGlowing(bool glowing);

    void layoutSubviews() override;
    void prepareForInterfaceBuilder() override { setup(); }

private:
    virtual void setup();
    platform::NotificationCenter::ObserverToken activeObserver_;
};

class RecordingsButtonView : public platform::ui::View {
public:
    static constexpr double savedDelay = 0.2;
    static constexpr double restoreDelay = 1.5;

    RecordingsButtonView();
    explicit RecordingsButtonView(platform::ui::Rect frame);

    platform::rx::PublishSubject<VoiceRecordingState> onState;
    std::weak_ptr<platform::ui::ImageView> arrowImageView;
    std::weak_ptr<platform::ui::ImageView> iconImageView;
    std::shared_ptr<platform::ui::View> view;
    platform::rx::DisposeBag disposeBag;
    std::weak_ptr<platform::ui::Button> button;

    virtual void update(VoiceRecordingState state);

private:
    void setup();
};

}  // namespace quorvo::record
