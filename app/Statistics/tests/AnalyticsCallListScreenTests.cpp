// The statistics call list in a window: its header and rows, a tap that
// plays, taps ignored while a call is being prepared, and renames and
// deletions made elsewhere.
#include <gtest/gtest.h>

#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "QuorvoStatistics/AnalyticsCallListViewController.hpp"
#include "QuorvoStatistics/AnalyticsUsageViewController.hpp"
#include "StatisticsTestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using platform::ui::test::byId;
using platform::ui::test::byText;
using quorvo::sdk::CalendarType;
namespace notification = quorvo::recordings::notification;

namespace {

// Shows the call list in a test window with two calls of March 2024: c1 has no name, transcript or
// event, c2 has all three. Fetches do not finish by themselves; the test decides when by calling
// `pending`, and so controls how long the screen is busy.
class CallListScreenTest : public platform::ui::test::ScreenTest {
protected:
    void open(AnalyticsViewType type) {
        // Has to come before the dates are made and formatted, or expected texts such as the 9:30
        // of c1 would depend on the machine's settings.
        pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        AnalyticsCallListViewModel::Services s;
        // Records the request and keeps only the latest completion; a further fetch would replace
        // the one still waiting.
        s.fetchCall = [this](const std::string& id, auto completion) {
            fetched.push_back(id);
            pending = std::move(completion);
        };
        // Each call has a local file, so a successful fetch leads straight to playing, and the
        // download services can stay unset.
        s.localAudioFile = [](const quorvo::sdk::Call& c) { return platform::URL::make("file:///cache/" + c.id); };
        s.play = [this](const quorvo::sdk::Call& c, const platform::URL&) { played.push_back(c.id); };
        screen = std::make_shared<AnalyticsCallListViewController>();
        // The model must be in place before show() brings up the screen, which fills its header
        // and rows from it.
        screen->viewModel = std::make_shared<AnalyticsCallListViewModel>(
            std::vector<quorvo::sdk::AnalyticsCall>{
                call("c1", local(2024, 3, 4, 9, 30), 60, std::nullopt, std::nullopt),
                call("c2", local(2024, 3, 5, 14, 5), 60, "t", "Budget review", "meeting-1")},
            type, quorvo::sdk::DateRange{local(2024, 3, 1, 0), local(2024, 3, 31, 23, 59, 59), CalendarType::monthly},
            s);
        window = show(screen);
    }

    std::shared_ptr<AnalyticsCallListViewController> screen;
    std::shared_ptr<platform::ui::Window> window;
    // Empty until a tap has started a fetch; calling it before that throws std::bad_function_call.
    std::function<void(quorvo::sdk::NetworkResult<quorvo::sdk::Call>)> pending;
    std::vector<std::string> fetched, played;
};

}  // namespace

TEST_F(CallListScreenTest, TheHeaderNamesTheViewAndPeriodAndEachRowItsCall) {
    open(AnalyticsViewType::transcribed);
    EXPECT_EQ(ui.text(byId("AnalyticsCallListTitle")), "Transcribed calls");
    EXPECT_EQ(ui.text(byId("AnalyticsCallListPeriod")), "March 2024");
    EXPECT_EQ(ui.text(byId("AnalyticsCallListDone")), "Done");
    auto& first = ui.element(byId("AnalyticsCallRow-c1"));
    auto& second = ui.element(byId("AnalyticsCallRow-c2"));
    // Both rows use the same identifiers for their parts, so the search is kept inside one row's
    // subtree. It returns the text found and whether the view is hidden.
    auto textIn = [](platform::ui::View& row, std::string_view id) {
        // A std::function instead of auto, because the lambda calls itself by name to walk the
        // subviews depth first.
        std::function<platform::ui::View*(platform::ui::View&)> find = [&](platform::ui::View& v) -> platform::ui::View* {
            if (v.accessibilityIdentifier() == id) return &v;
            for (const auto& child : v.subviews()) {
                if (auto* found = find(*child)) return found;
            }
            return nullptr;
        };
        auto* v = find(row);
        return v ? std::make_pair(v->displayText(), v->isHidden()) : std::make_pair(std::string("<none>"), true);
    };
    EXPECT_EQ(textIn(first, "AnalyticsCallName").first, "Untitled");
    // The locale puts a narrow no-break space (U+202F) before AM; an ordinary space would not
    // compare equal.
    EXPECT_EQ(textIn(first, "AnalyticsCallDate").first, "Mar 4, 2024, 9:30\u202fAM");
    EXPECT_EQ(textIn(first, "AnalyticsCallTypeLabel").first, "CALL");
    EXPECT_TRUE(textIn(first, "AnalyticsCallTranscribed").second);
    EXPECT_EQ(textIn(second, "AnalyticsCallName").first, "Budget review");
    EXPECT_EQ(textIn(second, "AnalyticsCallTypeLabel").first, "EVENT");
    EXPECT_FALSE(textIn(second, "AnalyticsCallTranscribed").second);
    EXPECT_EQ(second.frame().size.height, 91);
}

