// The country-code picker: grouping and section order of its model, and the
// screen driven as a user would (rows, selection, back, the bar's look).
#include <gtest/gtest.h>

#include "QuorvoLogin/CountryCodeTableViewCell.hpp"
#include "QuorvoLogin/SelectCountryCodeViewController.hpp"
#include "QuorvoLogin/SelectCountryCodeViewModel.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::login;
using quorvo::managers::Country;
using platform::ui::IndexPath;
using platform::ui::test::byId;
using platform::ui::test::byText;
namespace ui = platform::ui;

namespace {

// Reads one section back row by row, so a comparison with its result checks the order of the names
// as well as which ones are there. The section must exist: the model stops on an index out of
// range instead of reporting zero rows.
std::vector<std::string> names(const SelectCountryCodeViewModel& model, long section) {
    std::vector<std::string> out;
    for (long row = 0; row < model.numberOfCountries(section); ++row) out.push_back(model.country({section, row})->name);
    return out;
}

TEST(CountryPickerModel, GroupsByFirstCharacterInInputOrderAndSortsByCodePoint) {
    // The input mixes the letters, so the sections can't come out sorted by chance. The last name
    // spells its first letter as "A" plus a combining ring, two code points that make one
    // character.
    SelectCountryCodeViewModel model({{"Algeria", "DZ", "+213"},
                                      {"Bahamas", "BS", "+1 242"},
                                      {"Albania", "AL", "+355"},
                                      {"Åland", "AX", "+358"},
                                      {"zanzibar", "TZ", "+255"},
                                      {"Zambia", "ZM", "+260"},
                                      {"", "XX", "+0"},
                                      {"A\u030Aa", "AX", "+358"}});
    // Case is not folded: "Z" (U+005A), "z" (U+007A) and "Å" (U+00C5) are three keys in code point
    // order. A country without a name is kept, under the empty key, which sorts before the rest.
    EXPECT_EQ(model.sectionKeys(), (std::vector<std::string>{"", "A", "B", "Z", "z", "Å"}));
    EXPECT_EQ(names(model, 1), (std::vector<std::string>{"Algeria", "Albania"})) << "input order within a section";
    // The strings are compared byte by byte, so this also shows that sharing a section leaves each
    // name in its own spelling.
    EXPECT_EQ(names(model, 5), (std::vector<std::string>{"Åland", "A\u030Aa"})) << "canonically equal initials share";
    EXPECT_EQ(model.sectionTitle(0), "");
    EXPECT_EQ(model.numberOfCountries(0), 1);
    // Section 2 is "B", because the empty key and "A" take sections 0 and 1.
    EXPECT_EQ(model.country({2, 0}), (Country{"Bahamas", "BS", "+1 242"}));
    EXPECT_TRUE(SelectCountryCodeViewModel({}).sectionKeys().empty());
}

TEST(CountryPickerModel, OutOfRangeSectionsAndRowsStopTheProcess) {
    platform::test::World world;
    SelectCountryCodeViewModel model({{"Chad", "TD", "+235"}});
    // One country makes one section with one row, so section 1 here and row 1 below are the first
    // indices past the end.
    EXPECT_THROW(model.sectionTitle(1), platform::FatalError);
    EXPECT_THROW(model.country({0, 1}), platform::FatalError);
    EXPECT_THROW(model.numberOfCountries(-1), platform::FatalError);
}

class CountryPickerScreen : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        registerLoginInterfaceFiles();
        // The only flag registered. The code "gb" below is in lower case and finds it only if the
        // lookup upper-cases the code, while the other countries have no flag at all.
        ui::Image::registerNamed("Flag.GB", ui::Image("Flag.GB", {32, 24}));
        picker = quorvo::ui::instantiate<SelectCountryCodeViewController>();
        // The model is set before the picker is pushed, because the picker stops when its table is
        // asked for sections without one.
        picker->viewModel = std::make_shared<SelectCountryCodeViewModel>(std::vector<Country>{
            {"Albania", "AL", "+355"}, {"Algeria", "DZ", "+213"}, {"Bahamas", "BS", "+1 242"}, {"United Kingdom", "gb", "+44"}});
        // Each call is appended, so the tests can tell one selection from two and see that going
        // back selects nothing.
        picker->viewModel->onSelectedCountry = [this](const Country& country) { chosen.push_back(country); };
        auto first = std::make_shared<ui::ViewController>();
        navigation = std::make_shared<ui::NavigationController>(first);
        // White tint on a black bar differs from what the picker sets, so a test can tell restored
        // values from ones the picker left behind.
        navigation->navigationBar().setTintColor(ui::Color::white());
        navigation->navigationBar().barTintColor = ui::Color::black();
        window = show(navigation);
        // Pushed over a first screen, so that the back button has somewhere to return to.
        navigation->pushViewController(picker, false);
        ui.settle();
    }
    std::shared_ptr<SelectCountryCodeViewController> picker;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::Window> window;
    std::vector<Country> chosen;
};

