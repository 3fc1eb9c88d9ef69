/*
 * Lays out one row of a recordings list, fills it from a call and turns its selection into
 * playback. The owner calls configure, which stores the call in recording; the selection and
 * download steps read that member instead of being passed the call. A selected row hands a local
 * file to onShouldPlayRecording, or else starts a download, shows a spinner and polls until the
 * file exists or the download has ended. Steps that run later hold a shared pointer to the row, so
 * a shared pointer must own it.
 */
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/DateComponentsFormatter.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using quorvo::ui::anchor;
using quorvo::ui::colorFromHex;
using quorvo::ui::localized;

namespace {

constexpr std::string_view addToListEvent = "Adding_recording_to_folder";

// An empty result means there is no file to play yet. handleSelection uses this to choose between
// playing and downloading, waitForDownload to notice that the file has arrived.
std::optional<platform::URL> listCellLocalFile(const sdk::Call& call) {
    return sdk::QuorvoSDK::shared()->recordings->localAudioFileURL(call);
}

}  // namespace

RecordingListTableViewCell::RecordingListTableViewCell(pui::TableViewCellStyle style, std::string identifier)
    : TableViewCell(style, std::move(identifier)) {
    setupLayout();
}

void RecordingListTableViewCell::setupLayout() {
    auto& content = contentView();
    selectionStyle = pui::TableViewCellSelectionStyle::none;
    content.setBackgroundColor(colorFromHex("1C1C1E"));

    typeImageView->contentMode = pui::ContentMode::scaleAspectFit;
    typeLabel->setTextColor(pui::Color::white());
    typeLabel->setFont(pui::Font::systemFont(9, pui::FontWeight::bold));
    nameLabel->setTextColor(pui::Color::white());
    nameLabel->setNumberOfLines(3);
    nameLabel->setFont(pui::Font::systemFont(19, pui::FontWeight::bold));
    dateLabel->setTextColor(colorFromHex("EBEBF5").withAlphaComponent(0.6));
    dateLabel->setFont(pui::Font::systemFont(12, pui::FontWeight::regular));
    // On a narrow screen the date and time take two lines; the row grows.
    dateLabel->setNumberOfLines(0);
    transcribedLabel->setTextColor(colorFromHex("6ED560"));
    transcribedLabel->setFont(pui::Font::systemFont(8, pui::FontWeight::medium));
    transcribedLabel->setText(localized("label.transcribed_uppercased"));
    transcribedLabel->setHidden(true);
    durationLabel->setTextColor(pui::Color::white());
    durationLabel->setFont(pui::Font::systemFont(17, pui::FontWeight::regular));
    unreadIcon->setFrame({0, 0, 9, 9});
    unreadIcon->setBackgroundColor(colorFromHex("0A84FF"));
    // Half of the 9 point side, which makes the square a dot.
    quorvo::ui::setCornerRadius(*unreadIcon, 4.5);
    // Starting and stopping the spinner thereby also shows and hides it, so no other step has to.
    activityIndicator->setHidesWhenStopped(true);
    stackView->setAxis(pui::LayoutAxis::vertical);
    stackView->setDistribution(pui::StackViewDistribution::fillProportionally);
    stackView->setAlignment(pui::StackViewAlignment::fill);
    stackView->setSpacing(6);
    // The transcribed label is left out here; configure adds it to the stack for calls with a
    // transcription.
    stackView->addArrangedSubview(nameLabel);
    stackView->addArrangedSubview(dateLabel);
    // Insets of 12 leave 16 by 16 points for the image in the 40 by 40 button, so the touch area
    // is larger than the icon.
    favoriteButton->setImageEdgeInsets({12, 12, 12, 12});
    favoriteButton->setAccessibilityIdentifier(std::string(favoriteButtonIdentifier));
    // The recognisers live in the button, which lives in this row.
    auto* self = this;
    favoriteButton->addGestureRecognizer(std::make_shared<pui::TapGestureRecognizer>(
        [self](pui::GestureRecognizer&) { self->addToFavoritesTapped(); }));
    favoriteButton->addGestureRecognizer(std::make_shared<pui::LongPressGestureRecognizer>(
        [self](pui::GestureRecognizer& recognizer) { self->removeFromFavoritesTapped(recognizer); }));

    // The views must be in the content view before the constraints below are activated, because a
    // constraint needs a common ancestor.
    for (const auto& view : std::initializer_list<std::shared_ptr<pui::View>>{
             typeImageView, typeLabel, durationLabel, unreadIcon, activityIndicator, stackView, favoriteButton})
        content.addSubview(view);

    // A minimum, not a fixed height: the stack is pinned to top and bottom, so a long name or a
    // wrapped date can push the row beyond 80.
    pui::LayoutConstraint::activate({content.heightAnchor().constraintGreaterThanOrEqual(80)});
    anchor(*typeImageView, {.leading = content.leadingAnchor(), .paddingLeading = 28, .width = 21, .height = 15});
    // The icon ends at the vertical centre and the caption starts 4 points below it, so the pair
    // sits around the middle of the row.
    typeImageView->bottomAnchor().constraint(content.centerYAnchor())->setActive(true);
    anchor(*typeLabel, {.top = typeImageView->bottomAnchor(), .paddingTop = 4});
    typeLabel->centerXAnchor().constraint(typeImageView->centerXAnchor())->setActive(true);
    anchor(*unreadIcon, {.leading = content.leadingAnchor(), .paddingLeading = 8, .width = 9, .height = 9});
    unreadIcon->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
    anchor(*durationLabel, {.trailing = content.trailingAnchor(), .paddingTrailing = 20});
    durationLabel->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
    // The button covers the strip from 97 to 137 points off the right edge, which leaves the space
    // beside it for the duration.
    anchor(*favoriteButton, {.bottom = content.bottomAnchor(),
                             .paddingBottom = 3,
                             .trailing = content.trailingAnchor(),
                             .paddingTrailing = 97,
                             .width = 40,
                             .height = 40});
    // The text ends 10 points before the favourite button, 147 from the right edge. A row 375 wide
    // gives it 375 - 67 - 147 = 161 points.
    anchor(*stackView, {.top = content.topAnchor(),
                        .paddingTop = 15,
                        .bottom = content.bottomAnchor(),
                        .paddingBottom = 15,
                        .leading = content.leadingAnchor(),
                        .paddingLeading = 67,
                        .trailing = favoriteButton->leadingAnchor(),
                        .paddingTrailing = 10});
    quorvo::ui::centerInView(*activityIndicator, content);
    formatter.setDateStyle(platform::DateFormatter::Style::medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    nameLabel->setAccessibilityIdentifier(std::string(nameLabelIdentifier));
}

// Hours appear from 3600 seconds on: 75 is split into 1 minute and 15 seconds, 3675 into 1 hour, 1
// minute and 15 seconds. Padding keeps units that are zero. If the formatter gives no text, the
// result is empty.
std::string RecordingListTableViewCell::durationText(double seconds) {
    platform::DateComponentsFormatter durations;
    durations.unitsStyle = platform::DateComponentsFormatter::UnitsStyle::positional;
    durations.zeroFormattingBehavior = platform::DateComponentsFormatter::ZeroFormattingBehavior::pad;
    if (seconds < 3600) {
        durations.allowedUnits = {platform::CalendarComponent::minute, platform::CalendarComponent::second};
    } else {
        durations.allowedUnits = {platform::CalendarComponent::hour, platform::CalendarComponent::minute,
                                  platform::CalendarComponent::second};
    }
    return durations.string(seconds).value_or("");
}

// May be called repeatedly on the same row, so both outcomes of each optional part are set.
// Without a call the views keep their contents, but a selection then does nothing.
void RecordingListTableViewCell::configure(const std::optional<sdk::Call>& call) {
    recording = call;
    if (!call) return;
    dateLabel->setText(formatter.string(call->created));
    nameLabel->setText(call->label ? *call->label : localized("label.untitled"));

    const auto& arranged = stackView->arrangedSubviews();
    // Rows are reused, so the label may still be in the stack from an earlier call. Checking first
    // avoids adding it twice or removing it when it is absent.
    const bool badged = std::find(arranged.begin(), arranged.end(), transcribedLabel) != arranged.end();
    if (call->transcription) {
        if (!badged) stackView->addArrangedSubview(transcribedLabel);
        transcribedLabel->setHidden(false);
    } else {
        if (badged) {
            stackView->removeArrangedSubview(transcribedLabel.get());
            // Leaving the arranged list does not take a view out of the stack's subviews, so this
            // second step is needed. The row's own pointer keeps the label for later use.
            transcribedLabel->removeFromSuperview();
        }
        transcribedLabel->setHidden(true);
    }
    unreadIcon->setHidden(true);

    const auto audio = call->audioRecording();
    durationLabel->setText(audio ? durationText(audio->duration) : "");

    // A recording type, when present, decides alone: a call with a meeting id but another type is
    // no event. The meeting id counts just when the audio or its type is missing.
    const bool isEvent = audio && audio->recordingType
                             ? audio->recordingType == sdk::RecordingType::event
                             : call->meeting && call->meeting->id;
    const bool isMemo = audio && audio->recordingType == sdk::RecordingType::voiceRecording;
    // Both choices test memo first and fall back to call, in the same order, so the icon and
    // caption agree.
    const char* image = isMemo ? "iconMemo" : isEvent ? "Icon.Calendar2Selected" : "iconCall";
    const char* caption = isMemo ? "label.memo_category" : isEvent ? "label.event_category" : "label.call_category";
    typeImageView->setImage(pui::Image::named(image));
    typeLabel->setText(localized(caption));
}

// Reads hasCategory at the moment of the call. configure does not call this, so the icon has to be
// refreshed separately when the row gets another recording.
void RecordingListTableViewCell::updateFavoriteButton() {
    favoriteButton->setImage(pui::Image::named(hasCategory ? "inFavoritesIcon" : "addToFavoritesIcon"));
}

// Each call with true starts the selection handling, even if the row was selected before. The base
// class goes first so that its state is current when finishDownload asks isSelected.
void RecordingListTableViewCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    if (selected) handleSelection();
}

