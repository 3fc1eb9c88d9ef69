// The transcript screen and its cells in a window: lines by the stop rules,
// search marks, the edit, save and cancel cycle on the shared transcript
// object, sharing as a file or a copy, and the keyboard's inset; the cells'
// time stamps, marks and speaker layout, and the lines drawn where they show.
#include <filesystem>
#include <fstream>

#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoPlayerScreens/TranscriptText.hpp"
#include "QuorvoPlayerScreens/TranscriptionTableViewCell.hpp"
#include "QuorvoPlayerScreens/TranscriptionTitleTableViewCell.hpp"
#include "ScreensTestSupport.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Pasteboard.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ScreenAudit.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/testing/AuditLines.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/screenshot/Screenshot.hpp"

#include <algorithm>
#include <cmath>

namespace quorvo::screens::test {
namespace {

using namespace platform::ui;
using platform::ui::test::AuditIssue;
using platform::ui::test::auditLines;
using transcriptions::ScreenState;
using transcriptions::TranscriptionsViewController;
using transcriptions::TranscriptionTableViewCell;

// Adds three helpers to the screen fixture: `open` puts a transcript screen in the window, `row`
// fetches a line's cell from it and `marks` reads that cell's highlighted ranges. The screen works
// on the very transcript object passed in, so a test that keeps its pointer sees edits, saves and
// cancels there.
class TranscriptScreenTest : public ScreensTest {
protected:
    // The engine gets its copy of the call before `c` is moved into the screen; the other way
    // round it would be given a moved-from call. The window is made once, so opening again pushes
    // on the same navigation stack. Settling at the end lets `row` find laid-out cells straight
    // away.
    std::shared_ptr<TranscriptionsViewController> open(std::shared_ptr<sdk::TranscriptionObject> t, sdk::Call c) {
        engine()->call = c;
        auto screen = player::makeTranscriptScreen(std::move(t), std::move(c));
        if (!window) window = show(navigation);
        navigation->pushViewController(screen, false);
        ui.settle();
        return screen;
    }
    // The times fall on both sides of the hour (59 s and 3600 s), the first text has spaces and a
    // line break to trim, and the speakers are 1, none and 0, so one set of lines covers the
    // formatting, trimming and missing-speaker rules.
    std::vector<sdk::TranscriptionResult> threeLines() {
        return {line(0, "  Hello there \n", 1), line(59, "General Kenobi", std::nullopt), line(3600, "You are a bold one", 0)};
    }
    // Row 0 is the title, so result n of the transcript is row n + 1. A row off screen, or one
    // that is no line cell, throws with its number and so ends the test instead of handing back
    // null. The reference does not keep the cell alive: ask again after a step that may rebuild
    // rows.
    TranscriptionTableViewCell& row(TranscriptionsViewController& s, long r) {
        auto cell = std::dynamic_pointer_cast<TranscriptionTableViewCell>(s.tableView->cellForRow({0, r}));
        if (!cell) throw std::runtime_error("row not shown: " + std::to_string(r));
        return *cell;
    }
    /// The ranges of `cell`'s text drawn with the highlight background.
    std::vector<TextRange> marks(TranscriptionTableViewCell& cell) {
        std::vector<TextRange> found;
        const auto text = cell.transcriptTextView->attributedText();
        if (!text) return found;
        // One entry per attribute run with a background, so the tests' counts equal the number of
        // matches only while each match is a single run.
        for (const auto& run : text->runs()) {
            if (run.attributes.backgroundColor) found.push_back(run.range);
        }
        return found;
    }
};

TEST(TranscriptText, TimeStampsTurnIntoSeconds) {
    struct Case {
        const char* stamp;
        double seconds;
    };
    // The first three parts carry the value: "01:02:03:04" is 1 * 3600 + 2 * 60 + 3 = 3723 and the
    // fourth part is dropped. A stamp without a colon gives 0, and a part that is not a plain
    // number counts as 0, so "1:xx" is 60 and " 1:05", with its leading space, is 5.
    for (const auto& c : {Case{"01:05", 65}, Case{"01:00:05", 3605}, Case{"00:59", 59}, Case{"105", 0}, Case{"", 0},
                          Case{"1:xx", 60}, Case{" 1:05", 5}, Case{"ab:cd", 0}, Case{"01:02:03:04", 3723}}) {
        EXPECT_EQ(transcriptions::secondsFromTimestamp(c.stamp), c.seconds) << c.stamp;
    }
    // The way back: minutes and seconds below an hour, with the hours put in front from 3600 s on.
    EXPECT_EQ(transcriptions::transcriptTimeStamp(5), "00:05");
    EXPECT_EQ(transcriptions::transcriptTimeStamp(3600), "01:00:00");
}

TEST(TranscriptText, SearchFindsNonOverlappingOccurrencesWhateverTheCaseOnTheirOwnCharacters) {
    using transcriptions::searchOccurrences;
    // Ranges become plain pairs so that the expectations can be written, compared and printed as
    // vectors.
    auto ranges = [](std::string_view text, std::string_view search) {
        std::vector<std::pair<long, long>> out;
        for (auto r : searchOccurrences(text, search)) out.emplace_back(r.location, r.length);
        return out;
    };
    using P = std::vector<std::pair<long, long>>;
    // The search resumes after a match's end, so the "aa" starting at 1 is not reported.
    EXPECT_EQ(ranges("aaaa", "aa"), (P{{0, 2}, {2, 2}}));
    // "no" at 12 is skipped, as the letters must come in the searched order; the last match is at
    // 15.
    EXPECT_EQ(ranges("On ON on oN no on", "on"), (P{{0, 2}, {3, 2}, {6, 2}, {9, 2}, {15, 2}}));
    EXPECT_EQ(ranges("nothing here", "zz"), P{});
    // An empty search matches nothing, rather than matching at every place.
    EXPECT_EQ(ranges("anything", ""), P{});
    // "İ" lowers to two characters: the marks after it stay on their own letters.
    EXPECT_EQ(ranges("İstanbul is big", "is"), (P{{9, 2}}));
    // The match covers only the first of the two lowered characters, yet it is reported as the
    // whole "İ": place 0, length 1.
    EXPECT_EQ(ranges("İx", "i"), (P{{0, 1}}));
    // In the lowered text "ab" starts at 5 (two characters for each "İ", then the space). Mapped
    // back to the original text it is at 3.
    EXPECT_EQ(ranges("İİ ab", "ab"), (P{{3, 2}}));
    // UTF-16 places: an emoji takes two.
    EXPECT_EQ(ranges("😀 Tomorrow", "tomorrow"), (P{{3, 8}}));
    // With the last argument true the search stops at its first match.
    EXPECT_EQ(searchOccurrences("no no no", "no", true).size(), 1u);
}

TEST_F(TranscriptScreenTest, LinesFollowTheResultsUntilOneHasNoStartTimeOrNoText) {
    struct Case {
        std::vector<sdk::TranscriptionResult> results;
        std::size_t lines;
    };
    // In the first two cases the line "d" is complete, yet it is left out because it follows a
    // broken one: the list ends at the first gap instead of skipping it. A missing text ends it
    // just as an empty one does.
    for (const auto& c : {Case{{line(0, "a"), line(1, "b"), line(std::nullopt, "c"), line(3, "d")}, 2},
                          Case{{line(0, "a"), line(1, "b"), line(2, ""), line(3, "d")}, 2},
                          Case{{line(0, "a"), line(1, std::nullopt)}, 1}, Case{{}, 0}}) {
        transcriptions::TranscriptionsViewModel model(transcript("c1", c.results), call("c1"));
        EXPECT_EQ(model.transcripts().size(), c.lines);
    }
    // A transcript object as default-made, given no results at all, must yield no lines and not
    // fail.
    auto empty = std::make_shared<sdk::TranscriptionObject>();
    EXPECT_TRUE(transcriptions::TranscriptionsViewModel(empty, call("c1")).transcripts().empty());

    transcriptions::TranscriptionsViewModel model(transcript("c1", threeLines()), call("c1"));
    const auto lines = model.transcripts();
    ASSERT_EQ(lines.size(), 3u);
    // The text arrives trimmed, and speaker 1 gives the last field as true.
    EXPECT_EQ(lines[0], (transcriptions::TranscriptViewModelData{"00:00", "Hello there", 1, true}));
    // A result without a speaker counts as speaker 0, with the last field false.
    EXPECT_EQ(lines[1], (transcriptions::TranscriptViewModelData{"00:59", "General Kenobi", 0, false}));
    EXPECT_EQ(lines[2].timeStamp, "01:00:00");
    // The call was made here without a name, so the title falls back to a fixed text.
    EXPECT_EQ(model.title(), "Untitled recording");
}

TEST_F(TranscriptScreenTest, TheTableShowsTheTitleRowThenOneBubblePerLine) {
    auto s = open(transcript("c1", threeLines()), call("c1", "Standup"));
    // Three lines and the title row.
    EXPECT_EQ(s->tableView->numberOfRows(0), 4);
    EXPECT_EQ(ui.text(byId("TranscriptTitle")), "Standup");
    EXPECT_EQ(ui.text(byId("TranscriptDate")), engine()->formattedDate());
    auto& mine = row(*s, 1);
    EXPECT_EQ(mine.transcriptTextView->text(), "Hello there");
    // Labels count from one while the results count from zero: speaker 1 reads "Speaker 2", and
    // the next row, which has no speaker, counts as 0 and reads "Speaker 1".
    EXPECT_EQ(mine.speakerLabel->text(), "Speaker 2");
    // The two bubbles mirror each other: speaker 1's starts at the leading edge and leaves 70 on
    // the trailing side, the other speaker's leaves the 70 on the leading side.
    EXPECT_EQ(mine.containerLeadingConstraint->constant(), 0);
    EXPECT_EQ(mine.containerTrailingConstraint->constant(), 70);
    auto& theirs = row(*s, 2);
    EXPECT_EQ(theirs.speakerLabel->text(), "Speaker 1");
    EXPECT_EQ(theirs.containerLeadingConstraint->constant(), 70);
    EXPECT_EQ(theirs.containerView->backgroundColor(), Color::white());
    EXPECT_FALSE(theirs.transcriptTextView->isEditable);
    EXPECT_EQ(s->heightForFooter(*s->tableView, 0), 80);
    EXPECT_TRUE(ui.exists(byText("Edit")));
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// A transcript opened from a notification while the player holds another
// call (or none): the title row names the transcript's call.
TEST_F(TranscriptScreenTest, TheTitleRowNamesTheTranscriptsCallWhateverThePlayerHolds) {
    // `open` is not used in this test because it would hand the same call to the player, and the
    // two sources of the title could no longer be told apart.
    auto notified = call("c2", "Dentist");
    notified.created = platform::Date::withTimeIntervalSince1970(1700000000);
    // The player first holds another call, then none; the row must read the same both times.
    for (const std::optional<sdk::Call>& held : {std::optional<sdk::Call>(call("c1", "Standup")),
                                                  std::optional<sdk::Call>()}) {
        engine()->call = held;
        auto screen = player::makeTranscriptScreen(transcript("c2", threeLines()), notified);
        if (!window) window = show(navigation);
        navigation->pushViewController(screen, false);
        ui.settle();
        EXPECT_EQ(ui.text(byId("TranscriptTitle")), "Dentist");
        // The expected date comes from the form that takes a call, not from the engine's own
        // `formattedDate()`, which the other tests use when the player holds the same call.
        EXPECT_EQ(ui.text(byId("TranscriptDate")), player::AudioPlayerManager::formattedDate(notified));
        // The screen is popped so that the second round starts from the same stack and only one
        // title row answers to the identifier.
        navigation->popViewController(false);
        ui.settle();
    }
}

TEST_F(TranscriptScreenTest, ALongRecordingNameWrapsInTheTitleRowAndTheDateMovesBelowIt) {
    // The title row held one line: the rest of a long name was cut.
    auto s = open(transcript("c1", threeLines()), call("c1", "Quarterly budget review with the finance team and Dana"));
    EXPECT_EQ(auditLines(ui, {AuditIssue::clipped, AuditIssue::overlap}), "") << ui.screen();
    const auto& title = ui.element(byId("TranscriptTitle"));
    const auto& date = ui.element(byId("TranscriptDate"));
    EXPECT_GT(title.bounds().height(), 24);
    // Both frames are converted to the window's coordinates first, since positions in the labels'
    // own coordinates could not be compared.
    EXPECT_GE(date.convert(date.bounds(), nullptr).minY(), title.convert(title.bounds(), nullptr).maxY());
    // The first line's bubble still starts below the title row.
    const auto& bubble = ui.element(byId("TranscriptLine0"));
    EXPECT_GT(bubble.convert(bubble.bounds(), nullptr).minY(), date.convert(date.bounds(), nullptr).maxY());
}

TEST_F(TranscriptScreenTest, TheLinesAreDrawnWhereTheScreenShowsThem) {
    auto s = open(transcript("c1", threeLines()), call("c1", "Standup"));
    // The title row holds its title, date and rule within its own bounds.
    auto title = std::dynamic_pointer_cast<transcriptions::TranscriptionTitleTableViewCell>(s->tableView->cellForRow({0, 0}));
    ASSERT_TRUE(title);
    // With a short name the row keeps its plain height of 80.
    EXPECT_EQ(title->frame().height(), 80);
    const std::vector<const View*> parts{title->titleLabel.get(), title->dateLabel.get(), title->separatorView.get()};
    for (const View* part : parts) {
        EXPECT_LE(part->frame().maxX(), title->contentView().bounds().width());
        EXPECT_LE(part->frame().maxY(), title->frame().height());
    }
    // Each line's text is drawn in its look's colour, inside its bubble: dark
    // pixels where the other speaker's line shows on its white bubble.
    auto& theirs = row(*s, 2);
    // The other speaker's bubble is white whatever the palette, so its text is fixed to black; the
    // user's own line takes the palette's text colour.
    EXPECT_EQ(theirs.transcriptTextView->textColor, Color::black());
    EXPECT_EQ(row(*s, 1).transcriptTextView->textColor, ui::PaletteManager::current().transcriptionTextColor);
    // The picture lists the texts drawn as well as the pixels. Both are checked, because a text
    // can be in the list and still leave no visible ink in its area.
    const auto picture = platform::screenshot::drawScreen();
    EXPECT_NE(std::find(picture.texts.begin(), picture.texts.end(), "General Kenobi"), picture.texts.end());
    const Rect area = theirs.transcriptTextView->convert(theirs.transcriptTextView->bounds(), nullptr);
    // A floor rather than an exact count, as the number of inked pixels depends on how the glyphs
    // are drawn.
    EXPECT_GT(platform::screenshot::pixelsUnlike(picture, area, Color::white()), 50) << "the line's text is not drawn";
    // Its time stamp and speaker read on the white bubble too.
    for (const auto& finding : ui.audit()) {
        // The audit covers the whole screen; only contrast findings on this cell's time stamp and
        // speaker label, matched by their text, fail the test.
        EXPECT_FALSE(finding.issue == platform::ui::test::AuditIssue::contrast &&
                     (finding.text == theirs.timestampLabel->text() || finding.text == theirs.speakerLabel->text()))
            << finding.description();
    }
    EXPECT_EQ(theirs.timestampLabel->textColor(), Color::black().withAlphaComponent(0.55));
}

// A long line is drawn whole inside its bubble: drawn no wider than the row
// measured it, so that no letter is cut at the text's right edge (the text
// view clips what runs past it), on the user's bubble and on the other
// speaker's, which reaches the screen's edge.
TEST_F(TranscriptScreenTest, ALongLineIsDrawnWholeInsideItsBubble) {
    // The same words go to both speakers, so the two rows differ in their bubbles and not in their
    // text.
    const std::string spoken = "ah homeless to be rather cold hearted and rather selfish is to be oldest those";
    auto s = open(transcript("c1", {line(0, spoken, 1), line(5, spoken, 0)}), call("c1", "Standup"));
    const auto picture = platform::screenshot::drawScreen();
    const auto colourAt = [&](double x, double y) {
        // The bitmap holds rows of four-byte RGBA pixels, so a pixel starts at (y * width + x) *
        // 4: in a picture 400 wide, (10, 2) is at byte 3240. Fractions are cut off, and the place
        // is not checked, so callers must stay inside the picture.
        const auto* p = &picture.bitmap.rgba[(std::size_t(y) * std::size_t(picture.bitmap.width) + std::size_t(x)) * 4];
        return Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, 1);
    };
    for (long r : {1L, 2L}) {
        auto& cell = row(*s, r);
        SCOPED_TRACE(r);
        const Rect bubble = cell.containerView->convert(cell.containerView->bounds(), nullptr);
        const Rect text = cell.transcriptTextView->convert(cell.transcriptTextView->bounds(), nullptr);
        // The bubble's colour is sampled near its top edge, above the text, so one check serves
        // both bubbles whatever the palette gives them.
        const Color paper = colourAt(bubble.midX(), bubble.minY() + 2);
        // Stops here if the text does not wrap: with a single line there would be little right
        // edge to test.
        ASSERT_GT(text.height(), 2 * Font::systemFont(16).lineHeight()) << "the line is measured on several lines";
        EXPECT_GT(platform::screenshot::pixelsUnlike(picture, text, paper), 50) << "the line's text is not drawn";
        // Each line's ink ends where the row measured the line's width.
        const auto layout = TextMetrics::layout(spoken, cell.transcriptTextView->font, {text.width()});
        ASSERT_EQ(layout.lines.size(), layout.lineSizes.size());
        double top = text.minY();
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            const Size line = layout.lineSizes[i];
            // The strip from just past the line's measured end to the text's right edge. In a text
            // 250 wide, a line measured at 200.4 rounds up to 201, so the strip starts 202 in and
            // is 48 wide. The extra point leaves room for a soft glyph edge.
            const Rect past{{text.minX() + std::ceil(line.width) + 1, top}, {text.width() - std::ceil(line.width) - 1, line.height}};
            // Even one pixel unlike the bubble's colour means ink beyond the measured width.
            EXPECT_EQ(platform::screenshot::pixelsUnlike(picture, past, paper), 0)
                << "\"" << layout.lines[i] << "\" runs past its measured width (and is cut at the bubble's edge)";
            // The next line's strip starts below this one; the heights add up from the text's top.
            top += line.height;
        }
    }
}

// A line of 5,000 characters (words and one unbroken run): its row grows to
// hold the whole text, which wraps inside the bubble, and the audit finds no
// text cut or running out.
TEST_F(TranscriptScreenTest, ALineOfFiveThousandCharactersWrapsWholeInItsGrownRow) {
    std::string spoken;
    while (spoken.size() < 4600) spoken += "and then the other caller said ";
    // The phrase has 31 characters, so the loop stops at 149 * 31 = 4619 and 381 letters "m" fill
    // the rest. That run has no space to break at, so it must be broken inside the word.
    spoken += std::string(5000 - spoken.size(), 'm');
    ASSERT_EQ(spoken.size(), 5000u);
    auto s = open(transcript("c1", {line(0, spoken, 0)}), call("c1", "Standup"));
    auto& cell = row(*s, 1);
    const Rect bubble = cell.containerView->convert(cell.containerView->bounds(), nullptr);
    const Rect text = cell.transcriptTextView->convert(cell.transcriptTextView->bounds(), nullptr);
    // Speaker 0 gets the bubble that reaches the screen's trailing edge, where a text too wide
    // would leave the screen.
    EXPECT_LE(bubble.maxX(), platform::ui::Screen::bounds().width());
    EXPECT_LE(text.maxX(), bubble.maxX());
    const auto layout = TextMetrics::layout(spoken, cell.transcriptTextView->font, {text.width()});
    // The needed height is the sum of the wrapped lines' heights; the one point added below allows
    // for rounding.
    double height = 0;
    for (const auto& size : layout.lineSizes) height += size.height;
    EXPECT_GE(text.height() + 1, height) << "the whole text is measured into the row";
    EXPECT_GE(cell.bounds().height(), text.height());
    EXPECT_EQ(platform::ui::test::auditLines(ui, {platform::ui::test::AuditIssue::clipped}), "");
}

TEST_F(TranscriptScreenTest, TheSearchMarksEveryVisibleLineAndClearingItRestoresThePlainLook) {
    auto s = open(transcript("c1", {line(0, "No no NO"), line(4, "nothing"), line(8, "Kenobi")}), call("c1"));
    const Color marked = ui::PaletteManager::current().transcriptionTextHiglightBackgroundColor;
    // Pixels of the mark's colour where the line shows.
    const auto markedPixels = [&](long r) {
        // The cell is looked up and the screen drawn afresh at each call, so the count shows the
        // state after the latest typing.
        auto& view = *row(*s, r).transcriptTextView;
        const Rect area = view.convert(view.bounds(), nullptr);
        const auto picture = platform::screenshot::drawScreen();
        const auto& b = picture.bitmap;
        // A channel may be up to 7 steps off: for a unit value of 1 (255) it accepts 248 to 255.
        const auto near = [](std::uint8_t channel, double unit) { return std::abs(int(channel) - int(unit * 255)) < 8; };
        int count = 0;
        // The area is cut at the picture's bottom and right edges, so a row partly below the
        // screen does not read past the bitmap.
        for (int y = int(area.minY()); y < int(area.maxY()) && y < b.height; ++y) {
            for (int x = int(area.minX()); x < int(area.maxX()) && x < b.width; ++x) {
                const auto* p = &b.rgba[(std::size_t(y) * std::size_t(b.width) + std::size_t(x)) * 4];
                count += near(p[0], marked.red) && near(p[1], marked.green) && near(p[2], marked.blue);
            }
        }
        return count;
    };
    // The later counts mean something only if the plain line has next to none of this colour, so
    // the test stops here otherwise.
    ASSERT_LT(markedPixels(1), 10) << "the plain line shows no mark";
    ui.type(byId("TranscriptSearchBar"), "no");
    // "No no NO" matches three times whatever the case; "nothing" matches at its start and
    // "Kenobi" in its middle, so part of a word is enough.
    EXPECT_EQ(marks(row(*s, 1)).size(), 3u);
    EXPECT_EQ(marks(row(*s, 2)).size(), 1u);
    EXPECT_EQ(marks(row(*s, 3)).size(), 1u);
    // Marking changes the look only: the text keeps its own letters and case.
    EXPECT_EQ(row(*s, 1).transcriptTextView->text(), "No no NO");
    // The user sees the marks: behind each of the three matches.
    EXPECT_GT(markedPixels(1), 3 * 100);
    // Two deletions empty the search field, which must take the marks away in the cells already
    // shown.
    ui.deleteBackward(byId("TranscriptSearchBar"), 2);
    EXPECT_TRUE(marks(row(*s, 1)).empty());
    EXPECT_LT(markedPixels(1), 10);
    EXPECT_THAT(events(), ::testing::Contains("recording_transcription_search"));
}

TEST_F(TranscriptScreenTest, AnEditChangesTheWorkingCopySaveKeepsAndSendsItCancelPutsTheSavedCopyBack) {
    auto t = transcript("c1", threeLines());
    auto s = open(t, call("c1"));
    ui.tap(byText("Edit"));
    EXPECT_EQ(s->title(), "Editing");
    // Before Edit the same text view is read-only; entering the mode must reach the cells on
    // screen too.
    EXPECT_TRUE(row(*s, 2).transcriptTextView->isEditable);
    ui.type(byText("General Kenobi"), "!");
    ui.tap(byText("Save"));
    EXPECT_EQ(s->state, ScreenState::view);
    // Results count from 0 and have no title, so row 2 of the table is result 1 here.
    EXPECT_EQ((*t->transcriptionData->transcriptions)[1].transcript, "General Kenobi!");
    // Saving brings the saved copy level with the working one; a later cancel goes back to this
    // state and not to the text before the first edit.
    EXPECT_EQ(t->tempTranscriptionData, t->transcriptionData);
    ASSERT_EQ(service->saved.size(), 1u);
    EXPECT_EQ((*service->saved[0].transcriptionData->transcriptions)[1].transcript, "General Kenobi!");
    // The manager holds this same object, not a copy, so others asking for the call's transcript
    // see the saved text.
    EXPECT_EQ(manager()->transcriptions["c1"], t);
    EXPECT_THAT(events(), ::testing::IsSupersetOf({"recording_transcription_edit", "recording_transcription_save"}));

    ui.tap(byText("Edit"));
    // The search is filled in before the edit so that Cancel has two things to undo: the changed
    // line and the search text.
    ui.type(byId("TranscriptSearchBar"), "bold");
    ui.type(byText("You are a bold one"), " indeed");
    ui.tap(byText("Cancel"));
    EXPECT_EQ((*t->transcriptionData->transcriptions)[2].transcript, "You are a bold one");
    EXPECT_EQ(row(*s, 3).transcriptTextView->text(), "You are a bold one");
    EXPECT_EQ(s->searchBar->text(), "");
    // Still the one save from before: cancelling sends nothing.
    EXPECT_EQ(service->saved.size(), 1u);
}

// The row grows with its text through an empty batch of updates, which
// re-measures the rows: it once put every row back to its estimated height,
// so far down a long transcript the rows on screen went away, and with them
// the line being typed into and the keys typed.
TEST_F(TranscriptScreenTest, TypingInALineFarDownALongTranscriptKeepsItOnScreenAndTakesTheKeys) {
    const char* texts[] = {"mr john dashwood had been leisure to consider how much there might be crudely in his power",
                           "you was not until exposed young man",
                           "homeless to be rather cold hearted and rather selfish is to be oldest those",
                           "heady married a more amiable woman he might have been made still more respectable",
                           "he might even have been made amiable himself"};
    std::vector<sdk::TranscriptionResult> lines;
    for (int i = 0; i < 10; ++i) lines.push_back(line(i * 7.0, texts[i % 5] + std::string(i < 5 ? "" : " again"), 0));
    // In the tab bar, as the app shows it.
    engine()->call = call("c1");
    auto t = transcript("c1", lines);
    auto s = player::makeTranscriptScreen(t, call("c1"));
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({navigation});
    // Shown here directly instead of through `open`, which would put the navigation controller
    // itself in the window, without the tab bar.
    window = show(tabs);
    navigation->pushViewController(s, false);
    ui.settle();
    // Far more than the content's height, so the table ends at its last row.
    ui.scroll(byId("TranscriptTable"), {0, 100000});
    ui.settle();
    const double height = s->tableView->contentSize().height;
    ui.tap(byText("Edit"));
    ui.settle();
    ui.type(byText("he might even have been made amiable himself again"), " indeed");
    ui.settle();
    // The added word needs no further line, so the total height must be what it was before; rows
    // put back to estimated heights would change it.
    EXPECT_EQ(s->tableView->contentSize().height, height);
    ASSERT_TRUE(ui.exists(byText("he might even have been made amiable himself again indeed"))) << ui.screen();
    // Ten lines after the title make the last one row 10.
    EXPECT_EQ(s->tableView->indexPathsForVisibleRows().back(), (IndexPath{0, 10}));
    ui.tap(byText("Save"));
    EXPECT_EQ((*t->transcriptionData->transcriptions)[9].transcript,
              "he might even have been made amiable himself again indeed");
}

TEST_F(TranscriptScreenTest, CancellingATranscriptThatWasNeverSavedKeepsItsLines) {
    auto t = transcript("c1", threeLines());
    // Without a saved copy there is nothing ready to put back, and Cancel must not replace the
    // lines with that nothing.
    t->tempTranscriptionData.reset();  // fresh from the on-device recogniser
    auto s = open(t, call("c1"));
    ui.tap(byText("Edit"));
    ui.type(byText("General Kenobi"), "?");
    ui.tap(byText("Cancel"));
    ASSERT_TRUE(t->transcriptionData);
    // The typed "?" is gone, so the text from before the edit was kept even though no save ever
    // took place.
    EXPECT_EQ((*t->transcriptionData->transcriptions)[1].transcript, "General Kenobi");
    EXPECT_EQ(s->tableView->numberOfRows(0), 4);
}

TEST_F(TranscriptScreenTest, AnEmptiedLineStaysEmptyWhileOpenAndTheLaterResultsAreKept) {
    auto t = transcript("c1", threeLines());
    auto s = open(t, call("c1"));
    ui.tap(byText("Edit"));
    ui.tap(byText("General Kenobi"));
    // "General Kenobi" has 14 characters, so this empties the line exactly.
    ui.deleteBackward(byText("General Kenobi"), 14);
    ui.tap(byText("Save"));
    // The open screen keeps its rows: the rule that ends the list at an empty text is not applied
    // again on saving.
    EXPECT_EQ(row(*s, 2).transcriptTextView->text(), "");
    EXPECT_EQ((*t->transcriptionData->transcriptions)[2].transcript, "You are a bold one");
    // Opened again, the lines end before the emptied one.
    EXPECT_EQ(transcriptions::TranscriptionsViewModel(t, call("c1")).transcripts().size(), 1u);
}

TEST_F(TranscriptScreenTest, SharingSavesFirstThenWritesTheFileWithoutALinkWhenTheLinkFails) {
    auto t = transcript("c1", threeLines());
    // A name with path separators and dots, to show that the shared file cannot land outside its
    // folder.
    auto c = call("c1", "../../Team/sync..");
    auto s = open(t, c);
    ui.tap(byText("Edit"));
    ui.type(byText("You are a bold one"), "!");
    // Tapped while still editing, with no Save before it.
    ui.tap(byId("TranscriptShareButton"));
    ui.settle();
    EXPECT_EQ(service->saved.size(), 1u) << "the share tap saves the edit";
    auto* sheet = ui.visibleAlert();
    ASSERT_TRUE(sheet);
    // The sheet shows the name as it is; only the file name is cleaned.
    EXPECT_EQ(sheet->alertTitle(), "../../Team/sync..");
    std::vector<std::string> titles;
    for (const auto& a : sheet->actions()) titles.push_back(a->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Share Transcription", "Copy Transcription", "Share Recording", "Cancel"}));

    ui.alertAction("Share Transcription");
    ui.settle();  // no app API here: the link request fails
    auto* shared = dynamic_cast<ActivityViewController*>(ui.topViewController());
    ASSERT_TRUE(shared) << ui.screen();
    const auto documents = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::documentDirectory);
    // Made with the same styles as the file's name, so the expectation holds in whatever locale
    // the test runs.
    const std::string date = platform::DateFormatter::localizedString(c.created, platform::DateFormatter::Style::long_,
                                                                      platform::DateFormatter::Style::short_);
    // Separators and doubled dots go, and so does the leading dot (a hidden file).
    const auto folder = std::filesystem::path(documents.front().path()) / "Shared transcripts";
    // The name step by step: separators turned to dashes give "..-..-Team-sync..", doubled dots
    // made single give ".-.-Team-sync.", and without the leading dot it is "-.-Team-sync.".
    const auto file = folder / ("-.-Team-sync. - " + date + ".txt");
    ASSERT_TRUE(std::filesystem::exists(file)) << shared->activityItems().front();
    EXPECT_EQ(shared->activityItems(), std::vector<std::string>{platform::URL::fileURL(file.string()).absoluteString()});
    std::ifstream in(file);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    // Equal to the plain text from the first character on, so a failed link leaves neither an
    // empty line nor an error text in front.
    EXPECT_EQ(content, t->plainText().value());
    // The edit is in the file, which shows that the save came before the writing.
    EXPECT_NE(content.find("You are a bold one!"), std::string::npos);
    // The share sheet must be gone before the screen's button can be tapped again.
    shared->dismiss(false);
    ui.settle();

    ui.tap(byId("TranscriptShareButton"));
    ui.settle();
    ui.alertAction("Copy Transcription");
    ui.settle();
    EXPECT_EQ(Pasteboard::general().string(), t->plainText());
    EXPECT_EQ(s->transcriptFileName(), "-.-Team-sync. - " + date + ".txt");

    // The session ends (a logout): the shared file goes with it, the rest of
    // the documents stays for the next user's session.
    const auto memo = std::filesystem::path(documents.front().path()) / "memo.m4a";
    // A document that has nothing to do with sharing, written before the session ends so that the
    // clean-up has the chance to spare it.
    std::ofstream(memo) << "audio";
    // Set up before the notification is posted: an observer added afterwards would miss it.
    quorvo::transcriptions::TranscriptionsManager::shared()->setup();
    platform::NotificationCenter::defaultCenter()->post(std::string(quorvo::sdk::NotificationSessionDeleted));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::exists(memo));
}

