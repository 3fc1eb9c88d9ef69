// The lists overview, the create-list screen and the add-to-lists sheet,
// driven through their views.
#include <gtest/gtest.h>

#include "ListsTestSupport.hpp"
#include "QuorvoLists/ListsScreens.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace {

using namespace quorvo;
using namespace quorvo::lists;
using namespace quorvo::lists::test;
using namespace std::chrono_literals;
using platform::rx::Unit;
using platform::ui::test::byId;
using platform::ui::test::byText;
namespace pui = platform::ui;

// Shows the overview inside a navigation controller, over an empty recordings store. List requests
// go to `folders` and stay open until a test answers or fails them.
class OverviewTest : public ListsTest {
protected:
    // Showing the screen sends the first fetch, so a test body begins with one request pending and
    // the spinner turning.
    void SetUp() override {
        ListsTest::SetUp();
        makeStore({});
        screen = std::make_shared<FavoritesListsViewController>();
        screen->viewModel = std::make_shared<FavoritesListsViewModel>(folders);
        navigation = std::make_shared<ui::BaseNavigationController>(screen);
        window = show(navigation);
        ui.settle();
    }
    // Answers the pending fetch and lets the table update, so rows can be read right afterwards.
    void answer(std::vector<recordings::Category> lists) {
        folders->answerLists("fetch", std::move(lists));
        ui.settle();
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        auto& table = *screen->tableView;
        for (long row = 0; row < table.numberOfRows(0); ++row) {
            auto* cell = dynamic_cast<FavoritesListsTableViewCell*>(table.cellForRow({0, row}).get());
            names.push_back(cell ? cell->nameLabel->text() : "<none>");
        }
        return names;
    }
    std::shared_ptr<FavoritesListsViewController> screen;
    std::shared_ptr<ui::BaseNavigationController> navigation;
    std::shared_ptr<pui::Window> window;
};

TEST_F(OverviewTest, AnEmptyAccountGetsOneFavoritesListAndSeesIt) {
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(ui.text(byId("ListsCreateButton")), "Create a new list");
    // An empty result is what triggers the creation of the first list.
    answer({});
    ASSERT_EQ(folders->count("create"), 1u);
    // The reply to the creation carries no lists. The screen reads them again, and the next answer
    // serves that second fetch.
    folders->answerLists("create", {});
    answer({list("f", "Favorites")});
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Favorites"});
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
}

// Walks the search through a match, a blank text, a text with a leading space and a cancel, with
// new data arriving in between.
TEST_F(OverviewTest, SearchFiltersByNameIgnoringCaseAndOpensTheFilteredRow) {
    answer({list("1", "Favorites"), list("2", "Family calls"), list("3", "Work"), list("4", "work fam")});
    StreamLog<recordings::Category> opened(screen->viewModel->onShowFolder);
    // "Favorites" starts with "Fa" but lacks the "m", so it drops out along with "Work".
    ui.type(byId("ListsSearchBar"), "FAM");
    ui.settle();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Family calls", "work fam"}));
    // Row 1 of the filtered rows is the list with id 4; in the unfiltered order it would be id 2.
    ui.tapRow({0, 1}, byId("ListsTableView"));
    ASSERT_EQ(opened.values.size(), 1u);
    EXPECT_EQ(opened.values[0].id, "4") << "the second filtered list, not the second list";

    // Calls the delegate method directly, which puts the exact text in without going through the
    // keyboard.
    screen->textDidChange(*screen->searchBar, "   ");
    ui.settle();
    EXPECT_EQ(rowNames().size(), 4u) << "a blank text shows every list";
    // The leading space counts as part of the search: "work fam" contains " fam", while "Family
    // calls" has nothing before its "F".
    screen->textDidChange(*screen->searchBar, " fam");
    ui.settle();
    EXPECT_EQ(rowNames(), std::vector<std::string>{"work fam"});

    // A list made elsewhere is read but waits for the next search text.
    post(recordings::categoryEditedNotification, {{"name", std::string("x")}});
    // "Famous" would not match " fam" either, but "work fam" is missing from this answer and still
    // stays on screen, which shows that the rows were not rebuilt.
    answer({list("1", "Favorites"), list("2", "Family calls"), list("5", "Famous")});
    EXPECT_EQ(rowNames(), std::vector<std::string>{"work fam"});
    // Cancelling drops the search text and brings in the lists read meanwhile.
    screen->cancelButtonClicked(*screen->searchBar);
    ui.settle();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Favorites", "Family calls", "Famous"}));
}

