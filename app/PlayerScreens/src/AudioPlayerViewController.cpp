/*
 * Builds the audio player sheet and drives the transcription controls below the player. The
 * recording on show is not held here: the share, label, delete and transcription actions read it
 * from the shared AudioPlayerManager and stop when none is loaded. One status decides which button
 * or progress row is faded in; setupViews picks the first value, and later requests and the
 * transcriptions manager's notifications move it on. loadView must create the views before
 * viewDidLoad styles and wires them. Drags on the sheet and on the scroll view feed one
 * interactor, which finishes or cancels the dismissal.
 */
#include "QuorvoPlayerScreens/AudioPlayerViewController.hpp"

#include <numbers>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "ScreensSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::player {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;
using recordings::RecordingsManager;
using transcriptions::TranscriptionsManager;

namespace {

constexpr double fadeDuration = 0.3;
// Time of one full turn of the progress icon; the turn itself repeats without a practical end.
constexpr double rotationDuration = 2;

void trackPlayer(AnalyticsEvent event) { AnalyticsManager::shared()->trackEvent(event); }

// The always-original mode keeps the picture's own colours where a button would otherwise paint it
// in its tint. A missing picture gives nullopt, which the callers pass on to setImage as "no
// image".
std::optional<Image> originalImage(const char* name) {
    auto image = Image::named(name);
    if (!image) return std::nullopt;
    return image->withRenderingMode(ImageRenderingMode::alwaysOriginal);
}

/// The ids whose transcription the user asked for; anything else stored
/// there counts as none.
std::vector<std::string> currentlyTranscribingIDs() {
    // A key never written gives an empty list, so callers can search the result without a separate
    // check.
    return platform::UserDefaults::standard()
        ->stringArray(RecordingsManager::currentlyTranscribingIDsKey)
        .value_or(std::vector<std::string>{});
}

// False for a call without an audio recording. The answer matters twice: setupViews turns it into
// the flag sent with each transcription request, and updateTranscribeViews hides both
// transcription buttons when it is true.
bool isVoiceRecording(const sdk::Call& call) {
    const auto audio = call.audioRecording();
    return audio && audio->recordingType == sdk::RecordingType::voiceRecording;
}

/// A refused speech permission: the app API's `failure` with that message,
/// as the on-device recogniser reports it.
bool isSpeechPermissionError(const platform::Notification& notification) {
    // The text is matched exactly in both branches below, so a change of wording where the error
    // is raised must be made here too, or the user gets the general download banner instead of the
    // settings alert.
    constexpr std::string_view message = "Speech permission error";
    // The error can arrive under the same key as either of two types. If it is an ApiError its
    // answer is final; the platform error is looked at only when the typed lookup finds nothing.
    if (const auto* api = notification.userInfoValue<sdk::ApiError>(TranscriptionsManager::errorKey)) {
        return api->kind() == sdk::ApiError::Kind::failure && api->message() == std::string(message);
    }
    // In this form the kind travels as the numeric code, so domain, code and text must all agree
    // before it counts as a refused permission.
    const auto* error = notification.userInfoValue<platform::Error>(TranscriptionsManager::errorKey);
    return error && error->domain() == sdk::ApiError::domainName &&
           error->code() == static_cast<long>(sdk::ApiError::Kind::failure) && error->localizedDescription() == message;
}

}  // namespace

// The dots timer repeats and the notification centre is shared, so both could go on calling their
// blocks after the screen is gone. The blocks hold only weak pointers and would do nothing, but
// the registrations would pile up with each screen opened.
AudioPlayerViewController::~AudioPlayerViewController() {
    if (timer) timer->invalidate();
    auto center = platform::NotificationCenter::defaultCenter();
    for (auto& token : observers_) center->removeObserver(token);
}

ui::AnalyticsScreen AudioPlayerViewController::analyticsScreen() const {
    return ui::AnalyticsScreen("screen_selected_recording");
}

