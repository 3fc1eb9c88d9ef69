// The player screen in a window over the real engine and decoded files:
// the transcribe control's status on opening and as the transcriptions
// manager reports, the dots, the swipe-down thresholds, closing from the
// statistics screens, renaming, deleting and opening the transcript.
#include <map>

#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "ScreensTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/AlertController.hpp"

namespace quorvo::screens::test {
namespace {

using namespace platform::ui;
using player::AudioPlayerViewController;
using Status = AudioPlayerViewController::TranscribeStatus;

// Shows `navigation` in a window and presents the player over its root, `base`. The shared engine
// carries the call to the screen, so a test sets the engine up first and then reads the status,
// the group's alphas and the engine's state.
class PlayerScreenTest : public ScreensTest {
protected:
    PlayerScreenTest() { window = show(navigation); }

    /// Presents the player for `c`, its tone loaded (and playing) when asked.
    std::shared_ptr<AudioPlayerViewController> open(const sdk::Call& c, bool withAudio = false) {
        // The call goes in before the screen is made: the factory is given just the handler, so
        // the engine is where the screen finds its call.
        engine()->call = c;
        if (withAudio) {
            // The file is named after the call, so opening "c1" twice in one test writes and loads
            // the same c1.m4a again.
            const auto path = world.containerRoot() / (c.id + ".m4a");
            platform::av::writeAudioFile(platform::av::PCMAudio::tone(330, 20, 16000, 0.4), path,
                                         platform::av::AudioFileFormat::m4a);
            engine()->load(platform::URL::fileURL(path.string()));
        }
        // The handler just records its arguments, which lets a test check the hand-over without a
        // transcript screen being built. It captures the fixture, so the screen must not call it
        // after the test has ended.
        auto screen = player::makeAudioPlayerScreen([this](auto t, sdk::Call shownCall) {
            shown.emplace_back(std::move(t), std::move(shownCall));
        });
        base->present(screen, false);
        ui.advance(50ms);  // repeating timers run: settling would play the whole recording
        return screen;
    }
    // Does nothing to the screen when the player has already gone. The engine keeps its call,
    // which the next open() overwrites.
    void close() {
        if (navigation->presentedViewController()) base->dismiss(false);
        ui.advance(50ms);
    }
    /// The alpha of a view of the group (a hidden one is not found by the driver).
    double alpha(const char* id) {
        // Needs the player to be the presented controller: the reference cast throws if it is
        // another kind. An id outside the table throws from `at`, so a mistyped name fails the
        // test instead of passing for an alpha of 0.
        auto& screen = dynamic_cast<AudioPlayerViewController&>(*navigation->presentedViewController());
        const std::map<std::string, View*> group{
            {"AudioPlayerTranscribeButton", screen.transcribeButton.get()},
            {"AudioPlayerViewTranscriptionButton", screen.viewTranscriptionButton.get()},
            {"AudioPlayerTranscribeIcon", screen.transcribeIcon.get()},
            {"AudioPlayerTranscribeLabel", screen.transcribeLabel.get()},
            {"AudioPlayerDots", screen.animatedDotsLabel.get()}};
        return group.at(id)->alpha();
    }
    // An empty record is enough to mark the call as having a transcription. Whether its text is
    // held is a separate matter, settled by the manager's `transcriptions`.
    sdk::Call recorded(const std::string& id) {
        auto c = call(id, "Standup");
        c.transcription = sdk::FileTranscription{};
        return c;
    }
    // Reads the stored list back from the user defaults; a key that was not written yet counts as
    // an empty list.
    std::vector<std::string> transcribing() {
        return platform::UserDefaults::standard()
            ->stringArray(recordings::RecordingsManager::currentlyTranscribingIDsKey)
            .value_or(std::vector<std::string>{});
    }
    // Plays the manager's part by posting its failure notification directly. Without an error the
    // key is left out of the info altogether, so the screen has to cope with a failure that gives
    // no reason.
    void postFailure(const sdk::Call& c, std::optional<platform::Error> error) {
        platform::Notification::UserInfo info{{std::string(transcriptions::TranscriptionsManager::recordingKey), c}};
        if (error) info.emplace(std::string(transcriptions::TranscriptionsManager::errorKey), *error);
        platform::NotificationCenter::defaultCenter()->post(
            std::string(transcriptions::TranscriptionsManager::downloadFailedNotification), nullptr, std::move(info));
    }

