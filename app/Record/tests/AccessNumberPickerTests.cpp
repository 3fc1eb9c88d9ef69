// The access-number picker in a navigation controller, over the shared
// access-numbers manager, whose list comes from the sandbox (scripted).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "QuorvoManagers/AccessNumbersManager.hpp"
#include "QuorvoRecord/AccessNumberTableViewCell.hpp"
#include "QuorvoRecord/AccessNumbersTableViewController.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/AuditLines.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::record {
namespace {

namespace sb = quorvo::sandbox;
using managers::AccessNumbersManager;
using platform::ui::test::byId;
using namespace std::chrono_literals;

// Builds a number with just the two fields the charge warning and the cell tests need;
// std::nullopt leaves a field without a value, which is a case of its own for isForeign.
std::shared_ptr<sdk::AccessNumberObject> number(std::optional<std::string> phone, std::optional<std::string> code) {
    auto n = std::make_shared<sdk::AccessNumberObject>();
    n->phoneNumber = std::move(phone);
    n->countryCode = std::move(code);
    return n;
}

// Fixture that runs the real shared manager against a scripted sandbox. Each test opens the picker
// with open(), acts through the screen driver and then reads the manager's selection, the request
// count or the numbers told to the callback.
class AccessNumberPicker : public platform::ui::test::ScreenTest {
protected:
    // The order matters: the sandbox has to run before its base URL can go into Info.json, and the
    // bundle path has to be set before the manager is used. The counter is zeroed only once the
    // manager is idle, so requests made up to that point are not counted against a test.
    void SetUp() override {
        sandbox.start(world);
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::ofstream(bundle / "Info.json") << R"({"App Name Short":"Quorvo","API URL":")" << sandbox->baseURL()
                                            << R"(/fake"})";
        platform::Bundle::setMainBundlePath(bundle);
        // The handler can run on another thread than the test body, which is why requests is
        // atomic and reply is read under the mutex. It reads reply anew for each request, so a
        // test can change the answer between two refreshes.
        sandbox->router().add("GET", "/fake/api/", [this](const sb::Request&, sb::Sandbox&) {
            ++requests;
            std::lock_guard lock(mutex);
            return sb::Response::bytes(200, "application/json", reply);
        });
        auto manager = AccessNumbersManager::shared();
        ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return !manager->isRefreshing; }));
        requests = 0;
    }
    /// The picker pushed over a plain root, settled.
    std::shared_ptr<AccessNumbersTableViewController> open(bool fromOnboarding = false) {
        auto picker = makeAccessNumbersTableViewController();
        // The onboarding's form of the picker: it stays on the stack after a choice and reports
        // the number through onSelected, which lands in told. Without this the picker pops itself.
        if (fromOnboarding) {
            picker->dismissOnSelected = false;
            picker->onSelected = [this](AccessNumbersTableViewController::Number n) { told.push_back(n); };
        }
        navigation = std::make_shared<platform::ui::NavigationController>(std::make_shared<platform::ui::ViewController>());
        // Navigation controller and window are kept in members so that they outlive this method.
        window = show(navigation);
        navigation->pushViewController(picker, false);
        settleNetwork();
        return picker;
    }
    // Waits for the manager first and for the interface second, because rows and error banners are
    // drawn from the result of the refresh. A failed ASSERT leaves this helper only, not the
    // calling test.
    void settleNetwork() {
        ASSERT_TRUE(sdk::test::settleUntil(world, [] { return !AccessNumbersManager::shared()->isRefreshing; }));
        ui.settle();
    }
    void tapRow(int row) {
        ui.tapRow({0, row}, byId("AccessNumbersTableView"));
        ui.advance(60ms);
        ui.settle();
    }

    sb::test::TrustedSandbox sandbox;
    std::mutex mutex;
    // The tests rely on the order and the fields of these two entries. Row 0 is a United States
    // number that is chosen at once; row 1 is a German one that is both foreign and marked
    // require_edit, so it passes through the warning and the edit alert.
    std::string reply = R"({"status":"pass","access_numbers":[
        {"did":"+18885550142","country":"us","title":"United States","description":"Toll free"},
        {"did":"+4930555501234","country":"de","title":"Germany","description":"Berlin","require_edit":true}]})";
    std::atomic<int> requests = 0;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<platform::ui::Window> window;
    std::vector<AccessNumbersTableViewController::Number> told;
};