TEST_F(TranscriptScreenTest, TheKeyboardInsetsTheTableByItsHeightAndHidingClearsAllInsets) {
    auto s = open(transcript("c1", threeLines()), call("c1"));
    ui.keyboard(true, 300);
    EXPECT_EQ(s->tableView->contentInset().bottom, 300);
    ui.keyboard(false);
    // Hiding the keyboard resets all four sides, not just the bottom one that showing it changed.
    EXPECT_EQ(s->tableView->contentInset(), (EdgeInsets{0, 0, 0, 0}));
}

TEST_F(TranscriptScreenTest, TappingATimeStampMovesThePlayerOrStillAnnouncesTheMove) {
    auto s = open(transcript("c1", {line(65, "a"), line(3605, "b")}), call("c1"));
    int moves = 0;
    // No sender is given, so the move is counted whoever posts it.
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(player::currentTimeChangedNotification), nullptr, [&](const platform::Notification&) { ++moves; });
    row(*s, 1).timestampTapped();  // no player loaded
    EXPECT_EQ(moves, 1);
    // The observer refers to the local `moves`, so it has to go before the test returns.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(TranscriptScreenTest, GoingBackIsReported) {
    open(transcript("c1", threeLines()), call("c1"));
    // Popped from code and not by a tap on a back button: the event must come with the screen's
    // leaving, however that happens.
    navigation->popViewController(false);
    ui.settle();
    EXPECT_THAT(events(), ::testing::Contains("recording_transcription_back"));
}