// Tries the sources in order: local file, remote address, then a banner. A usable address wins
// even while the audio is marked as processing.
void RecordingListTableViewCell::handleSelection() {
    if (!recording) return;
    if (const auto file = listCellLocalFile(*recording)) {
        const auto& playing = player::AudioPlayerManager::shared()->call;
        // Selecting the recording that the player already holds does not start it again.
        if (!playing || !(*playing == *recording)) {
            if (onShouldPlayRecording) onShouldPlayRecording(*file);
        }
        return;
    }
    const auto audio = recording->audioRecording();
    std::optional<platform::URL> remote;
    if (audio) remote = platform::URL::make(audio->uri);
    if (remote) {
        // The download is requested before the wait begins, because waitForDownload takes a
        // recording missing from audioFileDownloads as ended.
        RecordingsManager::shared()->downloadAudio(*recording);
        auto self = sharedAs<RecordingListTableViewCell>();
        platform::DispatchQueue::main().async([self] { self->startDownloadIndicator(); });
    } else if (audio && audio->isAudioProcessing.value_or(false)) {
        // Stays empty if the bundle has no such text entry; the banner is shown all the same.
        std::string email;
        if (const auto* value = platform::Bundle::main()->object(supportEmailKey))
            if (const auto* text = value->stringValue()) email = *text;
        quorvo::ui::AlertManager::shared().showSuccessBanner(localized("text.recording_processing_error", {email}));
    } else {
        quorvo::ui::AlertManager::shared().showBanner(localized("label.no_recording"));
    }
}