// The phone number is "+1" in every case, even beside the code "de", so the outcome can depend
// only on the country code, the device's region and the launch argument. A number without a code
// is not foreign, even with the argument set.
TEST_F(AccessNumberPicker, TheChargeWarningGoesByTheRegionTheCodeAndTheTestArgument) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> code;
        bool foreign;
    } cases[] = {
        {{}, "us", false},
        {{}, "de", true},
        {{}, "US", true},  // compared in lower case: an upper-case code is never the device's
        {{}, std::nullopt, false},
        {{"--uitesting-foreignCountryCode"}, "us", true},
        {{"--uitesting-foreignCountryCode"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The profile is written again for each case, so the launch argument of one case does not
        // carry over to the next. With en_US the device's region is US: "us" matches it, "de" does
        // not.
        world.updateProfile([&](platform::DeviceProfile& p) {
            p.launchArguments = c.arguments;
            p.localeIdentifier = "en_US";
        });
        EXPECT_EQ(AccessNumbersTableViewController::isForeign(*number("+1", c.code)), c.foreign)
            << c.code.value_or("(none)") << " " << c.arguments.size();
    }
}

TEST_F(AccessNumberPicker, ShowsTheManagersListAndAChoiceFromTheSettingsPopsTheScreen) {
    auto picker = open();
    EXPECT_EQ(picker->title(), "label.access_numbers");
    EXPECT_EQ(requests, 1) << "appearing refreshes";
    EXPECT_EQ(ui.text(byId("AccessNumberCountryLabel").first()), "United States");
    EXPECT_EQ(ui.text(byId("AccessNumberPhoneLabel").first()), "(888) 555-0142");
    // Each row is as tall as its three lines (the file's 80 points): the
    // number of one row ends above the country of the next.
    const auto phones = ui.findAll(byId("AccessNumberPhoneLabel"));
    const auto countries = ui.findAll(byId("AccessNumberCountryLabel"));
    ASSERT_GE(phones.size(), 2u);
    ASSERT_GE(countries.size(), 2u);
    // Each label's frame is relative to its own parent, so both rectangles are converted into one
    // common space before their edges are compared.
    const auto firstPhone = phones[0]->convert(phones[0]->bounds(), nullptr);
    const auto secondCountry = countries[1]->convert(countries[1]->bounds(), nullptr);
    EXPECT_LE(firstPhone.origin.y + firstPhone.size.height, secondCountry.origin.y);
    // Two parents up from the phone label is the view that carries the height of the row.
    EXPECT_EQ(phones[0]->superview()->superview()->frame().size.height, 80);
    tapRow(0);
    ASSERT_TRUE(AccessNumbersManager::shared()->selected);
    EXPECT_EQ(AccessNumbersManager::shared()->selected->phoneNumber, "+18885550142");
    EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front().get()) << "popped";
    const auto& events = platform::services::Leanplum::trackedEvents();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) { return e.name == "select_access_number"; }));
}

// The path has three alerts: warning, edit, warning. Selection must stay empty until the second
// warning is accepted, as the first "continue" only leads to the edit and "save" only leads back
// to the warning.
TEST_F(AccessNumberPicker, AForeignNumberThatNeedsAnEditIsWarnedAboutBeforeAndAfterTheEdit) {
    auto picker = open(true);
    EXPECT_EQ(picker->title(), "label.select_access_number");
    tapRow(1);
    ASSERT_TRUE(ui.exists(byId("AccessNumberChargeAlert")));
    EXPECT_EQ(ui.visibleAlert()->alertTitle(), "label.country_access_number");
    ui.alertAction("label.continue");
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("AccessNumbersAlert"))) << ui.screen();
    EXPECT_EQ(ui.text(byId("AccessNumbersAlertTextField")), "+4930555501234");
    EXPECT_FALSE(AccessNumbersManager::shared()->selected) << "nothing chosen before the edit is saved";
    // The text is added after the number already in the field, so "+4930555501234" and ",,2" give
    // the dial string "+4930555501234,,2".
    ui.alertType(0, ",,2");
    ui.alertAction("label.save");
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("AccessNumberChargeAlert"))) << "warned again after the edit";
    EXPECT_FALSE(AccessNumbersManager::shared()->selected);
    ui.alertAction("label.continue");
    ui.settle();
    ASSERT_TRUE(AccessNumbersManager::shared()->selected);
    EXPECT_EQ(AccessNumbersManager::shared()->dialString(), "+4930555501234,,2");
    // Two accepted warnings and one saved edit still tell the callback about one choice.
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(navigation->topViewController(), picker.get()) << "the onboarding's picker stays";
}

TEST_F(AccessNumberPicker, APullRefreshesOnlyBeyondSeventyPointsAndOncePerDrag) {
    auto picker = open();
    // Opening the picker has already made one request, so the count restarts here.
    requests = 0;
    auto& table = *picker->tableView;
    // One drag down to each offset, as the scroll view reports it.
    auto drag = [&](std::vector<double> offsets) {
        // Beginning a drag is what arms the refresh again; the offsets that follow within the same
        // drag can use it once. Offsets are negative because the content is pulled below its top
        // edge.
        picker->scrollViewWillBeginDragging(table);
        for (double y : offsets) table.setContentOffset({0, y});
        settleNetwork();
        table.setContentOffset({0, 0});
    };
    drag({-30, -70});
    EXPECT_EQ(requests, 0) << "exactly 70 points is not enough";
    // Three of these four offsets lie beyond the limit, yet they add up to one request, since the
    // first of them, -70.5, uses up the drag's refresh.
    drag({-30, -70.5, -90, -140});
    EXPECT_EQ(requests, 1) << "once per drag";
    drag({-71});
    EXPECT_EQ(requests, 2) << "a new drag pulls again";
}

