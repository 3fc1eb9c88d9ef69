/*
 * Fades two captions in and out in turn: first the one about missing sound, then the one about the
 * raised volume. startAnimating begins a chain in which run performs one step and the end of its
 * animation leads to the next, directly or after a hold. The chain repeats until isAnimating is
 * cleared.
 */
#include "QuorvoPlayer/LowVolumeView.hpp"

#include "PlayerInterfaceFiles.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"

namespace quorvo::player {

using namespace platform::ui;

namespace {

constexpr double fade = 0.3;
constexpr double noSoundHold = 1.5;
constexpr double volumeHold = 3.0;

}  // namespace

LowVolumeView::LowVolumeView() : LowVolumeView(Rect{}) {}

LowVolumeView::LowVolumeView(Rect frame) : View(frame) { setup(); }

void LowVolumeView::setup() {
    registerPlayerInterfaceFiles();
    view = ui::loadHostedContent(*this, "LowVolumeView");
    ui::requireOutlet(label1, "LowVolumeView", "label1");
    ui::requireOutlet(label2, "LowVolumeView", "label2");
    label1->setText(ui::localized("text.no_sound"));
    label1->setAlpha(0);
    label2->setText(ui::localized("text.volume_turned_up"));
    label2->setAlpha(0);
}

void LowVolumeView::startAnimating() {
    // A second call while running would start a second chain on the same labels.
    if (isAnimating) return;
    isAnimating = true;
    label1->setAlpha(0);
    label2->setAlpha(0);
    run(Step::a);
}

void LowVolumeView::run(Step step) {
    // Checked on entering a step, so clearing the flag ends the chain at its next step; a fade
    // already running still finishes.
    if (!isAnimating) return;
    // The deferred steps hold the strip until they have run.
    auto self = std::static_pointer_cast<LowVolumeView>(shared_from_this());
    // Holds a caption on screen, counting from the end of its fade.
    const auto after = [self](double seconds, Step next) {
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + seconds, [self, next] { self->run(next); });
    };
    switch (step) {
        case Step::a:
            View::animate(fade, [self] { self->label1->setAlpha(1); }, [after](bool) { after(noSoundHold, Step::b); });
            break;
        case Step::b:
            View::animate(fade, [self] { self->label1->setAlpha(0); }, [self](bool) { self->run(Step::c); });
            break;
        case Step::c:
            View::animate(fade, [self] { self->label2->setAlpha(1); }, [after](bool) { after(volumeHold, Step::d); });
            break;
        case Step::d:
            View::animate(fade, [self] { self->label2->setAlpha(0); }, [self](bool) { self->run(Step::e); });
            break;
        // Shows the first caption again and rejoins at b, so the loop is b, c, d, e. One round
        // lasts four fades of 0.3 plus holds of 3.0 and 1.5, or 5.7 seconds.
        case Step::e:
            label1->setAlpha(0);
            label2->setAlpha(0);
            View::animate(fade, [self] { self->label1->setAlpha(1); }, [after](bool) { after(noSoundHold, Step::b); });
            break;
    }
}

void LowVolumeView::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (onTouch) onTouch();
}

}  // namespace quorvo::player