void RecordingListTableViewCell::startDownloadIndicator() {
    activityIndicator->startAnimating();
    waitForDownload();
}

// One polling step, which ends in success, in giving up or in scheduling itself again.
void RecordingListTableViewCell::waitForDownload() {
    if (!recording) return;
    auto self = sharedAs<RecordingListTableViewCell>();
    // The file is looked for before the download list, so a download that has finished and left
    // the list counts as a success.
    if (const auto file = listCellLocalFile(*recording)) {
        platform::DispatchQueue::main().async([self, url = *file] { self->finishDownload(url); });
    } else if (!RecordingsManager::shared()->audioFileDownloads.contains(recording->id)) {
        // The download ended without a file (it failed, offline for one, or
        // was cancelled; the store's banner says why): the row stops waiting,
        // and a new tap downloads again.
        activityIndicator->stopAnimating();
    } else {
        // The captured pointer keeps the row alive until the next check, even if the table has let
        // go of it.
        quorvo::ui::delay(downloadCheckInterval, [self] { self->waitForDownload(); });
    }
}

// Playback needs the row to be selected still, since the user may have moved on during the
// download. Otherwise the file just stays available, and a later selection plays it at once.
void RecordingListTableViewCell::finishDownload(const platform::URL& url) {
    activityIndicator->stopAnimating();
    if (isSelected() && onShouldPlayRecording) onShouldPlayRecording(url);
}

// The tap is tracked with both services before the callback, and also when no callback is set.
void RecordingListTableViewCell::addToFavoritesTapped() {
    managers::ReviewManager::shared()->track(managers::AnalyticsEvent::addRecordingCellCTA);
    platform::services::Leanplum::track(std::string(addToListEvent), {});
    if (onAddToFavorites) onAddToFavorites();
}

// Unlike adding, this sends no tracking event.
void RecordingListTableViewCell::removeFromFavoritesTapped(pui::GestureRecognizer& recognizer) {
    // The recogniser reports a press when it begins and again when it ends;
    // one press asks once.
    if (recognizer.state() != pui::GestureRecognizerState::began) return;
    if (onRemoveFromFavorites) onRemoveFromFavorites();
}

}  // namespace quorvo::recordings
