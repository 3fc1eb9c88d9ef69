// The transcription language picker in a navigation stack: one checkmark,
// the choice stored at the tap, the selected row scrolled to the middle,
// and the back event only when the picker is popped.
#include <gmock/gmock.h>

#include "QuorvoTranscriptions/TranscribeLanguagesTableViewController.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::transcriptions {
namespace {

using namespace std::chrono_literals;
using namespace platform::ui;

// Shows the picker inside a navigation stack and reads back what a user would see: checkmarks,
// scroll position and tracked events.
class LanguagePickerTest : public platform::ui::test::ScreenTest {
protected:
    // The screen must be registered before the storyboard can build it. The window is made on the
    // first call and kept for later ones, and settle lets layout and scrolling finish before a
    // test measures anything.
    std::shared_ptr<TranscribeLanguagesTableViewController> open() {
        registerTranscribeLanguagesScreen();
        auto picker = std::dynamic_pointer_cast<TranscribeLanguagesTableViewController>(
            Storyboard("TranscribeLanguagesTableViewController").instantiateInitialViewController());
        if (!window) window = show(navigation);
        navigation->pushViewController(picker, false);
        ui.settle();
        return picker;
    }
    /// The names of the rows showing the checkmark.
    std::vector<std::string> checked(TranscribeLanguagesTableViewController& picker) {
        std::vector<std::string> names;
        // Looks at visible cells only, so a checkmark on a row scrolled out of sight isn't
        // counted. Cells of another type are skipped.
        for (const auto& cell : picker.tableView->visibleCells()) {
            auto row = std::dynamic_pointer_cast<ui::DefaultTableViewCell>(cell);
            if (row && !row->disclosureIndicator->isHidden()) names.push_back(row->title->text());
        }
        return names;
    }
    // Gives -1 for a code that isn't listed. Callers use the result as a row and as an index, so
    // they must ask for a listed code.
    long rowOf(TranscribeLanguagesTableViewController& picker, const std::string& code) {
        for (std::size_t i = 0; i < picker.languages.size(); ++i) {
            if (picker.languages[i].langCode == code) return static_cast<long>(i);
        }
        return -1;
    }
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& event : platform::services::Leanplum::trackedEvents()) names.push_back(event.name);
        return names;
    }

    // The plain root controller gives the picker something to be popped back to, which the back
    // event test depends on.
    std::shared_ptr<NavigationController> navigation =
        std::make_shared<NavigationController>(std::make_shared<ViewController>());
    std::shared_ptr<Window> window;
};

TEST_F(LanguagePickerTest, ATapStoresTheLanguageAtOnceAndLeavesOneCheckmarkOnIt) {
    auto manager = TranscriptionsManager::shared();
    // Chosen before the picker opens, since the opening scroll position and first checkmark follow
    // the stored selection.
    manager->setSelectedLanguage({"English (United States)", "en-US"});
    auto picker = open();
    ASSERT_EQ(picker->languages.size(), manager->transcriptionLanguages().size());
    EXPECT_EQ(checked(*picker).size(), 1u);
    // The selected row sits in the middle of the list.
    const auto selectedRect = picker->tableView->rectForRow({0, rowOf(*picker, "en-US")});
    const auto& table = *picker->tableView;
    // Subtracting the content offset turns the row's place in the list into its place on screen. A
    // quarter of the height is allowed either way: in a table 800 high, the row's middle may lie
    // between 200 and 600.
    EXPECT_NEAR(selectedRect.midY() - table.contentOffset().y, table.bounds().height() / 2, table.bounds().height() / 4);

    const long german = rowOf(*picker, "de-DE");
    ui.tapRow({0, german});
    // Checked before the clock moves, so the choice must be stored during the tap itself; the
    // checkmark gets the 10 ms that follow.
    EXPECT_EQ(manager->selectedLanguage().langCode, "de-DE") << "stored before the checkmark moves";
    ui.advance(10ms);
    EXPECT_EQ(checked(*picker), std::vector<std::string>{picker->languages[german].name});
    const auto sent = events();
    // Counts the event instead of just looking for it, so a tap reported twice fails as well.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("select_language")), 1);
    EXPECT_EQ(TranscriptionsManager::shared()->selectedLanguage().langCode, "de-DE");

    // The selected row again: stored again, still one checkmark.
    ui.tapRow({0, german});
    ui.advance(10ms);
    EXPECT_EQ(checked(*picker), std::vector<std::string>{picker->languages[german].name});
}

