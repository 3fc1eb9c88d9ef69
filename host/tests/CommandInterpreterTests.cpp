// The host's commands on a small screen of their own: a home screen with a
// field, a delayed greeting, a swipe area, an alert and a pushed list.
#include <fmt/core.h>
#include <gmock/gmock.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Dependencies/DependencyValues.hpp"
#include "Tinglet/Tinglet.hpp"
#include "host/AppLog.hpp"
#include "host/CommandInterpreter.hpp"
#include "ScreenAuditLog.hpp"
#include "platform/av/AudioSession.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/services/StoreReviewController.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/testing/World.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/core/Console.hpp"
#include "platform/uikit/SystemPermissionAlerts.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"

using platform::ui::test::byId;

namespace quorvo::host {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Outcome = CommandInterpreter::Outcome;

// Fifty rows "r0".."r49"; a tap reports the row's name.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // Must be set before a row can be tapped: didSelectRow calls it without a check, and calling
    // an empty std::function throws std::bad_function_call.
    std::function<void(std::string)> picked;

    long numberOfSections(TableView&) override { return 1; }
    long numberOfRows(TableView&, long) override { return 50; }
    // Text and identifier are both written on each call, because a dequeued cell may have served
    // another row and would otherwise still carry that row's name. Row 30 gets the text "r30" and
    // the identifier "row-r30", and the scripts address rows by the second.
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("row", p);
        const auto name = "r" + std::to_string(p.row);
        cell->textLabel().setText(name);
        cell->textLabel().setAccessibilityIdentifier("row-" + name);
        return cell;
    }
    void didSelectRow(TableView&, IndexPath p) override { picked("Picked r" + std::to_string(p.row)); }
};

// The pushed screen. Its rows object exists from construction, before viewDidLoad runs, so whoever
// makes the screen can set rows->picked first and push afterwards.
class ListScreen : public ViewController {
public:
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();

    void viewDidLoad() override {
        // Fifty rows of 44 points make 2200 points of content in a table 600 points high, so about
        // fourteen rows fit at once. Rows such as r30 or r49 have to be scrolled to, which the
        // scroll, tapRow and tapInRow tests rely on.
        auto table = std::make_shared<TableView>(Rect{0, 0, 393, 600}, TableViewStyle::plain);
        table->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
        table->setRowHeight(44);
        // The name must be the one Rows::cellForRow dequeues with, and the registration comes
        // before the data source is set, so that no cell is asked for under an unknown name.
        table->registerCell<TableViewCell>("row");
        table->setAccessibilityIdentifier("list");
        table->setDataSource(rows);
        table->setDelegate(rows);
        view()->addSubview(table);
    }
};

// The first screen of each fixture test. Its identifiers, texts and frames are written out in the
// scripts and in the expected audit output, so a change to one here has to be carried into those
// strings. The actions report through the one greeting label by way of show, and they hold a plain
// this, so the screen has to be alive when they run; the fixture's window keeps it.
class HomeScreen : public ViewController {
public:
    void viewDidLoad() override {
        setTitle("Home");
        // The height of 34 points is wanted: it is below the 44 x 44 that audit asks for, and the
        // audit tests expect exactly that "small" finding on this field.
        auto name = add<TextField>(Rect{16, 120, 300, 34}, "nameField");
        name->setPlaceholder("Name");
        greeting_ = add<Label>(Rect{16, 230, 300, 21}, "greeting");
        // Hidden until the first show, so that a script can tell "not on screen" from "reads
        // another text".
        greeting_->setHidden(true);
        button("greetButton", "Greet", 170, [this, name] {
            // The field is read when the two seconds are over and not at the tap, so a name typed
            // in between would be the one greeted. The delay runs on the world's virtual clock: a
            // script passes it with advance or wait.
            platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + 2.0, [this, name] {
                show("Hello, " + name->text());
            });
        });
        button("listButton", "Rows", 280, [this] {
            // A new list for each tap. picked is set before the push, since a row can be tapped as
            // soon as the list is up; the text it shows lands on the home screen's label and can
            // be read after going back.
            auto list = std::make_shared<ListScreen>();
            list->setTitle("Rows");
            list->rows->picked = [this](std::string text) { show(std::move(text)); };
            navigationController()->pushViewController(list, true);
        });
        button("askButton", "Ask", 330, [this] {
            auto alert = AlertController::make("Delete?", "It cannot be undone.", AlertControllerStyle::alert);
            // Cancel has no handler, so answering with it closes the alert and leaves the greeting
            // as it was; Delete shows "Deleted".
            alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
            alert->addAction(
                AlertAction::make("Delete", AlertActionStyle::destructive, [this](AlertAction&) { show("Deleted"); }));
            present(alert, true);
        });
        // The recogniser takes the left direction alone, so the greeting "Swiped left" also proves
        // that the command passed the direction on.
        auto area = add<View>(Rect{16, 400, 300, 100}, "swipeArea");
        auto swipe = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { show("Swiped left"); });
        swipe->direction = SwipeDirection::left;
        area->addGestureRecognizer(swipe);
    }

private:
    // Makes a view of the wanted type, names it and puts it on the screen. The screen's view keeps
    // it as a subview; the returned pointer is for further setup and may be dropped.
    template <class V>
    std::shared_ptr<V> add(Rect frame, const std::string& id) {
        auto v = std::make_shared<V>(frame);
        v->setAccessibilityIdentifier(id);
        view()->addSubview(v);
        return v;
    }
    // At 120 x 44 a button just meets the audit's least size, so the buttons add nothing to the
    // three findings the audit tests count on the home screen. The control passed to the target is
    // dropped, as the actions don't need it.
    void button(const std::string& id, const std::string& title, double y, std::function<void()> action) {
        auto b = add<Button>(Rect{16, y, 120, 44}, id);
        b->setTitle(title);
        b->addTarget([action = std::move(action)](Control&) { action(); }, ControlEvent::touchUpInside);
    }
    // Replaces whatever was shown before, so a script reads the result of the latest action. The
    // label is not hidden again afterwards, which is why a later check has to compare the text and
    // not just look for the label.
    void show(std::string text) {
        greeting_->setText(std::move(text));
        greeting_->setHidden(false);
    }
    std::shared_ptr<Label> greeting_;
};

// The order of the members matters. The world comes first, so it is there before the driver and
// the window and goes after them; the interpreter takes the driver and both streams by reference
// and must be declared below them. GoogleTest builds a new fixture for each test, so no screen
// state or printed text carries over from one to the next through these members.
class CommandInterpreterTest : public ::testing::Test {
protected:
    platform::test::World world;
    test::Driver ui;
    // Both streams collect what is printed over a whole test. A test that compares later output
    // exactly, or from its start, empties them first with str("").
    std::ostringstream out, err;
    CommandInterpreter commands{ui, out, err};
    std::shared_ptr<Window> window;

    // The window has to be key and visible before the driver can find anything on it. The settle
    // at the end lets the screen come to rest, so that a test's first command meets a still home
    // screen.
    void SetUp() override {
        window = std::make_shared<Window>();
        window->setRootViewController(std::make_shared<NavigationController>(std::make_shared<HomeScreen>()));
        window->makeKeyAndVisible();
        ui.settle();
    }

    // Runs the text as a script file would be run. "demo.txt" is the name that failures carry with
    // the line's number, as in "demo.txt:3: expect: ...". Returns 0 when the script ends well and
    // CommandInterpreter::exitFailed when a command fails.
    int script(const std::string& text) {
        std::istringstream in(text);
        return commands.runScript(in, "demo.txt");
    }
};

// One script through the common commands, each checked by what the next expect reads.
TEST_F(CommandInterpreterTest, AScriptDrivesTheScreenWithEveryCommand) {
    const auto start = world.now();
    // The greeting is due 2 s after the tap: advance takes 1.5 s, the name field is checked
    // meanwhile, and wait has 1 s left to find it, of which it needs 0.5 s. An unquoted text runs
    // to the end of its line ("Ada Lovelace"), quotes around a text are not part of it, and ''
    // stands for the empty text. At the bottom the table's top is at 1600 points, so rows 36 to 49
    // are in view, r47 and r49 among them.
    EXPECT_EQ(script("# the greeting comes two seconds after the tap\n"
                     "type nameField Ada Lovelace\n"
                     "tap greetButton\n"
                     "advance 1.5\n"
                     "\n"
                     "expect nameField Ada Lovelace\n"
                     "wait greeting 1\n"
                     "expect greeting \"Hello, Ada Lovelace\"\n"
                     "clear nameField\n"
                     "expect nameField ''\n"
                     "tap listButton\n"
                     "settle\n"
                     "scroll list bottom\n"
                     "settle\n"
                     "expect row-r49 r49\n"
                     "tapRow list 0 47\n"
                     "back\n"
                     "settle\n"
                     "expect greeting Picked r47\n"
                     "swipe swipeArea left\n"
                     "expect greeting Swiped left\n"
                     "tap askButton\n"
                     "settle\n"
                     "alert Delete\n"
                     "settle\n"
                     "expect greeting Deleted\n"
                     "quit\n"
                     "tap greetButton\n"),
              0)
        << err.str();
    // Success is more than the exit code: nothing may have been written to the error stream on the
    // way.
    EXPECT_EQ(err.str(), "");
    // The greeting appeared at 2 s: wait looked in 100 ms steps of virtual time.
    EXPECT_GE(world.now() - start, 2s);
}