TEST_F(AccessNumberPicker, AFailedRefreshShowsItsErrorAndKeepsTheRows) {
    open();
    {
        // The lock must be released before the scroll below. The handler takes the same mutex, so
        // holding it while waiting for the network would keep the request from finishing.
        std::lock_guard lock(mutex);
        reply = R"({"status":"fail","error":{"code":3,"message":"Lines are busy"}})";
    }
    ui.scroll(byId("AccessNumbersTableView"), {0, -120});
    settleNetwork();
    EXPECT_TRUE(ui.exists(platform::ui::test::byText("Lines are busy"))) << ui.screen();
    EXPECT_EQ(ui.text(byId("AccessNumberCountryLabel").first()), "United States");
}

// Swiping goes straight to the edit, unlike a tap on the same row, which warns first. The warning
// is only moved, not skipped: it comes once the edit is saved, even when the text was left as it
// was.
TEST_F(AccessNumberPicker, TheSwipeEditOpensTheEditAlertWithoutAWarningFirst) {
    open();
    const auto table = byId("AccessNumbersTableView");
    EXPECT_EQ(ui.swipeActions({0, 1}, table), std::vector<std::string>{"label.edit"});
    ui.swipeAction({0, 1}, "label.edit", table);
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("AccessNumbersAlert"))) << ui.screen();
    EXPECT_FALSE(ui.exists(byId("AccessNumberChargeAlert")));
    ui.alertAction("label.save");
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("AccessNumberChargeAlert"))) << "the foreign number is warned about after the edit";
    ui.alertAction("label.cancel");
    ui.settle();
    EXPECT_FALSE(AccessNumbersManager::shared()->selected) << "cancelling the warning chooses nothing";
}

TEST_F(AccessNumberPicker, ANarrowRowNarrowsItsFlagAndARowWithoutANumberIsEmpty) {
    // The interface files have to be registered before the nib can be loaded by name, as this test
    // builds a cell directly and opens no picker.
    registerAccessNumbersInterfaceFiles();
    auto views = platform::ui::Nib::load(AccessNumberTableViewCell::nibName);
    auto cell = std::dynamic_pointer_cast<AccessNumberTableViewCell>(views.at(0));
    ASSERT_TRUE(cell);
    auto gb = number("+442079460913", "gb");
    cell->configure(gb);
    EXPECT_EQ(cell->phoneLabel->text(), "020 7946 0913") << "the national form of the number's own country";
    EXPECT_EQ(cell->countryLabel->text(), "United Kingdom");
    // The flag's width follows the width of the cell: 40 points at 375 and 30 at 320. It is worked
    // out during layout, hence the layoutIfNeeded after each new frame.
    for (const auto& [width, flag] : std::vector<std::pair<double, double>>{{375, 40}, {320, 30}}) {
        cell->setFrame({0, 0, width, 80});
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->flag->frame().size.width, flag) << width;
    }
    // The cell still shows the British number here, so this checks that a null number clears old
    // texts and the old flag, as a reused cell needs.
    cell->configure(nullptr);
    EXPECT_EQ(cell->phoneLabel->text(), "");
    EXPECT_EQ(cell->countryLabel->text(), "");
    EXPECT_FALSE(cell->flag->image());
}

// On the smallest screen and at the largest text size each row grows with
// its wrapped texts: the country, the location and the number stay whole,
// one under the other, and a row still takes its tap.
TEST_F(AccessNumberPicker, AtTheExtremeSizesARowGrowsToHoldItsTexts) {
    using platform::ui::test::AuditIssue;
    // Each size gets a fresh picker and window. The onboarding form is used because it reports the
    // choice in told and leaves the picker in place.
    for (const auto& size : platform::ui::test::extremeSizes) {
        SCOPED_TRACE(size.name);
        platform::ui::test::useScreenSize(world, size);
        open(true);
        // (The test world has no strings table: the bar's title is its key.)
        const auto found = platform::ui::test::auditLines(ui, {AuditIssue::clipped, AuditIssue::overlap});
        // The audit covers the whole screen, but only findings that name an identifier starting
        // with AccessNumber fail the test, which leaves out the bar's title.
        EXPECT_EQ(found.find("#AccessNumber"), std::string::npos) << found << ui.screen();
        tapRow(0);
        EXPECT_EQ(told.size(), 1u) << ui.screen();
        told.clear();
        // The old window is let go and its pending work run off before the next screen size is
        // set; told is emptied above so that the next turn can expect one entry again.
        window.reset();
        world.runUntilIdle();
    }
}

}  // namespace
}  // namespace quorvo::record
