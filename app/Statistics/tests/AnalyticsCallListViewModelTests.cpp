// Selecting a call of the statistics call list: a local file plays at once,
// a download is waited for (and the wait is bounded), calls without usable
// audio say why; renames and deletions change the rows.
#include <gtest/gtest.h>

#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoStatistics/AnalyticsCallListViewModel.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/rx/DisposeBag.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using namespace std::chrono_literals;
using quorvo::sdk::Call;
using quorvo::sdk::NetworkResult;

namespace {

// Without a uri the call has no recordings at all; with an empty one it has a recording that lacks
// an address. The model answers the two cases with different banners.
Call backendCall(std::string id, std::optional<std::string> uri, std::optional<bool> processing = std::nullopt) {
    Call c;
    c.id = std::move(id);
    if (uri) {
        quorvo::sdk::Recording r;
        r.uri = *uri;
        r.filetype = quorvo::sdk::FileType::mp3;
        r.isAudioProcessing = processing;
        c.recordings = std::vector<quorvo::sdk::Recording>{r};
    }
    return c;
}

// Runs the model on fake services and a controlled clock. The fields `localFor` and `failure` are
// the answers that the services give, and a test can change them while the model waits. What the
// model does is collected in vectors, so order and repetition can be compared.
class CallListSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        AnalyticsCallListViewModel::Services s;
        s.fetchCall = [this](const std::string& id, auto completion) {
            fetched.push_back(id);
            pending = std::move(completion);
        };
        // Reads `localFor` at each call, so a test can let a file appear in the middle of a wait.
        s.localAudioFile = [this](const Call& c) -> std::optional<platform::URL> {
            if (c.id == localFor) return platform::URL::make("file:///cache/" + c.id + ".mp3");
            return std::nullopt;
        };
        s.download = [this](const Call& c) { downloads.push_back(c.id); };
        s.downloadFailure = [this](const Call&) { return failure; };
        s.cancelDownload = [this](const Call& c) { cancelled.push_back(c.id); };
        s.play = [this](const Call& c, const platform::URL& url) { played.push_back(c.id + " " + url.absoluteString()); };
        s.showBanner = [this](const std::string& t) { banners.push_back(t); };
        s.showSuccessBanner = [this](const std::string& t) { banners.push_back("success: " + t); };
        // Call "a" stands in rows 0 and 2 with "b" between them, so a change made by id has to
        // reach more than one row.
        model = std::make_shared<AnalyticsCallListViewModel>(
            std::vector<quorvo::sdk::AnalyticsCall>{call("a", local(2024, 3, 1)), call("b", local(2024, 3, 2)),
                                                    call("a", local(2024, 3, 3))},
            AnalyticsViewType::all, quorvo::sdk::DateRange{}, s);
        // The four signals write to one vector, which shows their order relative to each other as
        // well as their number.
        model->onStartedActivity.subscribe([this](auto) { events.push_back("started"); }).disposed(bag);
        model->onEndedActivity.subscribe([this](auto) { events.push_back("ended"); }).disposed(bag);
        model->onShowAudioPlayer.subscribe([this](auto) { events.push_back("player"); }).disposed(bag);
        model->onError.subscribe([this](const std::string& t) { events.push_back("error: " + t); }).disposed(bag);
    }
    void select(std::size_t row, NetworkResult<Call> result) {
        // Selecting a row calls the fake fetch at once, which fills `pending`; the next line
        // depends on that.
        model->selectCall(row);
        pending(std::move(result));
        world.runUntilIdle();
    }

    // Declared before the model, so it is destroyed after it and outlives the timers that the
    // model may still have running.
    platform::test::World world;
    std::shared_ptr<AnalyticsCallListViewModel> model;
    platform::rx::DisposeBag bag;
    std::function<void(NetworkResult<Call>)> pending;
    std::string localFor;
    std::optional<platform::Error> failure;
    std::vector<std::string> fetched, downloads, cancelled, played, banners, events;
};

}  // namespace