// The empty search bar's "Search" reads on the dark #1C1C1E of the screen.
TEST_F(OverviewTest, TheSearchPlaceholderReadsOnTheDarkScreen) {
    answer({list("1", "Favorites")});
    const auto& field = screen->searchBar->searchTextField();
    ASSERT_EQ(field.placeholder(), "Search");
    const auto picture = platform::screenshot::drawScreen();
    // More than 20 pixels inside the field have to differ from the screen's background colour.
    EXPECT_GT(platform::screenshot::pixelsUnlike(picture, field.convert(field.bounds(), nullptr), ui::colorFromHex("1C1C1E")), 20)
        << "the placeholder is not seen on the screen";
    // Other findings of the audit are let through; just those whose detail begins with the
    // placeholder are refused.
    for (const auto& finding : ui.audit()) {
        EXPECT_FALSE(finding.detail.starts_with("the placeholder")) << finding.description();
    }
}

// The toast text comes from the name in the notification, and the rows come from a new fetch.
TEST_F(OverviewTest, ACreatedOrDeletedListIsReadAndConfirmedForOneAndAHalfSecondsThenFades) {
    answer({list("1", "Favorites")});
    post(recordings::categoryCreatedNotification, {{"name", std::string("Trip 🚗")}});
    // One fetch came from opening the screen and one from the notification.
    EXPECT_EQ(folders->count("fetch"), 2u);
    answer({list("1", "Favorites"), list("2", "Trip 🚗")});
    EXPECT_EQ(screen->confirmationView->messageLabel().text(), "List Trip 🚗 created");
    EXPECT_FALSE(screen->confirmationView->isHidden());
    // Still visible at 1400 ms, just short of the 1.5 seconds. The next 700 ms bring the total to
    // 2100 ms, which covers the fade.
    ui.advance(1400ms);
    EXPECT_FALSE(screen->confirmationView->isHidden());
    ui.advance(700ms);
    ui.settle();
    EXPECT_TRUE(screen->confirmationView->isHidden());

    // Without a name: read again, nothing shown.
    post(recordings::categoryDeletedNotification, {{"name", 42}});
    EXPECT_EQ(folders->count("fetch"), 3u);
    ui.settle();
    EXPECT_TRUE(screen->confirmationView->isHidden());
    post(recordings::categoryDeletedNotification, {{"name", std::string("Trip 🚗")}});
    EXPECT_EQ(screen->confirmationView->message, "List Trip 🚗 deleted");
}

// Coming back to the screen makes it appear a second time. If it registered its observers again,
// one notification would cause two fetches.
TEST_F(OverviewTest, ObserversAreRegisteredOnceAcrossAppearances) {
    answer({list("1", "A")});
    navigation->pushViewController(std::make_shared<pui::ViewController>(), false);
    ui.settle();
    navigation->popViewController(false);
    ui.settle();
    // Counted after the return, so a fetch made by the reappearance itself isn't mistaken for one
    // made by the notification.
    const auto reads = folders->count("fetch");
    post(recordings::categoryEditedNotification, {{"name", std::string("B")}});
    EXPECT_EQ(folders->count("fetch"), reads + 1);

    // The second half checks the end of the screen's life. The navigation stack and the fixture
    // both let go of it, so it expires unless an observer or a subscription still holds it.
    std::weak_ptr<FavoritesListsViewController> weak = screen;
    navigation->setViewControllers({std::make_shared<pui::ViewController>()}, false);
    screen.reset();
    ui.settle();
    EXPECT_TRUE(weak.expired());
    post(recordings::categoryEditedNotification, {{"name", std::string("C")}});
    // The count has not moved since the edit to "B", so the removed screen no longer reacts.
    EXPECT_EQ(folders->count("fetch"), reads + 1);
}

// A table may still ask about a row that existed a moment ago, so the delegate methods have to
// check the index against the current lists.
TEST_F(OverviewTest, AnEmptiedListIsRedrawnAndNoRowReachesPastIt) {
    answer({list("1", "A"), list("2", "B")});
    StreamLog<recordings::Category> opened(screen->viewModel->onShowFolder);
    post(recordings::categoryEditedNotification);
    // Answers the fetch caused by the edit. The two old rows must go, and the empty result leads
    // to one create request.
    answer({});
    EXPECT_TRUE(rowNames().empty());
    // A row that is still on screen from before finds nothing to open.
    screen->didSelectRow(*screen->tableView, {0, 1});
    // The cast gives null both for an empty pointer and for a cell of another type, so either is
    // accepted as long as no list row comes back.
    auto cell = screen->cellForRow(*screen->tableView, {0, 1});
    EXPECT_EQ(dynamic_cast<FavoritesListsTableViewCell*>(cell.get()), nullptr);
    EXPECT_TRUE(opened.values.empty());
    EXPECT_EQ(folders->count("create"), 1u);
}