TEST_F(CountryPickerScreen, ListsEveryCountryInLetterSectionsWithItsCodeAndFlag) {
    EXPECT_FALSE(world.console().contains("WARNING: can't create view controller"));
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("CountryCodeTable")));
    EXPECT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(picker->sectionIndexTitles(table), (std::vector<std::string>{"A", "B", "U"}));
    EXPECT_EQ(picker->title(), "Select country code");
    // Row 1 of section "A" is Algeria: Albania comes first in the input and shares the letter.
    auto cell = std::dynamic_pointer_cast<CountryCodeTableViewCell>(table.cellForRow({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->countryNameLabel->text(), "Algeria");
    EXPECT_EQ(cell->countryCodeLabel->text(), "+213");
    EXPECT_FALSE(cell->countryImageView->image()) << "no flag asset: the image stays empty";
    auto uk = std::dynamic_pointer_cast<CountryCodeTableViewCell>(table.cellForRow({2, 0}));
    ASSERT_TRUE(uk && uk->countryImageView->image());
    EXPECT_EQ(uk->countryImageView->image()->name(), "Flag.GB") << "the code in upper case";
    EXPECT_EQ(cell->selectionStyle, ui::TableViewCellSelectionStyle::none);
}

TEST_F(CountryPickerScreen, ATapHandsTheCountryOnAndTheScreenStays) {
    ui.tapRow({1, 0});
    ui.settle();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front(), (Country{"Bahamas", "BS", "+1 242"}));
    EXPECT_EQ(navigation->topViewController(), picker.get()) << "closing is the owner's job";

    // With no handler set, a tap must be harmless. The count below stays at 1, from the first tap.
    picker->viewModel->onSelectedCountry = nullptr;
    ui.tapRow({0, 0});
    ui.settle();
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(CountryPickerScreen, TheBarIsTransparentAndBlackWhileShownAndRestoredAfterBack) {
    // The bar belongs to the navigation controller and outlives the picker's time on screen, so
    // whatever the picker changes on it would show on the previous screen if it were not undone.
    auto& bar = navigation->navigationBar();
    EXPECT_EQ(bar.tintColor(), ui::Color::black());
    ASSERT_TRUE(bar.backgroundImage());
    ASSERT_TRUE(bar.titleTextAttributes && bar.titleTextAttributes->foregroundColor);
    EXPECT_EQ(*bar.titleTextAttributes->foregroundColor, ui::Color::black());
    // The empty background image takes the dark tint's place: the black
    // title and back arrow are drawn over the white list.
    for (const auto& finding : ui.audit()) EXPECT_NE(finding.issue, ui::test::AuditIssue::contrast) << finding.description();
    EXPECT_EQ(bar.backgroundColor(), ui::Color::clear());
    ui.tap(byId("SelectCountryBackButton"));
    ui.settle();
    EXPECT_EQ(bar.backgroundColor(), ui::Color::black()) << "the tint is back with the bar's background";
    EXPECT_NE(navigation->topViewController(), picker.get());
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(bar.tintColor(), ui::Color::white());
    EXPECT_FALSE(bar.backgroundImage());
    EXPECT_FALSE(bar.shadowImage);
}

// Scrolled, the rows run under the bar: it takes its standard, opaque
// background, so that no row's text is drawn through it, and scrolled back
// to the top it is transparent again.
TEST_F(CountryPickerScreen, ScrolledRowsRunUnderAnOpaqueBar) {
    // Three names for each of 26 letters, "Aland 0" to "Zland 2", give 78 rows, enough to scroll
    // well past the bar.
    std::vector<Country> many;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        for (int k = 0; k < 3; ++k) many.push_back({std::string(1, letter) + "land " + std::to_string(k), "XX", "+1"});
    }
    picker->viewModel = std::make_shared<SelectCountryCodeViewModel>(many);
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("CountryCodeTable")));
    // The table has already loaded the four countries of the fixture, so it has to be told to ask
    // the new model.
    table.reloadData();
    ui.settle();
    auto& bar = navigation->navigationBar();
    EXPECT_EQ(bar.backgroundColor(), ui::Color::clear()) << "at the top, as its screen sets it";
    ui.scroll(byId("CountryCodeTable"), {0, 900});
    ui.settle();
    EXPECT_EQ(bar.backgroundColor(), ui::Color::white());
    // In window coordinates, to match the picture of the whole screen. The sampled strip runs from
    // 100 to 10 points before the bar's right end: for a bar ending at 320, from 220 to 310.
    const ui::Rect barFrame = bar.convert(bar.bounds(), nullptr);
    const auto picture = platform::screenshot::drawScreen();
    // Right of the title, where the rows' names and codes pass under the bar.
    EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, {barFrame.maxX() - 100, barFrame.minY() + 2, 90, 40},
                                                 ui::Color::white()),
              0);
    for (const auto& finding : ui.audit()) EXPECT_NE(finding.issue, ui::test::AuditIssue::contrast) << finding.description();
    // The top of the list rests at minus the inset, not at 0. With an inset of 64, offset 0 would
    // still leave 64 points of content under the bar.
    ui.scroll(byId("CountryCodeTable"), {0, -table.adjustedContentInset().top});
    ui.settle();
    EXPECT_EQ(bar.backgroundColor(), ui::Color::clear());
}

