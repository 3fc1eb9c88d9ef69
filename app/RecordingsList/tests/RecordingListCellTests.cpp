// The recording row: what it shows for each kind of call, the duration and
// the badge, the ways a selected row gets its audio to the owner, and the
// list button's tap and long press.
#include "ListTestSupport.hpp"

#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;
using platform::ui::test::byId;

// Drives a row through configure, setSelected and its list button, and watches what comes out: the
// labels and icons, the paths it hands to its owner and the banner on screen. Rows that need no
// touch or selection are built bare; showRow puts the others in a window and collects their plays
// in the fixture. The store is made empty in SetUp, so a row works from the call it is given, the
// audio cache and the stubbed backend. Time is the test's own: runUntilIdle lets ready work run,
// and advanceSeconds brings in the delayed replies.
class ListCellTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // Comes after the base SetUp, which installs the bundle. It also sets `manager`, which the
        // download test asks for its running download.
        makeStore({});
    }
    void TearDown() override {
        signOut();
        // The second after the sign-out lets work still scheduled run while the fixture's members
        // are alive.
        advanceSeconds(1);
    }
    /// A row on screen, configured with `call`, reporting plays into `played`.
    std::shared_ptr<RecordingListTableViewCell> showRow(const sdk::Call& call) {
        auto screen = std::make_shared<platform::ui::ViewController>();
        // Held by the fixture because the returned row does not own its window. A second showRow
        // in a test replaces the first window.
        window = show(screen);
        auto row = std::make_shared<RecordingListTableViewCell>();
        row->setFrame({0, 100, 375, 80});
        screen->view()->addSubview(row);
        row->configure(call);
        // The path is kept instead of the whole URL, and the tests compare its ending, since the
        // cache folder lies under the test root.
        row->onShouldPlayRecording = [this](const platform::URL& url) { played.push_back(url.path()); };
        return row;
    }
    std::string banner() const { return ui::AlertManager::shared().currentBannerText(); }

    std::shared_ptr<platform::ui::Window> window;
    // Collects over the whole test, not per row: a count that stays at 1 after a second row was
    // tapped means that row played nothing.
    std::vector<std::string> played;
};

TEST_F(ListCellTest, TheKindOfTheCallChoosesTheIconAndCaption) {
    struct Case {
        const char* name;
        sdk::Call call;
        const char* image;
        const char* caption;
    };
    // Takes the call by value and returns the changed copy, so a meeting can be added inside the
    // table below.
    auto meeting = [](sdk::Call call, std::optional<std::string> id) {
        call.meeting = sdk::CallMeeting{id, "Weekly"};
        return call;
    };
    // The recording's type decides when there is one. Without a type, or without a recording
    // (duration -1), a meeting counts as an event if it has an id; a meeting with no id falls back
    // to a call.
    const std::vector<Case> cases{
        {"phone", makeCall("a", {}, 5, sdk::RecordingType::phoneRecording), "iconCall", "CALL"},
        {"memo", makeCall("b", {}, 5, sdk::RecordingType::voiceRecording), "iconMemo", "MEMO"},
        {"event", makeCall("c", {}, 5, sdk::RecordingType::event), "Icon.Calendar2Selected", "EVENT"},
        {"all", makeCall("d", {}, 5, sdk::RecordingType::all), "iconCall", "CALL"},
        {"no type, meeting id", meeting(makeCall("e"), "m1"), "Icon.Calendar2Selected", "EVENT"},
        {"no recording, meeting id", meeting(makeCall("f", {}, -1), "m1"), "Icon.Calendar2Selected", "EVENT"},
        {"no recording, meeting without id", meeting(makeCall("g", {}, -1), std::nullopt), "iconCall", "CALL"},
    };
    // One row takes the cases in turn, as a reused cell would, so an icon left over from the case
    // before would fail the next one.
    RecordingListTableViewCell row;
    for (const auto& c : cases) {
        row.configure(c.call);
        ASSERT_TRUE(row.typeImageView->image()) << c.name;
        EXPECT_EQ(row.typeImageView->image()->name(), c.image) << c.name;
        EXPECT_EQ(row.typeLabel->text(), c.caption) << c.name;
    }
}