TEST_F(LanguagePickerTest, TheCheckmarkIsTheAppsPictureInsideItsRow) {
    // Points the main bundle at the app's real resources before the picker opens, so the icon has
    // a bitmap to draw and its size is the true one.
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    TranscriptionsManager::shared()->setSelectedLanguage({"English (United States)", "en-US"});
    auto picker = open();
    for (const auto& cell : picker->tableView->visibleCells()) {
        auto row = std::dynamic_pointer_cast<ui::DefaultTableViewCell>(cell);
        if (!row || row->disclosureIndicator->isHidden()) continue;
        const auto image = row->disclosureIndicator->image();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->name(), "Icon.CircleCheckmark");
        EXPECT_TRUE(image->bitmap()) << "drawn from the catalogue";
        // Converting to a null view gives window coordinates, which the right margin check and the
        // pixel scan below both need.
        const auto frame = row->disclosureIndicator->convert(row->disclosureIndicator->bounds(), nullptr);
        // The right edge may reach 377 at most: a screen 393 wide less a margin of 16.
        EXPECT_LE(frame.origin.x + frame.size.width, 393 - 16);
        EXPECT_EQ(row->disclosureIndicator->contentMode, ContentMode::scaleAspectFit) << "a circle stays round";
        // Drawn at its own size, not squeezed into the arrow's 8 x 13: the
        // ring is seen in the picture, light on the dark row.
        EXPECT_EQ(frame.size, image->size());
        const auto picture = platform::screenshot::drawScreen();
        int lit = 0;
        for (int y = int(frame.minY()); y < int(frame.maxY()); ++y) {
            for (int x = int(frame.minX()); x < int(frame.maxX()); ++x) {
                // Four bytes a pixel, rows laid end to end: in a picture 393 wide, x = 10 and y =
                // 2 start at byte (2 * 393 + 10) * 4 = 3184. Frame coordinates serve directly as
                // pixel positions, so this holds only while the picture has one pixel per point.
                const auto* p = &picture.bitmap.rgba[(std::size_t(y) * std::size_t(picture.bitmap.width) + std::size_t(x)) * 4];
                // A pixel is lit when its channels add up to more than 180: 60, 60, 60 still
                // counts as dark, 61, 60, 60 as lit.
                if (p[0] + p[1] + p[2] > 3 * 60) ++lit;
            }
        }
        EXPECT_GT(lit, 60) << "the ring and its tick";
        // The first marked row is enough. Falling out of the loop means no visible row had a
        // checkmark, which must fail instead of passing with nothing checked.
        return;
    }
    ADD_FAILURE() << "no row shows the checkmark";
}

TEST_F(LanguagePickerTest, EveryRowIsAWholeTouchTargetWithItsNameAndCheckmarkInside) {
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    TranscriptionsManager::shared()->setSelectedLanguage({"English (United States)", "en-US"});
    auto picker = open();
    // Rows too small to tap, and names or checkmarks cut by their rows.
    std::string findings;
    // The audit can raise other kinds of issue, so just these two are gathered. Joining them into
    // one string makes a failure print the whole set at once.
    for (const auto& finding : ui.audit()) {
        using platform::ui::test::AuditIssue;
        if (finding.issue == AuditIssue::small || finding.issue == AuditIssue::clipped)
            findings += finding.description() + "\n";
    }
    EXPECT_EQ(findings, "");
    for (const auto& cell : picker->tableView->visibleCells()) {
        auto row = std::dynamic_pointer_cast<ui::DefaultTableViewCell>(cell);
        // Stricter than the other tests: a visible cell of another type fails here instead of
        // being skipped.
        ASSERT_TRUE(row);
        SCOPED_TRACE(row->title->text());
        EXPECT_GE(row->frame().size.height, 44);
        // The checkmark sits in the middle of its row, whatever the row's height.
        const auto mark = row->disclosureIndicator->frame();
        EXPECT_NEAR(mark.midY(), row->contentView().bounds().height() / 2, 1);
    }
}

TEST_F(LanguagePickerTest, ASelectedCodeOutsideTheListChecksNothing) {
    // Writes the JSON straight into the defaults, as an earlier session would have left it, with a
    // code the list doesn't hold.
    platform::UserDefaults::standard()->set(
        platform::PropertyList(platform::Data::fromString(R"({"name":"Klingon","langCode":"tlh-KX"})")),
        "kTranscriptionLanguageKey");
    auto picker = open();
    EXPECT_TRUE(checked(*picker).empty());
    // An unscrolled table rests at minus its top inset, so an inset of 100 means an offset of
    // -100. With no row to centre, the list must stay there.
    EXPECT_EQ(picker->tableView->contentOffset().y, -picker->tableView->adjustedContentInset().top);
}

TEST_F(LanguagePickerTest, GoingBackIsReportedButCoveringThePickerIsNot) {
    auto picker = open();
    // Covering the picker makes it disappear without leaving the stack, so disappearance alone
    // must not count as going back.
    navigation->pushViewController(std::make_shared<ViewController>(), false);
    ui.settle();
    EXPECT_THAT(events(), ::testing::Not(::testing::Contains("transcription_language_back")));
    // The first pop removes the cover and brings the picker back; the second removes the picker
    // itself, and that is the one expected to be reported.
    navigation->popViewController(false);
    ui.settle();
    navigation->popViewController(false);
    ui.settle();
    EXPECT_THAT(events(), ::testing::Contains("transcription_language_back"));
}

}  // namespace
}  // namespace quorvo::transcriptions
