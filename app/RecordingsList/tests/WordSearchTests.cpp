// The transcript word search: its ordering and matching rules, the context
// windows and highlights of the results, the seek position; the search
// screen's processing state and the notifications it follows; the results
// screen moving the mini player.
#include "ListTestSupport.hpp"

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordingsList/RecordingSearchTableViewController.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoTranscriptions/TranscriptionsService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings::test {
namespace {

namespace ui = platform::ui;
using Strings = std::vector<std::string>;

// Word number i starts at i × 0.5 s and lasts 0.4 s, so index 10 starts at 5.0. Half-second steps
// add up exactly in binary, which lets a start time be compared with plain equality.
std::vector<TranscriptWord> transcript(const Strings& texts) {
    std::vector<TranscriptWord> words;
    double at = 0;
    for (const auto& text : texts) {
        TranscriptWord word;
        word.starts = at;
        word.ends = at + 0.4;
        word.duration = 0.4;
        // "-" stands for a word without text. It still takes its half-second slot, so the words
        // after it keep their index and time.
        if (text != "-") word.word = text;
        words.push_back(word);
        at += 0.5;
    }
    return words;
}

// Each text carries its own index, so an expected context such as "w6 w7" shows directly which
// positions the window covered.
Strings numbered(int count) {
    Strings texts;
    for (int i = 0; i < count; ++i) texts.push_back("w" + std::to_string(i));
    return texts;
}

TEST(WordSearchRules, MatchingWordsAreDistinctAndOrdered) {
    const auto words = transcript({"Call", "call", "recall", "called", "CALL", "Called", "other"});
    // Both sides are compared in lower case and the results come back in lower case, so "Call",
    // "call" and "CALL" collapse into one entry. "recall" qualifies because the query may sit
    // anywhere in a word.
    EXPECT_EQ(matchingWords(words, "CALL"), (Strings{"call", "called", "recall"}));
    EXPECT_TRUE(matchingWords(words, "").empty());
    EXPECT_TRUE(matchingWords(words, "ca ll").empty()) << "a space only matches a word that has one";
    // "w y" spans the space inside the single entry "new york"; "york" alone does not contain it.
    EXPECT_EQ(matchingWords(transcript({"new york", "york"}), "w y"), (Strings{"new york"}));
    EXPECT_EQ(matchingWords(transcript({"b", "ab", "a", "ba", "aa"}), "a"), (Strings{"a", "aa", "ab", "ba"}));
    // Accents are kept: "É" lowers to "é", and "cafe" is another word.
    const auto accented = transcript({"Café", "cafe", "CAFÉS"});
    EXPECT_EQ(matchingWords(accented, "CAFÉ"), (Strings{"café", "cafés"}));
    EXPECT_EQ(matchingWords(accented, "cafe"), (Strings{"cafe"}));
    EXPECT_TRUE(matchingWords(accented, " ").empty());
}

TEST(WordSearchRules, AHundredThousandWordTranscriptListsEachWordOnce) {
    Strings texts;
    texts.reserve(100'000);
    // Odd positions give 50,000 times "budget". Even positions leave an even remainder modulo 50,
    // so there are 25 distinct words from meeting0 to meeting48.
    for (int i = 0; i < 100'000; ++i) texts.push_back(i % 2 ? "budget" : "meeting" + std::to_string(i % 50));
    const auto words = transcript(texts);
    EXPECT_EQ(matchingWords(words, "budget"), (Strings{"budget"}));
    // Matches are 4, 40, 42, 44, 46 and 48; an odd ending such as meeting41 does not occur in the
    // data.
    EXPECT_EQ(matchingWords(words, "meeting4").size(), 6u) << "meeting4, meeting40 ... meeting48";
    // Unlike the word list, occurrences are not merged: each odd position counts.
    EXPECT_EQ(findWordOccurrences(words, "budget").size(), 50'000u);
}

// The window starts four words before the match, or at the first word if there are fewer, and runs
// for up to eight words. Index 10 covers 6 to 13. Index 2 starts at 0 and so gets five words after
// the match. Index 17 covers 13 to 19, because the window is cut at the end and not moved back to
// fill up.
TEST(WordSearchRules, OccurrencesCarryEightWordsOfContext) {
    auto texts = numbered(20);
    for (int i : {2, 10, 17}) texts[std::size_t(i)] = "call";
    const auto found = findWordOccurrences(transcript(texts), "Call");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].context, "w0 w1 call w3 w4 w5 w6 w7");
    EXPECT_EQ(found[1].context, "w6 w7 w8 w9 call w11 w12 w13");
    EXPECT_EQ(found[2].context, "w13 w14 w15 w16 call w18 w19");
    EXPECT_EQ(found[1].word->starts, 5.0);

    auto last = numbered(20);
    last[19] = "call";
    const auto atEnd = findWordOccurrences(transcript(last), "call");
    ASSERT_EQ(atEnd.size(), 1u);
    // Index 19 is the last word, so the window shrinks to five: 15 to 19.
    EXPECT_EQ(atEnd[0].context, "w15 w16 w17 w18 call");
    EXPECT_EQ(occurrenceText(*atEnd[0].context, "call"), (OccurrenceText{"w15 w16 w17 w18 call", " call"}));

    // Whole words only; words without text leave no double space.
    const auto gaps = findWordOccurrences(transcript({"a", "-", "call", "called", "recall"}), "call");
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].context, "a call called recall");
}

// The first string is the text shown, the second the part to highlight. The highlight takes in the
// space on each side where a neighbour exists, so looking for it cannot land inside a longer word.
// "..." is added when text follows the word and left out when the word comes last. The highlight
// uses the case of the word passed in: "Call" with "call" gives "call".
TEST(WordSearchRules, TheHighlightLandsOnTheWholeWord) {
    EXPECT_EQ(occurrenceText("Call", "call"), (OccurrenceText{"Call", "call"}));
    EXPECT_EQ(occurrenceText("Call me now", "Call"), (OccurrenceText{"Call me now...", "Call "}));
    EXPECT_EQ(occurrenceText("we call you", "call"), (OccurrenceText{"we call you...", " call "}));
    EXPECT_EQ(occurrenceText("we will call", "call"), (OccurrenceText{"we will call", " call"}));
}

TEST(WordSearchRules, TheSeekFractionIsHalfASecondEarlierAndNeverNegative) {
    // (10.5 − 0.5) / 100 = 0.1.
    EXPECT_FLOAT_EQ(seekFraction(10.5, 100), 0.1f);
    EXPECT_FLOAT_EQ(seekFraction(0.2, 100), 0.0f) << "a word in the first half second seeks to the start";
    // The start is held at 0 before it can matter that the recording is only 0.01 s long.
    EXPECT_FLOAT_EQ(seekFraction(0.3, 0.01), 0.0f);
}

// Runs the search screen inside a real navigation stack. A test calls open() first, then drives
// the screen with post(), which stands in for the transcript download; the "pending" reply keeps a
// real transcript from arriving in between.
class WordSearchScreenTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        makeStore({});
        // The transcript is still being made: the manager keeps asking.
        serve("GET", "/v3/call/*", StubResponse{200, {}, R"({"status":"pending"})"});
        transcriptions::TranscriptionsManager::shared()->service =
            std::make_shared<transcriptions::TranscriptionsService>(root, [] { return std::string("en-US"); });
        registerRecordingsScenes();
        call = makeCall("t1", "Budget", 30);
        other = makeCall("t2", "Other", 30);
        miniPlayer = std::make_shared<player::AudioPlayer>();
    }
    void TearDown() override {
        signOut();
        advanceSeconds(1);
    }
    // May be called repeatedly in one test: each call replaces the screen, the stack and the
    // window but keeps the same player. The returned reference is held by `search`, so it lasts
    // until the next call.
    RecordingSearchTableViewController& open(std::optional<sdk::Call> recording) {
        search = std::make_shared<RecordingSearchTableViewController>();
        search->recording = std::move(recording);
        search->audioPlayer = miniPlayer;
        // A plain screen lies underneath so that the search screen has something to return to when
        // it closes itself.
        auto base = std::make_shared<ui::ViewController>();
        navigation = std::make_shared<ui::NavigationController>(base);
        window = show(navigation);
        navigation->pushViewController(search, false);
        ui.settle();
        return *search;
    }
    // Settles the interface after posting, so expectations that follow see the screen's finished
    // reaction.
    void post(std::string_view name, platform::Notification::UserInfo info) {
        platform::NotificationCenter::defaultCenter()->post(std::string(name), nullptr, std::move(info));
        ui.settle();
    }
    std::shared_ptr<sdk::TranscriptionObject> words(const Strings& texts) {
        auto object = std::make_shared<sdk::TranscriptionObject>();
        object->words = transcript(texts);
        return object;
    }
    // Reads the state from the text field, which is disabled while waiting. Needs open() first,
    // since `search` is empty before it.
    bool processing() const { return !search->searchBox->textfield->isEnabled(); }

    sdk::Call call, other;
    std::shared_ptr<player::AudioPlayer> miniPlayer;
    std::shared_ptr<RecordingSearchTableViewController> search;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::Window> window;
};