// Unloads the shared player rather than pausing it. Callers that still need the call must copy it
// first, as deleteRecording does.
void AudioPlayerViewController::endPlayback() {
    AudioPlayerManager::shared()->unload();
}

// --- Views ---------------------------------------------------------------------

void AudioPlayerViewController::loadView() {
    transcriptions::registerScreenInterfaceFiles();
    const unsigned fill = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    scrollView = std::make_shared<ScrollView>(root->bounds());
    scrollView->autoresizingMask = fill;
    scrollView->setAccessibilityIdentifier("AudioPlayerScroll");
    root->addSubview(scrollView);
    // The content has the same 375 x 812 size as the root, and the sheet starts 80 points down in
    // it, 80 + 732 = 812, which leaves a strip above the sheet.
    contentView = std::make_shared<View>(Rect{0, 0, 375, 812});
    contentView->autoresizingMask = AutoresizingMask::flexibleWidth;
    scrollView->addSubview(contentView);
    scrollView->setContentSize({375, 812});
    frameView = std::make_shared<View>(Rect{0, 80, 375, 732});
    frameView->autoresizingMask = fill;
    frameView->setAccessibilityIdentifier("AudioPlayerSheet");
    contentView->addSubview(frameView);
    // Places a view in the sheet and returns it with its concrete type, so the result can go
    // straight into a typed field. Views are stacked in the order of the calls, later ones on top.
    auto add = [&](auto view, Rect frame, const char* id, unsigned mask = AutoresizingMask::none) {
        view->setFrame(frame);
        view->autoresizingMask = mask;
        view->setAccessibilityIdentifier(id);
        frameView->addSubview(view);
        return view;
    };
    // The three buttons of the sheet's top row are whole touch targets of
    // 44 x 44 points, their pictures centred in them.
    dismissButton = add(std::make_shared<Button>(), {162, 2, 50, 44}, "AudioPlayerDismissButton",
                        AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin);
    closeButton = add(std::make_shared<Button>(), {10, 2, 44, 44}, "AudioPlayerCloseButton");
    shareButton = add(std::make_shared<Button>(), {321, 2, 44, 44}, "AudioPlayerShareButton",
                      AutoresizingMask::flexibleLeftMargin);
    audioPlayer = add(std::make_shared<LargeAudioPlayer>(Rect{0, 48, 375, 330}), {0, 48, 375, 330}, "LargeAudioPlayer",
                      AutoresizingMask::flexibleWidth);
    // This button and viewTranscriptionButton share one frame, and the icon, label and dots lie
    // inside it too. Only their alpha decides what is seen, so every change of status has to fade
    // out the others.
    transcribeButton = add(std::make_shared<ui::ActionButton>(Rect{24, 400, 327, 56}), {24, 400, 327, 56},
                           "AudioPlayerTranscribeButton", AutoresizingMask::flexibleWidth);
    viewTranscriptionButton = add(std::make_shared<Button>(), {24, 400, 327, 56}, "AudioPlayerViewTranscriptionButton",
                                  AutoresizingMask::flexibleWidth);
    // The progress row is centred on the buttons' middle: 414 + 28 / 2 = 428 = 400 + 56 / 2. The
    // label ends at 132 + 120 = 252, exactly where the dots begin, so growing dots never shift the
    // text.
    transcribeIcon = add(std::make_shared<ImageView>(), {96, 414, 28, 28}, "AudioPlayerTranscribeIcon");
    transcribeLabel = add(std::make_shared<Label>(), {132, 414, 120, 28}, "AudioPlayerTranscribeLabel");
    animatedDotsLabel = add(std::make_shared<Label>(), {252, 414, 40, 28}, "AudioPlayerDots");
    std::weak_ptr<AudioPlayerViewController> weak = weakAs<AudioPlayerViewController>();
    // Turns a member function into a control target. It captures a weak pointer because the
    // controller owns the buttons and the buttons own their targets; a strong one would form a
    // cycle and the destructor would never run.
    auto on = [weak](void (AudioPlayerViewController::*action)()) {
        return [weak, action](Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    shareButton->addTarget(on(&AudioPlayerViewController::shareButtonTapped), ControlEvent::touchUpInside);
    closeButton->addTarget(on(&AudioPlayerViewController::closeButtonTapped), ControlEvent::touchUpInside);
    dismissButton->addTarget(on(&AudioPlayerViewController::dismissButtonTapped), ControlEvent::touchUpInside);
    viewTranscriptionButton->addTarget(on(&AudioPlayerViewController::viewTranscriptionButtonTapped),
                                       ControlEvent::touchUpInside);
    // The sheet's own pan recogniser (the storyboard's handleGesture:).
    frameView->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->handleGesture(recognizer);
    }));
    setView(root);
}

