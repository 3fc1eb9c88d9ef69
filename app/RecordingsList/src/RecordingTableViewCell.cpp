/*
 * A table row for one recording that shows its label, date and duration and, when selected, plays
 * the audio or downloads it first. Selecting calls playOrDownload: a local file goes straight to
 * onShouldPlayRecording, otherwise a download starts and updateDownloadStatus polls the manager's
 * audioFileDownloads until the file appears. Meanwhile the progress circle takes the place of the
 * duration, moving from a spinner to a ring. Rows are reused, so configure resets the circle
 * before it looks at the new call's state.
 */
#include "QuorvoRecordingsList/RecordingTableViewCell.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using quorvo::ui::localized;

namespace {

// A value here is what the row treats as already downloaded; no value means the audio still has to
// be fetched.
std::optional<platform::URL> localFile(const sdk::Call& call) {
    return sdk::QuorvoSDK::shared()->recordings->localAudioFileURL(call);
}

/// The seconds of the ring's moves and of the finishing pause.
constexpr double ringDuration = 0.2;
constexpr double finishingPause = 0.3;
constexpr double growBackDuration = 0.25;

}  // namespace

RecordingTableViewCell::RecordingTableViewCell(std::string identifier)
    : TableViewCell(pui::TableViewCellStyle::defaultStyle, std::move(identifier)) {
    // The interface file's layout: icon, the label and date stacked, the
    // duration (or the circle in its place) and the word-search button.
    auto& content = contentView();
    // Views are added before any constraint is activated, since constraints need a common
    // ancestor; autoresizing is off because its own constraints would clash with these.
    for (const auto& view : std::initializer_list<std::shared_ptr<pui::View>>{
             recordingImageView, stackView, durationLabel, progressCircle, wordSearchButton}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content.addSubview(view);
    }
    stackView->setAxis(pui::LayoutAxis::vertical);
    stackView->setSpacing(4);
    stackView->addArrangedSubview(titleLabel);
    stackView->addArrangedSubview(descriptionLabel);
    // The label, and the date on a narrow screen, wrap to as many lines as
    // they need; the row grows with them.
    titleLabel->setNumberOfLines(0);
    descriptionLabel->setNumberOfLines(0);
    wordSearchButton->setImage(pui::Image::named("Icon.Search"));
    wordSearchButton->setAccessibilityIdentifier(std::string(wordSearchButtonIdentifier));
    wordSearchButton->setAccessibilityLabel(std::string("Word search"));
    auto* self = this;  // the button lives in this row
    wordSearchButton->addTarget([self](pui::Control&) { self->pressedWordSearch(); }, pui::ControlEvent::touchUpInside);
    // The icon ends at 16 + 28 = 44, so 56 leaves a gap of 12 before the text.
    stackLeadingConstraint = stackView->leadingAnchor().constraint(content.leadingAnchor(), 56.0);
    constraintDurationLabelWidth = durationLabel->widthAnchor().constraint(64.0);
    // The widths chain from the right edge. In a row 375 wide the duration spans 295 to 359, the
    // button 247 to 291, and the text gets 56 to 239. The text is pinned at top and bottom, so the
    // row's height follows it.
    pui::LayoutConstraint::activate({
        recordingImageView->leadingAnchor().constraint(content.leadingAnchor(), 16.0),
        recordingImageView->centerYAnchor().constraint(content.centerYAnchor()),
        recordingImageView->widthAnchor().constraint(28.0),
        recordingImageView->heightAnchor().constraint(28.0),
        stackLeadingConstraint,
        stackView->topAnchor().constraint(content.topAnchor(), 8.0),
        stackView->bottomAnchor().constraint(content.bottomAnchor(), -8.0),
        stackView->trailingAnchor().constraint(wordSearchButton->leadingAnchor(), -8.0),
        wordSearchButton->centerYAnchor().constraint(content.centerYAnchor()),
        // A whole touch target: the image keeps its size inside it.
        wordSearchButton->widthAnchor().constraint(44.0),
        wordSearchButton->heightAnchor().constraint(44.0),
        wordSearchButton->trailingAnchor().constraint(durationLabel->leadingAnchor(), -4.0),
        constraintDurationLabelWidth,
        durationLabel->trailingAnchor().constraint(content.trailingAnchor(), -16.0),
        durationLabel->centerYAnchor().constraint(content.centerYAnchor()),
        progressCircle->centerXAnchor().constraint(durationLabel->centerXAnchor()),
        progressCircle->centerYAnchor().constraint(content.centerYAnchor()),
        progressCircle->widthAnchor().constraint(28.0),
        progressCircle->heightAnchor().constraint(28.0),
    });
}

void RecordingTableViewCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    const auto& palette = quorvo::ui::PaletteManager::shared().palette;
    if (palette) {
        setBackgroundColor(palette->backgroundColor);
        titleLabel->setTextColor(palette->cellTitleColor);
        durationLabel->setTextColor(palette->cellTitleColor);
        descriptionLabel->setTextColor(palette->cellDetailsColor);
        contentView().setBackgroundColor(palette->backgroundColor);
        progressCircle->setTintColor(palette->cellTitleColor);
    }
    setSelectedBackgroundView(std::make_shared<pui::View>());
    // configure formats the date with these styles, so they have to be set before the first call
    // is shown.
    formatter.setDateStyle(platform::DateFormatter::Style::medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    progressCircle->setHidden(true);
    contentView().heightAnchor().constraintGreaterThanOrEqual(50.0)->setActive(true);
    titleLabel->setAccessibilityIdentifier(std::string(titleIdentifier));
}

// Selection has a side effect: each call with selected true goes on to playOrDownload, also when
// the row was already selected. Deselecting only restores colours and does not stop playback or a
// download.
void RecordingTableViewCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    const auto& palette = quorvo::ui::PaletteManager::shared().palette;
    if (selected) {
        if (auto background = selectedBackgroundView(); background && palette)
            background->setBackgroundColor(palette->cellSelectedBackgroundColor);
        if (palette) {
            titleLabel->setTextColor(palette->cellSelectedColor);
            durationLabel->setTextColor(palette->cellSelectedColor);
            descriptionLabel->setTextColor(palette->cellSelectedColor);
        }
        playOrDownload();
    } else {
        if (auto background = selectedBackgroundView()) background->setBackgroundColor(std::nullopt);
        if (palette) {
            titleLabel->setTextColor(palette->cellTitleColor);
            durationLabel->setTextColor(palette->cellTitleColor);
            descriptionLabel->setTextColor(palette->cellDetailsColor);
        }
    }
}

void RecordingTableViewCell::configure(const std::optional<sdk::Call>& call) {
    recording = call;
    // Reset before updateDownloadStatus, because a reused row may still show the spinner or circle
    // of its last recording. With the circle hidden, a file already on the device only sets the
    // ring and does not start playback.
    progressCircle->showSyncIndicator(false, false);
    durationLabel->setHidden(false);
    progressCircle->setHidden(true);
    const auto audio = call ? call->audioRecording() : std::nullopt;
    durationLabel->setText(audio ? RecordingListTableViewCell::durationText(audio->duration) : "");
    descriptionLabel->setText(call ? std::optional<std::string>(formatter.string(call->created)) : std::nullopt);
    const bool memo = audio && audio->recordingType == sdk::RecordingType::voiceRecording;
    recordingImageView->setImage(pui::Image::named(memo ? "Icon.MicCircle" : "Icon.PhoneCircle"));
    titleLabel->setText(call ? call->label : std::nullopt);
    // The call's id keeps the identifiers of different rows apart: id 42 adds -42.
    wordSearchButton->setAccessibilityIdentifier(std::string(wordSearchButtonIdentifier) + (call ? "-" + call->id : ""));
    updateDownloadStatus();
}

// One step of the download display, repeated until the file is there or the download entry is
// gone. A showing spinner is first folded into an empty ring, and the next step then runs from
// that animation's completion.
void RecordingTableViewCell::updateDownloadStatus() {
    if (!recording) return;
    auto self = sharedAs<RecordingTableViewCell>();
    if (const auto file = localFile(*recording)) {
        if (progressCircle->isShowingSyncIndicator) {
            progressCircle->setProgress(0, 0);
            progressCircle->showSyncIndicator(false, true, [self] { self->updateDownloadStatus(); });
            return;
        }
        progressCircle->setProgress(1, ringDuration);
        // A hidden circle means no download was being shown, so the row neither swaps its views
        // nor plays.
        if (progressCircle->isHidden()) return;
        // The wait is 0.3 seconds, which lets the 0.2 second fill finish. The selection is checked
        // when the block runs, so a row deselected meanwhile does not start playing.
        quorvo::ui::delay(ringDuration + 0.1, [self, url = *file] {
            self->showProgress(false, true);
            if (self->isSelected() && self->onShouldPlayRecording) self->onShouldPlayRecording(url);
        });
        return;
    }
    const auto& downloads = RecordingsManager::shared()->audioFileDownloads;
    const auto entry = downloads.find(recording->id);
    // No file and no entry means nothing is being fetched, so the duration comes back and polling
    // ends.
    if (entry == downloads.end()) {
        durationLabel->setHidden(false);
        progressCircle->setHidden(true);
        return;
    }
    const double progress = entry->second.progress.value_or(0);
    // The spinner stays until the first real progress; a missing value counts as 0.
    if (progressCircle->isShowingSyncIndicator && progress > 0) {
        progressCircle->setProgress(0, 0);
        progressCircle->showSyncIndicator(false, true, [self] { self->updateDownloadStatus(); });
        return;
    }
    progressCircle->setProgress(progress, ringDuration);
    // The timer fires once and each waiting pass sets the next. It holds the row weakly, so
    // waiting on it does not keep a discarded row alive.
    std::weak_ptr<RecordingTableViewCell> weak = self;
    timerDownloadStatus = platform::Timer::scheduledTimer(progressRefreshRate, false, [weak](platform::Timer&) {
        if (auto row = weak.lock()) row->updateDownloadStatus();
    });
}

