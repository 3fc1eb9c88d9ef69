#pragma once
// Searching the words of one recording's transcript (storyboard
// "Recordings", scene "search") and the places where one word is spoken
// (scene "search_results").
//
//   auto search = std::make_shared<RecordingSearchTableViewController>();
//   search->recording = call;            // before the view loads
//   search->audioPlayer = miniPlayer;    // weak; handed on to the results
//   navigation->pushViewController(search, true);
//
// The search screen takes the transcript from the transcriptions manager's
// cache or, while the manager downloads it, shows the processing state (the
// field disabled with "text.transcription_processing", the spinner in place
// of the icon). A downloaded or failed notification about another call (or
// with user information of the wrong types) is ignored; a failure, or a
// download without a transcript, shows a banner and pops the screen. Each
// change of the field lists the distinct lower-cased transcript words that
// contain the text: the exact word first, then those beginning with it, then
// the rest, each group in plain string order. A tapped word opens the
// results: one row per occurrence with up to eight words of context; a
// tapped row moves the mini player half a second before the word (never
// before the start). Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoPlayer/AudioPlayer.hpp"
#include "QuorvoPlayerScreens/TranscriptionTitleTableViewCell.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "QuorvoUI/SearchBox.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::recordings {

using TranscriptWord = sdk::TranscriptionObject::Word;

// ---- The search rules, free of any screen

/// The distinct lower-cased word texts containing `text` lower-cased, in
/// display order; empty for an empty text.
std::vector<std::string> matchingWords(const std::vector<TranscriptWord>& words, std::string_view text);

/// One place where a word is spoken: up to eight words around it.
struct WordOccurrence {
    std::optional<std::string> context;
    std::optional<TranscriptWord> word;
    friend bool operator==(const WordOccurrence&, const WordOccurrence&) = default;
};

/// Every word whose text lower-cased equals `word` lower-cased, in order,
/// with its context: from four words before it (or the first word) to
/// eight words after that start, stopping at the last word; words without
/// text are left out.
std::vector<WordOccurrence> findWordOccurrences(const std::vector<TranscriptWord>& words, std::string_view word);

/// What a results row shows: the context (with "..." unless the word ends
/// it) and the part to highlight (the word, with a space on the side where
/// the context goes on).
struct OccurrenceText {
    std::string text;
    std::string highlight;
    friend bool operator==(const OccurrenceText&, const OccurrenceText&) = default;
};
OccurrenceText occurrenceText(const std::string& context, const std::string& word);

/// The player position of a tapped occurrence, as a fraction of `duration`:
/// half a second before the word starts, never below 0.
float seekFraction(double starts, double duration);

// ---- Rows

/// A word-search row: the transcript screens' search-result cell (its text
/// at 60 % of the title colour with the highlight in full colour), from the
/// one interface file "TranscriptionSearchResultTableViewCell" that both
/// kinds of screen use, dequeued as "search_result".
using TranscriptionSearchResultTableViewCell = transcriptions::TranscriptionSearchResultTableViewCell;
inline constexpr std::string_view searchResultReuseIdentifier = "search_result";

/// Registers the search-result cell's interface file unless it is.
void registerWordSearchInterfaceFiles();

// ---- Screens

/// A screen whose view is one table (a table view controller).
class WordSearchTableScreen : public ui::BaseViewController,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate {
public:
    std::shared_ptr<platform::ui::TableView> tableView;
    std::weak_ptr<player::AudioPlayer> audioPlayer;
    std::optional<sdk::Call> recording;
    std::shared_ptr<sdk::TranscriptionObject> transcription;

    void loadView() override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

protected:
    /// Palette colours of the view, the bar and the table; the row kind.
    void styleScreen();
    std::shared_ptr<platform::ui::TableViewCell> resultCell(platform::ui::IndexPath path);
};

class RecordingSearchTableViewController : public WordSearchTableScreen {
public:
    static constexpr std::string_view notDownloadedText = "Transcription was not downloaded";
    static constexpr std::string_view downloadFailedText = "Failed to download the transcription";

    RecordingSearchTableViewController();
    ~RecordingSearchTableViewController() override;

    const std::shared_ptr<ui::SearchBox> searchBox;
    std::vector<std::string> searchResults;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void loadTranscription();
    void transcriptionDidLoad();
    void search(const std::string& text);
    void notificationTranscriptionDownloaded(const platform::Notification& notification);
    void notificationTranscriptionDownloadFailed(const platform::Notification& notification);
    void showOccurrences(platform::ui::IndexPath path);

    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath path) override { showOccurrences(path); }

private:
    /// Whether a notification names this screen's call.
    bool isAboutRecording(const platform::Notification& notification) const;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

class RecordingSearchResultTableViewController : public WordSearchTableScreen {
public:
    using SearchResult = WordOccurrence;

    std::optional<std::string> word;
    std::vector<SearchResult> searchResults;

    void viewDidLoad() override;
    void findOccurrences();
    void seekToOccurrence(platform::ui::IndexPath path);

    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath path) override { seekToOccurrence(path); }
};

/// The storyboard of the recordings screens: its scenes "search" and
/// "search_results" (the initial controller is registered by the module of
/// the root container). Also registers the rows' interface files.
void registerRecordingsScenes();

}  // namespace quorvo::recordings