TEST_F(CallListSelectionTest, ALocalFilePlaysAtOnceWithoutADownload) {
    localFor = "b";
    select(1, NetworkResult<Call>::success(backendCall("b", "https://host/audio/k.mp3")));
    EXPECT_EQ(fetched, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(downloads.empty());
    EXPECT_EQ(played, (std::vector<std::string>{"b file:///cache/b.mp3"}));
    // The activity ends before the player is asked for, so the busy state is over when the player
    // appears.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "ended", "player"}));
}

TEST_F(CallListSelectionTest, ADownloadIsWaitedForEveryHalfSecondUntilItsFileIsThere) {
    select(0, NetworkResult<Call>::success(backendCall("a", "https://host/audio/k.mp3")));
    EXPECT_EQ(downloads, (std::vector<std::string>{"a"}));
    // The checks in these two seconds find no file, so nothing plays.
    world.advance(2s);
    EXPECT_TRUE(played.empty());
    localFor = "a";
    // The file is there from 2.0 s on, but the next check comes at 2.5 s: 499 ms later nothing has
    // played yet, and one more millisecond reaches the check.
    world.advance(499ms);
    EXPECT_TRUE(played.empty());
    world.advance(1ms);
    EXPECT_EQ(played, (std::vector<std::string>{"a file:///cache/a.mp3"}));
    EXPECT_EQ(events, (std::vector<std::string>{"started", "ended", "player"}));
}

TEST_F(CallListSelectionTest, ADownloadThatNeverCompletesEndsAfterItsTimeOut) {
    select(0, NetworkResult<Call>::success(backendCall("a", "https://host/audio/k.mp3")));
    world.advance(29s);
    // One second before the limit of 30 seconds the model is still waiting and has reported
    // nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"started"}));
    world.advance(1s);
    EXPECT_EQ(cancelled, (std::vector<std::string>{"a"}));
    // The error takes the place of "ended" here, so a listener that shows activity has to stop it
    // on either signal.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "started", "error: The recording could not be downloaded in time. Please try again."}));
    world.advance(10s);  // no more checks
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(CallListSelectionTest, AFailedDownloadEndsTheWaitWithItsError) {
    select(0, NetworkResult<Call>::success(backendCall("a", "https://host/audio/k.mp3")));
    // Set only after the wait has begun; the first check, at 500 ms, picks it up and ends the wait
    // long before the time limit.
    failure = quorvo::sdk::makeSDKError("RecordingsManager.Downloader", 404, "404 Error");
    world.advance(500ms);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "error: 404 Error"}));
    EXPECT_TRUE(played.empty());
}

TEST_F(CallListSelectionTest, WithoutUsableAudioTheBannerSaysWhy) {
    select(0, NetworkResult<Call>::success(backendCall("a", std::nullopt)));
    // This call does have a recording, but its uri is empty and its audio is still being
    // processed.
    select(0, NetworkResult<Call>::success(backendCall("a", "", true)));
    // The prefix comes from the fake showSuccessBanner, so it proves which of the two banner
    // services was used.
    EXPECT_EQ(banners, (std::vector<std::string>{
                           "This recording has no audio.",
                           "success: This recording is still being processed. If it takes long, "
                           "write to us at support@quorvo.app."}));
    // Missing audio is no error for the model: each selection ends normally and only the banner
    // gives the reason.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "ended", "started", "ended"}));
    EXPECT_TRUE(downloads.empty());
}

TEST_F(CallListSelectionTest, FetchFailuresAndCancellationsAreReported) {
    select(0, NetworkResult<Call>::failure(quorvo::sdk::makeSDKError("RecordingsService", 404, "Cursor not found"),
                                           false));
    select(0, NetworkResult<Call>::cancelled());
    // A cancelled request is reported with a text of its own rather than dropped. The second
    // "started" shows that the failure before it left the model ready for another selection.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "error: Cursor not found", "started",
                                                "error: The request was cancelled."}));
}

TEST_F(CallListSelectionTest, RenamesAndDeletionsChangeEveryRowOfTheCall) {
    model->applyLabel("a", "Renamed");
    EXPECT_EQ(model->analyticsCalls[0].label, "Renamed");
    EXPECT_EQ(model->analyticsCalls[2].label, "Renamed");
    // The row of "b" between them keeps its missing label, so the change goes by id and not to the
    // whole list.
    EXPECT_EQ(model->analyticsCalls[1].label, std::nullopt);
    model->removeCall("a");
    // One call removes both rows of "a": three rows become one. The assertion also guards the
    // access to row 0 below.
    ASSERT_EQ(model->analyticsCalls.size(), 1u);
    EXPECT_EQ(model->analyticsCalls[0].id, "b");
}
