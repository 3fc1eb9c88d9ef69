// The player views' interface files as code: each factory makes the content
// with its subviews and connects the outlets of the owner it is loaded for.
// The layout inside each file is the player's own choice; the views rely on
// the outlets.
#include "PlayerInterfaceFiles.hpp"

#include <memory>
#include <string>
#include <tuple>

#include "QuorvoPlayer/AudioPlayer.hpp"
#include "QuorvoPlayer/AudioScrubber.hpp"
#include "QuorvoPlayer/LargeAudioPlayer.hpp"
#include "QuorvoPlayer/SpeedButton.hpp"
#include "QuorvoPlayer/LowVolumeView.hpp"
#include "QuorvoPlayer/PlayingIndicatorView.hpp"
#include "QuorvoPlayer/SkipButton.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/StackView.hpp"

namespace quorvo::player {

using namespace platform::ui;

namespace {

// A view with this mask keeps its margins to the parent and takes up the whole change in size in
// both directions.
constexpr unsigned flexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

// Only the root is returned, since the subviews hang from it. With a null owner or one of another
// type the cast below gives null: no outlet is set, and the content is still returned.
std::vector<std::shared_ptr<View>> skipButton(Responder* owner) {
    // The arrow at the top and the seconds under it, apart: a number drawn
    // across the arrow reads as neither.
    auto content = std::make_shared<View>(Rect{0, 0, 44, 44});
    auto image = std::make_shared<ImageView>();
    // The image is placed by the constraints below. Left on, the autoresizing mask would be turned
    // into constraints of its own that compete with them.
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(image);
    // The two size constraints have names because the owner receives them as outlets and can
    // resize the icon through their constants.
    auto width = image->widthAnchor().constraint(26.0);
    auto height = image->heightAnchor().constraint(26.0);
    LayoutConstraint::activate({image->centerXAnchor().constraint(content->centerXAnchor()),
                                image->topAnchor().constraint(content->topAnchor()), width, height});
    // The icon ends at 26 and the label runs from 27 to 44, the bottom of the content. The
    // flexible top margin keeps it there with its height of 17: in a content 60 points high it
    // starts at 43.
    auto label = ui::addChild<Label>(*content, {0, 27, 44, 17},
                                     AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin);
    label->setFont(Font::systemFont(13, FontWeight::semibold));
    label->textAlignment = TextAlignment::center;
    if (auto* o = dynamic_cast<SkipButton*>(owner)) {
        o->imageView = image;
        o->label = label;
        o->iconWidthConstraint = width;
        o->iconHeightConstraint = height;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> audioScrubberThumb(Responder* owner) {
    // The face with its shadow 3 points around it, both inside the thumb.
    auto content = std::make_shared<View>(Rect{0, 0, 11, 34});
    // Added before the face, so that it is drawn beneath it.
    auto shadow = ui::addChild<ImageView>(*content, {0, 0, 11, 34}, flexibleSize);
    // Across, 3 + 5 + 3 makes 11; down, 3 + 28 + 3 makes 34. With fixed margins the border stays 3
    // points wide when the thumb is resized, and only the face stretches.
    auto face = ui::addChild<View>(*content, {3, 3, 5, 28}, flexibleSize);
    if (auto* o = dynamic_cast<AudioScrubberThumb*>(owner)) {
        o->face = face;
        o->shadow = shadow;
    }
    return {content};
}

// Two full-size layers lie on top of each other, the elapsed one above the remaining one, and the
// thumb comes last so that it covers both. The order of the addSubview calls is what gives this
// stacking.
std::vector<std::shared_ptr<View>> audioScrubber(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 300, 40});
    auto remainingContainer = ui::addChild<View>(*content, {0, 0, 300, 40}, flexibleSize);
    auto remaining = ui::addChild<View>(*remainingContainer, {0, 0, 300, 40});
    auto elapsedContainer = std::make_shared<View>();
    elapsedContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Clipping lets the container's width decide how much of the elapsed layer shows: the layer
    // keeps its 300 points while the container is narrower. At a width of 120 the left 120 points
    // are visible, and the remaining layer shows beyond them.
    elapsedContainer->setClipsToBounds(true);
    content->addSubview(elapsedContainer);
    // Starts at zero, so no elapsed part shows until the owner sets the constant.
    auto elapsedWidth = elapsedContainer->widthAnchor().constraint(0.0);
    auto elapsed = ui::addChild<View>(*elapsedContainer, {0, 0, 300, 40});
    auto thumb = std::make_shared<AudioScrubberThumb>(Rect{0, 3, 11, 34});
    thumb->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(thumb);
    auto thumbLeading = thumb->leadingAnchor().constraint(content->leadingAnchor(), 0);
    // Everything but the elapsed width and the thumb's leading offset is fixed here, so the owner
    // moves the position by changing those two constants, which have to be kept in step. The
    // thumb's 34 points centred in 40 leave 3 above and below.
    LayoutConstraint::activate({elapsedContainer->leadingAnchor().constraint(content->leadingAnchor()),
                                elapsedContainer->topAnchor().constraint(content->topAnchor()),
                                elapsedContainer->bottomAnchor().constraint(content->bottomAnchor()), elapsedWidth,
                                thumbLeading, thumb->centerYAnchor().constraint(content->centerYAnchor()),
                                thumb->widthAnchor().constraint(11.0), thumb->heightAnchor().constraint(34.0)});
    if (auto* o = dynamic_cast<AudioScrubber*>(owner)) {
        o->containerRemaining = remainingContainer;
        o->remainingView = remaining;
        o->containerElapsed = elapsedContainer;
        o->elapsedView = elapsed;
        o->constraintContainerElapsedWidth = elapsedWidth;
        o->constraintThumbLeading = thumbLeading;
        o->thumb = thumb;
    }
    return {content};
}

std::vector<std::shared_ptr<View>> playingIndicator(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 20, 20});
    auto bars = std::make_shared<StackView>();
    bars->setAxis(LayoutAxis::horizontal);
    // Centre alignment leaves each bar the height its constraint gives and makes it grow both up
    // and down from the middle. Stretching the bars instead would compete with those heights.
    bars->setAlignment(StackViewAlignment::center);
    // Equal widths: 20 points less two gaps of 2 leave 16, about 5.3 for each bar.
    bars->setDistribution(StackViewDistribution::fillEqually);
    bars->setSpacing(2);
    bars->setFrame(content->bounds());
    bars->autoresizingMask = flexibleSize;
    content->addSubview(bars);
    std::vector<std::shared_ptr<View>> views;
    std::vector<std::shared_ptr<LayoutConstraint>> heights;
    // Each pass adds one bar and its height at the same index, so views[i] and heights[i] belong
    // together when the outlets are connected below. The order is also the order of the bars on
    // screen.
    for (int i = 0; i < 3; ++i) {
        auto bar = std::make_shared<View>();
        bar->setTranslatesAutoresizingMaskIntoConstraints(false);
        bars->addArrangedSubview(bar);
        heights.push_back(bar->heightAnchor().constraint(2.0));
        views.push_back(bar);
    }
    LayoutConstraint::activate(heights);
    if (auto* o = dynamic_cast<PlayingIndicatorView*>(owner)) {
        // This owner gets the content itself as an outlet, because its setup adds it as a subview
        // from there and not from the returned vector.
        o->contentView = content;
        o->stackView = bars;
        o->firstView = views[0];
        o->secondView = views[1];
        o->thirdView = views[2];
        o->firstViewHeightConstraint = heights[0];
        o->secondViewHeightConstraint = heights[1];
        o->thirdViewHeightConstraint = heights[2];
    }
    return {content};
}