// Runs setupViews first, since that picks the status and may already ask for a transcript. The
// tokens gathered in observers_ are what the destructor hands back to the notification centre.
void AudioPlayerViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setupViews();
    setupActions();
    audioPlayer->loadWaveform();
    std::weak_ptr<AudioPlayerViewController> weak = weakAs<AudioPlayerViewController>();
    auto center = platform::NotificationCenter::defaultCenter();
    observers_.push_back(center->addObserver(std::string(TranscriptionsManager::downloadedNotification), nullptr,
                                             [weak](const platform::Notification& n) {
                                                 if (auto self = weak.lock()) self->changeStatusToView(n);
                                             }));
    observers_.push_back(center->addObserver(std::string(TranscriptionsManager::downloadFailedNotification), nullptr,
                                             [weak](const platform::Notification& n) {
                                                 if (auto self = weak.lock()) self->downloadFailed(n);
                                             }));
    // The application's foreground events restart the icon's rotation.
    observers_.push_back(center->addObserver(std::string(platform::app::willEnterForegroundNotification), nullptr,
                                             [weak](const platform::Notification&) {
                                                 if (auto self = weak.lock()) {
                                                     self->addRotationAnimation(*self->transcribeIcon, rotationDuration);
                                                 }
                                             }));
    view()->setAccessibilityIdentifier("AudioPlayerViewController");
    dismissButton->setAccessibilityIdentifier("AudioPlayerDismissButton");
}