TEST_F(CommandInterpreterTest, TapInRowTouchesTheNamedViewOfOneRow) {
    // Row 30 begins at 30 x 44 = 1320 points, well below the 600 the table shows, so the command
    // has to bring the row into view before it can touch the label in it.
    EXPECT_EQ(script("tap listButton\n"
                     "settle\n"
                     "tapInRow list 0 30 row-r30\n"
                     "back\n"
                     "settle\n"
                     "expect greeting Picked r30\n"),
              0)
        << err.str();
    // The script above went back to the home screen, so the list is opened again for the cases
    // that must fail on a table that is there.
    EXPECT_EQ(commands.execute("tap listButton"), Outcome::done);
    ui.settle();
    // row-r4 is on screen, but in row 4. The search stays inside the row that was named, and so
    // the command fails and does not tap the neighbour.
    EXPECT_EQ(commands.execute("tapInRow list 0 3 row-r4"), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("no row-r4 in row 3 of list"));
    // Row 50 is one past the last, a well-formed line that the screen can't fulfil: failed. A
    // section that is no number makes the line itself wrong: invalid. The same division runs
    // through the other tests.
    EXPECT_EQ(commands.execute("tapInRow list 0 50 row-r4"), Outcome::failed);
    EXPECT_EQ(commands.execute("tapInRow list x 1 row-r1"), Outcome::invalid);
}

// Without a level the command opens the menu with the staff pages; "regular" has to be asked for.
TEST_F(CommandInterpreterTest, SecretMenuOpensTheDeveloperMenuAtTheLevelAsked) {
    // A regular user's menu has the identifiers but no staff pages.
    EXPECT_EQ(commands.execute("secretMenu regular"), Outcome::done) << err.str();
    EXPECT_EQ(commands.execute("screen"), Outcome::done);
    EXPECT_THAT(out.str(), HasSubstr("🆔 IDs"));
    EXPECT_THAT(out.str(), Not(HasSubstr("📦 XBundle")));
    out.str("");
    // Closed and opened again at the staff level: the staff pages are there.
    // The menu's close by its identifier, its rows by their titles without the emoji.
    EXPECT_EQ(script("tap SecretMenuCloseButton\n"
                     "settle\n"
                     "secretMenu\n"
                     "expect \"📦 XBundle\"\n"
                     "expect XBundle\n"
                     "tap IDs\n"
                     "settle\n"
                     "expect \"All IDs\"\n"),
              0)
        << err.str();
    // The menu is still open on its IDs page, at the staff level. Asking for another level then is
    // no error and prints none.
    EXPECT_EQ(commands.execute("secretMenu regular"), Outcome::done) << "already open: nothing more";
    EXPECT_TRUE(err.str().empty()) << err.str();
}

// Fingers held together on the window or a view reach the recognisers of
// what is under them; only the press a recogniser wants is recognised.
TEST_F(CommandInterpreterTest, PressHoldsSeveralFingersOnTheWindowOrAView) {
    std::vector<std::string> pressed;
    // A long press reports further states after it began, so just the began state is recorded;
    // otherwise one press could be counted more than once.
    auto three = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
        if (r.state() == GestureRecognizerState::began) pressed.push_back("three on the window");
    });
    three->numberOfTouchesRequired = 3;
    three->minimumPressDuration = 2.0;
    window->addGestureRecognizer(three);
    auto two = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
        if (r.state() == GestureRecognizerState::began) pressed.push_back("two on the button");
    });
    two->numberOfTouchesRequired = 2;
    // This recogniser keeps its default press time, so that "press 2 listButton", given without
    // seconds, has to hold long enough by itself.
    ui.element(byId("listButton")).addGestureRecognizer(two);
    // Three near misses: three fingers for 1.9 s where 2 s are wanted, two fingers where three are
    // wanted, and four. The commands still succeed, because pressing is all they promise; that
    // nothing was recognised shows in the empty list.
    EXPECT_EQ(script("press 3 window 1.9\n"
                     "press 2 window 3\n"
                     "press 4 window 3\n"),
              0)
        << err.str();
    EXPECT_TRUE(pressed.empty());
    // Exactly 2 s is enough. The third line puts three fingers on the button, whose own recogniser
    // wants two, so the press counts for the window's recogniser instead.
    EXPECT_EQ(script("press 3 window 2\n"
                     "press 2 listButton\n"
                     "press 3 listButton 2\n"),
              0)
        << err.str();
    EXPECT_EQ(pressed, (std::vector<std::string>{"three on the window", "two on the button", "three on the window"}))
        << "the button's press went up to the window too";
    // A tap on listButton would have pushed the list, so its absence shows that the presses didn't
    // also act as taps.
    EXPECT_FALSE(ui.exists(byId("list"))) << "a recognised press is no tap";
}

TEST_F(CommandInterpreterTest, TheDeveloperMenuShowsTheMonitoringClientTheAppRegistered) {
    // A client that does nothing, with two of its texts replaced by sentences found nowhere else.
    // When the menu shows them, it must have asked the client set in the current dependencies.
    auto client = tinglet::Tinglet::noop();
    client.secretMenuHelpers.userInfoFormatted = [] { return std::string("facts of the app's client"); };
    client.secretMenuHelpers.setupResponseFormatted = [] { return std::optional<std::string>("answer of the service"); };
    tinglet::setTinglet(dependencies::DependencyValues::current(), client);
    // The page's title holds a space and an emoji, so the tap has to quote it.
    EXPECT_EQ(script("secretMenu\n"
                     "tap \"🕸️ Tinglet\"\n"
                     "settle\n"
                     "expect \"facts of the app's client\"\n"
                     "expect \"answer of the service\"\n"),
              0)
        << err.str();
}

TEST_F(CommandInterpreterTest, TheDeveloperMenusIdentifierAlertIsPresentedOnce) {
    EXPECT_EQ(script("secretMenu\n"
                     "tap \"🆔 IDs\"\n"
                     "settle\n"
                     "tap \"All IDs\"\n"
                     "settle\n"),
              0)
        << err.str();
    EXPECT_NE(ui.visibleAlert(), nullptr) << ui.screen();
    // UIKit logs "Attempt to present" when a controller is asked to present while it already
    // presents another. Just one alert would be visible in that case too, so the console is where
    // a second attempt would show.
    EXPECT_FALSE(world.console().contains("Attempt to present")) << testing::PrintToString(world.console().texts());
    // After one Cancel no alert may be left, so there was no second one behind the first.
    EXPECT_EQ(script("alert Cancel\nsettle\n"), 0) << err.str();
    EXPECT_EQ(ui.visibleAlert(), nullptr) << ui.screen();
}

TEST_F(CommandInterpreterTest, ScreenPrintsTheTree) {
    EXPECT_EQ(commands.execute("screen"), Outcome::done);
    EXPECT_THAT(out.str(), HasSubstr("TextField #nameField placeholder=\"Name\""));
    EXPECT_THAT(out.str(), HasSubstr("Button #greetButton \"Greet\""));
    // The command prints the driver's own tree and adds nothing to it, not even a heading.
    EXPECT_EQ(out.str(), ui.screen());
}

TEST_F(CommandInterpreterTest, ScreenshotWritesAPngOfTheScreenAndRefusesOtherNames) {
    const auto file = std::filesystem::path(::testing::TempDir()) / "shot with space.png";
    // A picture left by an earlier run would let the checks below pass without anything being
    // written.
    std::filesystem::remove(file);
    // The file's name holds spaces, so the path is quoted; the message printed afterwards gives it
    // without the quotes.
    EXPECT_EQ(commands.execute(fmt::format("screenshot \"{}\"", file.string())), Outcome::done);
    const auto size = Screen::bounds().size;
    EXPECT_EQ(out.str(), fmt::format("screenshot: {} ({:g} x {:g})\n", file.string(), size.width, size.height));
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto picture = Image::fromData(bytes);
    // Asserted and not just expected, as the next lines go through both pointers. The width and
    // height must equal the screen's size in points, so the picture has one pixel to a point.
    ASSERT_TRUE(picture && picture->bitmap());
    EXPECT_EQ(picture->bitmap()->width, int(size.width));
    EXPECT_EQ(picture->bitmap()->height, int(size.height));
    std::filesystem::remove(file);

    // The ending is checked before anything is written, which is why notes.txt may not exist
    // afterwards.
    EXPECT_EQ(commands.execute("screenshot notes.txt"), Outcome::invalid);
    EXPECT_THAT(err.str(), HasSubstr("notes.txt does not end in .png\nusage: screenshot FILE.png"));
    EXPECT_EQ(commands.execute("screenshot"), Outcome::invalid);
    EXPECT_FALSE(std::filesystem::exists("notes.txt"));
    err.str("");
    // The line is right and the folder is missing, so this is failed and not invalid.
    EXPECT_EQ(commands.execute(fmt::format("screenshot {}/missing/a.png", ::testing::TempDir())), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("screenshot: cannot write"));
}

