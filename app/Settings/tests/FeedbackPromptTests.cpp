// The how-are-you-enjoying chain through its alerts: the branches and what
// each sends, the problem list and its answers, the store's write-review
// link, the help centre; the answers' highlighting on its own.
#include "SettingsTestSupport.hpp"

#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoSettings/FeedbackPrompt.hpp"
#include "QuorvoSettings/ReviewScreens.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Zendesk.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "sandbox/Database.hpp"

namespace quorvo::settings::test {
namespace {

using namespace std::chrono_literals;
using managers::QvoReviewManager;
using platform::ui::AttributedString;

// Each test opens over a presented base screen, moves through the alerts by their visible texts
// and then reads three records: the analytics events, the rows of app_feedback and the list of
// opened URLs. The chain counts as closed when base presents nothing any more; that is separate
// from the manager's isPresented flag, which some ways out leave set.
class FeedbackChain : public SettingsFlowTest {
protected:
    void SetUp() override {
        SettingsFlowTest::SetUp();
        registerReviewInterfaceFiles();
        window = show(base);
    }
    // Goes through the manager and not through FeedbackPrompt itself, so the once-only flag
    // applies: a second start() within a test first needs didShowCustomReview removed from the
    // user defaults.
    void start() {
        QvoReviewManager::shared()->showCustomReviewAlert();
        ui.settle();
    }
    // Settles after the tap so that the next alert is up before title() reads it. Buttons are
    // found by their wording, so a changed label breaks the tap, not just a comparison.
    void tapText(const std::string& text) {
        ui.tap(byText(text));
        ui.settle();
    }
    std::string title() { return ui.text(byId("QvoAlertTitle")); }
    // Keeps the order of the events and drops the others, such as "event settings_rate". substr(6)
    // cuts the six characters of "event ", so "event review_alert_show" is compared as
    // "review_alert_show".
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (auto& e : analytics())
            if (e.starts_with("event review_alert")) out.push_back(e.substr(6));
        return out;
    }
    // Turns the rating into text so that a row is a plain list of strings. SQL promises no row
    // order without ORDER BY; the tests here expect one row at most.
    std::vector<std::vector<std::string>> feedbackRows() {
        std::vector<std::vector<std::string>> out;
        namespace db = quorvo::sandbox;
        for (const auto& row : sandbox->database().query("SELECT rating, title, body, source FROM app_feedback"))
            out.push_back({std::to_string(db::Database::integer(row[0])), db::Database::text(row[1]),
                           db::Database::text(row[2]), db::Database::text(row[3])});
        return out;
    }
    // The application's list grows over a test, so "nothing more was opened" is checked by an
    // unchanged size, not by an empty list.
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& url : platform::app::Application::shared()->openedURLs()) out.push_back(url.absoluteString());
        return out;
    }
};

// Follows the longest branch: answer, request for a text, text alert, problem list, one problem's
// answer and back.
TEST_F(FeedbackChain, NotOkayWithATextSendsItAndLeadsToTheProblemList) {
    start();
    EXPECT_EQ(title(), "How are you enjoying Quorvo?");
    EXPECT_TRUE(QvoReviewManager::shared()->isPresented);
    // The label is U+2639 followed by the variation selector U+FE0F, which asks for the colour
    // picture. Both code points belong to the text and come back in the stored title below.
    tapText("It's not okay \u2639\uFE0F");
    EXPECT_EQ(title(), "Sorry to hear that");
    tapText("Leave feedback");
    ui.type(byId("QvoAlertTextView"), "Merging drops the call");
    tapText("Next");
    EXPECT_EQ(title(), "Any problems while using Quorvo?");
    // The problem list is already up while the request may still be under way, so the row is
    // waited for and not read at once.
    waitFor([&] { return !feedbackRows().empty(); });
    // The row joins two alerts: rating 1 and the title come from the answer tapped first, the body
    // from the text typed later.
    EXPECT_EQ(feedbackRows(), (std::vector<std::vector<std::string>>{
                                  {"1", "It's not okay \u2639\uFE0F", "Merging drops the call", "review manager"}}));

    // A problem's answer, back to a fresh list, the same answer again.
    tapText("Unable to record incoming calls");
    EXPECT_EQ(title(), "How to record incoming calls");
    ui.tap(byId("QvoAlertBack"));
    ui.settle();
    EXPECT_EQ(title(), "Any problems while using Quorvo?");
    tapText("Unable to record incoming calls");
    EXPECT_EQ(title(), "How to record incoming calls");
    // The prompt reports one show for the whole chain. Both taps on the problem count, while
    // "Leave feedback", "Next" and the way back to the list add no event.
    EXPECT_EQ(events(), (std::vector<std::string>{"review_alert_show", "review_alert_tap_not_okay",
                                                  "review_alert_tap_unable_recording_incoming_calls",
                                                  "review_alert_tap_unable_recording_incoming_calls"}));
}