// Styles the views, then chooses the first transcription status. A locale without transcription
// leaves all the controls faded out; a call that carries a transcription, or whose id is in the
// stored list, goes to view or processing; any other call starts as pending. With no call loaded
// no status is set and the controls stay invisible.
void AudioPlayerViewController::setupViews() {
    const auto colours = transcriptions::palette();
    auto engine = AudioPlayerManager::shared();
    // Fixed once here for the life of the screen and passed with each requestTranscription call,
    // so the first request and the later lookups ask in the same way.
    useAppleTranscriptionService = engine->call && isVoiceRecording(*engine->call);
    transcribeButton->layer().setCornerRadius(10);
    viewTranscriptionButton->layer().setCornerRadius(10);
    view()->setBackgroundColor(Color::clear());
    contentView->setBackgroundColor(colours.audioViewControllerBackgroundColor);
    frameView->setBackgroundColor(ui::colorFromHex("1C1C1E"));
    // Clipping makes the subviews follow the rounded corners. Only the two top corners are masked
    // in, because the sheet runs to the bottom of the content.
    frameView->setClipsToBounds(true);
    frameView->layer().setCornerRadius(20);
    frameView->layer().maskedCorners = CornerMask::minXMinY | CornerMask::maxXMinY;
    std::weak_ptr<AudioPlayerViewController> weak = weakAs<AudioPlayerViewController>();
    // The scroll view's own pan is observed as well, so a downward drag that it picks up still
    // moves the dismissal.
    scrollView->panGestureRecognizer().addTarget([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->handleScrollView();
    });
    scrollView->scrollDelegate = weakAs<AudioPlayerViewController>();
    scrollView->showsVerticalScrollIndicator = false;
    dismissButton->setImage(Image::named("iconRecordingsPulldown"), ControlStates::normal);
    dismissButton->setTintColor(colours.audioPlayerIconColor);
    closeButton->setImage(originalImage("closeIconCircle"), ControlStates::normal);
    shareButton->setImage(originalImage("shareIcon"), ControlStates::normal);
    // Hidden without animation, so no control flashes up before a status has been chosen.
    hideTranscribeViews(false);
    transcribeButton->view->setBackgroundColor(colours.audioViewControllerButtonBackground);
    transcribeButton->label->setTextColor(colours.audioViewControllerButtonForeground);
    transcribeButton->syncIndicator->setTintColor(colours.audioViewControllerButtonForeground);

    auto transcriptions = TranscriptionsManager::shared();
    if (!transcriptions->isAvailableForCurrentLocale()) {
        hideTranscribeViews(true);
        return;
    }
    if (!engine->call) return;
    const auto& call = *engine->call;
    if (call.transcription) {
        // A transcript already held can be offered at once; otherwise checkTranscription shows the
        // progress row and requests it.
        if (transcriptions->hasTranscription(call)) {
            setStatus(TranscribeStatus::view);
            updateTranscribeViews();
        } else {
            checkTranscription();
        }
        return;
    }
    // The call itself carries no transcription yet, but the user may have asked for one earlier. A
    // stored id resumes the progress state instead of offering the button again.
    const auto ids = currentlyTranscribingIDs();
    if (std::find(ids.begin(), ids.end(), call.id) != ids.end()) {
        checkTranscription();
    } else {
        setStatus(TranscribeStatus::pending);
    }
}

// The player view's callbacks are owned, through that view, by this controller, hence the weak
// captures.
void AudioPlayerViewController::setupActions() {
    std::weak_ptr<AudioPlayerViewController> weak = weakAs<AudioPlayerViewController>();
    audioPlayer->onDelete = [weak] {
        if (auto self = weak.lock()) self->confirmDeleteRecording();
    };
    audioPlayer->onTitlePressed = [weak] {
        if (auto self = weak.lock()) self->labelRecording();
    };
    transcribeButton->onPressed = [weak] {
        if (auto self = weak.lock()) self->transcribePressed();
    };
}

// Changes only the alpha, not the hidden flag, so a later fade-in can bring the views back.
// Without animation the duration is 0.
void AudioPlayerViewController::hideTranscribeViews(bool animated) {
    for (View* v : {static_cast<View*>(transcribeButton.get()), static_cast<View*>(viewTranscriptionButton.get()),
                    static_cast<View*>(transcribeIcon.get()), static_cast<View*>(transcribeLabel.get()),
                    static_cast<View*>(animatedDotsLabel.get())}) {
        View::animate(animated ? fadeDuration : 0, 0, AnimationOptions{}, [v] { v->setAlpha(0); });
    }
}

// Repaints only on a real change. status_ starts empty, so the first call always passes the test,
// even with pending. Callers that need a repaint in any case call updateTranscribeViews
// themselves.
void AudioPlayerViewController::setStatus(TranscribeStatus status) {
    if (status_ == status) return;
    status_ = status;
    updateTranscribeViews();
}