TEST_F(TranscriptScreenTest, TheSearchResultRowShowsTheFirstOccurrenceAtFullColour) {
    // The nib is looked up by name, so the player's screens have to be registered before it can be
    // instantiated.
    player::registerPlayerScreens();
    auto objects = Nib(transcriptions::TranscriptionSearchResultTableViewCell::nibName).instantiate(nullptr);
    auto cell = std::dynamic_pointer_cast<transcriptions::TranscriptionSearchResultTableViewCell>(objects.front());
    ASSERT_TRUE(cell);
    // Collects the pieces of text whose colour is fully opaque. The rest of the label is dimmed,
    // so what is returned is what stands out.
    auto full = [&] {
        std::vector<std::string> out;
        const auto text = cell->label->attributedText();
        for (const auto& run : text->runs()) {
            if (run.attributes.foregroundColor && run.attributes.foregroundColor->alpha == 1) {
                out.push_back(text->attributedSubstring(run.range).string());
            }
        }
        return out;
    };
    // Found whatever the case, but shown with the text's own capital.
    cell->configure("Call me Tomorrow", "tomorrow");
    EXPECT_EQ(full(), std::vector<std::string>{"Tomorrow"});
    // Only the first of the three matches stands out, unlike on the transcript screen, where each
    // one is marked.
    cell->configure("no no no", "no");
    EXPECT_EQ(full(), std::vector<std::string>{"no"});
    cell->configure("nothing", "zz");
    EXPECT_TRUE(full().empty());
    // Without a text the label is emptied, so the row does not keep the text from the
    // configuration before.
    cell->configure(std::nullopt, "no");
    EXPECT_EQ(cell->label->text(), "");
}

}  // namespace
}  // namespace quorvo::screens::test