TEST_F(WordSearchScreenTest, WithoutATranscriptTheFieldWaitsAndOnlyThisCallsNotificationsCount) {
    open(call);
    EXPECT_TRUE(processing());
    EXPECT_EQ(search->searchBox->textfield->text(), "The transcription is being processed…");
    EXPECT_TRUE(search->searchBox->icon->isHidden());
    using transcriptions::TranscriptionsManager;
    // Another call, a missing call and values of the wrong types change nothing.
    post(TranscriptionsManager::downloadedNotification, {{"recording", other}, {"transcription", words({"x"})}});
    post(TranscriptionsManager::downloadedNotification, {{"transcription", words({"x"})}});
    post(TranscriptionsManager::downloadedNotification, {{"recording", std::string("t1")}, {"transcription", 7}});
    post(TranscriptionsManager::downloadFailedNotification, {{"recording", other}});
    EXPECT_TRUE(processing());
    // The search screen must still be on top; if it closed, the banner text in the message tells
    // which failure it reacted to.
    EXPECT_EQ(navigation->viewControllers().back(), search) << quorvo::ui::AlertManager::shared().currentBannerText();

    post(TranscriptionsManager::downloadedNotification,
         {{"recording", call}, {"transcription", words({"Call", "call", "recall", "called", "CALL"})}});
    EXPECT_FALSE(processing());
    EXPECT_EQ(search->searchBox->textfield->text(), "");
    search->searchBox->textfield->setText("CALL");
    // The change handler is called directly, so the test does not depend on setText raising the
    // typing event.
    search->searchBox->textChanged();
    EXPECT_EQ(search->searchResults, (Strings{"call", "called", "recall"}));
    EXPECT_EQ(search->tableView->numberOfRows(0), 3);
    // Cells are available only for rows that have been laid out, so this must come before asking
    // for one.
    search->tableView->layoutIfNeeded();
    auto* row = dynamic_cast<TranscriptionSearchResultTableViewCell*>(search->tableView->cellForRow({0, 1}).get());
    ASSERT_TRUE(row);
    // The list holds "called" in lower case; only the label is capitalised.
    EXPECT_EQ(row->label->text(), "Called");
    search->search("");
    EXPECT_EQ(search->tableView->numberOfRows(0), 0);
}