TEST_F(CommandInterpreterTest, AuditFailsWithTheFindingsAndAuditsEachScreenShownWhenAsked) {
    // The home screen has no background: its texts and its name field's
    // placeholder stand on the black screen, and the field is 34 points high.
    EXPECT_EQ(commands.execute("audit"), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("audit: 3 findings on HomeScreen:\n"
                                     "  contrast TextField #nameField (16,120,300,34): the placeholder: "));
    EXPECT_THAT(err.str(), HasSubstr("  small TextField #nameField (16,120,300,34): 300 x 34, smaller than 44 x 44\n"
                                     "  contrast Label \"Home\" "));
    // Plain audit writes its findings to the error stream and fails. "audit screens" below writes
    // the same findings to the output and lets the script go on.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(commands.execute("audit everything"), Outcome::invalid);

    out.str("");
    // The audit stays on from here: the home screen that is already up, the list once it is
    // pushed, and the home screen again after back are looked at while the script runs.
    EXPECT_EQ(script("audit screens\ntap listButton\nsettle\nback\nsettle\n"), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("audit: HomeScreen: small TextField #nameField"));
    EXPECT_THAT(out.str(), HasSubstr("screen audited: HomeScreen\n"));
    EXPECT_THAT(out.str(), HasSubstr("screen audited: ListScreen\n"));
    // Each finding once, though the home screen was shown twice.
    const auto text = out.str();
    // The first and the last place of the text are the same only if it occurs once. If it did not
    // occur at all both would be npos and equal too, but the check for this finding above rules
    // that out.
    EXPECT_EQ(text.find("small TextField #nameField"), text.rfind("small TextField #nameField"));
}

// A reviewed design list sets findings aside: the screen passes when they are
// all its design's, and `audit` says how many it set aside; a list of another
// form fails with its line.
TEST_F(CommandInterpreterTest, AuditSetsAsideWhatTheDesignListNames) {
    const auto folder = std::filesystem::path(::testing::TempDir());
    // Writes a list into the temporary folder and gives back its full path. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before a command
    // reads it; trunc drops what an earlier run left.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder / name, std::ios::trunc) << text;
        return (folder / name).string();
    };
    // "*" stands for any screen. This list names one of the home screen's three findings, so two
    // remain and audit still fails.
    const auto small = write("design-small.txt",
                             "# The field's height.\n*: small TextField #nameField | \"a field 34 points high\"\n");
    // An entry matches by its beginning: "HomeScreen: contrast" covers both contrast findings, the
    // placeholder's and the title's. With the small field from the other list that makes 1 + 2 = 3
    // set aside, and audit passes.
    const auto all = write("design-all.txt", "HomeScreen: contrast | \"the black home screen\"\n");
    EXPECT_EQ(commands.execute("audit design " + small), Outcome::done);
    EXPECT_EQ(commands.execute("audit"), Outcome::failed);
    EXPECT_THAT(out.str(), HasSubstr("audit: 1 design finding set aside\n"));
    EXPECT_THAT(err.str(), HasSubstr("audit: 2 findings on HomeScreen:\n  contrast TextField #nameField"));
    out.str("");
    EXPECT_EQ(commands.execute("audit design " + small + " " + all), Outcome::done);
    EXPECT_EQ(commands.execute("audit"), Outcome::done) << err.str();
    EXPECT_EQ(out.str(), "audit: 3 design findings set aside\n");

    err.str("");
    // A file that can be read but holds a wrong line, and a file that isn't there, both fail;
    // leaving the file out makes the command invalid.
    const auto bad = write("design-bad.txt", "HomeScreen: contrast without its words\n");
    EXPECT_EQ(commands.execute("audit design " + bad), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("design-bad.txt:1: a line is not PREFIX | \"the words that pin it\""));
    EXPECT_EQ(commands.execute("audit design " + (folder / "none.txt").string()), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("cannot read the design list"));
    EXPECT_EQ(commands.execute("audit design"), Outcome::invalid);
}

// One line of a design list, as `audit` and the reach test read it: the
// prefix ends at the first " | "", the words run to the last quote and may
// hold "|", " | "" and quotes; a line of another form says what is wrong.
TEST(AuditDesignLine, ReadsThePrefixAndRefusesLinesOfAnotherForm) {
    struct Case {
        const char* line;
        const char* prefix;  // nullptr: a note; "!...": the error holds the rest
    };
    // Where the prefix ends decides most cases. In "a | b" the first bar is followed by b and not
    // by a quote, so it stays in the prefix, and the next one ends it. The refusals differ by what
    // is missing: no bar at all asks for the separator, a bar without an opening quote after it
    // names the quote, and an opening quote without a second one names the closing quote.
    const Case cases[] = {
        {"*: small Button #X | \"40 x 40\"", "*: small Button #X"},
        // The words hold " | "" and quotes of their own.
        {"MergeReminderViewController: contrast Button #MergeReminderContinue \"Continue\" | \"`continueButton` | "
         "white \"Continue\" on green | \"#38BC58\"\"",
         "MergeReminderViewController: contrast Button #MergeReminderContinue \"Continue\""},
        {"Settings: contrast Label \"INTERACTIVE TUTORIAL\" | \"title \"INTERACTIVE TUTORIAL\" | 13 semibold\"",
         "Settings: contrast Label \"INTERACTIVE TUTORIAL\""},
        // A "|" in the prefix that no quoted words follow stays in the prefix.
        {"*: clipped Label \"a|b\" | \"the words\"", "*: clipped Label \"a|b\""},
        {"*: clipped Label \"a | b\" | \"the words\"", "*: clipped Label \"a | b\""},
        // Spaces around the prefix and after the words are not the entry's.
        {"  *: small Button #X   |   \"40 x 40\"   \t", "*: small Button #X"},
        {"*: small Button #X | \"40 x 40\"\r", "*: small Button #X"},
        {"", nullptr},
        {"   \t", nullptr},
        {"# a note | \"with words\"", nullptr},
        {"  # an indented note", nullptr},
        {"*: small Button #X", "!no \" | \" between the prefix and the words"},
        {"*: small Button #X |", "!do not open with a quote"},
        {"*: small Button #X | 40 x 40\"", "!do not open with a quote"},
        {"*: small Button #X|\"40 x 40\"", "!do not open with a quote"},
        {"*: small Button #X | \"40 x 40", "!no closing quote"},
        {"*: small Button #X | \"", "!no closing quote"},
        {"*: small Button #X | \"\"", "!the words that pin it are empty"},
        {" | \"40 x 40\"", "!no prefix"},
    };
    // readLine has three answers: an error for a malformed line, success without an entry for a
    // blank line or a note, and success with an entry. The null check comes first in the
    // condition, because a note's prefix is nullptr and may not be indexed.
    for (const auto& c : cases) {
        const auto entry = AuditDesign::readLine(c.line);
        if (c.prefix && c.prefix[0] == '!') {
            ASSERT_FALSE(entry) << c.line;
            // One is added to step over the "!" that marks the case as an error.
            EXPECT_THAT(entry.error(), HasSubstr(c.prefix + 1)) << c.line;
        } else if (!c.prefix) {
            ASSERT_TRUE(entry) << c.line << ": " << entry.error();
            // The outer value says the line was readable, the inner one whether it held an entry;
            // a note has the first and not the second.
            EXPECT_FALSE(*entry) << c.line;
        } else {
            ASSERT_TRUE(entry && *entry) << c.line;
            EXPECT_EQ((*entry)->prefix, c.prefix) << c.line;
        }
    }
}

// `audit screens` reads the design list: it names the list's entries, prints
// a finding an entry names with the entries (FILE:LINE) and any other as a
// fault; a list with a line it cannot read fails the command with the line.
TEST_F(CommandInterpreterTest, AuditScreensSaysWhichEntriesSetAFindingAside) {
    const auto folder = std::filesystem::path(::testing::TempDir());
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder / name, std::ios::trunc) << text;
        return (folder / name).string();
    };
    const auto list = write("design-screens.txt", "# notes\n\n*: small TextField #nameField | \"a field | 34 \"high\"\"\n"
                                                  "HomeScreen: small TextField | \"the home screen's\"\n"
                                                  "NoScreen: contrast | \"never met\"\n");
    // The list is given before "audit screens", which prints the entries it knows ahead of the
    // findings.
    EXPECT_EQ(commands.execute("audit design " + list), Outcome::done);
    EXPECT_EQ(commands.execute("audit screens"), Outcome::done);
    EXPECT_EQ(script("settle\n"), 0) << err.str();
    const auto text = out.str();
    EXPECT_THAT(text, HasSubstr("audit design entry: design-screens.txt:3 *: small TextField #nameField\n"
                                "audit design entry: design-screens.txt:4 HomeScreen: small TextField\n"
                                "audit design entry: design-screens.txt:5 NoScreen: contrast\n"));
    EXPECT_THAT(text, HasSubstr("audit design: HomeScreen: small TextField #nameField (16,120,300,34): 300 x 34, "
                                "smaller than 44 x 44 (design-screens.txt:3, design-screens.txt:4)\n"));
    EXPECT_THAT(text, HasSubstr("audit: HomeScreen: contrast TextField #nameField"));
    // A finding that was set aside may not come up a second time as a fault. The contrast finding
    // has no entry on this list and does come up as one.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("audit: HomeScreen: small")));

    err.str("");
    const auto bad = write("design-stray.txt", "*: small Button #A | \"fine\"\n\n*: small Button #B | \"a stray quote\n");
    EXPECT_EQ(commands.execute("audit design " + bad), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("design-stray.txt:3: a line is not PREFIX | \"the words that pin it\": the words "
                                     "have no closing quote"));
}

