// The voice-memo screen through the record sheet: recording with a live
// meter whose time runs only while the recorder records, saving under the
// typed name (white space only is no name), closing without a memo, the
// microphone alert, the debounced states and the panel's layout.
#include <gtest/gtest.h>

#include <filesystem>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoRecord/FreemiumCoordinator.hpp"
#include "QuorvoRecord/RecordCoordinator.hpp"
#include "QuorvoRecord/VoiceMemoViewController.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "RecordTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/av/Microphone.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "platform/screenshot/Screenshot.hpp"

using namespace quorvo::record;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;
namespace av = platform::av;
namespace test = quorvo::record::test;

namespace {

// Runs the memo screen inside the real tab bar and record sheet. A test calls `openMemo` first,
// since `memo` goes through the tab controller that it sets.
class VoiceMemoScreenTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        test::useRemoteConfiguration({});
        quorvo::db::DatabaseManager::setupDatabase();
        // The account comes first: a memo saved while no account is known is left out of
        // `storedMemos`, so the row counts below would read 0.
        test::signInMemoOwner();
        av::Microphone::useTone(440);
    }

    /// The record sheet's voice choice, then the memo recording for a while.
    void openMemo() {
        tabs = FreemiumCoordinator::make();
        auto root = tabs->start();
        tabController = std::dynamic_pointer_cast<ui::TabBarController>(root);
        window = show(root);
        ui.tap(byId("RecordTabBarItem"));
        ui.settle();
        ui.tap(byId("RecordChoiceVoiceButton"));
        ui.advance(300ms);  // permission, start, `started` and its debounce
    }
    // Walks two presentations up, tab bar to sheet to memo. The result is null once either is gone
    // or another kind of screen is on top, which is how tests detect a closed memo. The pointer
    // owns nothing and holds only while the screen lives.
    VoiceMemoViewController* memo() const {
        auto sheet = tabController->presentedViewController();
        auto presented = sheet ? sheet->presentedViewController() : nullptr;
        return dynamic_cast<VoiceMemoViewController*>(presented.get());
    }
    std::vector<quorvo::sdk::Recording> memos() const { return test::storedMemos(); }
    // Counts the files directly in the documents directory, not in subdirectories; each comparison
    // adds 0 or 1. The iterator throws if the directory is missing.
    std::size_t memoFiles() const {
        const auto documents =
            platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::documentDirectory).front().path();
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(documents)) n += entry.path().extension() == ".m4a";
        return n;
    }

    // Kept as members because `openMemo` holds the root only in a local, while the tests go on
    // using the screens after it returns.
    std::shared_ptr<FreemiumCoordinator> tabs;
    std::shared_ptr<ui::TabBarController> tabController;
    std::shared_ptr<ui::Window> window;
};

// What the microphone hears shows as the meter's bars on the black panel,
// below its time.
TEST_F(VoiceMemoScreenTest, TheMeterDrawsTheLevelsItHearsOnThePanel) {
    openMemo();
    auto* screen = memo();
    ASSERT_NE(screen, nullptr) << ui.screen();
    ui.advance(1s);
    auto& meter = *screen->liveMeterView();
    // A level arrives about every 50 ms, so one second brings some 20; asking for more than 10
    // leaves a wide margin.
    ASSERT_GT(meter.levels.size(), 10u);
    const auto frame = meter.convert(meter.bounds(), nullptr);
    // The frame is in window coordinates. Its top 30 points hold the time and are cut off, so that
    // the digits cannot pass for bars; of the meter's 150 points of height, 120 are examined.
    const ui::Rect bars{{frame.origin.x, frame.origin.y + 30}, {frame.size.width, frame.size.height - 30}};
    const auto picture = platform::screenshot::drawScreen();
    EXPECT_GT(platform::screenshot::pixelsUnlike(picture, bars, ui::Color::black()), 100) << "no bars on the panel";
    // Saving ends the recording, so no running level timer keeps the memo alive after the test.
    ui.tap(byId("VoiceMemoStopButton"));
    ui.settle(1s);
    ui.alertAction("label.save");
    ui.settle(1s);
    EXPECT_EQ(memos().size(), 1u);
}