// Fades out all five transcription views, then fades in those of the current status. Pending and
// error both show the transcribe button, so a failed request can be tried again from the same
// place.
void AudioPlayerViewController::updateTranscribeViews() {
    const auto colours = transcriptions::palette();
    hideTranscribeViews(true);
    auto fadeIn = [](View& v) { View::animate(fadeDuration, 0, AnimationOptions{}, [&v] { v.setAlpha(1); }); };
    auto offerTranscribe = [&] {
        transcribeButton->label->setFont(Font::systemFont(18, FontWeight::medium));
        transcribeButton->label->setText(ui::localized("label.transcribe_recordings"));
        transcribeButton->view->setBackgroundColor(colours.shareButtonBackgroundColor);
        transcribeButton->label->setTextColor(Color::white());
        transcribeButton->syncIndicator->setTintColor(Color::white());
        fadeIn(*transcribeButton);
    };
    // An empty status is drawn as pending, which keeps the switch valid before setStatus has ever
    // been called.
    switch (status_.value_or(TranscribeStatus::pending)) {
        case TranscribeStatus::pending:
        case TranscribeStatus::error: offerTranscribe(); break;
        case TranscribeStatus::processing: {
            transcribeIcon->setImage(Image::named("iconTranscribeProgress"));
            transcribeLabel->setText(ui::localized("label.transcribing"));
            dots_ = 0;
            // Entering this state again replaces the old timer; two running together would advance
            // the shared dot counter twice per interval.
            if (timer) timer->invalidate();
            std::weak_ptr<AudioPlayerViewController> weak = weakAs<AudioPlayerViewController>();
            timer = platform::Timer::scheduledTimer(dotsInterval, true, [weak](platform::Timer&) {
                if (auto self = weak.lock()) self->advanceDots();
            });
            transcribeLabel->setTextColor(colours.audioPlayerIconColor);
            transcribeLabel->setFont(Font::systemFont(17, FontWeight::semibold));
            transcribeLabel->contentMode = ContentMode::center;
            animatedDotsLabel->setTextColor(colours.audioPlayerIconColor);
            animatedDotsLabel->setFont(Font::systemFont(17, FontWeight::semibold));
            animatedDotsLabel->contentMode = ContentMode::left;
            addRotationAnimation(*transcribeIcon, rotationDuration);
            for (View* v : {static_cast<View*>(transcribeIcon.get()), static_cast<View*>(transcribeLabel.get()),
                            static_cast<View*>(animatedDotsLabel.get())}) {
                fadeIn(*v);
            }
            break;
        }
        case TranscribeStatus::view: {
            TextAttributes attributes;
            attributes.foregroundColor = Color::white();
            attributes.font = Font::systemFont(18, FontWeight::medium);
            viewTranscriptionButton->setAttributedTitle(AttributedString(ui::localized("view_transcription"), attributes),
                                                        ControlStates::normal);
            viewTranscriptionButton->setBackgroundColor(ui::colorFromHex("38BC58"));
            fadeIn(*viewTranscriptionButton);
            break;
        }
    }
    auto engine = AudioPlayerManager::shared();
    // For a voice recording the hidden flag overrides the alpha set above, so neither button
    // appears whatever the status. The icon, label and dots are left alone and still show
    // progress.
    if (engine->call && isVoiceRecording(*engine->call)) {
        viewTranscriptionButton->setHidden(true);
        transcribeButton->setHidden(true);
    }
}

// Shows dots_ dots, then counts up. From 0 the texts are "", ".", ".." and "..."; the counter is
// then 4, which wraps to 0 and starts again with the empty text.
void AudioPlayerViewController::advanceDots() {
    if (dots_ >= 4) dots_ = 0;
    animatedDotsLabel->setText(std::string(static_cast<std::size_t>(dots_), '.'));
    ++dots_;
}

// One turn runs from 0 to 2 pi, so its end matches its start and the repeats join without a jump.
// The largest float as repeat count makes it practically endless.
void AudioPlayerViewController::addRotationAnimation(View& target, double duration) {
    BasicAnimation rotation("transform.rotation");
    rotation.fromValue = 0.0;
    rotation.toValue = 2 * std::numbers::pi;
    rotation.duration = duration;
    rotation.repeatCount = std::numeric_limits<float>::max();
    target.layer().add(rotation);
}

void AudioPlayerViewController::resetAnimation() { addRotationAnimation(*transcribeIcon, rotationDuration); }

// --- Transcription -----------------------------------------------------------------