TEST_F(CommandInterpreterTest, ScreensListsEveryScreenShownSinceTheStartOnceEach) {
    EXPECT_EQ(commands.execute("screens"), Outcome::done);
    // The navigation controller that holds the home screen counts as a screen of its own.
    EXPECT_EQ(out.str(), "screen seen: HomeScreen\nscreen seen: NavigationController\n");

    // The list pushed and left, the alert presented and answered: gone from
    // the window, still counted.
    out.str("");
    // The list is pushed twice, as two separate ListScreen objects, and yet it must be listed
    // once: screens are told apart by type. The result below is sorted by name, with
    // AlertController first although the list was shown before it.
    EXPECT_EQ(script("tap listButton\nsettle\nback\nsettle\ntap askButton\nsettle\nalert Cancel\nsettle\n"
                     "tap listButton\nsettle\nback\nsettle\n"),
              0)
        << err.str();
    // The script's own taps and settles print messages too; they are cleared so that the listing
    // can be compared whole.
    out.str("");
    EXPECT_EQ(commands.execute("screens"), Outcome::done);
    EXPECT_EQ(out.str(),
              "screen seen: AlertController\nscreen seen: HomeScreen\nscreen seen: ListScreen\n"
              "screen seen: NavigationController\n");
}

TEST_F(CommandInterpreterTest, AFailedExpectStopsTheScriptWithFileAndLine) {
    EXPECT_EQ(script("type nameField Ada\n"
                     "tap greetButton\n"
                     "expect greeting Hello, Ada\n"
                     "advance 2\n"),
              CommandInterpreter::exitFailed);
    EXPECT_THAT(err.str(), StartsWith("demo.txt:3: expect: greeting is not on screen.\n"));
    EXPECT_THAT(err.str(), Not(HasSubstr("Screen:")));
    // The line after the failure did not run.
    EXPECT_FALSE(ui.exists(byId("greeting")));

    err.str("");
    EXPECT_EQ(script("advance 2\nexpect greeting Hello, Bob\n"), CommandInterpreter::exitFailed);
    EXPECT_THAT(err.str(), StartsWith("demo.txt:2: expect: greeting reads \"Hello, Ada\", not \"Hello, Bob\""));
}

TEST_F(CommandInterpreterTest, AFailedWaitStopsAfterExactlyItsVirtualTime) {
    const auto start = world.now();
    EXPECT_EQ(script("wait nowhere 2.5\nsettle\n"), CommandInterpreter::exitFailed);
    // Exactly 2.5 s: the wait uses its whole time and not more, and the settle on the next line no
    // longer runs.
    EXPECT_EQ(world.now() - start, 2500ms);
    EXPECT_THAT(err.str(), StartsWith("demo.txt:1: wait: nowhere did not appear within 2.5 s.\n"));
}