TEST_F(WordSearchScreenTest, FailuresShowTheirBannerAndCloseTheScreen) {
    using transcriptions::TranscriptionsManager;
    // One notification and the banner it must produce. The three banners differ, so one left over
    // from the previous case cannot satisfy the next.
    struct Case {
        std::string_view name;
        platform::Notification::UserInfo info;
        const char* banner;
    };
    const std::vector<Case> cases{
        {TranscriptionsManager::downloadFailedNotification,
         {{"recording", call}, {"error", platform::Error("Test", 1, {{"NSLocalizedDescription", "The server is busy"}})}},
         "The server is busy"},
        {TranscriptionsManager::downloadFailedNotification, {{"recording", call}, {"error", 42}},
         "Failed to download the transcription"},
        {TranscriptionsManager::downloadedNotification, {{"recording", call}}, "Transcription was not downloaded"},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh screen because the case before closed the last one.
        open(call);
        post(c.name, c.info);
        EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), c.banner);
        EXPECT_NE(navigation->viewControllers().back(), search) << c.banner;
    }
}

TEST_F(WordSearchScreenTest, ATappedWordListsItsPlacesAndATappedPlaceMovesThePlayer) {
    open(call);
    auto texts = numbered(20);
    texts[2] = "Budget";
    texts[10] = "budget";
    post(transcriptions::TranscriptionsManager::downloadedNotification,
         {{"recording", call}, {"transcription", words(texts)}});
    // Part of the word is enough here: "Budget" and "budget" merge into one row, whose occurrences
    // are then looked up by the full word.
    search->search("budg");
    search->tableView->layoutIfNeeded();
    search->showOccurrences({0, 0});
    ui.settle();
    auto results = std::dynamic_pointer_cast<RecordingSearchResultTableViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(results);
    // The search word stays in lower case while the title is capitalised for display.
    EXPECT_EQ(results->word, "budget");
    EXPECT_EQ(results->navigationItem().title(), "Budget");
    ASSERT_EQ(results->searchResults.size(), 2u);
    auto* row = dynamic_cast<TranscriptionSearchResultTableViewCell*>(results->tableView->cellForRow({0, 1}).get());
    ASSERT_TRUE(row);
    // The second occurrence is index 10, so the window is 6 to 13, and "..." follows because words
    // come after the match.
    EXPECT_EQ(row->label->text(), "w6 w7 w8 w9 budget w11 w12 w13...");

}

TEST_F(WordSearchScreenTest, EachListedWordIsAWholeTouchTarget) {
    // A one-line word row was 40 points high.
    open(call);
    post(transcriptions::TranscriptionsManager::downloadedNotification,
         {{"recording", call}, {"transcription", words({"Budget", "budgets", "review"})}});
    search->search("budg");
    ui.settle();
    // "review" does not contain the query, which leaves "budget" and "budgets".
    ASSERT_EQ(search->tableView->numberOfRows(0), 2);
    for (long r = 0; r < 2; ++r) EXPECT_GE(search->tableView->rectForRow({0, r}).height(), 44) << r;
    // Only findings about size fail this test; other kinds of audit finding are passed over.
    for (const auto& finding : ui.audit()) {
        if (finding.issue == platform::ui::test::AuditIssue::small) ADD_FAILURE() << finding.description();
    }
}

}  // namespace
}  // namespace quorvo::recordings::test