TEST_F(VoiceMemoScreenTest, TimeRunsWhileRecordingAndStandsStillBehindTheSavePrompt) {
    openMemo();
    auto* screen = memo();
    ASSERT_NE(screen, nullptr) << ui.screen();
    EXPECT_EQ(screen->liveMeterView()->alpha(), 1) << "started shows the meter";
    ui.advance(1s);
    // The 300 ms spent in `openMemo` hardly count: the clock reads about 1.0 here, not 1.3. The
    // tolerance is one 50 ms tick plus rounding.
    EXPECT_NEAR(screen->timeElapsed, 1.0, 0.051);
    // Compared exactly, because the meter must show the screen's own value and not keep a count of
    // its own.
    EXPECT_EQ(screen->liveMeterView()->timeElapsed, screen->timeElapsed);

    ui.tap(byId("VoiceMemoStopButton"));
    ui.settle(1s);
    ASSERT_NE(ui.visibleAlert(), nullptr);
    EXPECT_EQ(ui.visibleAlert()->alertTitle(), "label.save_recording");
    EXPECT_EQ(ui.visibleAlert()->textFields().front()->placeholder(), "text.label_recording");
    // Taken after the prompt has settled, when the recorder is already paused. Time and levels are
    // then compared separately, since the level timer runs on through the pause and only the time
    // depends on the recorder.
    const double frozen = screen->timeElapsed;
    const auto bars = screen->liveMeterView()->levels.size();
    ui.advance(500ms);
    EXPECT_EQ(screen->timeElapsed, frozen) << "paused: the time stands still";
    EXPECT_GT(screen->liveMeterView()->levels.size(), bars) << "the levels still arrive";

    ui.alertAction("label.cancel");
    ui.advance(300ms);
    EXPECT_TRUE(screen->viewModel->recorder->isRecording());
    const double resumed = screen->timeElapsed;
    EXPECT_GT(resumed, frozen) << "resumed from the same value";
    // Only the 300 ms since the cancel may be added. Had the 500 ms behind the prompt been counted
    // too, the value would be past `frozen + 0.5` and fail here.
    EXPECT_LT(resumed, frozen + 0.31);
    ui.advance(500ms);
    EXPECT_NEAR(screen->timeElapsed, resumed + 0.5, 0.051);
    EXPECT_TRUE(memos().empty());
    screen->viewModel->abandonRecording();  // the level timer holds the memo while it records
}

struct NameCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string typed;
    std::string stored;
};

// The parameter interface is mixed in because the screen fixture is a plain one; `TEST_P` and
// `GetParam` need it.
class VoiceMemoNameTest : public VoiceMemoScreenTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(VoiceMemoNameTest, SavingStoresTheMemoAndClosesTheSheet) {
    openMemo();
    ui.advance(2s);
    ui.tap(byId("VoiceMemoStopButton"));
    ui.settle(1s);
    ui.alertType(0, GetParam().typed);
    ui.alertAction("label.save");
    ui.settle();
    const auto rows = memos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, GetParam().stored);
    // The row carries the time the screen counted, with one tick of tolerance.
    EXPECT_NEAR(rows[0].duration, 2.0, 0.051);
    // Saving closes the record sheet along with the memo, whereas confirming the close button
    // leaves the sheet up.
    EXPECT_EQ(tabController->presentedViewController(), nullptr) << ui.screen();
}