    // One entry for each hand-over, so its size also shows that a transcript was opened exactly
    // once.
    std::vector<std::pair<std::shared_ptr<sdk::TranscriptionObject>, sdk::Call>> shown;
};

// Five openings run in one test. The change of language comes last because it stays in force for
// whatever is opened after it.
TEST_F(PlayerScreenTest, TheOpeningStatusFollowsTheRecordTheCacheAndTheTranscribingList) {
    // Record present and the transcript held: view.
    manager()->transcriptions["held"] = transcript("held", {line(0, "hi")});
    auto s = open(recorded("held"));
    EXPECT_EQ(s->status(), Status::view);
    EXPECT_EQ(alpha("AudioPlayerViewTranscriptionButton"), 1);
    EXPECT_EQ(alpha("AudioPlayerTranscribeButton"), 0);
    close();

    // Record present, not held: processing, and the manager starts a poll.
    s = open(recorded("remote"));
    EXPECT_EQ(s->status(), Status::processing);
    // Opening the screen is enough to send the request, with no tap. The fetch is left unanswered,
    // which keeps the status at processing for the checks below.
    ASSERT_EQ(service->fetches.size(), 1u);
    EXPECT_EQ(service->fetches.front().callID, "remote");
    EXPECT_EQ(alpha("AudioPlayerTranscribeIcon"), 1);
    EXPECT_EQ(alpha("AudioPlayerDots"), 1);
    EXPECT_THAT(console(), ::testing::Contains("Transcription is not available for processing"));
    close();

    // No record, asked for before: processing; not asked for: pending.
    platform::UserDefaults::standard()->set(platform::PropertyList(std::vector<std::string>{"asked"}),
                                            recordings::RecordingsManager::currentlyTranscribingIDsKey);
    // Neither of the next two calls has a transcription record, so the stored list alone tells
    // them apart: "asked" is in it and gives processing, "fresh" is not and gives pending.
    s = open(call("asked"));
    EXPECT_EQ(s->status(), Status::processing);
    close();
    s = open(call("fresh"));
    EXPECT_EQ(s->status(), Status::pending);
    EXPECT_EQ(alpha("AudioPlayerTranscribeButton"), 1);
    EXPECT_EQ(s->transcribeButton->label->text(), "Transcribe recording");
    close();

    // A language without transcription: no status, the group stays hidden.
    world.updateProfile([](platform::DeviceProfile& p) { p.localeIdentifier = "sv_SE"; });
    // The same call with the same held transcript gave `view` at the top of the test. Just the
    // locale differs now, so the missing status is due to the language and not to the data.
    s = open(recorded("held"));
    EXPECT_EQ(s->status(), std::nullopt);
    for (const char* id : {"AudioPlayerTranscribeButton", "AudioPlayerViewTranscriptionButton", "AudioPlayerTranscribeIcon",
                           "AudioPlayerTranscribeLabel", "AudioPlayerDots"}) {
        EXPECT_EQ(alpha(id), 0) << id;
    }
}

TEST_F(PlayerScreenTest, TheTranscribeTapListsTheCallAndOnlyItsOwnTranscriptMovesItToView) {
    auto s = open(call("c1"));
    ui.tap(byId("AudioPlayerTranscribeButton"));
    ui.settle();
    EXPECT_EQ(s->status(), Status::processing);
    // The tap has to store the id as well as start the fetch: this list is what makes a later
    // opening of a call without a record start at processing.
    EXPECT_EQ(transcribing(), std::vector<std::string>{"c1"});
    EXPECT_THAT(events(), ::testing::Contains("selected_recording_transcribe_CTA"));
    ASSERT_EQ(service->fetches.size(), 1u);

    // Another recording's transcript arrives: nothing changes.
    auto other = transcript("c2", {line(0, "elsewhere")});
    // The manager holds c2 before the notification goes out, as it would after a real download. A
    // screen that reacted to any arrival would move to view here; this one must compare the id
    // with its own "c1".
    manager()->transcriptions["c2"] = other;
    platform::NotificationCenter::defaultCenter()->post(
        std::string(transcriptions::TranscriptionsManager::downloadedNotification), nullptr,
        {{std::string(transcriptions::TranscriptionsManager::transcriptionKey), other},
         {std::string(transcriptions::TranscriptionsManager::recordingKey), call("c2")}});
    EXPECT_EQ(s->status(), Status::processing);

    // Its own arrives through the manager.
    service->fetches.front().success(transcript("c1", {line(0, "hello")}));
    ui.settle();
    EXPECT_EQ(s->status(), Status::view);
    EXPECT_EQ(alpha("AudioPlayerViewTranscriptionButton"), 1);
    EXPECT_EQ(ui.text(byId("AudioPlayerViewTranscriptionButton")), "View transcription");

    // Opening it dismisses the screen first, then hands over the transcript.
    ui.tap(byId("AudioPlayerViewTranscriptionButton"));
    ui.settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    // This compares pointers: the object handed over is the very one the manager holds, so an edit
    // made through one is seen through the other.
    EXPECT_EQ(shown[0].first, manager()->transcriptions["c1"]);
    EXPECT_EQ(shown[0].second.id, "c1");
    EXPECT_THAT(events(), ::testing::Contains("selected_recording_view_transcription"));
}

// Four texts take turns, so the cycle lasts 4 x 0.55 = 2.2 seconds and the fifth sample is empty
// again. Since open() has already run 50 ms, the samples fall at 600, 1150, 1700 ms and so on
// after presenting, clear of the multiples of 550.
TEST_F(PlayerScreenTest, TheDotsCycleEveryFiftyFiveHundredthsOfASecond) {
    auto s = open(recorded("remote"));
    ASSERT_EQ(s->status(), Status::processing);
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) {
        ui.advance(550ms);
        seen.push_back(ui.element(byId("AudioPlayerDots")).displayText());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", ".", "..", "...", "", "."}));
}

TEST_F(PlayerScreenTest, AFailureOfTheCurrentCallSetsErrorWithTheAlertForSpeechPermissionElseTheBanner) {
    auto s = open(recorded("remote"));
    postFailure(call("other"), std::nullopt);
    EXPECT_EQ(s->status(), Status::processing) << "another call's failure is ignored";

    // Domain, code and description are copied into a plain platform error, the type the
    // notification carries. The description has to be put in by hand under its standard key, or
    // the text of the refusal would not travel with it.
    const sdk::ApiError refused = sdk::ApiError::failure("Speech permission error");
    platform::Error::UserInfo info;
    info.emplace(std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(refused.localizedDescription()));
    postFailure(recorded("remote"), platform::Error(refused.domain(), refused.code(), std::move(info)));
    ui.settle();
    EXPECT_EQ(s->status(), Status::error);
    auto* alert = ui.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Error");
    // Choosing the action also takes the alert away, and the later check that no alert is visible
    // relies on that.
    ui.alertAction("Open Settings");
    ui.settle();
    const auto opened = platform::app::Application::shared()->openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].absoluteString(), "app-settings:");
    EXPECT_EQ(alpha("AudioPlayerTranscribeButton"), 1) << "the error offers a new try";