TEST_F(FeedbackChain, OkayWithoutATextSendsNothingAndTheCloseControlIsTracked) {
    start();
    tapText("It's okay \U0001F642");
    EXPECT_EQ(title(), "Thank you!");
    tapText("Leave feedback");
    tapText("Next");  // the placeholder is still there: nothing handed over
    EXPECT_EQ(title(), "Any problems while using Quorvo?");
    // Lets the network come to rest first: an empty table straight after the tap would pass even
    // if a request were still on its way.
    settleNetwork();
    EXPECT_TRUE(feedbackRows().empty());
    ui.tap(byId("QvoAlertClose"));
    ui.settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_TRUE(QvoReviewManager::shared()->isPresented);  // a close leaves it set
    // Closing the problem list adds no event of its own, so the answer stays the last entry. Only
    // the first alert's close is reported, as the second run shows.
    EXPECT_EQ(events(), (std::vector<std::string>{"review_alert_show", "review_alert_tap_okay"}));

    // The close control of the first alert is tracked.
    platform::UserDefaults::standard()->removeObject(QvoReviewManager::didShowCustomReview);
    start();
    ui.tap(byId("QvoAlertClose"));
    ui.settle();
    // The record still holds the first run's events, so only the last entry is compared.
    EXPECT_EQ(events().back(), "review_alert_close");
}

// In this branch "Leave feedback" leads out to the store instead of to a text alert, and the
// prompt is over from then on.
TEST_F(FeedbackChain, GreatOpensTheWriteReviewLinkAndEndsThePrompt) {
    start();
    tapText("It's great \U0001F970");
    EXPECT_EQ(title(), "Awesome!");
    tapText("Leave feedback");
    EXPECT_EQ(opened(), (std::vector<std::string>{"https://apps.apple.com/app/id6400000001?action=write-review"}));
    EXPECT_FALSE(QvoReviewManager::shared()->isPresented);

    // Without a store identifier nothing opens, but the prompt is over all the same.
    info.erase("App Store ID");
    writeInfo();
    // The first half has already cleared the flag. Setting it by hand makes the last check prove
    // that the call clears it again.
    QvoReviewManager::shared()->isPresented = true;
    // Called directly, with the manager as its argument, so no alert has to be up for this half.
    FeedbackPrompt::openWriteReviewPage(QvoReviewManager::shared());
    // The one URL is still that of the first half; the call without an identifier added none.
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_FALSE(QvoReviewManager::shared()->isPresented);
}

TEST_F(FeedbackChain, ResolvedLeadsToMaybeNextTimeAndADifferentIssueToTheStyledHelpCenter) {
    start();
    tapText("It's not okay \u2639\uFE0F");
    tapText("Leave feedback");
    // No text was typed, and the chain still goes on to the problem list; the text decides only
    // whether something is sent.
    tapText("Next");
    tapText("That resolved my issue");
    EXPECT_EQ(title(), "Thank you!");
    EXPECT_EQ(ui.text(byId("QvoAlertMessage")),
              "Your feedback will help us make the app better.\n\nWould you share your feedback in the App Store?");
    tapText("No, not now");
    EXPECT_EQ(title(), "OK, maybe next time");
    // The flag falls when the farewell alert appears, before "Finish" is tapped.
    EXPECT_FALSE(QvoReviewManager::shared()->isPresented);
    tapText("Finish");
    EXPECT_EQ(base->presentedViewController(), nullptr);

    // Without this the once-only flag of the first run would keep start() from showing the alert
    // again; the same holds for the third run below.
    platform::UserDefaults::standard()->removeObject(QvoReviewManager::didShowCustomReview);
    start();
    tapText("It's not okay \u2639\uFE0F");
    // Declining at the first request skips the text alert and the problem list and goes straight
    // to the same farewell.
    tapText("No, not now");
    EXPECT_EQ(title(), "OK, maybe next time");
    tapText("Finish");
    platform::UserDefaults::standard()->removeObject(QvoReviewManager::didShowCustomReview);
    start();
    tapText("It's not okay \u2639\uFE0F");
    tapText("Leave feedback");
    tapText("Next");
    tapText("I'm having a different issue");
    EXPECT_EQ(title(), "Thank you!");
    // Three runs have filled the record by now; after this it holds just the tap on the FAQ.
    clearAnalytics();
    // Registers a picture under the name that the help centre's styling looks up, so the search
    // bar's appearance has an icon to receive.
    ui::Image::registerNamed("Icon.SearchBar", ui::Image("Icon.SearchBar", {16, 16}));
    ui.tap(byText("Please see our FAQ"));
    // Stops short of the 0.3 seconds: the help centre's screen is built by then, but the alert is
    // still the one presented.
    ui.advance(250ms);
    EXPECT_EQ(platform::services::zendesk::HelpCenter::overviewsBuilt(), 1);
    EXPECT_EQ(base->presentedViewController()->className(), "QvoAlertViewController");  // not before 0.3 s
    // Brings the total to 750 ms, well past the delay and the alert's own leaving.
    ui.advance(500ms);  // then as soon as the alert has gone
    ui.settle();
    // The cast gives null while an alert is still in front, and the assertion then prints the
    // screen instead of crashing on the lines below.
    auto* help = dynamic_cast<ui::NavigationController*>(base->presentedViewController().get());
    ASSERT_NE(help, nullptr) << ui.screen();
    EXPECT_TRUE(dynamic_cast<SettingsNavigationController*>(help));
    // One controller on the stack means the help centre is the root, with no settings screen
    // beneath it.
    ASSERT_EQ(help->viewControllers().size(), 1u);
    EXPECT_TRUE(ui.exists(byId(platform::services::zendesk::HelpCenter::overviewScreenIdentifier)));
    EXPECT_EQ(platform::services::zendesk::HelpCenter::themePrimaryColor(), ui::Color::black().description());
    ASSERT_TRUE(ui::SearchBar::appearance().searchIcon);
    EXPECT_EQ(ui::SearchBar::appearance().searchIcon->name(), "Icon.SearchBar");
    EXPECT_EQ(events(), (std::vector<std::string>{"review_alert_tap_show_faq"}));
}