// White space decides only whether a name was given: " \t " counts as none and gets the untitled
// label, while "  Groceries " is stored with its spaces intact.
INSTANTIATE_TEST_SUITE_P(Names, VoiceMemoNameTest,
                         ::testing::Values(NameCase{"empty", "", "label.untitled"},
                                           NameCase{"whitespaceOnly", " \t ", "label.untitled"},
                                           NameCase{"untrimmed", "  Groceries ", "  Groceries "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceMemoScreenTest, ConfirmingTheCloseKeepsNoMemoAndCancellingKeepsRecording) {
    openMemo();
    auto* screen = memo();
    ASSERT_NE(screen, nullptr);
    std::vector<VoiceRecordingState> states;
    int records = 0;
    // Declared after `states` and `records`, so it is destroyed before the locals that its
    // subscriptions capture by reference. Subscribing only now misses the `started` sent during
    // `openMemo`, so empty `states` at the end means that closing sent nothing.
    platform::rx::DisposeBag bag;
    screen->viewModel->recordingState.subscribe([&](VoiceRecordingState s) { states.push_back(s); }).disposed(bag);
    screen->viewModel->onRecord.subscribe([&](auto) { ++records; }).disposed(bag);

    ui.tap(byId("VoiceMemoDismissButton"));
    ui.settle(1s);
    ASSERT_NE(ui.visibleAlert(), nullptr);
    EXPECT_EQ(ui.visibleAlert()->alertTitle(), "label.cancel_recording_title");
    EXPECT_EQ(ui.visibleAlert()->message(), "lable.cancel_recording_msg");
    const double before = screen->timeElapsed;
    ui.advance(500ms);
    EXPECT_GT(screen->timeElapsed, before) << "the recording goes on behind the confirmation";
    ui.alertAction("label.cancel");
    ui.settle(1s);
    // The same pointer shows that the original screen stayed up, not that a new one was opened.
    ASSERT_EQ(memo(), screen);
    EXPECT_TRUE(screen->viewModel->recorder->isRecording());

    // This copy keeps the view model alive once the screen is closed, so its recorder and name can
    // still be checked. `screen` must not be used after the confirmation.
    auto model = screen->viewModel;
    ui.tap(byId("VoiceMemoDismissButton"));
    ui.settle(1s);
    ui.alertAction("label.yes");
    ui.settle();
    EXPECT_EQ(memo(), nullptr);
    EXPECT_NE(tabController->presentedViewController(), nullptr) << "the record sheet stays";
    EXPECT_FALSE(model->recorder);
    EXPECT_FALSE(model->recordingName);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(records, 0);
    EXPECT_TRUE(memos().empty());
    EXPECT_EQ(memoFiles(), 0u);
}

TEST_F(VoiceMemoScreenTest, ARefusedMicrophoneRaisesTheAlertThatOpensTheSettings) {
    // Set before `openMemo`, because opening the screen is what asks for the permission.
    av::AudioSession::sharedInstance().setRecordPermissionAnswer(false);
    openMemo();
    ui.settle(1s);
    ASSERT_NE(ui.visibleAlert(), nullptr) << ui.screen();
    EXPECT_EQ(ui.visibleAlert()->alertTitle(), "label.error");
    EXPECT_EQ(ui.visibleAlert()->message(), "label.allow_mic");
    ui.alertAction("label.open_settings");
    ui.settle(1s);
    const auto opened = platform::app::Application::shared()->openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].absoluteString(), "app-settings:");
    EXPECT_NE(memo(), nullptr) << "the failed memo's screen stays until the user closes it";
    EXPECT_TRUE(memos().empty());
}

/// A memo that never asks for the microphone: the test sends its states.
class QuietMemoModel : public VoiceMemoViewModel {
public:
    // Without the request no recorder is made, so the screen's time stays at 0 even when a test
    // sends levels.
    void requestPermissionAndRecord() override {}
};

// Shows the memo screen alone, without sheet, sign-in or database; a test that needs the database
// sets it up itself.
class VoiceMemoStatesTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        model = std::make_shared<QuietMemoModel>();
        screen = std::make_shared<VoiceMemoViewController>();
        // Put in before `show`, so that whatever showing the screen starts runs on the quiet
        // model.
        screen->viewModel = model;
        window = show(screen);
    }
    std::shared_ptr<QuietMemoModel> model;
    std::shared_ptr<VoiceMemoViewController> screen;
    std::shared_ptr<ui::Window> window;
};

TEST_F(VoiceMemoStatesTest, StatesWithin100MillisecondsReachTheScreenAsTheLastOnly) {
    model->recordingState.onNext(VoiceRecordingState::error);
    ui.advance(50ms);
    model->recordingState.onNext(VoiceRecordingState::started);
    // `started` at 50 ms restarts the wait that `error` began at 0. At 149 ms nothing has reached
    // the screen, although `error` alone would have done so at 100; one millisecond later
    // `started` does.
    ui.advance(99ms);
    EXPECT_EQ(screen->liveMeterView()->alpha(), 0);
    ui.advance(1ms);
    ui.settle(1s);
    EXPECT_EQ(screen->liveMeterView()->alpha(), 1);
    EXPECT_EQ(ui.visibleAlert(), nullptr) << "the error was superseded";

    model->onLevelsUpdate.onNext(0.5);
    // No time is advanced: unlike the states, levels reach the meter without a debounce.
    ui.runUntilIdle();
    EXPECT_EQ(screen->liveMeterView()->levels, std::vector<double>{0.5});
    EXPECT_EQ(screen->timeElapsed, 0) << "no recorder: the time stands still";
}