// Swaps the duration and the circle. Showing is immediate whatever animated says; completion, if
// set, runs on each path, after the animation when there is one.
void RecordingTableViewCell::showProgress(bool show, bool animated, std::function<void()> completion) {
    if (show) {
        durationLabel->setHidden(true);
        progressCircle->setHidden(false);
        if (completion) completion();
        return;
    }
    if (!animated) {
        durationLabel->setHidden(false);
        progressCircle->setHidden(true);
        if (completion) completion();
        return;
    }
    durationLabel->setAlpha(0);
    durationLabel->setTransform(pui::AffineTransform::scale(0.01, 0.01));
    durationLabel->setHidden(false);
    auto label = durationLabel;
    auto circle = progressCircle;
    pui::View::animate(
        growBackDuration, 0, pui::AnimationOption::curveEaseOut,
        [label, circle] {
            label->setAlpha(1);
            label->setTransform(pui::AffineTransform::identity());
            circle->setTransform(pui::AffineTransform::scale(0.01, 0.01));
        },
        [circle, completion](bool) {
            // Hidden before its scale is reset, so it does not flash at full size; without the
            // reset it would still be shrunk to 1% the next time it is shown.
            circle->setHidden(true);
            circle->setTransform(pui::AffineTransform::identity());
            if (completion) completion();
        });
}

void RecordingTableViewCell::playOrDownload() {
    if (!recording) return;
    if (const auto file = localFile(*recording)) {
        const auto& playing = player::AudioPlayerManager::shared()->call;
        // Selecting the recording that is already loaded in the player does not start it again.
        if ((!playing || !(*playing == *recording)) && onShouldPlayRecording) onShouldPlayRecording(*file);
        return;
    }
    const auto audio = recording->audioRecording();
    const auto remote = audio ? platform::URL::make(audio->uri) : std::nullopt;
    if (remote) {
        durationLabel->setHidden(true);
        progressCircle->setHidden(false);
        progressCircle->showSyncIndicator(true, false);
        // The download is requested before the first status pass, because a pass that finds no
        // entry puts the duration back and stops.
        RecordingsManager::shared()->downloadAudio(*recording);
        auto self = sharedAs<RecordingTableViewCell>();
        quorvo::ui::delay(ringDuration, [self] { self->updateDownloadStatus(); });
        return;
    }
    // Reached when there is no usable address; only a recording still being processed gets a
    // message, and for others nothing happens.
    if (audio && audio->isAudioProcessing.value_or(false)) {
        std::string email;
        if (const auto* value = platform::Bundle::main()->object(supportEmailKey))
            if (const auto* text = value->stringValue()) email = *text;
        quorvo::ui::AlertManager::shared().showSuccessBanner(localized("text.recording_processing_error", {email}));
    }
}

void RecordingTableViewCell::pressedWordSearch() {
    if (onPressedWordSearch) onPressedWordSearch();
}

void registerRecordingRowInterfaceFile() {
    // Repeated calls register the row only once.
    if (pui::Nib::exists(RecordingTableViewCell::nibName)) return;
    pui::Nib::registerNib(std::string(RecordingTableViewCell::nibName), [](pui::Responder*) {
        auto cell = std::make_shared<RecordingTableViewCell>();
        cell->setFrame({0, 0, 375, 64});
        return std::vector<std::shared_ptr<pui::View>>{cell};
    });
}

}  // namespace quorvo::recordings