std::vector<std::shared_ptr<View>> lowVolume(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 40});
    // Both labels have the same frame, with margins of 16 on each side of 343, so they overlap
    // when both are visible.
    auto first = ui::addChild<Label>(*content, {16, 0, 343, 40}, flexibleSize);
    auto second = ui::addChild<Label>(*content, {16, 0, 343, 40}, flexibleSize);
    for (auto& label : {first, second}) label->textAlignment = TextAlignment::center;
    first->setAccessibilityIdentifier("LowVolumeNoSound");
    second->setAccessibilityIdentifier("LowVolumeTurnUp");
    if (auto* o = dynamic_cast<LowVolumeView*>(owner)) {
        o->label1 = first;
        o->label2 = second;
    }
    return {content};
}

// The row is laid out for 375 by 64 points: buttons of 44 have 10 above and below, and the
// indicator of 20 has 22. The custom subviews load interface files of their own while this factory
// runs, so those must be registered by then.
std::vector<std::shared_ptr<View>> miniPlayer(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 64});
    auto* bar = dynamic_cast<AudioPlayer*>(owner);
    auto play = ui::addChild<Button>(*content, {8, 10, 44, 44});
    play->setAccessibilityIdentifier("AudioPlayerPlayButton");
    // Neither skip button is given a direction here; SkipButton::setForward does that, and it also
    // picks the stored value the button shows.
    auto back = ui::addChild<SkipButton>(*content, {56, 10, 44, 44});
    back->setAccessibilityIdentifier("AudioPlayerSkipBack");
    auto forward = ui::addChild<SkipButton>(*content, {104, 10, 44, 44});
    forward->setAccessibilityIdentifier("AudioPlayerSkipForward");
    auto indicator = ui::addChild<PlayingIndicatorView>(*content, {156, 22, 20, 20});
    indicator->setAccessibilityIdentifier("PlayingIndicatorView");
    // The title takes two lines and shrinks its font to fit them rather
    // than cut a long label or a date; the duration sits below it.
    auto title = ui::addChild<Label>(*content, {184, 4, 87, 40});
    title->setAccessibilityIdentifier("AudioPlayerTitle");
    title->setNumberOfLines(2);
    title->adjustsFontSizeToFitWidth = true;
    title->minimumScaleFactor = 0.6;
    auto duration = ui::addChild<Label>(*content, {184, 44, 87, 20});
    duration->setAccessibilityIdentifier("AudioPlayerDuration");
    // The flexible left margin holds the button to the right end: in a bar 414 points wide it
    // moves by 39, from 275 to 314.
    auto share = ui::addChild<Button>(*content, {275, 10, 44, 44}, AutoresizingMask::flexibleLeftMargin);
    share->setAccessibilityIdentifier("AudioPlayerShare");
    // The texts span from the indicator to the share button by constraints:
    // a bar made without a size squeezes autoresized labels to nothing, and
    // they never find their place again.
    for (auto [label, top, height] : {std::tuple{title, 4.0, 40.0}, {duration, 44.0, 20.0}}) {
        // At 375 points the constraints give the same place as the frames above: from 176 + 8 =
        // 184 to 275 - 4 = 271, a width of 87. The title ends at 44, where the duration begins,
        // and that one ends at 64, the bottom of the bar.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        LayoutConstraint::activate({label->leadingAnchor().constraint(indicator->trailingAnchor(), 8),
                                    label->trailingAnchor().constraint(share->leadingAnchor(), -4),
                                    label->topAnchor().constraint(content->topAnchor(), top),
                                    label->heightAnchor().constraint(height)});
    }
    share->setImage(Image::named("iconRecordingShare"), ControlStates::normal);
    auto fullScreen = ui::addChild<Button>(*content, {323, 10, 44, 44}, AutoresizingMask::flexibleLeftMargin);
    fullScreen->setAccessibilityIdentifier("AudioPlayerFullScreen");
    // A strip of 2 points along the bottom edge, 62 + 2 = 64; the flexible top margin keeps it at
    // the edge when the height changes.
    auto progress = ui::addChild<ProgressView>(*content, {0, 62, 375, 2}, AutoresizingMask::flexibleWidth |
                                                                        AutoresizingMask::flexibleTopMargin);
    progress->setAccessibilityIdentifier("AudioPlayerProgress");
    if (bar) {
        bar->playButton = play;
        bar->skipBackButton = back;
        bar->skipForwardButton = forward;
        bar->playingIndicatorView = indicator;
        bar->titleLabel = title;
        bar->durationLabel = duration;
        bar->showFullScreenButton = fullScreen;
        bar->shareButton = share;
        bar->progressView = progress;
        // The handlers hold a plain pointer, which does not keep the bar alive, so the bar must
        // outlive any event these buttons send. The skip buttons get no target, as they handle
        // their touches themselves and call onPressed.
        play->addTarget([bar](Control&) { bar->pressedPlay(); }, ControlEvent::touchUpInside);
        share->addTarget([bar](Control&) { bar->pressedShare(); }, ControlEvent::touchUpInside);
        fullScreen->addTarget([bar](Control&) { bar->showFullScreenButonTapped(); }, ControlEvent::touchUpInside);
    }
    return {content};
}