TEST_F(OverviewTest, CreateAsksTheCoordinatorAndFailuresShowABanner) {
    // The screen doesn't open the create screen itself; it emits on this stream, and the test
    // stands in for whoever listens.
    StreamLog<Unit> create(screen->viewModel->onShowCreateList);
    markEvents();
    ui.tap(byId("ListsCreateButton"));
    EXPECT_EQ(create.values.size(), 1u);
    EXPECT_EQ(events(), std::vector<std::string>{"Create_a_folder_CTA"});
    // Fails the fetch that has been open since SetUp, which must also stop the spinner.
    folders->fail("fetch", "Couldn't fetch the lists");
    ui.settle();
    EXPECT_EQ(banner(), "Couldn't fetch the lists");
    EXPECT_FALSE(screen->activityIndicator->isAnimating());
}

// ---- Create a list

class CreateListTest : public ListsTest {
protected:
    // Takes the service as a parameter so that a test can use the fake `folders` or a real
    // FolderService over served HTTP replies. The sheet is presented from `base`, so a null
    // presentedViewController on it later means that the sheet was dismissed.
    void open(std::shared_ptr<recordings::FolderServiceProtocol> service) {
        makeStore({});
        base = std::make_shared<pui::ViewController>();
        window = show(base);
        screen = std::make_shared<CreateNewListViewController>();
        screen->viewModel = std::make_shared<CreateNewListViewModel>(std::move(service));
        base->present(std::make_shared<ui::BaseNavigationController>(screen), false);
        ui.settle();
    }
    std::shared_ptr<pui::ViewController> base;
    std::shared_ptr<CreateNewListViewController> screen;
    std::shared_ptr<pui::Window> window;
};