// `absent` fails while the view is on screen, by identifier or by text, and
// with a time waits for it to go; `count` reads a table's rows.
TEST_F(CommandInterpreterTest, AbsentAndCountCheckWhatIsOnScreen) {
    EXPECT_EQ(script("absent greeting\nabsent nowhere 5\ntype nameField Ada\ntap greetButton\nadvance 2\n"), 0)
        << err.str();
    // The same rule reached three ways: by identifier, by the text the greeting shows, and by a
    // button's title. The second argument of execute is the place that a failure is printed with.
    for (const char* line : {"absent greeting", "absent \"Hello, Ada\"", "absent Greet"}) {
        err.str("");
        EXPECT_EQ(commands.execute(line, "demo.txt:9"), Outcome::failed) << line;
        EXPECT_THAT(err.str(), StartsWith("demo.txt:9: absent: ")) << line;
        EXPECT_THAT(err.str(), HasSubstr(" is on screen:\n  ")) << line;
    }
    auto greeting = &ui.element(byId("greeting"));
    // Hides the label after 1.5 s, between the end of the first absent below and the end of the
    // second.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + 1.5,
                                               [greeting] { greeting->setHidden(true); });
    const auto start = world.now();
    err.str("");
    // The first absent spends its whole second and fails with the label still there. The second
    // has another second but returns as soon as the label goes, 0.5 s later, so the clock has
    // moved 1.5 s in all and not 2.
    EXPECT_EQ(commands.execute("absent greeting 1"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("absent: greeting is on screen after 1 s:\n"));
    EXPECT_EQ(commands.execute("absent greeting 1"), Outcome::done) << err.str();
    EXPECT_EQ(world.now() - start, 1500ms);

    // The count is of the rows the table has, 50, and not of the fourteen or so that fit on
    // screen.
    EXPECT_EQ(script("tap listButton\nsettle\ncount list 50\n"), 0) << err.str();
    err.str("");
    EXPECT_EQ(commands.execute("count list 49"), Outcome::failed);
    EXPECT_EQ(err.str(), "count: list holds 50 rows, not 49\n");
    err.str("");
    EXPECT_EQ(commands.execute("count row-r1 1"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("count: row-r1 is not a table or a collection"));
    err.str("");
    // A table that can't be found is a failure even when 0 is expected: no table is not the same
    // as an empty one.
    EXPECT_EQ(commands.execute("count nowhere 0"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("count: No visible view with text \"nowhere\""));
}

TEST(CommandHistory, LinesThatCarryACodeOrATokenAreNotKept) {
    // The second value says whether the line is kept. What decides is the verb with its argument:
    // digits after keys or "login verify" are dropped, also with more spaces or in quotes, while
    // the word that stands for the sandbox's code holds nothing to hide and is kept. "tap
    // keysButton" is kept, as keys is not its verb.
    const std::pair<const char*, bool> lines[] = {
        {"keys 257670", false},           {"keys   257670  ", false},    {"keys sandbox-code", true},
        {"login verify 123456", false},   {"login  verify '123456'", false}, {"login verify sandbox", true},
        {"login code +1 555 555 0100", true}, {"login status", true},    {"pushToken 0a1b2c3d", false},
        {"pushToken fail no network", true},  {"tap keysButton", true},  {"screen", true},
        {"", true},
    };
    for (const auto& [line, kept] : lines) EXPECT_EQ(CommandInterpreter::keptInHistory(line), kept) << line;
}

// A user's text that holds escape sequences reaches the output as visible
// escapes, in the screen's tree and in a failure's message alike; other
// UTF-8 text is left as it is.
TEST_F(CommandInterpreterTest, ControlCharactersInUsersTextsArePrintedEscaped) {
    EXPECT_EQ(script("type nameField Zoë\ntap greetButton\nadvance 2\n"), 0) << err.str();
    auto& greeting = dynamic_cast<Label&>(ui.element(byId("greeting")));
    // Set on the label directly. The string holds an escape, a bell, the C1 control U+009B as its
    // two UTF-8 bytes, a delete and a no-break space. It is split before "31m" because a \x escape
    // takes in each hex digit that follows, and 3 and 1 would have become part of it.
    greeting.setText("Zoë\x1b]0;owned\x07\x1b[2J\xc2\x9b" "31m\x7f\xc2\xa0!");
    EXPECT_EQ(commands.execute("screen"), Outcome::done);
    EXPECT_EQ(commands.execute("expect greeting Hi"), Outcome::failed);
    for (const auto& printed : {out.str(), err.str()}) {
        EXPECT_THAT(printed, HasSubstr("Zoë\\x1b]0;owned\\x07\\x1b[2J\\u009b31m\\x7f\xc2\xa0!")) << printed;
        for (std::size_t i = 0; i < printed.size(); ++i) {
            const auto c = static_cast<unsigned char>(printed[i]);
            EXPECT_TRUE(c >= 0x20 || c == '\n') << "control character " << int(c) << " at " << i;
            // U+0080 to U+009F are written in UTF-8 as c2 followed by 80 to 9f, so a c2 before a
            // byte under a0 is a control that slipped through. The length is checked first so that
            // the last byte has no neighbour read.
            EXPECT_FALSE(c == 0xc2 && i + 1 < printed.size() && static_cast<unsigned char>(printed[i + 1]) < 0xa0)
                << "C1 control at " << i;
        }
    }
}

TEST_F(CommandInterpreterTest, DriverFailuresNameTheCommand) {
    // A name that matches no view comes back from the driver as an error. The interpreter puts the
    // command's name before it, and the script's line before that.
    EXPECT_EQ(script("tap nowhere\n"), CommandInterpreter::exitFailed);
    EXPECT_THAT(err.str(), StartsWith("demo.txt:1: tap: No visible view with text \"nowhere\""));
    err.str("");
    EXPECT_EQ(commands.execute("alert OK"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("alert: No alert on screen"));
    err.str("");
    EXPECT_EQ(commands.execute("back"), Outcome::failed);  // the root has no back button
    EXPECT_THAT(err.str(), StartsWith("back: no back button on screen"));
}

TEST_F(CommandInterpreterTest, AlertWaitsForAnAlertOnItsWayAndSaysSo) {
    // Tapped at once, the alert is still being presented: the command waits
    // for it to be up (virtual time) and says how long, then taps.
    const auto start = world.now();
    EXPECT_EQ(script("tap askButton\nalert Delete\nsettle\nexpect greeting Deleted\n"), 0) << err.str();
    EXPECT_THAT(out.str(), ::testing::ContainsRegex("alert: waited 0\\.[0-9]+ s for the alert\n"));
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    // Three seconds is as long as the command waits for an alert; here it has to be there sooner.
    EXPECT_LT(world.now() - start, 3s);
    // An alert already up is tapped without waiting.
    out.str("");
    EXPECT_EQ(script("tap askButton\nsettle\nalert Cancel\n"), 0) << err.str();
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("alert: waited")));
    // None coming: it fails after three seconds of virtual time.
    const auto before = world.now();
    EXPECT_EQ(commands.execute("alert OK"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("alert: No alert on screen (waited 3 s for one)."));
    EXPECT_EQ(world.now() - before, 3s);
}

TEST_F(CommandInterpreterTest, AFailureOnAnEmptyScreenSaysItIsEmpty) {
    window->setHidden(true);
    EXPECT_EQ(commands.execute("tap greetButton"), Outcome::failed);
    // Compared whole, because on an empty screen there are no similar names to suggest and no tree
    // to add.
    EXPECT_EQ(err.str(), "tap: No visible view with text \"greetButton\".\n"
                         "No view on screen matches greetButton in part (screen prints the whole tree).\n");
    err.str("");
    // Printing an empty screen is no failure: the command is done and says so in words.
    EXPECT_EQ(commands.execute("screen"), Outcome::done);
    EXPECT_EQ(out.str(), "(no window is visible)\n");
}

TEST_F(CommandInterpreterTest, AdvanceTakesSecondsWithOptionalUnits) {
    const auto start = world.now();
    // The start is kept over the three commands, so the sums are checked: 0.25 s, then 1 s with
    // the 0.75, then 3 s with the 2. A bare number means seconds.
    EXPECT_EQ(commands.execute("advance 250ms"), Outcome::done);
    EXPECT_EQ(world.now() - start, 250ms);
    EXPECT_EQ(commands.execute("advance 0.75s"), Outcome::done);
    EXPECT_EQ(world.now() - start, 1s);
    EXPECT_EQ(commands.execute("advance 2"), Outcome::done);
    EXPECT_EQ(world.now() - start, 3s);
}

TEST_F(CommandInterpreterTest, VolumeSetsTheOutputVolumeThatObserversHear) {
    auto& session = platform::av::AudioSession::sharedInstance();
    std::vector<float> heard;
    auto observation = session.observeOutputVolume([&](float v) { heard.push_back(v); });
    EXPECT_EQ(commands.execute("volume 0.1"), Outcome::done);
    EXPECT_EQ(commands.execute("volume 1"), Outcome::done);
    // Just the two values that were set: starting to observe does not report the volume of the
    // moment.
    EXPECT_EQ(heard, (std::vector<float>{0.1F, 1.0F}));
    EXPECT_FLOAT_EQ(session.outputVolume(), 1.0F);
}

TEST_F(CommandInterpreterTest, NetworkPutsThePhoneOnWifiCellularOrOfflineAndMakesRepliesLate) {
    using Connection = platform::net::ReachabilityNotifier::Connection;
    platform::net::ReachabilityNotifier reachability;
    EXPECT_EQ(commands.execute("network cellular"), Outcome::done);
    EXPECT_EQ(reachability.connection(), Connection::cellular);
    EXPECT_EQ(commands.execute("network offline"), Outcome::done);
    EXPECT_EQ(reachability.connection(), Connection::unavailable);
    EXPECT_EQ(platform::net::currentNetworkPath().status, platform::NetworkPathStatus::unsatisfied);
    // Connection and delay are two separate settings. The delay set while offline still stands
    // after "network wifi", and "network delay 0" ends it without touching the connection. Each
    // command prints both, which the five lines below follow.
    EXPECT_EQ(commands.execute("network delay 45 /v3/"), Outcome::done);
    EXPECT_EQ(platform::net::replyDelay(), 45s);
    EXPECT_EQ(platform::net::replyDelayPath(), "/v3/");
    EXPECT_EQ(commands.execute("network wifi"), Outcome::done);
    EXPECT_EQ(reachability.connection(), Connection::wifi);
    EXPECT_EQ(commands.execute("network delay 0"), Outcome::done);
    EXPECT_EQ(out.str(),
              "network: cellular, replies at once\nnetwork: offline, replies at once\n"
              "network: offline, replies 45 s late under /v3/\nnetwork: wifi, replies 45 s late under /v3/\n"
              "network: wifi, replies at once\n");
}

TEST_F(CommandInterpreterTest, InterruptionBeginsAndEndsTheSessionsInterruptionOnce) {
    auto& session = platform::av::AudioSession::sharedInstance();
    std::vector<unsigned> types;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(platform::av::interruptionNotification), nullptr, [&](const platform::Notification& n) {
            const auto* options = n.userInfoValue<unsigned>(platform::av::interruptionOptionKey);
            // Packs an event into one number, type times ten plus the option, with 0 where no
            // option came. A beginning, type 1, gives 10; an end, type 0, gives 1 with resume and
            // 0 without.
            types.push_back(*n.userInfoValue<unsigned>(platform::av::interruptionTypeKey) * 10 + (options ? *options : 0));
        });
    EXPECT_EQ(commands.execute("interruption begin"), Outcome::done);
    EXPECT_TRUE(session.isInterrupted());
    EXPECT_EQ(commands.execute("interruption begin", "s.txt:2"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("s.txt:2: interruption: the audio is already interrupted"));
    EXPECT_EQ(commands.execute("interruption end resume"), Outcome::done);
    EXPECT_FALSE(session.isInterrupted());
    EXPECT_EQ(commands.execute("interruption end"), Outcome::failed);
    EXPECT_EQ(commands.execute("interruption begin"), Outcome::done);
    EXPECT_EQ(commands.execute("interruption end"), Outcome::done);
    EXPECT_THAT(out.str(), HasSubstr("interruption: began\ninterruption: ended, may resume\n"
                                     "interruption: began\ninterruption: ended\n"));
    // Four events for four commands that succeeded. The second begin and the second end failed,
    // and neither posted anything.
    EXPECT_EQ(types, (std::vector<unsigned>{10, 1, 10, 0}));
    for (const char* line : {"interruption", "interruption resume", "interruption begin resume", "interruption end now",
                             "interruption end resume again"}) {
        EXPECT_EQ(commands.execute(line), Outcome::invalid) << line;
    }
    // The observer writes into the local vector, so it has to be taken off the shared centre
    // before that vector goes.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(CommandInterpreterTest, LoginFailsWithoutASessionOrASandboxToReadTheCodeFrom) {
    // Being signed out makes the question for the status fail, so a script can use it as a check
    // that stops.
    EXPECT_EQ(commands.execute("login status", "s.txt:1"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("s.txt:1: login: signed out"));
    err.str("");
    EXPECT_EQ(commands.execute("login verify sandbox", "s.txt:2"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("s.txt:2: login: the built-in sandbox has no code for +"));
}

// The person answers the system's permission alerts by name, or by tapping
// the alert; an answer with no such alert waiting fails and says what waits.
TEST_F(CommandInterpreterTest, PermissionAnswersTheWaitingSystemAlertByName) {
    // Must come before the first ask: from then on the prompts are shown as alerts on the screen,
    // where wait and permission can find them.
    platform::ui::SystemPermissionAlerts::install();
    std::vector<std::string> answers;
    // Asks as the app would and notes the answer with the prompt's name, so that the order of the
    // answers can be checked as well. This prompt offers deny and allow but not limited, which a
    // case below needs.
    auto ask = [&](const char* name) {
        platform::PermissionPrompts::ask(
            {name, "Allow?", "", {{"Don't Allow", platform::PermissionAnswer::deny}, {"Allow", platform::PermissionAnswer::allow}}},
            [&answers, name](platform::PermissionAnswer a) {
                answers.push_back(std::string(name) + " " + std::string(platform::permissionAnswerName(a)));
            });
    };
    ask("notifications");
    ask("tracking");
    // The notifications alert is on screen with tracking asked after it. Tracking is answered
    // first, by name and out of turn, and then the one in front. Its alert is gone after that, so
    // the last wait fails and the script with it, as expected.
    EXPECT_EQ(script("wait SystemPermissionAlert.notifications 1\n"
                     "permission tracking deny\n"
                     "permission notifications allow\n"
                     "wait SystemPermissionAlert.notifications 1\n"),
              CommandInterpreter::exitFailed)
        << err.str();
    EXPECT_EQ(answers, (std::vector<std::string>{"tracking deny", "notifications allow"}));
    EXPECT_THAT(out.str(), HasSubstr("permission notifications: answered the alert \"Allow?\" on screen: allow\n"));
    err.str("");
    EXPECT_EQ(commands.execute("permission speech allow", "p.txt:1"), Outcome::failed);
    EXPECT_EQ(err.str(), "p.txt:1: permission: no speech alert is on screen (waiting: none); the speech alert comes "
                         "when the app asks for it (wait SystemPermissionAlert.speech, then answer); only contacts can "
                         "be answered ahead\n");
    ask("speech");
    err.str("");
    // Limited is a known answer, so the line is valid; this alert just has no button for it. The
    // refusal leaves the alert unanswered, and the script below can still tap Allow on it.
    EXPECT_EQ(commands.execute("permission speech limited"), Outcome::failed) << "the alert offers no limited access";
    EXPECT_EQ(err.str(), "permission: the speech alert \"Allow?\" offers Don't Allow (deny), Allow (allow), not limited\n");
    EXPECT_EQ(script("wait SystemPermissionAlert.speech 1\nalert Allow\nsettle\n"), 0) << err.str();
    EXPECT_EQ(answers.back(), "speech allow");
}

// A line and how its error begins, without the place in front. What follows that beginning is not
// compared.
struct InvalidLine {
    const char* line;
    const char* message;
    // GoogleTest finds this by the argument's type and prints the line itself in a failure, where
    // it would otherwise print the struct's bytes.
    friend void PrintTo(const InvalidLine& l, std::ostream* os) { *os << l.line; }
};

// The base is a test fixture already, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test.
class InvalidLineTest : public CommandInterpreterTest, public ::testing::WithParamInterface<InvalidLine> {};

// A wrong line is refused before any of it is carried out: the clock stands still and the name
// field is empty, also for the lines that begin to type into it.
TEST_P(InvalidLineTest, IsRefusedWithItsUsageAndChangesNothing) {
    const auto start = world.now();
    EXPECT_EQ(commands.execute(GetParam().line, "demo.txt:7"), Outcome::invalid);
    EXPECT_THAT(err.str(), StartsWith(std::string("demo.txt:7: ") + GetParam().message));
    EXPECT_EQ(world.now(), start);
    EXPECT_EQ(ui.text(byId("nameField")), "");
}

// Some lines look right to a number parser and are still refused: nan is no time, and 1e400ms is
// too large for a double yet is reported as out of range. Command names depend on case, so "Tap"
// is unknown. The tests are named by position, Line0 onwards, because names may hold only letters,
// digits and underscores, so a line put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, InvalidLineTest,
    ::testing::Values(InvalidLine{"frobnicate", "unknown command: frobnicate"},
                      InvalidLine{"Tap greetButton", "unknown command: Tap"},
                      InvalidLine{"tap", "tap: wrong arguments\nusage: tap ID"},
                      InvalidLine{"tap greetButton listButton", "tap: wrong arguments"},
                      InvalidLine{"advance", "advance: wrong arguments\nusage: advance SECONDS"},
                      InvalidLine{"advance -1", "advance: -1 is out of range: a time goes from 0 to 31622400 s"},
                      InvalidLine{"advance soon", "advance: soon is not a time (2, 0.5, 2s, 250ms)"},
                      InvalidLine{"advance nan", "advance: nan is not a time"},
                      InvalidLine{"advance 1e30", "advance: 1e30 is out of range: a time goes from 0 to 31622400 s"},
                      InvalidLine{"advance 1e400ms", "advance: 1e400ms is out of range"},
                      InvalidLine{"wait greeting forever", "wait: forever is not a time"},
                      InvalidLine{"wait greeting -5", "wait: -5 is out of range: a time goes from 0 to 31622400 s"},
                      InvalidLine{"wait greeting 1 2", "wait: wrong arguments\nusage: wait ID [SECONDS]"},
                      InvalidLine{"longPress greetButton 2h", "longPress: 2h is not a time"},
                      InvalidLine{"swipe swipeArea sideways", "swipe: no direction sideways"},
                      InvalidLine{"secretMenu staff", "secretMenu: no level staff (regular or wrenlet)"},
                      InvalidLine{"press 0 window", "press: 0 is not a number of fingers (1 to 10)"},
                      InvalidLine{"press 11 greetButton", "press: 11 is not a number of fingers (1 to 10)"},
                      InvalidLine{"press 3", "press: wrong arguments"},
                      InvalidLine{"press 3 window soon", "press: soon is not a time"},
                      InvalidLine{"tapRow list a 1", "tapRow: SECTION and ROW are numbers from 0"},
                      InvalidLine{"swipeAction list 0 x Delete", "swipeAction: SECTION and ROW are numbers from 0"},
                      InvalidLine{"swipeAction list 0 1", "swipeAction: wrong arguments"},
                      InvalidLine{"alertType first Ada", "alertType: INDEX is a number from 0"},
                      InvalidLine{"scroll list middle", "scroll: no offset middle"},
                      InvalidLine{"scroll list 10,", "scroll: no offset 10,"},
                      InvalidLine{"type nameField \"Ada", "type: the quote \" is not closed"},
                      InvalidLine{"type nameField \"Ada\" Lovelace", "type: nothing may follow the quoted text"},
                      InvalidLine{"settle now", "settle: wrong arguments"},
                      InvalidLine{"volume", "volume: wrong arguments\nusage: volume LEVEL"},
                      InvalidLine{"permission notifications maybe", "permission: maybe is not an answer (allow, deny or limited)"},
                      InvalidLine{"volume 1.5", "volume: 1.5 is not a volume (0 to 1)"},
                      InvalidLine{"volume loud", "volume: loud is not a volume (0 to 1)"},
                      InvalidLine{"network airplane", "network: the network is wifi, cellular or offline, not airplane"},
                      InvalidLine{"network delay soon", "network: soon is not a time (2, 0.5, 2s, 250ms)"},
                      InvalidLine{"network delay 5 v3", "network: a path starts with /, not v3"},
                      InvalidLine{"network wifi now", "network: wrong arguments"},
                      InvalidLine{"login", "login: wrong arguments"},
                      InvalidLine{"login code", "login: wrong arguments"},
                      InvalidLine{"login verify", "login: wrong arguments"},
                      InvalidLine{"login verify 1 2", "login: wrong arguments"},
                      InvalidLine{"login forget", "login: wrong arguments"},
                      InvalidLine{"absent", "absent: wrong arguments\nusage: absent ID [SECONDS]"},
                      InvalidLine{"absent greeting soon", "absent: soon is not a time"},
                      InvalidLine{"absent greeting 1 2", "absent: wrong arguments"},
                      InvalidLine{"count list", "count: wrong arguments\nusage: count ID N"},
                      InvalidLine{"count list many", "count: N is a number from 0"},
                      InvalidLine{"count list -1", "count: N is a number from 0"}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

// Feeds the console from a queue in place of a keyboard. An empty queue gives nullopt, which
// stands for the end of input.
class ScriptedLines : public LineSource {
public:
    explicit ScriptedLines(std::deque<std::string> lines) : lines_(std::move(lines)) {}
    std::optional<std::string> readLine(std::string_view) override {
        if (lines_.empty()) return std::nullopt;
        // Copied out before pop_front, which destroys the front element.
        auto line = lines_.front();
        lines_.pop_front();
        return line;
    }
    // How many lines were not asked for, which shows where the console stopped reading.
    std::size_t left() const { return lines_.size(); }

private:
    std::deque<std::string> lines_;
};

TEST_F(CommandInterpreterTest, TheConsoleReportsErrorsAndGoesOnUntilQuit) {
    ScriptedLines lines({"tap nowhere", "bogus", "type nameField Ada", "quit", "clear nameField"});
    // The first two lines fail, yet the console goes on and returns 0, where a script would have
    // stopped. Quit is the fourth of five lines, so one is left unread and the name isn't cleared.
    EXPECT_EQ(commands.runConsole(lines), 0);
    EXPECT_EQ(lines.left(), 1u);
    EXPECT_EQ(ui.text(byId("nameField")), "Ada");
    EXPECT_THAT(err.str(), StartsWith("tap: No visible view"));
    EXPECT_THAT(err.str(), HasSubstr("\nunknown command: bogus"));
}

TEST_F(CommandInterpreterTest, SdkPrintsTheRecordedCallsInOrderOrThoseOfOneSDK) {
    EXPECT_EQ(commands.execute("sdk"), Outcome::done);
    EXPECT_EQ(out.str(), "(no SDK calls)\n");
    // Two calls to different services, so that both the order and the choice of one can be
    // checked. The word to choose by is the one printed before the dot, StoreReview.
    platform::services::Leanplum::track("main_settings", {});
    platform::services::StoreReviewController::requestReview();
    out.str("");
    EXPECT_EQ(commands.execute("sdk"), Outcome::done);
    EXPECT_EQ(out.str(), "Leanplum.track(\"main_settings\", {})\nStoreReview.requestReview()\n");
    out.str("");
    EXPECT_EQ(commands.execute("sdk StoreReview"), Outcome::done);
    EXPECT_EQ(out.str(), "StoreReview.requestReview()\n");
    EXPECT_EQ(commands.execute("sdk a b"), Outcome::invalid);
}

TEST_F(CommandInterpreterTest, SandboxSettingNeedsTheBuiltInSandboxAndAKeyAndValue) {
    // Without a handler for settings the line is right but can't be carried out, so it fails.
    EXPECT_EQ(commands.execute("sandboxSetting recordings.page_size 50"), Outcome::failed);
    std::vector<std::pair<std::string, std::string>> set;
    // Stands in for the sandbox: nullopt means the setting was taken, a text says why not, and the
    // command prints that text after its own name.
    commands.sandboxSetting = [&set](const std::string& key, const std::string& value) -> std::optional<std::string> {
        if (value == "-5") return key + " takes a whole number from 1 to 1000, not -5";
        set.emplace_back(key, value);
        return std::nullopt;
    };
    EXPECT_EQ(commands.execute("sandboxSetting recordings.page_size"), Outcome::invalid);
    EXPECT_EQ(commands.execute("sandboxSetting a b c"), Outcome::invalid);
    EXPECT_EQ(commands.execute("sandboxSetting recordings.page_size 50"), Outcome::done);
    err.str("");
    EXPECT_EQ(commands.execute("sandboxSetting recordings.page_size -5"), Outcome::failed);
    EXPECT_EQ(err.str(), "sandboxSetting: recordings.page_size takes a whole number from 1 to 1000, not -5\n");
    // One entry: the two malformed lines did not reach the handler, and the refused value was not
    // stored.
    EXPECT_EQ(set, (std::vector<std::pair<std::string, std::string>>{{"recordings.page_size", "50"}}));
}

TEST_F(CommandInterpreterTest, SeedCallsNeedsTheBuiltInSandboxAndACount) {
    EXPECT_EQ(commands.execute("seedCalls 100"), Outcome::failed);
    std::vector<int> asked;
    // Returns 7 whatever is asked for, so that "(7 added)" can come from the handler's answer
    // alone and not from the count on the line.
    commands.seedLibraryCalls = [&asked](int count) {
        asked.push_back(count);
        return 7;
    };
    // Refused before the handler is called, so asked holds just the 10000 at the end. The bounds
    // are checked from outside, with -1 and 100001, and "12x" shows that a number with a tail is
    // not cut short.
    for (const char* bad : {"seedCalls", "seedCalls -1", "seedCalls 12x", "seedCalls 100001", "seedCalls 1 2"}) {
        EXPECT_EQ(commands.execute(bad), Outcome::invalid) << bad;
    }
    EXPECT_EQ(commands.execute("seedCalls 10000"), Outcome::done);
    EXPECT_EQ(asked, std::vector<int>{10000});
    EXPECT_THAT(out.str(), HasSubstr("(7 added)"));
}

TEST_F(CommandInterpreterTest, HelpListsEveryCommandAndShowsOne) {
    EXPECT_EQ(commands.execute("help"), Outcome::done);
    // Goes through the interpreter's own list of names, so a new command without a line in the
    // help fails here. The name is looked for between a line's indent and a space, so that
    // "tapRow" can't pass for "tap".
    for (const auto& name : CommandInterpreter::commandNames()) {
        if (name != "exit") {
            EXPECT_THAT(out.str(), HasSubstr("\n  " + name + " ")) << name;
        }
    }
    EXPECT_THAT(out.str(), HasSubstr("\nhelp WORD lists the commands that speak of WORD"));
    EXPECT_THAT(out.str(), HasSubstr("`ids` lists the identifiers of the screen in front"));
    out.str("");
    EXPECT_EQ(commands.execute("help tapRow"), Outcome::done);
    EXPECT_THAT(out.str(),
                StartsWith("tapRow ID SECTION ROW | ID TEXT\n"
                           "  tap a row of the table ID, by its place or by the TEXT it shows (scrolled into view "
                           "first)\n"));
}

// `help WORD` finds a verb by what one wants to do: every verb whose name,
// arguments or description holds the word, in any case; a command's own
// name shows it first, then the others about it.
TEST_F(CommandInterpreterTest, HelpFindsTheCommandsByAWordOfWhatOneWantsToDo) {
    struct Case {
        const char* line;
        std::vector<const char*> listed;
        std::vector<const char*> notListed;
    };
    // Indentation tells the two forms apart: a command shown in full begins its line, one in the
    // list is set in by two spaces. So "help scroll" shows scroll itself first and then tap in the
    // list, and "share", which is no command, gives the list alone.
    const Case cases[] = {
        {"help share", {"  shared ", "Commands about share:"}, {"  tapRow "}},
        {"help SHARE", {"  shared "}, {}},
        {"help Permission", {"  permission NAME"}, {"  shared "}},
        {"help alert", {"alert BUTTON\n", "Other commands about alert:", "  alertType "}, {}},
        {"help scroll", {"scroll ID TO\n", "  tap ID"}, {"  alert BUTTON"}},
    };
    for (const auto& c : cases) {
        out.str("");
        EXPECT_EQ(commands.execute(c.line), Outcome::done) << c.line << err.str();
        for (const char* line : c.listed) EXPECT_THAT(out.str(), HasSubstr(line)) << c.line;
        for (const char* line : c.notListed) EXPECT_THAT(out.str(), Not(HasSubstr(line))) << c.line;
    }
    err.str("");
    EXPECT_EQ(commands.execute("help xyzzy"), Outcome::failed);
    EXPECT_EQ(err.str(), "help: no command's name or description holds \"xyzzy\" (help lists them all)\n");
    err.str("");
    // An empty word would be found in every description, so it is refused as invalid and not
    // answered with the whole list.
    EXPECT_EQ(commands.execute("help \"\""), Outcome::invalid);
    EXPECT_THAT(err.str(), StartsWith("help: give a word to look for (help alone lists every command)\n"));
}

}  // namespace
}  // namespace quorvo::host

namespace quorvo::host {
namespace {

TEST_F(CommandInterpreterTest, KeysGoToTheFocusedFieldAndTheSandboxCodeNeedsASentCode) {
    // type leaves the name field focused, and keys, which names no view, adds to what is there:
    // "A" and "da" make "Ada".
    EXPECT_EQ(script("type nameField A\n"
                     "keys da\n"
                     "expect nameField Ada\n"),
              0);
    // The handler gives the code that was sent, and the command types it like any other keys,
    // after the "Ada". When it has none to give, the command fails.
    commands.sentCode = [](const std::string&) { return std::optional<std::string>("4711"); };
    EXPECT_EQ(commands.execute("keys sandbox-code"), Outcome::done);
    EXPECT_EQ(ui.text(byId("nameField")), "Ada4711");
    commands.sentCode = [](const std::string&) { return std::nullopt; };
    EXPECT_EQ(commands.execute("keys sandbox-code"), Outcome::failed);
}

}  // namespace
}  // namespace quorvo::host

namespace quorvo::host {
namespace {

using namespace platform::ui;

TEST_F(CommandInterpreterTest, DragMovesAFingerAcrossTheViewAndSharedPrintsTheSheetAndItsFile) {
    double moved = 0;
    auto area = std::make_shared<View>(Rect{16, 520, 300, 60});
    area->setAccessibilityIdentifier("dragArea");
    // Overwritten with each report of the gesture, so what remains is the distance at the end of
    // the drag.
    area->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        moved = static_cast<PanGestureRecognizer&>(g).translation(nullptr).x;
    }));
    // The root is the navigation controller, so the area lies over the home screen. Its frame
    // begins at 520, below the swipe area that ends at 500.
    window->rootViewController()->view()->addSubview(area);
    EXPECT_EQ(commands.execute("drag dragArea 120 0"), Outcome::done) << err.str();
    EXPECT_NEAR(moved, 120, 1);
    EXPECT_EQ(commands.execute("drag dragArea far 0"), Outcome::invalid);

    EXPECT_EQ(commands.execute("shared"), Outcome::failed);
    EXPECT_THAT(err.str(), ::testing::HasSubstr("shared: no share sheet in front"));
    // The name holds spaces, which a file URL can't hold as they are; the command has to print the
    // plain name again. Two texts of eleven characters, counting the line break in the first, make
    // the 22 bytes, and the print ends the last line although the file doesn't.
    const auto file = world.containerRoot() / "Notes - today.txt";
    std::ofstream(file) << "first line\nsecond line";
    window->rootViewController()->present(
        std::make_shared<ActivityViewController>(std::vector<std::string>{
            "https://share.example/c1", platform::URL::fileURL(file.string()).absoluteString()}),
        false);
    ui.settle();
    EXPECT_EQ(commands.execute("shared"), Outcome::done) << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("shared: https://share.example/c1\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("shared file Notes - today.txt (22 bytes):\nfirst line\nsecond line\n"));

    // A sound or any other binary file is named, with its kind and size, not printed.
    ui.topViewController()->dismiss(false);
    // The first sheet has to be gone before the second is presented from the same controller.
    ui.settle();
    const auto mp3 = world.containerRoot() / "Call with Dana.mp3";
    // The length is given because the text holds zero bytes and would end at the first of them: 10
    // bytes of header and 90 of filling make the 100 that are printed.
    std::ofstream(mp3, std::ios::binary) << std::string("ID3\x04\0\0\0\0\0\x0f", 10) << std::string(90, '\xAA');
    const auto blob = world.containerRoot() / "blob.bin";
    std::ofstream(blob, std::ios::binary) << std::string("ab\0cd", 5);
    window->rootViewController()->present(
        std::make_shared<ActivityViewController>(std::vector<std::string>{
            platform::URL::fileURL(mp3.string()).absoluteString(), platform::URL::fileURL(blob.string()).absoluteString()}),
        false);
    ui.settle();
    out.str("");
    EXPECT_EQ(commands.execute("shared"), Outcome::done) << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("shared file Call with Dana.mp3: MP3 audio (audio/mpeg), 100 bytes\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("shared file blob.bin: binary data (application/octet-stream), 5 bytes\n"));
    EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("\xAA")));
}

}  // namespace
}  // namespace quorvo::host