// Laid out for a width of 375 with margins of 16. The name, date and scrubber stretch with the
// panel, while the remaining time and the delete button keep to the right margin.
std::vector<std::shared_ptr<View>> largePlayer(Responder* owner) {
    auto content = std::make_shared<View>(Rect{0, 0, 375, 330});
    auto name = ui::addChild<Label>(*content, {16, 16, 343, 32}, AutoresizingMask::flexibleWidth);
    name->setAccessibilityIdentifier("LargeAudioPlayerTitle");
    // A long label shrinks (down to half the size) to fit its line rather
    // than lose its end.
    name->adjustsFontSizeToFitWidth = true;
    name->minimumScaleFactor = 0.5;
    auto date = ui::addChild<Label>(*content, {16, 52, 343, 20}, AutoresizingMask::flexibleWidth);
    date->setAccessibilityIdentifier("LargeAudioPlayerDate");
    auto scrubber = ui::addChild<AudioScrubber>(*content, {16, 96, 343, 60}, AutoresizingMask::flexibleWidth);
    scrubber->setAccessibilityIdentifier("LargeAudioPlayerScrubber");
    auto elapsed = ui::addChild<Label>(*content, {16, 162, 120, 18});
    elapsed->setAccessibilityIdentifier("LargeAudioPlayerElapsed");
    // Ends at 239 + 120 = 359, as the scrubber does; with the text aligned right, the last digit
    // stays under the scrubber's end whatever the text's length.
    auto remaining = ui::addChild<Label>(*content, {239, 162, 120, 18}, AutoresizingMask::flexibleLeftMargin);
    remaining->setAccessibilityIdentifier("LargeAudioPlayerDuration");
    remaining->textAlignment = TextAlignment::right;
    auto speed = ui::addChild<SpeedButton>(*content, {16, 214, 56, 44});
    speed->setAccessibilityIdentifier("LargeAudioPlayerSpeed");
    auto rewind = ui::addChild<Button>(*content, {96, 210, 52, 52});
    rewind->setAccessibilityIdentifier("LargeAudioPlayerRewind");
    // The play button runs from 156 to 220, which leaves 8 points to the rewind button on its left
    // and to the forward button on its right.
    auto play = ui::addChild<Button>(*content, {156, 202, 64, 64});
    play->setAccessibilityIdentifier("LargeAudioPlayerPlay");
    auto forward = ui::addChild<Button>(*content, {228, 210, 52, 52});
    forward->setAccessibilityIdentifier("LargeAudioPlayerForward");
    auto remove = ui::addChild<Button>(*content, {303, 214, 56, 44}, AutoresizingMask::flexibleLeftMargin);
    remove->setAccessibilityIdentifier("LargeAudioPlayerDelete");
    if (auto* panel = dynamic_cast<LargeAudioPlayer*>(owner)) {
        panel->recordNameLabel = name;
        panel->recordDateLabel = date;
        panel->scrubber = scrubber;
        panel->elapsedLabel = elapsed;
        panel->remainingLabel = remaining;
        panel->speedButton = speed;
        panel->rewindButton = rewind;
        panel->playButton = play;
        panel->forwardButton = forward;
        panel->deleteButton = remove;
        // As in the small player, the panel must outlive the events of these buttons. The speed
        // button has no target here because it handles its own press and reports through
        // onValueChanged.
        play->addTarget([panel](Control&) { panel->pressedPlay(); }, ControlEvent::touchUpInside);
        rewind->addTarget([panel](Control&) { panel->rewindButtonTapped(); }, ControlEvent::touchUpInside);
        forward->addTarget([panel](Control&) { panel->forwardButtonTapped(); }, ControlEvent::touchUpInside);
        remove->addTarget([panel](Control&) { panel->deleteButtonPressed(); }, ControlEvent::touchUpInside);
    }
    return {content};
}

}  // namespace

// Views call this in their setup before they load their content, so it runs many times; a name
// already registered keeps its factory. Each name must match the one the view loads by, and a new
// view's factory has to be added here.
void registerPlayerInterfaceFiles() {
    ui::registerInterfaceFileIfAbsent("SkipButton", skipButton);
    ui::registerInterfaceFileIfAbsent("AudioScrubberThumb", audioScrubberThumb);
    ui::registerInterfaceFileIfAbsent("AudioScrubber", audioScrubber);
    ui::registerInterfaceFileIfAbsent("PlayingIndicatorView", playingIndicator);
    ui::registerInterfaceFileIfAbsent("LowVolumeView", lowVolume);
    ui::registerInterfaceFileIfAbsent("AudioPlayer", miniPlayer);
    ui::registerInterfaceFileIfAbsent("LargeAudioPlayer", largePlayer);
}

// Asks the manager on every call and stores nothing here, so a view that should follow a later
// choice of palette has to call again and set its colours anew.
ui::PaletteManager::Palette palette() { return ui::PaletteManager::current(); }

}  // namespace quorvo::player
