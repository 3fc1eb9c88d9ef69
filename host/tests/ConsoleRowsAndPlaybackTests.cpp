// The console as a person uses it on a long list under a navigation bar (a
// country picker) and beside a recording that plays: a tap scrolls a row out
// from under the bar first, tapRow finds a row by its text, a failed tap or
// wait prints the views around what was asked for, and settle ends the
// interface's animations without playing the recording on.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "host/CommandInterpreter.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::host {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Outcome = CommandInterpreter::Outcome;

// Sixty countries, "United Arab Emirates" and "United Kingdom" in the
// middle and "Zambia" near the end; a tap on one names it.
class Countries : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> names;
    std::string picked;

    Countries() {
        for (int i = 0; i < 60; ++i) names.push_back("Country " + std::to_string(i));
        names[19] = "United Arab Emirates";
        names[20] = "United Kingdom";
        names[55] = "Zambia";
    }
    long numberOfSections(TableView&) override { return 1; }
    long numberOfRows(TableView&, long) override { return static_cast<long>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("country", p);
        cell->textLabel().setText(names[static_cast<std::size_t>(p.row)]);
        return cell;
    }
    void didSelectRow(TableView&, IndexPath p) override { picked = names[static_cast<std::size_t>(p.row)]; }
};

// The list fills the screen and runs under the navigation bar (its insets
// are not adjusted for it), as a picker whose bar lets the rows show through.
class CountryPicker : public ViewController {
public:
    std::shared_ptr<Countries> countries = std::make_shared<Countries>();
    std::shared_ptr<TableView> table;

    void viewDidLoad() override {
        setTitle("Country");
        table = std::make_shared<TableView>(Rect{0, 0, 393, 852}, TableViewStyle::plain);
        table->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
        table->setRowHeight(44);
        table->registerCell<TableViewCell>("country");
        table->setAccessibilityIdentifier("countries");
        table->setDataSource(countries);
        table->setDelegate(countries);
        view()->addSubview(table);
    }
};

class ConsoleRowsTest : public ::testing::Test {
protected:
    platform::test::World world;
    test::Driver ui;
    std::ostringstream out, err;
    CommandInterpreter commands{ui, out, err};
    std::shared_ptr<CountryPicker> picker = std::make_shared<CountryPicker>();
    std::shared_ptr<Window> window;

    void SetUp() override {
        window = std::make_shared<Window>();
        window->setRootViewController(std::make_shared<NavigationController>(picker));
        window->makeKeyAndVisible();
        ui.settle();
    }
    // Scrolls the list so that `row` lies under the navigation bar.
    void putUnderTheBar(int row) {
        picker->table->setContentOffset({0, row * 44.0 - 60}, false);
        ui.runUntilIdle();
    }
};

TEST_F(ConsoleRowsTest, ATapOnARowUnderTheBarScrollsItIntoViewFirst) {
    putUnderTheBar(20);
    // The row is on screen, but the bar takes a touch at its centre.
    EXPECT_THROW(ui.tap(test::byText("United Kingdom")), test::DriverError);
    EXPECT_EQ(commands.execute("tap \"United Kingdom\""), Outcome::done) << err.str();
    EXPECT_EQ(picker->countries->picked, "United Kingdom");
    // tapRow by place does the same for a row under the bar.
    putUnderTheBar(19);
    EXPECT_EQ(commands.execute("tapRow countries 0 19"), Outcome::done) << err.str();
    EXPECT_EQ(picker->countries->picked, "United Arab Emirates");
}