    // The same call fails a second time while the status is already error. A reason other than the
    // speech permission must take the other branch: a banner and no alert.
    postFailure(recorded("remote"), sdk::ApiError(sdk::ApiError::Kind::notFound));
    ui.settle();
    EXPECT_EQ(ui::AlertManager::shared().currentBannerText(), "Download error");
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    close();

    // Without a current call every failure is taken.
    engine()->call.reset();
    s = player::makeAudioPlayerScreen();
    base->present(s, false);
    ui.settle();
    postFailure(call("any"), std::nullopt);
    EXPECT_EQ(s->status(), Status::error);
}

// The limit depends on the height and on the direction. On a sheet 800 points high it lies at 160:
// a drag of 200 finishes, one of 80 cancels, and one of -240 cancels too, because an upward drag
// does not count however long it is.
TEST_F(PlayerScreenTest, ASwipeDownFinishesPastAFifthOfTheHeightAndCancelsBelow) {
    auto s = open(call("c1"));
    const double h = s->view()->bounds().height();
    struct Case {
        double dy;
        bool finishes;
    };
    for (const auto& c : {Case{0.25 * h, true}, Case{0.1 * h, false}, Case{-0.3 * h, false}}) {
        ui.pan(byId("AudioPlayerSheet"), 0, c.dy);
        ASSERT_TRUE(s->interactor);
        // Both flags are read after the finger has lifted: `shouldFinish` keeps the verdict of the
        // last drag, while `hasStarted` must be back to false so that the next case begins afresh.
        EXPECT_EQ(s->interactor->shouldFinish, c.finishes) << c.dy;
        EXPECT_FALSE(s->interactor->hasStarted);
    }
    EXPECT_THAT(events(), ::testing::Contains("selected_recording_swipe_down"));
}