namespace quorvo::host {
namespace {

using namespace platform::ui;

// Two buttons showing the same text: each is reached by its place.
TEST_F(CommandInterpreterTest, OneOfSeveralMatchingViewsIsNamedByItsPlace) {
    std::vector<int> tapped;
    // Adds a button that notes its number when tapped. The numbers tell apart the buttons that
    // share a title.
    auto add = [&](const std::string& title, double y, int number) {
        auto b = std::make_shared<Button>(Rect{200, y, 120, 44});
        b->setTitle(title);
        b->addTarget([&tapped, number](Control&) { tapped.push_back(number); }, ControlEvent::touchUpInside);
        window->rootViewController()->view()->addSubview(b);
    };
    add("Cancel", 120, 1);
    add("Cancel", 170, 2);
    add("Close menu", 230, 3);
    add("Close menu", 280, 4);

    // A name that fits two views taps neither: the command fails and lists the ways to name each
    // one.
    EXPECT_EQ(commands.execute("tap Cancel"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("tap: 2 visible views match Cancel; pick one with Cancel#1 to Cancel#2 "
                                      "(front to back):\n  Cancel#1  Button"));
    EXPECT_THAT(err.str(), HasSubstr("\n  Cancel#2  Button"));
    err.str("");
    EXPECT_EQ(commands.execute("tap \"Close menu\""), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("pick one with \"Close menu\"#1 to \"Close menu\"#2"));
    EXPECT_TRUE(tapped.empty());

    EXPECT_EQ(script("tap \"Cancel\"#2\n"
                     "tap Cancel#1\n"
                     "tap \"Close menu\"#2\n"
                     "expect \"Close menu\"#1 \"Close menu\"\n"),
              0)
        << err.str();
    // "Cancel"#2 is the second button, Cancel#1 the first and "Close menu"#2 the fourth. The place
    // is written after the closing quote, and the expect only reads, so it adds no number.
    EXPECT_EQ(tapped, (std::vector<int>{2, 1, 4}));
    err.str("");
    // A place beyond the last match fails like a missing view. Anything but a place after the
    // closing quote makes the line invalid.
    EXPECT_EQ(commands.execute("tap Cancel#3"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("tap: No visible view with text \"Cancel\" (number 3)"));
    EXPECT_EQ(commands.execute("tap \"Cancel\"x"), Outcome::invalid);
}

TEST_F(CommandInterpreterTest, ClearEmptiesAFieldOrASearchBarAndFailsWhenNothingWasCleared) {
    auto bar = std::make_shared<SearchBar>();
    bar->setFrame(Rect{16, 600, 300, 44});
    bar->setAccessibilityIdentifier("searchBar");
    window->rootViewController()->view()->addSubview(bar);
    // expect without a text only asks that the view is on screen.
    EXPECT_EQ(script("type searchBar Dana\n"
                     "expect searchBar\n"
                     "clear searchBar\n"),
              0)
        << err.str();
    EXPECT_EQ(bar->text(), "");
    // Clearing what is already empty is a failure, so that a script notices when the text it meant
    // to remove was not there.
    EXPECT_EQ(commands.execute("clear searchBar"), Outcome::failed);
    EXPECT_EQ(err.str(), "clear: searchBar is empty: nothing was cleared\n");
    err.str("");
    EXPECT_EQ(commands.execute("clear greetButton"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("clear: greetButton is not a text field, text view or search bar"));
}

// The greeting comes two seconds after the tap: the tap says that its work
// waits, and settle, which runs animations only, says what still waits.
TEST_F(CommandInterpreterTest, ActionsAndSettleSayWhatWaitsForTime) {
    EXPECT_EQ(commands.execute("tap greetButton"), Outcome::done) << err.str();
    EXPECT_EQ(out.str(), "tap: 1 action waits for 2 s (advance 2 runs it)\n");
    out.str("");
    // The greeting's timer is still 2 s away and settle doesn't run up to it: the clock stays
    // where it is and the label stays hidden.
    EXPECT_EQ(commands.execute("settle"), Outcome::done);
    EXPECT_EQ(out.str(), "settle: the clock moved 0 s; 1 timed action waits, due in 2 s (advance or wait runs it)\n");
    EXPECT_FALSE(ui.exists(byId("greeting")));
    out.str("");
    EXPECT_EQ(commands.execute("advance 2"), Outcome::done);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(ui.exists(byId("greeting")));

    // A push's transition is an animation: settle runs it and says how far
    // the clock moved; the tap itself says nothing of it.
    out.str("");
    EXPECT_EQ(commands.execute("tap listButton"), Outcome::done);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(commands.execute("settle"), Outcome::done);
    EXPECT_THAT(out.str(), ::testing::MatchesRegex("settle: the clock moved 0\\.[0-9]+ s\n"));

    // A tap the driver can tell nothing answered says so.
    auto off = std::make_shared<Button>(Rect{200, 120, 120, 44});
    off->setAccessibilityIdentifier("offButton");
    off->setTitle("Off");
    off->setEnabled(false);
    window->rootViewController()->view()->addSubview(off);  // over the pushed list
    out.str("");
    // The tap itself was carried out, so the command is done; that nothing came of it is a note on
    // the output and doesn't stop a script.
    EXPECT_EQ(commands.execute("tap offButton"), Outcome::done) << err.str();
    EXPECT_THAT(out.str(), StartsWith("tap: nothing answered the tap: Button #offButton \"Off\""));
    EXPECT_THAT(out.str(), HasSubstr("is disabled\n"));
}

TEST_F(CommandInterpreterTest, LaunchSettingsAfterTheLaunchFailAndLogPrintsTheAppsLog) {
    EXPECT_EQ(commands.execute("time 2026-12-17T12:00:00Z", "s.txt:3"), Outcome::failed);
    EXPECT_THAT(err.str(), StartsWith("s.txt:3: time: the app has launched already: launch settings go at the top of "
                                      "a script, before any other command (or --time on the command line)"));
    EXPECT_EQ(commands.execute("device time_zone=UTC"), Outcome::failed);

    // There is no log to read until one is given to the interpreter, so the command fails.
    EXPECT_EQ(commands.execute("log"), Outcome::failed);
    const auto file = world.containerRoot() / "app.log";
    {
        AppLog log(file, false);
        // A plain pointer to a local object, so it is taken back below before the block ends and
        // the log is destroyed.
        commands.appLog = &log;
        // 25 lines here and one print later make the 26 that the command counts. The clock moves
        // between them, so the last is stamped 1.500 s and those before it 0.000 s; a plain print
        // carries no level and no name.
        for (int i = 1; i <= 25; ++i) platform::console::log(platform::console::Level::error, fmt::format("line {}", i), "Sub");
        world.advance(1500ms);
        platform::console::print("last");
        out.str("");
        EXPECT_EQ(commands.execute("log 2"), Outcome::done);
        EXPECT_EQ(out.str(), fmt::format("log: the last 2 of 26 lines of {}\n[0.000 s] [error] [Sub] line 25\n"
                                         "[1.500 s] last\n",
                                         file.string()));
        out.str("");
        // Without a number the command shows the last 20 lines. Zero lines can't be asked for.
        EXPECT_EQ(commands.execute("log"), Outcome::done);
        EXPECT_THAT(out.str(), StartsWith("log: the last 20 of 26 lines"));
        EXPECT_EQ(commands.execute("log 0"), Outcome::invalid);
        commands.appLog = nullptr;
    }
    // Read after the log is gone, so that whatever it wrote is in the file; the file holds the
    // lines from the first on, not just those the command showed.
    std::ifstream in(file);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_THAT(written, StartsWith("[0.000 s] [error] [Sub] line 1\n"));
    EXPECT_THAT(written, ::testing::EndsWith("line 25\n[1.500 s] last\n"));
}

}  // namespace
}  // namespace quorvo::host