TEST_F(ConsoleRowsTest, TapRowFindsARowByItsTextAnywhereInTheList) {
    // Zambia is far below the screen: no cell shows it until the list scrolls.
    EXPECT_FALSE(ui.exists(test::byText("Zambia")));
    EXPECT_EQ(commands.execute("tapRow countries Zambia"), Outcome::done) << err.str();
    EXPECT_EQ(picker->countries->picked, "Zambia");
    EXPECT_EQ(commands.execute("tapRow countries \"United Kingdom\""), Outcome::done) << err.str();
    EXPECT_EQ(picker->countries->picked, "United Kingdom");

    const auto offset = picker->table->contentOffset();
    EXPECT_EQ(commands.execute("tapRow countries Atlantis"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("tapRow: no row of countries shows Atlantis"));
    EXPECT_EQ(picker->table->contentOffset().y, offset.y);  // left where it was
    EXPECT_EQ(commands.execute("tapRow countries 0"), Outcome::failed);
    EXPECT_EQ(commands.execute("tapRow countries 0 x"), Outcome::invalid);
    EXPECT_EQ(commands.execute("tapRow countries 0 1 2"), Outcome::invalid);
}

// A tap names what a person sees: a row far down the list is scrolled to
// as a person scrolls to it, wherever it is, and tapped; text shown twice
// still asks which one; a text no row shows fails with the rows whose text
// is close, not views that merely hold a few of its letters.
TEST_F(ConsoleRowsTest, ATapByTextReachesARowAnywhereInTheList) {
    EXPECT_FALSE(ui.exists(test::byText("Zambia")));
    EXPECT_EQ(commands.execute("tap Zambia"), Outcome::done) << err.str();
    EXPECT_EQ(picker->countries->picked, "Zambia");
    EXPECT_EQ(commands.execute("tap \"Country 2\""), Outcome::done) << err.str();
    EXPECT_EQ(picker->countries->picked, "Country 2");

    picker->countries->names[40] = "Country 2";
    picker->table->reloadData();
    ui.runUntilIdle();
    const auto offset = picker->table->contentOffset();
    err.str("");
    EXPECT_EQ(commands.execute("tap \"Country 59 with Dana\""), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("tap: No visible view with text \"Country 59 with Dana\".\nOn screen, matching"));
    EXPECT_EQ(picker->table->contentOffset().y, offset.y);  // left where it was
    EXPECT_THAT(err.str(), HasSubstr("\"Country "));
    EXPECT_THAT(err.str(), Not(HasSubstr("\"United")));
}

// A failing verb prints its reason and the few views that bear on it, and
// never the whole tree: `back` with no back button, `expect` of a view not
// there, a wrong text, a look at a share sheet that is not up.
TEST_F(ConsoleRowsTest, FailingVerbsPrintTheirReasonAndAFewViewsNotTheScreen) {
    const std::pair<const char*, const char*> failures[] = {
        {"back", "back: no back button on screen (in front: CountryPicker)."},
        {"expect nowhere", "expect: nowhere is not on screen.\nNo view on screen matches nowhere in part"},
        {"expect countries Atlantis", "expect: countries reads \"\", not \"Atlantis\": TableView #countries"},
        {"shared", "shared: no share sheet in front (in front: CountryPicker)."},
        {"longPress nowhere", "longPress: No visible view with text \"nowhere\".\nNo view on screen matches nowhere"},
    };
    for (const auto& [line, message] : failures) {
        err.str("");
        EXPECT_EQ(commands.execute(line), Outcome::failed) << line;
        EXPECT_THAT(err.str(), StartsWith(message)) << line;
        EXPECT_THAT(err.str(), Not(HasSubstr("Screen:"))) << line;
        const std::string printed = err.str();
        EXPECT_LT(std::ranges::count(printed, '\n'), 16) << line << "\n" << printed;
    }
}

// `ids` names what a script can name on the screen in front: each
// identifier once, with its kind and text, and how many rows repeat it.
TEST_F(ConsoleRowsTest, IdsListsTheIdentifiersOfTheScreenInFront) {
    EXPECT_EQ(commands.execute("ids"), Outcome::done) << err.str();
    EXPECT_THAT(out.str(), StartsWith("ids: "));
    EXPECT_THAT(out.str(), HasSubstr("identifiers on the screen in front (in front: CountryPicker)"));
    EXPECT_THAT(out.str(), HasSubstr("\n  countries "));
    EXPECT_THAT(out.str(), HasSubstr("TableView #countries"));
    EXPECT_EQ(commands.execute("ids now"), Outcome::invalid);
}

TEST_F(ConsoleRowsTest, AFailedTapOrWaitPrintsTheViewsAroundWhatWasAskedForNotTheWholeTree) {
    putUnderTheBar(20);
    EXPECT_EQ(commands.execute("tap \"United Kingdon\""), Outcome::failed);
    const std::string tapped = err.str();
    EXPECT_THAT(tapped, StartsWith("tap: No visible view with text \"United Kingdon\".\n"
                                   "On screen, matching \"United Kingdon\" in part (screen prints the whole tree):\n"));
    EXPECT_THAT(tapped, HasSubstr("\"United Kingdom\""));
    EXPECT_THAT(tapped, HasSubstr("\"United Arab Emirates\""));
    EXPECT_THAT(tapped, Not(HasSubstr("Country 21")));
    EXPECT_THAT(tapped, Not(HasSubstr("Screen:")));

    // The first row cannot come out from under the bar (the list is at its
    // top): the failure names what covers it.
    err.str("");
    picker->table->setContentOffset({0, 0}, false);
    ui.runUntilIdle();
    EXPECT_EQ(commands.execute("tap \"Country 1\""), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("is covered by"));
    EXPECT_THAT(err.str(), HasSubstr("\nCovering it at its centre: NavigationBar \"Country\""));

    err.str("");
    putUnderTheBar(20);
    EXPECT_EQ(commands.execute("wait Kingdom 1"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("wait: Kingdom did not appear within 1 s.\nOn screen, matching Kingdom"));
    EXPECT_THAT(err.str(), HasSubstr("\"United Kingdom\""));
    // A screen presented over the list is the front screen: what lies under
    // it is not listed.
    auto sheet = std::make_shared<ViewController>();
    auto title = std::make_shared<Label>(Rect{16, 200, 300, 30});
    title->setText("Kingdom of Sheets");
    sheet->view()->addSubview(title);
    window->rootViewController()->present(sheet, false);
    ui.settle();
    err.str("");
    EXPECT_EQ(commands.execute("tap Kingdom"), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("\"Kingdom of Sheets\""));
    EXPECT_THAT(err.str(), Not(HasSubstr("\"United Kingdom\"")));

    err.str("");
    EXPECT_EQ(commands.execute("wait nothingLikeIt 0.5"), Outcome::failed);
    EXPECT_EQ(err.str(), "wait: nothingLikeIt did not appear within 0.5 s.\n"
                         "No view on screen matches nothingLikeIt in part (screen prints the whole tree).\n");
}

// A recording plays while its screen shows progress: a timer moves a bar
// with a short animation at every tick, as the player's scrubber does.
class ConsolePlaybackTest : public ::testing::Test {
protected:
    platform::test::World world;
    test::Driver ui;
    std::ostringstream out, err;
    CommandInterpreter commands{ui, out, err};
    std::shared_ptr<Window> window;
    std::shared_ptr<View> progress;
    std::shared_ptr<platform::Timer> ticks;
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "console-playback.wav";

    void SetUp() override {
        {
            platform::av::AudioFileWriter writer(file, platform::av::AudioFileFormat::wav, 8000, 1);
            const std::vector<std::int16_t> silence(8000 * 30, 0);
            writer.write(silence);
            writer.finish();
        }
        auto screen = std::make_shared<ViewController>();
        window = std::make_shared<Window>();
        window->setRootViewController(std::make_shared<NavigationController>(screen));
        window->makeKeyAndVisible();
        progress = std::make_shared<View>(Rect{0, 400, 10, 4});
        screen->view()->addSubview(progress);
        ui.settle();
        ticks = platform::Timer::scheduledTimer(0.1, true, [this](platform::Timer&) {
            View::animate(0.25, [this] { progress->setAlpha(progress->alpha() > 0.5 ? 0.4 : 1.0); });
        });
        platform::RunLoop::main().add(ticks, platform::RunLoop::Mode::common);
        player::AudioPlayerManager::shared()->load(platform::URL::fileURL(file.string()));
    }
    void TearDown() override {
        ticks->invalidate();
        player::AudioPlayerManager::shared()->unload();
        std::filesystem::remove(file);
    }
};

TEST_F(ConsolePlaybackTest, SettleEndsTheTransitionsButDoesNotPlayTheRecordingOn) {
    auto engine = player::AudioPlayerManager::shared();
    ASSERT_TRUE(engine->player && engine->player->isPlaying());
    // A push runs beside the recording: settle ends it and the animations
    // running with it, and leaves the recording near where it was.
    auto next = std::make_shared<ViewController>();
    next->setTitle("Next");
    auto* navigation = dynamic_cast<NavigationController*>(window->rootViewController().get());
    navigation->pushViewController(next, true);
    EXPECT_EQ(commands.execute("settle"), Outcome::done) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("; a recording plays on (advance or wait plays it further)"));
    EXPECT_EQ(navigation->topViewController(), next.get());
    EXPECT_TRUE(next->view()->window() != nullptr);
    EXPECT_TRUE(engine->player->isPlaying());
    EXPECT_LT(engine->player->currentTime(), 1.0);

    // Paused, the progress stops with it: settle ends the last animation.
    engine->pause();
    ticks->invalidate();
    out.str("");
    EXPECT_EQ(commands.execute("settle"), Outcome::done) << err.str();
    EXPECT_THAT(out.str(), StartsWith("settle: the clock moved 0"));
    EXPECT_THAT(out.str(), Not(HasSubstr("a recording plays on")));
    EXPECT_TRUE(ui.atRest());
}

}  // namespace
}  // namespace quorvo::host