TEST_F(PlayerScreenTest, LeavingFromTheStatisticsScreensEndsPlaybackElseItGoesOn) {
    auto s = open(call("c1"), true);
    // `fromAnalyticsScreen` is not set in this half, so closing takes away the sheet and leaves
    // the engine playing with its player still loaded.
    ui.tap(byId("AudioPlayerCloseButton"));
    ui.advance(1s);  // the dismissal, not the whole recording
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(engine()->state(), player::AudioPlayerState::playing);
    ASSERT_TRUE(engine()->player);

    s = open(call("c1"), true);
    // Set after the screen was presented, so the flag has to be read when the screen is leaving
    // and not when it is built.
    s->fromAnalyticsScreen = true;
    ui.tap(byId("AudioPlayerDismissButton"));
    ui.advance(1s);  // the dismissal, not the whole recording
    EXPECT_EQ(engine()->state(), player::AudioPlayerState::finishedPlaying);
    EXPECT_FALSE(engine()->player);
    EXPECT_FALSE(engine()->call);
}

TEST_F(PlayerScreenTest, TheTitleRenamesAndDeleteStopsAndClosesAfterTheConfirmation) {
    auto s = open(call("c1", "Standup"), true);
    ui.tap(byId("LargeAudioPlayerTitle"));
    ui.settle();
    auto* alert = ui.visibleAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->text(), "Standup");
    ui.alertType(0, "");
    // Clears the prefilled "Standup" directly, so that Save receives an empty text and not the old
    // label.
    alert->textFields()[0]->setText("");
    ui.alertAction("Save");
    ui.settle();
    EXPECT_EQ(ui.text(byId("LargeAudioPlayerTitle")), "") << "an empty label is stored as typed";

    ui.tap(byId("LargeAudioPlayerDelete"));
    ui.settle();
    ASSERT_TRUE(ui.visibleAlert());
    EXPECT_EQ(ui.visibleAlert()->message(), "Do you want to delete this recording?");
    // The confirmation is what sets off all the effects checked below: the engine drops its player
    // and its call, and the sheet closes.
    ui.alertAction("Delete");
    ui.settle();
    EXPECT_FALSE(engine()->player);
    EXPECT_FALSE(engine()->call);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

TEST_F(PlayerScreenTest, AVoiceRecordingIsTranscribedOnTheDeviceWithoutItsButtons) {
    auto memo = call("memo");
    sdk::Recording audio;
    audio.id = "memo";
    audio.filetype = sdk::FileType::m4a;
    audio.recordingType = sdk::RecordingType::voiceRecording;
    // The call is otherwise built as in the other tests, so the choice of the on-device service
    // must come from the fields of this recording.
    memo.recordings = std::vector<sdk::Recording>{audio};
    auto s = open(memo);
    EXPECT_TRUE(s->useAppleTranscriptionService);
    EXPECT_TRUE(s->transcribeButton->isHidden());
    EXPECT_TRUE(s->viewTranscriptionButton->isHidden());
    // Called directly because the button that would start it is hidden for a voice recording. The
    // icon checked at the end shows that the call still had an effect on the screen.
    s->processTranscriptions();
    EXPECT_TRUE(service->fetches.empty()) << "no server poll for a voice memo";
    EXPECT_FALSE(s->transcribeIcon->isHidden());
}

TEST_F(PlayerScreenTest, WithoutACurrentCallTheActionsOnlyWriteTheirLines) {
    engine()->call.reset();
    auto s = player::makeAudioPlayerScreen();
    base->present(s, false);
    ui.settle();
    s->processTranscriptions();
    s->labelRecording();
    s->deleteRecording();
    ui.tap(byId("AudioPlayerShareButton"));
    EXPECT_EQ(s->status(), Status::processing);
    // Order does not matter and other console lines may be present, but each of these three must
    // appear. With no call to rename or delete, no alert may open either.
    EXPECT_THAT(console(), ::testing::IsSupersetOf({"Call is not available for processing", "No recording found for label",
                                                   "No recording found"}));
    EXPECT_EQ(ui.visibleAlert(), nullptr);
}

}  // namespace
}  // namespace quorvo::screens::test