// Against the sandbox: the shared file starts with the recording's public link.
#include <filesystem>

#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::screens::test {
namespace {

// Runs the transcript screen against a local server holding an account, so that the link request
// can succeed. `SetUp` starts the server, points the app at it through a bundle of its own and
// signs a user in; the helpers of the base fixture then work as before.
class TranscriptShareAgainstSandboxTest : public TranscriptScreenTest {
protected:
    void SetUp() override {
        // The shared app API root was made before the sandbox's address was known.
        platform::runResetHooks();
        // Started before the bundle is written, as the address put into it is known only from here
        // on.
        sandbox.start(world);
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES, bundle, std::filesystem::copy_options::recursive |
                                                                std::filesystem::copy_options::overwrite_existing);
        // The copied `Info.json` is replaced by one holding just the server's address. The unnamed
        // stream closes at the end of the statement, so the file is complete before the bundle
        // path is set.
        std::ofstream(bundle / "Info.json", std::ios::trunc) << R"({"API URL":")" << sandbox->baseURL() << R"("})";
        platform::Bundle::setMainBundlePath(bundle);
        db::DatabaseManager::setupDatabase();
        // Transcript saves still go to the fixture's own service; the server is there for the
        // recordings and the link.
        transcriptions::TranscriptionsManager::shared()->service = service;
        namespace accounts = sandbox::test;
        // The result is used without a check, so the sandbox must already hold the demo account.
        const auto user = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
        sdk::QuorvoSDK::shared()->session->current =
            std::make_shared<sdk::SessionObject>(accounts::createSession(*sandbox, user));
    }
    // A member of the derived fixture, so it is destroyed before the base's `world` it was started
    // with.
    sandbox::test::TrustedSandbox sandbox;
};