TEST(FeedbackAnswers, EveryEmojiWordIsAPictureOfTheAppsCatalogue) {
    platform::test::World world;
    // Points the main bundle at the app's own resources, so the names must resolve to real
    // catalogue pictures and not to images registered by the test.
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    const std::vector<std::string> words{"emoji_qvo", "emoji_record", "emoji_merge", "emoji_add", "emoji_call", "emoji_play"};
    // Builds "Open emoji_qvo emoji_record ..." from the list itself, so a word added above is
    // tested without further changes.
    std::string text = "Open";
    for (const auto& word : words) text += " " + word;
    const auto styled = FeedbackPrompt::highlightedAnswer(text, words);
    // No placeholder is left as text: each is an inline picture with pixels.
    EXPECT_EQ(styled.string().find("emoji_"), std::string::npos) << styled.string();
    int pictures = 0;
    for (const auto& run : styled.runs()) {
        // Runs without an attachment are the plain text between the pictures.
        if (!run.attributes.attachment) continue;
        ++pictures;
        // Decodes the attachment's bytes again: an attachment that is there but holds no readable
        // image fails here.
        const auto picture = platform::ui::Image::fromData(run.attributes.attachment->contents);
        ASSERT_TRUE(picture);
        EXPECT_GT(picture->size().width, 0);
    }
    EXPECT_EQ(pictures, int(words.size()));
}

// Pins how the words are worked off in order: each changes its first occurrence, and the first
// word that is not found ends the work.
TEST(FeedbackAnswers, FirstOccurrencesGoBoldEmojiWordsBecomePicturesAndAMissingWordStops) {
    platform::test::World world;
    namespace pui = platform::ui;
    // Two by two pixels at four bytes each make the 16 bytes of the buffer.
    pui::Bitmap pixels{2, 2, std::vector<std::uint8_t>(16, 200)};
    pui::Image::registerNamed("Emoji.Record", pui::Image::fromBitmap(pixels));
    pui::Image::registerNamed("Emoji.Call", pui::Image::fromBitmap(pixels));

    // "Missing" stands before "emoji_call" on purpose: that word does occur in the text and has a
    // picture, so only the stop keeps it from being replaced.
    auto styled = FeedbackPrompt::highlightedAnswer("Open it. Open emoji_record then Record and emoji_call.",
                                                    {"Open", "emoji_record", "Record", "Missing", "emoji_call"});
    EXPECT_EQ(styled.string(), "Open it. Open \uFFFC then Record and emoji_call.");
    // True only for the bold system font of size 17; a place without a font gives false.
    auto boldAt = [&](long at) {
        auto font = styled.attributes(at).font;
        return font && *font == pui::Font::boldSystemFont(17);
    };
    EXPECT_TRUE(boldAt(0));
    EXPECT_FALSE(boldAt(9));  // the second "Open" stays plain
    // "Open it. Open " takes places 0 to 13, so the picture is at 14. It counts as one character,
    // which puts "then" at 16 and "Record" at 21.
    const auto picture = styled.attributes(14).attachment;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->fileType, "public.png");
    // The picture is drawn at 15 by 15 points whatever its own size; the contents keep the
    // original 2 by 2.
    EXPECT_EQ(picture->bounds, (pui::Rect{0, 0, 15, 15}));
    EXPECT_EQ(pui::Image::fromData(picture->contents)->size(), (pui::Size{2, 2}));
    EXPECT_TRUE(boldAt(21));   // "Record"
    EXPECT_FALSE(boldAt(36));  // after the missing word nothing more: the emoji word stays text

    // An emoji without a picture stays its word, in bold; no arguments: plain.
    auto unpictured = FeedbackPrompt::highlightedAnswer("Tap emoji_play", {"emoji_play"});
    EXPECT_EQ(unpictured.string(), "Tap emoji_play");
    // Place 5 lies inside the word, which begins at 4 after "Tap ".
    EXPECT_TRUE(unpictured.attributes(5).font.has_value());
    EXPECT_EQ(FeedbackPrompt::highlightedAnswer("Plain", {}), AttributedString("Plain"));
}

}  // namespace
}  // namespace quorvo::settings::test