namespace quorvo::screens::test {
namespace {

TEST_F(PlayerScreenTest, TheRecordingsStoreStopsTheEngineWhenTheCallItPlaysIsDeleted) {
    // Links the recordings store to the player before the store is asked to unload anything; the
    // checks below reach the engine through the store alone.
    player::connectPlayerToRecordings();
    open(call("c1"), true);
    auto store = recordings::RecordingsManager::shared();
    // Another id goes first to show that the store compares ids: with c1 loaded, "c2" leaves the
    // engine playing and "c1" empties it.
    store->unloadPlayerIfHolding("c2");
    EXPECT_EQ(engine()->state(), player::AudioPlayerState::playing);
    store->unloadPlayerIfHolding("c1");
    EXPECT_EQ(engine()->state(), player::AudioPlayerState::finishedPlaying);
    EXPECT_FALSE(engine()->player);
    EXPECT_FALSE(engine()->call);
}

}  // namespace
}  // namespace quorvo::screens::test

namespace quorvo::screens::test {
namespace {

// Adds nothing to its base. The separate name makes the drawing checks a suite of their own, which
// a test filter can pick out.
class PlayerScreenDrawingTest : public PlayerScreenTest {};

TEST_F(PlayerScreenDrawingTest, EveryControlOfTheSheetHasItsImageAndTheTimesReadOnTheDarkSheet) {
    // The returned screen is dropped on purpose: being presented keeps it alive for the lookups
    // below.
    open(call("c-draw", "Standup"), true);
    for (const char* id : {"LargeAudioPlayerPlay", "LargeAudioPlayerRewind", "LargeAudioPlayerForward",
                           "LargeAudioPlayerDelete", "AudioPlayerCloseButton", "AudioPlayerShareButton",
                           "AudioPlayerDismissButton"}) {
        SCOPED_TRACE(id);
        auto& button = dynamic_cast<Button&>(ui.element(byId(id)));
        const auto image = button.currentImage();
        // ASSERT leaves the test at once, so a missing image is not dereferenced on the next line.
        // The trace above adds the control's id to the failure message.
        ASSERT_TRUE(image);
        // Drawn from the app's catalogue, not a placeholder without pixels.
        EXPECT_TRUE(image->bitmap());
        // The image shows inside the button, which a finger reaches.
        const auto* shown = button.imageViewIfMade();
        ASSERT_TRUE(shown);
        EXPECT_FALSE(shown->isHidden());
        // Catches a picture laid out with no width, which would pass the hidden check and still
        // show nothing.
        EXPECT_GT(shown->frame().size.width, 0);
    }
    const auto sheet = ui.element(byId("AudioPlayerSheet")).backgroundColor();
    ASSERT_TRUE(sheet);
    for (const char* id : {"LargeAudioPlayerElapsed", "LargeAudioPlayerDuration"}) {
        SCOPED_TRACE(id);
        auto& label = dynamic_cast<Label&>(ui.element(byId(id)));
        // White on the #1C1C1E sheet: the app's palette is the dark one.
        EXPECT_EQ(label.textColor(), Color::white());
        // Compares with the colour the sheet really has, so the test also fails if the sheet
        // itself turns white and swallows the text.
        EXPECT_NE(label.textColor(), *sheet);
    }
}

TEST_F(PlayerScreenDrawingTest, TheSheetReadsCleanAndItsTopButtonsTakeTouchesAcrossFortyFourPoints) {
    open(call("c-audit", "Standup"), true);
    ui.settle();
    std::string findings;
    // The findings are joined into one text so that a failure prints every description and not
    // just a count.
    for (const auto& finding : ui.audit()) findings += finding.description() + "\n";
    EXPECT_EQ(findings, "");
    // A touch 4 points inside the close button's corner, outside its picture,
    // still closes the screen.
    auto& close = ui.element(byId("AudioPlayerCloseButton"));
    // Converting to a null view gives window coordinates, which is what the tap below needs. With
    // the frame's origin at (16, 60) the touch lands at (20, 64).
    const Rect frame = close.convert(close.bounds(), nullptr);
    EXPECT_GE(frame.width(), 44);
    EXPECT_GE(frame.height(), 44);
    ui.tapAt({frame.origin.x + 4, frame.origin.y + 4});
    ui.settle();
    EXPECT_FALSE(navigation->presentedViewController());
}

}  // namespace
}  // namespace quorvo::screens::test
