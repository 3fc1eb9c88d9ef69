#pragma once
// What the recordings screens (the library's list, the screen of one list)
// do alike with their rows and their bottom band. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "QuorvoManagers/AnalyticsVocabulary.hpp"
#include "QuorvoPlayer/AudioPlayer.hpp"
#include "QuorvoSDK/Call.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::recordings {

/// Reports a row gesture (review counter and engagement service) with
/// {"type": "phone_recording"} when the store's kind is phone recordings,
/// else "voice_recording", whatever the row's own recording.
void trackRecordingRowEvent(managers::AnalyticsEvent event);

/// Whether the process was launched with "--uitesting" (the first row is
/// then "RecordingsTableViewFirstCell").
bool isUITesting();

/// Asks `messageKey` (localised) in an alert of its own window:
/// "label.cancel" does nothing, `confirmKey` (destructive) runs `confirmed`.
void confirmRecordingDeletion(std::function<void()> confirmed,
                              const std::string& messageKey = "label.delete_recording_title",
                              const std::string& confirmKey = "label.ok");

/// When the playback engine holds `call`: stops it, lets go of its player
/// and call, and answers true.
bool unloadPlayerIfPlaying(const sdk::Call& call);

/// Deletes `call` through the recordings manager; first, when the playback
/// engine holds it, unloads it and runs `playerUnloaded` (the screen hides
/// its mini player).
void deleteRecordingUnloadingPlayer(const sdk::Call& call, const std::function<void()>& playerUnloaded);

/// The alert "LabelRecordingAlert" for relabelling `call`: one field with
/// its label (placeholder "text.label_recording", the palette's keyboard);
/// "label.save" runs `save` with the field's text, empty included.
std::shared_ptr<platform::ui::AlertController> makeLabelRecordingAlert(
    const sdk::Call& call, std::function<void(const std::string&)> save);

/// The mini player's buttons on a recordings screen: share offers the
/// engine's call from `presenter` (nothing without a call or a presenter);
/// full screen runs `fullScreen`; dismiss stops and unloads the engine, then
/// runs `dismissed` (the screen hides the bar). The closures are the
/// screen's own and should hold it weakly.
void bindMiniPlayer(player::AudioPlayer& bar, std::function<std::shared_ptr<platform::ui::ViewController>()> presenter,
                    std::function<void()> fullScreen, std::function<void()> dismissed);

/// A half-point line in the palette's divider colour along the top of
/// `bar`, `width` long.
void addTopHairline(platform::ui::View& bar, double width);

/// The band along the bottom of a recordings screen that stands in for the
/// keyboard under the screen's bottom inset: while the keyboard is up it is
/// the keyboard's height less `overlap` and opaque; otherwise as high as the
/// key window's bottom inset and transparent.
struct KeyboardBand {
    std::shared_ptr<platform::ui::View> root;
    std::shared_ptr<platform::ui::View> band;
    std::shared_ptr<platform::ui::LayoutConstraint> height;
    double overlap = 0;

    /// The key window's bottom safe-area inset (0 without one).
    static double bottomInset();
    /// At rest: the palette's background colour, transparent, as high as
    /// the bottom inset.
    void prepare() const;
    /// Keyboard will show: on the next main turn, `show`.
    void willShow(const platform::Notification& notification) const;
    /// Raises the band to the keyboard's end frame (the bottom inset when
    /// it gives none), with its duration (0.3 s) and curve (ease-out).
    void show(const platform::Notification& notification) const;
    /// Keyboard will hide: 0.3 s, ease-out.
    void willHide() const;
    /// Keyboard did hide: at once.
    void didHide() const;
};

}  // namespace quorvo::recordings