// Done is a touch target around its title, which stays 12 points inside the
// header's corner; the rest of the list reads (Done's blue on the list's
// grey is the design).
TEST_F(CallListScreenTest, DoneIsATouchTargetAroundItsTitleAndTheListReads) {
    open(AnalyticsViewType::all);
    auto& done = dynamic_cast<platform::ui::Button&>(ui.element(byId("AnalyticsCallListDone")));
    EXPECT_GE(done.frame().width(), 44);
    EXPECT_GE(done.frame().height(), 44);
    auto& header = *done.superview();
    // The title's bounds are in its own coordinates and must be converted to the header's before
    // they are compared with the header's edges. The title is measured, not the button, because
    // the button's padding reaches beyond it.
    const auto title = done.titleLabel().convert(done.titleLabel().bounds(), &header);
    EXPECT_NEAR(title.minY(), 12, 0.01);
    EXPECT_NEAR(title.maxX(), header.bounds().width() - 12, 0.01);
    // The list's title begins 32 points under the text of Done, not under its padded button: 12
    // above the text, the text's height, then 32.
    EXPECT_NEAR(ui.element(byId("AnalyticsCallListTitle")).frame().minY(), 12 + title.height() + 32, 0.01);
    const auto lines = auditLines(ui);
    // Stops the test unless there is exactly one finding, so that lines[0] below exists.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("contrast Button #AnalyticsCallListDone")) << lines[0];
}

TEST_F(CallListScreenTest, ATapPlaysTheCallAndTapsWhileBusyAreIgnored) {
    open(AnalyticsViewType::all);
    int players = 0;
    // Declared after `players`, so it is destroyed first and the subscription ends before the
    // counter it refers to is gone.
    platform::rx::DisposeBag bag;
    screen->viewModel->onShowAudioPlayer.subscribe([&](auto) { ++players; }).disposed(bag);
    ui.tap(byId("AnalyticsCallRow-c2"));
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    ui.tap(byId("AnalyticsCallRow-c1"));  // ignored: c2 is being fetched
    EXPECT_EQ(fetched, (std::vector<std::string>{"c2"}));
    // Only the id is filled in, which is all that the fake file and play services read.
    quorvo::sdk::Call fetchedCall;
    fetchedCall.id = "c2";
    pending(quorvo::sdk::NetworkResult<quorvo::sdk::Call>::success(fetchedCall));
    ui.settle();
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(played, (std::vector<std::string>{"c2"}));
    EXPECT_EQ(players, 1);
}

TEST_F(CallListScreenTest, RenamesAndDeletionsUpdateTheRowsAndAskTheScreenToReload) {
    open(AnalyticsViewType::all);
    // Has to exist before the first post, since it counts only what is sent while it listens.
    quorvo::sdk::test::NotificationCounter refreshes(shouldRefreshAnalyticsScreenNotification);
    auto center = platform::NotificationCenter::defaultCenter();
    // The row is found by the id, so the notification's call needs no more than the id and the new
    // label.
    quorvo::sdk::Call renamed;
    renamed.id = "c1";
    renamed.label = "Renamed";
    center->post(std::string(notification::recordingLabelChanged), nullptr,
                 {{std::string(notification::updatedCallKey), renamed}});
    ui.settle();
    EXPECT_EQ(refreshes.count, 1);
    EXPECT_TRUE(ui.exists(byText("Renamed")));

    center->post(std::string(notification::recordingDeleted), nullptr, {});  // no id: nothing
    center->post(std::string(notification::recordingDeleted), nullptr,
                 {{std::string(notification::idKey), std::string("c2")}});
    ui.settle();
    // Two, not three: the rename and the deletion of c2 asked for one reload each, and the
    // deletion without an id asked for none.
    EXPECT_EQ(refreshes.count, 2);
    EXPECT_FALSE(ui.exists(byId("AnalyticsCallRow-c2")));
    EXPECT_TRUE(ui.exists(byId("AnalyticsCallRow-c1")));
}