void AudioPlayerViewController::transcribePressed() {
    trackPlayer(AnalyticsEvent::audioPlayerTranscribeCTA);
    processTranscriptions();
}

void AudioPlayerViewController::viewTranscriptionButtonTapped() { processTranscriptions(); }

// Shared by the transcribe and view buttons. If the manager returns a transcript the sheet closes
// and hands it on; if it returns null the progress row stays until a downloaded or failed
// notification changes the status.
void AudioPlayerViewController::processTranscriptions() {
    setStatus(TranscribeStatus::processing);
    auto engine = AudioPlayerManager::shared();
    if (!engine->call) {
        platform::console::print("Call is not available for processing");
        return;
    }
    const sdk::Call call = *engine->call;
    // The id is noted before the request, so an answer that takes longer than this screen lives
    // still leaves a mark; setupViews looks for such ids when it opens for a call.
    RecordingsManager::shared()->addCurrentlyTranscribingID(call.id);
    auto transcript = TranscriptionsManager::shared()->requestTranscription(call, useAppleTranscriptionService);
    if (!transcript) {
        platform::console::print("Transcription is not available for processing");
        return;
    }
    if (fromAnalyticsScreen) engine->pause();
    auto self = sharedAs<AudioPlayerViewController>();
    // The transcript is shown from the completion, after the sheet has gone, so the next screen is
    // not opened over a closing one. The strong self keeps the controller and its callback alive
    // until then.
    dismiss(true, [self, transcript] {
        trackPlayer(AnalyticsEvent::audioPlayerViewTranscription);
        if (self->onShowTranscription) self->onShowTranscription(transcript);
    });
}

// Like processTranscriptions, but it stays on this screen: a transcript in hand switches to the
// view button, and null leaves the progress row waiting for a notification.
void AudioPlayerViewController::checkTranscription() {
    setStatus(TranscribeStatus::processing);
    auto engine = AudioPlayerManager::shared();
    if (!engine->call) {
        platform::console::print("Call is not available for processing");
        return;
    }
    if (TranscriptionsManager::shared()->requestTranscription(*engine->call, useAppleTranscriptionService)) {
        setStatus(TranscribeStatus::view);
        updateTranscribeViews();
    } else {
        platform::console::print("Transcription is not available for processing");
    }
}

// The notification is sent for any transcript, so the one that arrived is compared by uuid with
// the one the manager returns for the loaded call. One that belongs to another recording changes
// nothing.
void AudioPlayerViewController::changeStatusToView(const platform::Notification& notification) {
    const auto* arrived =
        notification.userInfoValue<std::shared_ptr<sdk::TranscriptionObject>>(TranscriptionsManager::transcriptionKey);
    // A transcript without a uuid is dropped here because two missing uuids would compare equal
    // below and pass for a match.
    if (!arrived || !*arrived || !(*arrived)->uuid) return;
    auto engine = AudioPlayerManager::shared();
    if (!engine->call) return;
    auto held = TranscriptionsManager::shared()->requestTranscription(*engine->call, useAppleTranscriptionService);
    if (held && held->uuid == (*arrived)->uuid) {
        setStatus(TranscribeStatus::view);
        updateTranscribeViews();
    }
}

// Moves to the error status, which offers the transcribe button again. A refused speech permission
// gets an alert that leads to the settings; other failures get a banner with the general download
// message.
void AudioPlayerViewController::downloadFailed(const platform::Notification& notification) {
    const auto* failed = notification.userInfoValue<sdk::Call>(TranscriptionsManager::recordingKey);
    if (!failed) return;
    auto engine = AudioPlayerManager::shared();
    // A failure of some other recording must not disturb the one on show.
    if (engine->call && !(*engine->call == *failed)) return;
    setStatus(TranscribeStatus::error);
    if (isSpeechPermissionError(notification)) {
        showSpeechPermissionAlert();
        updateTranscribeViews();
        return;
    }
    ui::AlertManager::shared().showBanner(sdk::ApiError(sdk::ApiError::Kind::downloadError).localizedDescription());
    updateTranscribeViews();
}