TEST_F(ListCellTest, NameDateDurationAndTheTranscribedBadge) {
    RecordingListTableViewCell row;
    // 3599 seconds is 59 minutes and 59 seconds, the last length shown without hours; the 3600
    // below turns into 1:00:00. The missing label gives "Untitled".
    row.configure(makeCall("a", {}, 3599));
    EXPECT_EQ(row.nameLabel->text(), "Untitled");
    EXPECT_EQ(row.durationLabel->text(), "59:59");
    EXPECT_FALSE(row.dateLabel->text().empty());
    EXPECT_TRUE(row.transcribedLabel->isHidden());
    EXPECT_TRUE(row.unreadIcon->isHidden());

    auto call = makeCall("b", "Budget", 3600);
    call.transcription = sdk::FileTranscription{sdk::FileTranscriptionStatus::failed};
    row.configure(call);
    EXPECT_EQ(row.nameLabel->text(), "Budget");
    EXPECT_EQ(row.durationLabel->text(), "1:00:00");
    EXPECT_FALSE(row.transcribedLabel->isHidden()) << "a failed transcription still shows the badge";
    EXPECT_EQ(row.stackView->arrangedSubviews().size(), 3u);
    row.configure(call);
    EXPECT_EQ(row.stackView->arrangedSubviews().size(), 3u) << "the badge is added once";

    // The same row now gets a call with no recording: the duration text is emptied, not shown as
    // zero.
    row.configure(makeCall("c", {}, -1));
    EXPECT_EQ(row.durationLabel->text(), "");
    EXPECT_TRUE(row.transcribedLabel->isHidden());
    // The badge is taken out of the stack as well as hidden; a hidden view would still count among
    // the arranged subviews.
    EXPECT_EQ(row.stackView->arrangedSubviews().size(), 2u);

    // Clears the row's recording but leaves its labels as the call before set them; that call had
    // no label, hence "Untitled".
    row.configure(std::nullopt);
    EXPECT_FALSE(row.recording);
    EXPECT_EQ(row.nameLabel->text(), "Untitled") << "nothing else changes without a call";
}

TEST_F(ListCellTest, ALocalFilePlaysUnlessThePlayerHoldsThisVeryCall) {
    const auto call = makeCall("c1", "Local");
    // The call's address is empty, so a play can come only from this cached file.
    cacheAudio("c1");
    auto row = showRow(call);
    row->setSelected(true, false);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].ends_with("/c1.mp3"));

    player::AudioPlayerManager::shared()->call = call;  // stopped, but this call
    row->setSelected(false, false);
    row->setSelected(true, false);
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(ListCellTest, ARemoteFileIsDownloadedAndPlaysIfTheRowIsStillSelected) {
    // The two-second delay leaves a moment in which the download is under way: runUntilIdle sends
    // the request without passing time, and advanceSeconds(3) then brings the reply.
    serve("GET", "/audio/c1.mp3", StubResponse{200, {{"Content-Type", "audio/mpeg"}}, "ID3-bytes", 2s});
    serve("GET", "/audio/c2.mp3", StubResponse{200, {{"Content-Type", "audio/mpeg"}}, "ID3-bytes", 2s});
    auto row = showRow(makeCall("c1", {}, 12, {}, "https://media.test/audio/c1.mp3"));
    row->setSelected(true, false);
    world.runUntilIdle();
    EXPECT_TRUE(row->activityIndicator->isAnimating());
    EXPECT_TRUE(manager->audioDownload("c1"));
    advanceSeconds(3);
    EXPECT_FALSE(row->activityIndicator->isAnimating());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].ends_with("/c1.mp3"));

    // Deselected before the file arrives: the spinner stops, nothing plays.
    auto other = showRow(makeCall("c2", {}, 12, {}, "https://media.test/audio/c2.mp3"));
    other->setSelected(true, false);
    world.runUntilIdle();
    other->setSelected(false, false);
    advanceSeconds(3);
    EXPECT_FALSE(other->activityIndicator->isAnimating());
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(ListCellTest, AFailedDownloadStopsTheSpinnerAndTheNextTapDownloadsAgain) {
    auto row = showRow(makeCall("c1", {}, 12, {}, "https://media.test/audio/c1.mp3"));
    // Offline, then a backend that fails: the row stops waiting once the download has ended.
    platform::net::setNetworkPath(platform::NetworkPathStatus::unsatisfied, {});
    row->setSelected(true, false);
    world.runUntilIdle();
    // The offline attempt ends within this second and no reply is stubbed for it yet.
    advanceSeconds(1);
    EXPECT_FALSE(row->activityIndicator->isAnimating()) << "offline";
    platform::net::setNetworkPath(platform::NetworkPathStatus::satisfied, {platform::NetworkInterface::wifi});
    serve("GET", "/audio/c1.mp3", StubResponse{500, {}, "Internal error", 1s});
    // Deselecting and selecting the same row stands for the next tap. Keeping the row shows that a
    // failed attempt leaves no state behind that blocks another.
    row->setSelected(false, false);
    row->setSelected(true, false);
    world.runUntilIdle();
    EXPECT_TRUE(row->activityIndicator->isAnimating());
    advanceSeconds(2);
    EXPECT_FALSE(row->activityIndicator->isAnimating()) << "a 500";
    EXPECT_TRUE(played.empty());

    // Takes the place of the 500 for the same path, so the third attempt can succeed.
    serve("GET", "/audio/c1.mp3", StubResponse{200, {{"Content-Type", "audio/mpeg"}}, "ID3-bytes", 1s});
    row->setSelected(false, false);
    row->setSelected(true, false);
    world.runUntilIdle();
    advanceSeconds(2);
    EXPECT_FALSE(row->activityIndicator->isAnimating());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].ends_with("/c1.mp3"));
}