TEST_F(VoiceMemoStatesTest, ThePanelHoldsItsButtonsAndMeterInPlace) {
    // Forces the pending layout, so that the frames read below are final.
    window->layoutIfNeeded();
    const auto panel = screen->backgroundRecordingView()->frame();
    const auto root = screen->view()->bounds();
    EXPECT_EQ(panel.size.height, 357);
    EXPECT_EQ(panel.size.width, root.size.width);
    EXPECT_EQ(panel.origin.y + panel.size.height, root.size.height - screen->view()->safeAreaInsets().bottom);
    // The button is centred, 13 points above the panel's bottom, so its top is at 357 - 13 - 52 =
    // 292. The meter ends at 64 + 150 = 214 and the dismiss button at 7 + 40 = 47, so none of them
    // overlap.
    EXPECT_EQ(screen->stopButton()->frame(), (ui::Rect{(panel.size.width - 52) / 2, 357 - 13 - 52, 52, 52}));
    EXPECT_EQ(screen->dismissButton()->frame(), (ui::Rect{panel.size.width - 7 - 40, 7, 40, 40}));
    EXPECT_EQ(screen->liveMeterView()->frame(), (ui::Rect{0, 64, panel.size.width, 150}));
}

TEST(VoiceMemoTimeText, ShowsHoursFromAnHourOn) {
    EXPECT_EQ(VoiceMemoViewController::timeText(0), "00:00");
    // The fraction is cut off, not rounded: rounding 3599.95 would give 3600 and already show the
    // hours.
    EXPECT_EQ(VoiceMemoViewController::timeText(3599.95), "59:59");
    EXPECT_EQ(VoiceMemoViewController::timeText(3600), "01:00:00");
}

/// A memo recorded onto a full disk: its file leads to /dev/full, whose
/// every write fails with ENOSPC.
class FullDiskMemoModel : public VoiceMemoViewModel {
public:
    // The base class picks the path and the link is placed there before the recorder opens it, so
    // the audio is written to the full device. The same path must be returned, or the recorder
    // would write an ordinary file.
    std::string newRecordingURL() override {
        const auto url = VoiceMemoViewModel::newRecordingURL();
        std::filesystem::create_symlink("/dev/full", url);
        return url;
    }
};

TEST_F(VoiceMemoStatesTest, AMemoThatCannotBeWrittenSaysThereIsNotEnoughSpaceAndLeavesNothing) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    quorvo::db::DatabaseManager::setupDatabase();
    auto full = std::make_shared<FullDiskMemoModel>();
    // Replaces the fixture's quiet screen, because this test needs a model that really starts a
    // recorder.
    screen = std::make_shared<VoiceMemoViewController>();
    screen->viewModel = full;
    window = show(screen);
    std::vector<VoiceRecordingState> states;
    full->recordingState.subscribe([&](VoiceRecordingState s) { states.push_back(s); }).disposed(full->disposeBag);
    full->startRecording();
    ui.advance(150ms);  // the screen takes a state once it has stood for 100 ms
    ui.settle(1s);
    // Exactly one `error` and no `started` before it: the failed write is noticed before the
    // recording is announced.
    EXPECT_EQ(states, std::vector<VoiceRecordingState>{VoiceRecordingState::error});
    ASSERT_TRUE(full->failure);
    // 640 is Cocoa's file error for a volume that is out of space.
    EXPECT_EQ(full->failure->code(), 640);
    ASSERT_NE(ui.visibleAlert(), nullptr) << ui.screen();
    EXPECT_EQ(ui.visibleAlert()->alertTitle(), "label.error");
    // A missing message becomes an empty string, so the search below fails with a readable result
    // instead of throwing.
    const auto message = ui.visibleAlert()->message().value_or("");
    EXPECT_NE(message.find("couldn\u2019t be saved because there isn\u2019t enough space"), std::string::npos)
        << message;
    const auto documents =
        platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::documentDirectory).front().path();
    // The iterator lists the link under its own name, so a link left behind would be caught even
    // though it points outside the directory.
    for (const auto& entry : std::filesystem::directory_iterator(documents)) {
        EXPECT_NE(entry.path().extension(), ".m4a") << "nothing half-written: " << entry.path();
    }
    EXPECT_TRUE(test::storedMemos().empty());
}

}  // namespace