void AudioPlayerViewController::showSpeechPermissionAlert() {
    auto alert = std::make_shared<AlertController>(ui::localized("label.error"),
                                                   ui::localized("label.allow_speech_recognition"),
                                                   AlertControllerStyle::alert);
    alert->addAction(AlertAction::make(ui::localized("label.open_settings"), AlertActionStyle::defaultStyle,
                                       [](AlertAction&) {
                                           // The settings address is a string that has to parse as
                                           // a URL; if it does not, the tap only closes the alert.
                                           if (auto settings = platform::URL::make(platform::app::openSettingsURLString)) {
                                               platform::app::Application::shared()->open(*settings);
                                           }
                                       }));
    alert->addAction(AlertAction::make(ui::localized("label.cancel"), AlertActionStyle::cancel));
    present(alert, true);
}

// --- Share, label, delete ----------------------------------------------------------

void AudioPlayerViewController::shareButtonTapped() {
    auto engine = AudioPlayerManager::shared();
    if (!engine->call) return;
    trackPlayer(AnalyticsEvent::audioPlayerShare);
    RecordingsManager::shared()->shareRecording(*engine->call, sharedAs<ViewController>());
}

void AudioPlayerViewController::labelRecording() {
    auto engine = AudioPlayerManager::shared();
    if (!engine->call) {
        platform::console::print("No recording found for label");
        return;
    }
    // A copy, so the text is saved to the recording whose alert was opened, even if the shared
    // player has moved to another by the time Save is tapped.
    const sdk::Call call = *engine->call;
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale::current());
    formatter.setDateStyle(platform::DateFormatter::Style::medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    auto alert = std::make_shared<AlertController>(formatter.string(call.created), std::nullopt,
                                                   AlertControllerStyle::alert);
    alert->addTextField([&call](TextField& field) {
        field.traits.keyboardType = KeyboardType::defaultType;
        field.traits.keyboardAppearance = transcriptions::palette().keyboardAppearance;
        field.setText(call.label.value_or(""));
        quorvo::ui::setLightGreyPlaceholder(field, ui::localized("text.label_recording"));
    });
    auto self = sharedAs<AudioPlayerViewController>();
    // The alert owns its actions, so a strong pointer to it inside the Save action would keep both
    // alive for good.
    std::weak_ptr<AlertController> weakAlert = alert;
    alert->addAction(AlertAction::make(ui::localized("label.save"), AlertActionStyle::defaultStyle,
                                       [self, call, weakAlert](AlertAction&) {
                                           auto shown = weakAlert.lock();
                                           if (!shown || shown->textFields().empty()) return;
                                           const std::string text = shown->textFields().front()->text();
                                           RecordingsManager::shared()->updateRecording(call, text);
                                           // The name on the player is set directly from the typed
                                           // text, so the screen shows it without waiting for a
                                           // reload.
                                           self->audioPlayer->recordNameLabel->setText(text);
                                       }));
    alert->addAction(AlertAction::make(ui::localized("label.cancel"), AlertActionStyle::cancel));
    present(alert, true);
}

// Deletion happens only from the destructive button. The alert is presented in a window of its own
// rather than by this controller.
void AudioPlayerViewController::confirmDeleteRecording() {
    auto alert = std::make_shared<AlertController>(std::nullopt, ui::localized("text.confirm_delete_recording"),
                                                   AlertControllerStyle::alert);
    alert->addAction(AlertAction::make(ui::localized("label.cancel"), AlertActionStyle::cancel));
    std::weak_ptr<AudioPlayerViewController> weak = weakAs<AudioPlayerViewController>();
    alert->addAction(AlertAction::make(ui::localized("label.delete"), AlertActionStyle::destructive, [weak](AlertAction&) {
        if (auto self = weak.lock()) self->deleteRecording();
    }));
    ui::presentInOwnWindow(alert, true);
}