TEST_F(ListCellTest, WithoutAnAddressTheRowExplainsWhy) {
    // makeCall leaves the address empty, and the processing flag then picks which explanation the
    // banner gives.
    auto processing = makeCall("p1");
    (*processing.recordings)[0].isAudioProcessing = true;
    showRow(processing)->setSelected(true, false);
    EXPECT_EQ(banner(),
              "This recording is still being processed. If it takes long, write to us at help@quorvo.test.");

    useBundle(R"({"CFBundleName":"Quorvo","Support Email":42})");  // not a text: an empty argument
    // The call is the same and only the bundle differs, so the address in the text is looked up
    // when the row is tapped.
    showRow(processing)->setSelected(true, false);
    EXPECT_EQ(banner(), "This recording is still being processed. If it takes long, write to us at .");

    showRow(makeCall("n1", {}, -1))->setSelected(true, false);
    EXPECT_EQ(banner(), "This recording has no audio.");
    EXPECT_TRUE(played.empty());
}

TEST_F(ListCellTest, TheListButtonAddsOnATapAndAsksToRemoveOnceAPress) {
    auto row = showRow(makeCall("c1"));
    int adds = 0, removes = 0;
    row->onAddToFavorites = [&] { ++adds; };
    row->onRemoveFromFavorites = [&] { ++removes; };
    // The flag is set by hand, and updateFavoriteButton brings the icon in line with it.
    row->hasCategory = false;
    row->updateFavoriteButton();
    EXPECT_EQ(row->favoriteButton->image(platform::ui::ControlStates::normal)->name(), "addToFavoritesIcon");
    row->hasCategory = true;
    row->updateFavoriteButton();
    EXPECT_EQ(row->favoriteButton->image(platform::ui::ControlStates::normal)->name(), "inFavoritesIcon");

    // The row is still marked as being in a list here, and a tap adds all the same; removal is
    // asked for by the long press.
    ui.tap(byId("RecordingFavoriteButton"));
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(platform::services::Leanplum::trackedEvents().back().name, "Adding_recording_to_folder");
    // The recogniser reports the press when it begins and when it ends.
    ui.longPress(byId("RecordingFavoriteButton"));
    // One removal for the two reports, and the unchanged count of adds shows that lifting the
    // finger is not taken as a tap as well.
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(adds, 1);
}

}  // namespace
}  // namespace quorvo::recordings::test