// Follows one sheet through refused names, a double tap, a failed request and a successful retry.
TEST_F(CreateListTest, BlankNamesAreRefusedAndOthersAreSentAsTyped) {
    open(folders);
    // Nothing, spaces, and a mix of line break and tab all count as blank.
    for (const char* blank : {"", "   ", " \n\t "}) {
        screen->textField->setText(blank);
        ui.tap(byId("CreateListButton"));
        EXPECT_EQ(banner(), "Give the list a name.") << '"' << blank << '"';
    }
    EXPECT_TRUE(folders->requests.empty());
    // Removes the last blank text, which would otherwise stand in front of what is typed next.
    screen->textField->setText("");
    ui.type(byId("CreateListNameField"), " Road trip ");
    ui.pressReturn(byId("CreateListNameField"));
    EXPECT_TRUE(folders->requests.empty()) << "return only hides the keyboard";
    ui.tap(byId("CreateListButton"));
    ui.tap(byId("CreateListButton"));
    ASSERT_EQ(folders->count("create"), 1u) << "a second tap while spinning is ignored";
    // The blanks around the name are checked for but not trimmed, so the service gets them as
    // typed.
    EXPECT_EQ(folders->last("create").name, " Road trip ");

    // After a failure the sheet stays open and the text is kept, so the user can try again without
    // typing.
    folders->fail("create", "Couldn't save the list");
    ui.settle();
    EXPECT_EQ(banner(), "Couldn't save the list");
    EXPECT_EQ(screen->textField->text(), " Road trip ");
    EXPECT_NE(base->presentedViewController(), nullptr);

    NotificationLog created({"categoryCreated"});
    markEvents();
    // The earlier failure must have ended the busy state, or this tap would be ignored like the
    // second one above.
    ui.tap(byId("CreateListButton"));
    // An empty list of categories in the reply still counts as success.
    folders->answerLists("create", {});
    ui.settle();
    // The notification is posted once and carries the name as typed, which other screens use for
    // their toast.
    ASSERT_EQ(created.posts.size(), 1u);
    EXPECT_EQ(recordings::listName(created.posts[0]), " Road trip ");
    // The creation is logged before the close, and a successful save logs the close event as well.
    EXPECT_EQ(events(), (std::vector<std::string>{"Recording_folder_created", "Close_Recording_folder"}));
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

// Uses the real service, so status codes and bodies pass through its own decoding before they
// reach the banner.
TEST_F(CreateListTest, TheBackendsRefusalsReachTheUserAsTheirText) {
    open(std::make_shared<recordings::FolderService>(root));
    struct Case {
        int status;
        std::string body;
        std::string banner;
    };
    // A 201 with a well-formed body is refused like the 400, so success needs status 200. The two
    // 200 bodies lack the expected "categories" object and give the decoding text. For the 400 the
    // banner is the general text and not the message in the body.
    const std::vector<Case> cases = {
        {201, R"({"categories":[]})", "Couldn't save the list"},
        {200, R"({"lists":[]})", "The response from the API could not be JSON decoded"},
        {200, R"([1,2])", "The response from the API could not be JSON decoded"},
        {400, R"({"error":{"code":400,"message":"The name is too long"}})", "Couldn't save the list"},
    };
    for (const auto& c : cases) {
        serve("POST", "/v3/category", {c.status, {}, c.body});
        // Set again in each round, so every case starts from the same valid name.
        screen->textField->setText("Road trip");
        ui.tap(byId("CreateListButton"));
        ui.settle();
        EXPECT_EQ(banner(), c.banner) << c.status << " " << c.body;
        EXPECT_FALSE(screen->activityIndicator->isAnimating());
        EXPECT_NE(base->presentedViewController(), nullptr);
    }
    // A name longer than the backend keeps is refused here, with the limit,
    // and the typed name stays for the user to shorten.
    screen->textField->setText(std::string(200, 'x'));
    ui.tap(byId("CreateListButton"));
    ui.settle();
    EXPECT_EQ(banner(), "A list name can have at most 100 characters.");
    EXPECT_EQ(screen->textField->text(), std::string(200, 'x'));
    EXPECT_NE(base->presentedViewController(), nullptr);
}

// Closing without a name sends the close event alone, with no creation event before it.
TEST_F(CreateListTest, CloseReportsAndDismisses) {
    open(folders);
    EXPECT_EQ(ui.text(byId("CreateListTitle")), "Name your new list");
    markEvents();
    ui.tap(byId("CreateListCloseButton"));
    ui.settle();
    EXPECT_EQ(events(), std::vector<std::string>{"Close_Recording_folder"});
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

// The close cross of the create-list sheet is drawn from the catalogue and
// seen on the sheet's dark #27272A background.
TEST_F(CreateListTest, TheCloseCrossShowsOnTheSheetsDarkBackground) {
    open(folders);
    const auto& close = *screen->dismissButton;
    // Checks that the image has pixels before the drawing is compared, so a missing picture is
    // told apart from one that can't be seen.
    ASSERT_TRUE(close.currentImage() && close.currentImage()->bitmap()) << "the catalogue's own cross";
    const auto picture = platform::screenshot::drawScreen();
    // The button's bounds are converted to window coordinates, because the screenshot covers the
    // whole screen.
    EXPECT_GT(platform::screenshot::pixelsUnlike(picture, close.convert(close.bounds(), nullptr), ui::colorFromHex("27272A")), 8)
        << "the cross is not seen on the sheet";
}

// The empty name field's placeholder is drawn in a grey that reads on the
// dark sheet (the system's grey is about 30 % opaque there), and the audit
// of the screen judges it so.
TEST_F(CreateListTest, TheNamePlaceholderReadsOnTheDarkSheet) {
    open(folders);
    const auto& field = *screen->textField;
    // A placeholder is drawn only while the field is empty, so the pixel count below depends on
    // this.
    ASSERT_TRUE(field.text().empty());
    ASSERT_EQ(field.placeholder(), "List name");
    const auto picture = platform::screenshot::drawScreen();
    // The threshold is 40 differing pixels, higher than the 8 for the cross.
    EXPECT_GT(platform::screenshot::pixelsUnlike(picture, field.convert(field.bounds(), nullptr), ui::colorFromHex("27272A")), 40)
        << "the placeholder is not seen on the sheet";
    for (const auto& finding : ui.audit()) {
        EXPECT_NE(finding.identifier, "CreateListNameField") << finding.description();
    }
}

// ---- One recording's lists

class SheetTest : public ListsTest {
protected:
    // The call's categories decide which lists are ticked once the first fetch is answered.
    void open(sdk::Call call) {
        makeStore({});
        base = std::make_shared<pui::ViewController>();
        window = show(base);
        screen = std::make_shared<AddToFavoritesViewController>();
        screen->viewModel = std::make_shared<AddToFavoritesViewModel>(folders, std::move(call));
        auto wrapper = std::make_shared<ui::BaseNavigationController>(screen);
        // This style leaves the presenting view in place behind the sheet, which the screenshot
        // test relies on.
        wrapper->modalPresentationStyle = pui::ModalPresentationStyle::overFullScreen;
        base->present(wrapper, false);
        ui.settle();
    }
    // Gives the categories an id and no name, so the names in the rows have to come from the
    // fetched lists.
    static sdk::Call callIn(std::vector<std::string> lists) {
        sdk::Call call;
        call.id = "call-1";
        for (auto& id : lists) call.categories.push_back({id});
        return call;
    }
    // Writes each row as its name, + or - for the tick, and L if the lock is shown: "A-L" is an
    // unticked list A with a lock, "B+" a ticked list B without one.
    std::vector<std::string> ticks() {
        std::vector<std::string> states;
        auto& table = *screen->tableView;
        for (long row = 0; row < table.numberOfRows(0); ++row) {
            auto* cell = dynamic_cast<AddToFavoritesTableViewCell*>(table.cellForRow({0, row}).get());
            if (!cell) continue;
            states.push_back(cell->name + (cell->setAsSelected ? "+" : "-") + (cell->lockIcon->isHidden() ? "" : "L"));
        }
        return states;
    }
    std::shared_ptr<pui::ViewController> base;
    std::shared_ptr<AddToFavoritesViewController> screen;
    std::shared_ptr<pui::Window> window;
};

// Saving sends the full set of ticked lists and not just the changes.
TEST_F(SheetTest, TicksTheRecordingsListsAndSavesTheWholeTickedSet) {
    open(callIn({"b"}));
    EXPECT_EQ(screen->mainViewBottomConstraint->constant(), 0) << "slid in";
    folders->answerLists("fetch", {list("a", "A"), list("b", "B"), list("c", "C")});
    ui.settle();
    EXPECT_EQ(ticks(), (std::vector<std::string>{"A-L", "B+", "C-"}));
    // Three rows give 120 points, which is 40 for each row, and the table needs no scrolling.
    EXPECT_EQ(screen->tableViewHeightContraint->constant(), 120);
    EXPECT_FALSE(screen->tableView->isScrollEnabled());

    // Ticks C. The two taps on A that follow leave it as it was.
    ui.tapRow({0, 2}, byId("AddToListsTableView"));
    ui.tapRow({0, 0}, byId("AddToListsTableView"));
    ui.tapRow({0, 0}, byId("AddToListsTableView"));
    EXPECT_EQ(ticks(), (std::vector<std::string>{"A-L", "B+", "C+"}));
    markEvents();
    ui.tap(byId("AddToListsDoneButton"));
    // "b" was ticked from the start and "c" by the tap; both are sent, in the order of the rows.
    EXPECT_EQ(folders->last("set").listIDs, (std::vector<std::string>{"b", "c"}));
    // The event is logged on the tap, before the service has answered, so it is there even though
    // this save then fails.
    EXPECT_EQ(events(), std::vector<std::string>{"Main_screen_recording_added_to_folder_successful"});
    folders->fail("set", "Couldn't save to list");
    ui.settle();
    EXPECT_EQ(banner(), "Couldn't save to list");
    EXPECT_EQ(ticks(), (std::vector<std::string>{"A-L", "B+", "C+"})) << "the ticks stay after a failure";
    // The same ticks are sent again without further taps, and this time the success dismisses the
    // sheet.
    ui.tap(byId("AddToListsDoneButton"));
    folders->succeed("set");
    ui.settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

// Covers the height limit of the table and what happens to unsaved ticks when the lists are read
// again.
TEST_F(SheetTest, FiveListsScrollInAFixedHeightAndACreatedListResetsTheTicks) {
    open(callIn({"a"}));
    folders->answerLists("fetch", {list("a", "A"), list("b", "B"), list("c", "C"), list("d", "D"), list("e", "E")});
    ui.settle();
    // Five rows of 40 points would need 200, so the table stops at its fixed 176 and scrolls.
    EXPECT_EQ(screen->tableViewHeightContraint->constant(), 176);
    EXPECT_TRUE(screen->tableView->isScrollEnabled());
    // Ticks B without saving, to have a change that the next read can reset.
    ui.tapRow({0, 1}, byId("AddToListsTableView"));
    StreamLog<Unit> create(screen->viewModel->onShowCreateList);
    ui.tap(byId("AddToListsCreateButton"));
    EXPECT_EQ(create.values.size(), 1u);
    post(recordings::categoryCreatedNotification, {{"name", std::string("F")}});
    // Answers the fetch caused by the notification. B is unticked again, and A stays ticked
    // because the call itself is in it. The new list F arrives unticked.
    folders->answerLists("fetch", {list("a", "A"), list("b", "B"), list("f", "F")});
    ui.settle();
    EXPECT_EQ(ticks(), (std::vector<std::string>{"A+L", "B-", "F-"}));
}

// The first empty answer leads to a create request, and its reply to another fetch. That fetch is
// empty too but must not create a second time, or an account that stays empty would loop.
TEST_F(SheetTest, AnAccountWithoutListsGetsFavoritesOnceAndCloseSlidesOut) {
    open(callIn({}));
    folders->answerLists("fetch", {});
    folders->answerLists("create", {});
    folders->answerLists("fetch", {});
    ui.settle();
    EXPECT_EQ(folders->count("create"), 1u);
    EXPECT_TRUE(ticks().empty());
    markEvents();
    ui.tap(byId("AddToListsCloseButton"));
    ui.settle();
    // Leaving through the close button logs the exit event and saves nothing.
    EXPECT_EQ(events(), std::vector<std::string>{"Exited_main_screen_recording_folder_creation"});
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

// The sheet rises from the bottom as tall as what it holds (the table up to
// its fixed height), over the dimmed screen it was opened from: its close
// button and title stay on the screen, and the screen behind shows above it.
TEST_F(SheetTest, TheSheetStandsAtTheBottomAsTallAsItsContentOverTheDimmedScreen) {
    open(callIn({}));
    // A white screen behind makes the dimming measurable: white under a partly transparent cover
    // turns grey instead of black.
    base->view()->setBackgroundColor(pui::Color::white());
    const double screenHeight = window->bounds().height();
    // The close button, separator, create button, table, done button and the
    // margins between them: 242 points and the table.
    const struct Case {
        std::size_t lists;
        double table;
    } cases[] = {{2, 80}, {5, 176}};
    // Both rounds use the same open sheet, so the second also shows that it grows when more lists
    // arrive.
    for (const auto& c : cases) {
        std::vector<recordings::Category> lists;
        for (std::size_t i = 0; i < c.lists; ++i) lists.push_back(list(std::string(1, char('a' + i)), "L"));
        folders->answerLists("fetch", lists);
        ui.settle();
        // Converted to window coordinates, so the sheet's lower edge can be compared with the
        // height of the window.
        const pui::Rect sheet = screen->mainView->convert(screen->mainView->bounds(), nullptr);
        EXPECT_EQ(sheet.maxY(), screenHeight) << c.lists;
        // 242 + 80 = 322 points for two lists and 242 + 176 = 418 for five.
        EXPECT_EQ(sheet.height(), 242 + c.table) << c.lists;
        EXPECT_EQ(screen->tableView->frame().height(), c.table) << c.lists;
        const pui::Rect close = screen->dismissButton->convert(screen->dismissButton->bounds(), nullptr);
        // The button sits 10 points below the sheet's top edge, so it moves up with the sheet as
        // the table grows.
        EXPECT_EQ(close.minY(), sheet.minY() + 10) << c.lists;
        const auto picture = platform::screenshot::drawScreen();
        // The white screen dimmed to grey above the sheet; the sheet's dark
        // blue from its top down.
        const pui::Color black(0, 0, 0, 1);
        // The strip runs from 40 to 10 points above the sheet across a width of 393. All 393 * 30
        // = 11790 pixels have to differ from black, so a fully black backdrop would fail.
        EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, {0, sheet.minY() - 40, 393, 30}, black), 393 * 30)
            << "the dimmed screen above the sheet";
        // No pixel in this 20 by 20 patch may count as unlike black, so the sheet's dark colour
        // has to fall within what the comparison accepts.
        EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, {0, sheet.minY() + 60, 20, 20}, black), 0)
            << "the sheet below its top";
        // Makes the sheet fetch again, which gives the second round a request to answer. After the
        // round with five lists nothing more is needed.
        if (c.lists == 2) post(recordings::categoryCreatedNotification, {{"name", std::string("L")}});
    }
    markEvents();
    // Tapped with the taller sheet showing, the case in which the button sits highest on the
    // screen.
    ui.tap(byId("AddToListsCloseButton"));
    ui.settle();
    EXPECT_EQ(events(), std::vector<std::string>{"Exited_main_screen_recording_folder_creation"}) << "the close button is reached";
}

}  // namespace