// On the smallest screen the rows keep their codes inside them, and names
// with combining marks or in a right-to-left script show whole, each under
// its first character.
TEST_F(CountryPickerScreen, OnTheSmallestScreenRowsHoldTheirCodesAndNamesOfAnyScript) {
    platform::ui::test::useScreenSize(world, platform::ui::test::smallestScreen);
    // Must follow the change of screen size, since the bounds are read at this moment.
    window->setFrame(ui::Screen::bounds());
    picker->viewModel = std::make_shared<SelectCountryCodeViewModel>(std::vector<Country>{
        {"E\u0301gypte", "EG", "+20"}, {"\u0645\u0635\u0631", "EG", "+20"}, {"United Kingdom", "GB", "+44"},
        {"Cocos (Keeling) Islands", "CC", "+61"}});
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("CountryCodeTable")));
    table.reloadData();
    ui.settle();
    // By code point after composing: "É" (U+00C9) after "U".
    EXPECT_EQ(picker->viewModel->sectionKeys(), (std::vector<std::string>{"C", "U", "E\u0301", "\u0645"}));
    // The longest names take the room the short dial codes leave: whole.
    for (long section = 0; section < 4; ++section) {
        auto cell = std::dynamic_pointer_cast<CountryCodeTableViewCell>(table.cellForRow({section, 0}));
        ASSERT_TRUE(cell);
        // Cell and labels each have their own coordinates, so the frames are converted to the
        // window's before their edges are compared.
        const auto row = cell->convert(cell->bounds(), nullptr);
        const auto code = cell->countryCodeLabel->convert(cell->countryCodeLabel->bounds(), nullptr);
        EXPECT_LE(code.maxX(), row.maxX()) << cell->countryNameLabel->text();
        // The code starts strictly right of the name, for the right-to-left name too.
        EXPECT_GT(code.minX(), cell->countryNameLabel->convert(cell->countryNameLabel->bounds(), nullptr).maxX());
    }
    for (const auto& finding : ui.audit()) {
        EXPECT_NE(finding.issue, ui::test::AuditIssue::clipped) << finding.description();
        EXPECT_NE(finding.issue, ui::test::AuditIssue::overlap) << finding.description();
    }
}

TEST_F(CountryPickerScreen, AnEmptyCatalogueGivesNoSectionsAndAMissingModelStops) {
    picker->viewModel = std::make_shared<SelectCountryCodeViewModel>(std::vector<Country>{});
    auto& table = dynamic_cast<ui::TableView&>(ui.element(byId("CountryCodeTable")));
    table.reloadData();
    EXPECT_EQ(table.numberOfSections(), 0);
    // No model is a different case from an empty one: the empty list gives zero sections, the
    // missing model is fatal. The picker is asked directly, so the error surfaces in this call.
    picker->viewModel.reset();
    EXPECT_THROW(picker->numberOfSections(table), platform::FatalError);
}

TEST_F(CountryPickerScreen, FlagViewShowsItsNibOverItsBounds) {
    FlagView flag(ui::Rect{0, 0, 40, 30});
    // Asserted, because the lines below dereference it.
    ASSERT_TRUE(flag.view);
    EXPECT_EQ(flag.view->frame(), (ui::Rect{0, 0, 40, 30}));
    EXPECT_TRUE(flag.view->clipsToBounds());
    EXPECT_EQ(flag.subviews().size(), 1u);
}

}  // namespace