void AudioPlayerViewController::deleteRecording() {
    auto engine = AudioPlayerManager::shared();
    if (!engine->call) {
        platform::console::print("No recording found");
        return;
    }
    // Copied before endPlayback unloads the player, so the deletion does not depend on what the
    // player still holds. Playback ends before the recording is removed.
    const sdk::Call call = *engine->call;
    endPlayback();
    RecordingsManager::shared()->deleteRecording(call);
    dismiss(true);
}

// --- Closing and swiping -------------------------------------------------------------

void AudioPlayerViewController::closeButtonTapped() {
    // Opened from the analytics screen, the sheet takes its playback with it; otherwise the call
    // stays loaded in the shared player after closing.
    if (fromAnalyticsScreen) endPlayback();
    dismiss(true);
}

void AudioPlayerViewController::dismissButtonTapped() { closeButtonTapped(); }

void AudioPlayerViewController::handleScrollView() { handleGesture(scrollView->panGestureRecognizer()); }

// Turns a vertical drag into dismissal progress. Both the sheet's pan and the scroll view's pan
// end up here and share one interactor, created on first use. Recognisers other than pans are
// ignored.
void AudioPlayerViewController::handleGesture(GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    const double t = pan->translation(view().get()).y;
    const double h = view()->bounds().size.height;
    if (!interactor) interactor = std::make_shared<ui::Interactor>();
    switch (recognizer.state()) {
        case GestureRecognizerState::began: interactor->hasStarted = true; break;
        case GestureRecognizerState::changed: {
            // Progress is the drag's share of the view's height, held within 0 and 1. On an
            // 812-point view a drag of 203 down gives 203 / 812 = 0.25, while an upward drag gives
            // a negative value and so 0.
            const double p = std::clamp(static_cast<double>(static_cast<float>(t / h)), 0.0, 1.0);
            // Decided afresh with each movement, so dragging back up to the threshold or above it
            // before letting go keeps the sheet open.
            interactor->shouldFinish = p > dismissThreshold;
            interactor->update(p);
            break;
        }
        case GestureRecognizerState::ended:
            trackPlayer(AnalyticsEvent::audioPlayerSwipeDown);
            // Same rule as the close button, but only when the drag went far enough; a drag that
            // springs back must leave the sound playing.
            if (fromAnalyticsScreen && interactor->shouldFinish) endPlayback();
            interactor->hasStarted = false;
            if (interactor->shouldFinish) {
                interactor->finish();
            } else {
                interactor->cancel();
            }
            break;
        // An interrupted drag never dismisses, however far it had gone, and it is not counted as a
        // swipe in the analytics.
        case GestureRecognizerState::cancelled:
            interactor->hasStarted = false;
            interactor->cancel();
            break;
        default: break;
    }
}

// Holds the content at the top during a downward pull, so the drag moves the sheet and not the
// content inside it. The corrected offset is 0, which fails the test, so a further call caused by
// the correction ends there.
void AudioPlayerViewController::scrollViewDidScroll(ScrollView& scroll) {
    const auto offset = scroll.contentOffset();
    if (offset.y < 0) scroll.setContentOffset({offset.x, 0});
}

// --- Appearance ----------------------------------------------------------------

void AudioPlayerViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void AudioPlayerViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // Covers a screen that was already processing when it appeared. The flag limits this start to
    // once per controller; later restarts come from the status change or the foreground event.
    if (status_ == TranscribeStatus::processing && !isAlreadyRotatingIcon) {
        addRotationAnimation(*transcribeIcon, rotationDuration);
        isAlreadyRotatingIcon = true;
    }
}

// Stops only the player view's progress timer. Playback is left alone, since ending it is up to
// the closing and deleting paths.
void AudioPlayerViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    if (audioPlayer->timerProgress) audioPlayer->timerProgress->invalidate();
    audioPlayer->timerProgress.reset();
}

}  // namespace quorvo::player