TEST_F(TranscriptShareAgainstSandboxTest, TheSharedFileStartsWithThePublicLinkThenTheText) {
    auto store = recordings::RecordingsManager::shared();
    store->refresh(false);
    // The recordings arrive after `refresh` returns. The test stops if none come, since `front()`
    // on an empty list is undefined.
    ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return !store->loadedCalls().empty(); }))
        << ::testing::PrintToString(console());
    // A recording the server knows, not one made by `call()`: the link is asked for by that
    // recording.
    const auto c = store->loadedCalls().front();
    auto t = transcript(c.id, {line(0, "Shared with the link", 0)});
    auto s = open(t, c);
    ui.tap(byId("TranscriptShareButton"));
    ui.settle();
    ui.alertAction("Share Transcription");
    ui.settle();  // the sheet closes, then the link is asked for
    // Waits for the sheet in turns: each round lets the interface settle, then looks at the top
    // screen, because the sheet appears only after the server has answered.
    ASSERT_TRUE(sdk::test::settleUntil(world, [&] {
        ui.settle();
        return dynamic_cast<ActivityViewController*>(ui.topViewController()) != nullptr;
    })) << ui.screen();
    auto* shared = dynamic_cast<ActivityViewController*>(ui.topViewController());
    // The shared item is a file URL as text, so it is parsed back into a path before reading.
    const auto file = platform::URL::make(shared->activityItems().front())->path();
    std::ifstream in(file);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    const auto linkEnd = content.find("\n\n");
    // Must hold before the cut below: with no blank line, adding 2 to `npos` would wrap round to
    // 1.
    ASSERT_NE(linkEnd, std::string::npos) << content;
    EXPECT_TRUE(content.starts_with("https://")) << content;
    // Skipping the two line breaks leaves exactly the plain text, the same content a shared file
    // has when there is no link.
    EXPECT_EQ(content.substr(linkEnd + 2), t->plainText().value());
}

}  // namespace
}  // namespace quorvo::screens::test
