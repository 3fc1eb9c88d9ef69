/*
 * Word search inside one recording's transcription, spread over two table screens. The first takes
 * the transcription from the manager or waits for its notification, then turns each typed query
 * into a list of distinct matching words. Choosing a word opens the second screen, which lists the
 * places where it is spoken, and choosing a place moves the player there. The matching and text
 * rules are plain functions without screen state. The first screen hands over recording,
 * transcription, player and word before pushing the second, which it creates from the storyboard
 * by name, so registerRecordingsScenes must have run by then.
 */
#include "QuorvoRecordingsList/RecordingSearchTableViewController.hpp"

#include "QuorvoPlayerScreens/PlayerRoutes.hpp"

#include <algorithm>
#include <set>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using quorvo::ui::localized;
using transcriptions::TranscriptionsManager;

namespace {

constexpr std::string_view storyboardName = "Recordings";
constexpr std::string_view recordingKey = "recording";
constexpr std::string_view transcriptionKey = "transcription";
constexpr std::string_view errorKey = "error";
/// Seconds before a word's start that a tapped occurrence moves to.
constexpr double seekLead = 0.5;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    // The size check comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// ---- Rules

std::vector<std::string> matchingWords(const std::vector<TranscriptWord>& words, std::string_view text) {
    if (text.empty()) return {};
    const std::string q = platform::lowercased(text);
    std::set<std::string> found;
    for (const auto& entry : words) {
        if (!entry.word) continue;
        std::string lower = platform::lowercased(*entry.word);
        // Words are lowercased before they enter the set, so Art and art become one result. For
        // the query art, the words Cart, art, Artist and Art give art, artist, cart.
        if (lower.find(q) != std::string::npos) found.insert(std::move(lower));
    }
    std::vector<std::string> ordered(found.begin(), found.end());
    // The exact word, then the words beginning with the query, then the
    // others; each group in plain string order (the set's order).
    std::stable_sort(ordered.begin(), ordered.end(), [&q](const std::string& a, const std::string& b) {
        const auto rank = [&q](const std::string& w) { return w == q ? 0 : startsWith(w, q) ? 1 : 2; };
        return rank(a) < rank(b);
    });
    return ordered;
}

// Matches whole words regardless of case, unlike matchingWords, which accepts parts of words.
// Every occurrence is kept, in transcript order, with a context of up to eight entries.
std::vector<WordOccurrence> findWordOccurrences(const std::vector<TranscriptWord>& words, std::string_view word) {
    std::vector<WordOccurrence> results;
    const std::string q = platform::lowercased(word);
    const std::size_t n = words.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!words[i].word || platform::lowercased(*words[i].word) != q) continue;
        // Raising the anchor to at least 4 keeps the unsigned subtraction from wrapping and gives
        // early words a full window. In 100 words, index 10 covers 6 to 13, index 1 covers 0 to 7
        // and index 99 covers 95 to 99; the match itself is inside each time.
        const std::size_t anchor = std::max<std::size_t>(i, 4);
        const std::size_t start = anchor - 4;
        const std::size_t end = std::min(anchor + 4, n);
        std::string context;
        for (std::size_t k = start; k < end; ++k) {
            // An entry without text still takes its place in the window, so the context can hold
            // fewer than eight words.
            if (!words[k].word) continue;
            if (!context.empty()) context += ' ';
            context += *words[k].word;
        }
        results.push_back({std::move(context), words[i]});
    }
    return results;
}

// Returns the line to show and the part to highlight. The highlight carries the spaces next to the
// word, so that "art" is not also found inside "party": "we met art dealers" gives the highlight "
// art " and a trailing ellipsis. The comparison ignores case, but the returned strings keep the
// spelling passed in.
OccurrenceText occurrenceText(const std::string& context, const std::string& word) {
    const std::string c = platform::lowercased(context);
    const std::string w = platform::lowercased(word);
    if (c == w) return {context, word};
    // The end is tested before the start, so "art for art" takes this branch, with " art" as the
    // highlight and no ellipsis.
    if (endsWith(c, " " + w)) return {context, " " + word};
    if (startsWith(c, w + " ")) return {context + "...", word + " "};
    return {context + "...", " " + word + " "};
}

// The result is a share of the whole recording, not seconds: a word at 30.5 in 120 seconds gives
// 30 / 120 = 0.25, and one at 0.3 gives 0. The duration must be above zero.
float seekFraction(double starts, double duration) {
    // A word less than half a second in would ask for a place before the
    // start of the recording.
    return std::max(0.0f, float((starts - seekLead) / duration));
}

// ---- Rows

void registerWordSearchInterfaceFiles() { player::registerPlayerScreens(); }

// ---- Shared screen set-up

void WordSearchTableScreen::loadView() {
    tableView = std::make_shared<pui::TableView>();
    setView(tableView);
}

pui::StatusBarStyle WordSearchTableScreen::preferredStatusBarStyle() const {
    const auto& palette = quorvo::ui::PaletteManager::shared().palette;
    return palette ? palette->altStatusBarStyle : pui::StatusBarStyle::defaultStyle;
}

// Called from viewDidLoad of both screens, once the table exists. Without a palette the colours
// stay as they are, but the cell and the table's data source are still set up.
void WordSearchTableScreen::styleScreen() {
    registerWordSearchInterfaceFiles();
    const auto& palette = quorvo::ui::PaletteManager::shared().palette;
    if (palette) {
        view()->setBackgroundColor(palette->backgroundColor);
        if (auto* navigation = navigationController()) {
            auto& bar = navigation->navigationBar();
            bar.barTintColor = palette->navigationBarColor;
            bar.setTintColor(palette->navigationBarTextColor);
            pui::TextAttributes title;
            title.foregroundColor = palette->navigationBarTextColor;
            bar.titleTextAttributes = title;
        }
        tableView->separatorColor = palette->cellDividerColor;
    }
    tableView->registerCellNib(TranscriptionSearchResultTableViewCell::nibName, std::string(searchResultReuseIdentifier));
    // An empty footer stops the table from drawing separators for rows that do not exist.
    tableView->setTableFooterView(std::make_shared<pui::View>());
    // The screen owns the table, so the table gets only weak references back; strong ones would
    // keep both alive.
    tableView->setDataSource(weakAs<pui::TableViewDataSource>());
    tableView->setDelegate(weakAs<pui::TableViewDelegate>());
}

std::shared_ptr<pui::TableViewCell> WordSearchTableScreen::resultCell(pui::IndexPath path) {
    return tableView->dequeueReusableCell(std::string(searchResultReuseIdentifier), path);
}

// ---- Search

RecordingSearchTableViewController::RecordingSearchTableViewController()
    : searchBox(std::make_shared<quorvo::ui::SearchBox>()) {}

RecordingSearchTableViewController::~RecordingSearchTableViewController() = default;

void RecordingSearchTableViewController::viewDidLoad() {
    WordSearchTableScreen::viewDidLoad();
    styleScreen();
    searchBox->setAccessibilityIdentifier("WordSearchBox");
    searchBox->textfield->setAccessibilityIdentifier("WordSearchField");
    searchBox->icon->setAccessibilityIdentifier("WordSearchIcon");
    tableView->setAccessibilityIdentifier("WordSearchResults");
    navigationItem().setTitleView(searchBox);
    // The search box and the notification centre both keep these closures, so they hold the screen
    // weakly and do nothing once it is gone.
    std::weak_ptr<RecordingSearchTableViewController> weak = weakAs<RecordingSearchTableViewController>();
    searchBox->onTextChanged = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->search(text);
    };
    loadTranscription();
    auto center = platform::NotificationCenter::defaultCenter();
    observers_.push_back(center->addObserver(std::string(TranscriptionsManager::downloadedNotification), nullptr,
                                             [weak](const platform::Notification& n) {
                                                 if (auto self = weak.lock()) self->notificationTranscriptionDownloaded(n);
                                             }));
    observers_.push_back(center->addObserver(std::string(TranscriptionsManager::downloadFailedNotification), nullptr,
                                             [weak](const platform::Notification& n) {
                                                 if (auto self = weak.lock())
                                                     self->notificationTranscriptionDownloadFailed(n);
                                             }));
}

void RecordingSearchTableViewController::viewWillAppear(bool animated) {
    WordSearchTableScreen::viewWillAppear(animated);
    // The field is disabled while the transcription is awaited; transcriptionDidLoad takes the
    // focus later in that case.
    if (searchBox->textfield->isEnabled()) searchBox->becomeFirstResponder();
}

void RecordingSearchTableViewController::viewWillDisappear(bool animated) {
    WordSearchTableScreen::viewWillDisappear(animated);
    searchBox->resignFirstResponder();
}

// Uses the transcription at once if the manager returns it. Otherwise the field is locked and
// shows a progress message while the screen waits for the notifications observed in viewDidLoad.
void RecordingSearchTableViewController::loadTranscription() {
    if (recording) {
        if (auto cached = TranscriptionsManager::shared()->requestTranscription(*recording, false)) {
            transcription = std::move(cached);
            transcriptionDidLoad();
            return;
        }
    }
    searchBox->icon->setHidden(true);
    searchBox->syncIndicator->startAnimating();
    searchBox->textfield->setEnabled(false);
    searchBox->textfield->setText(localized("text.transcription_processing"));
}

void RecordingSearchTableViewController::transcriptionDidLoad() {
    if (!transcription) return;
    searchBox->setSearching(false);
    // Clears the progress message, which would otherwise stand in the field as a query.
    searchBox->textfield->setText("");
    searchBox->becomeFirstResponder();
}

// The observers are not tied to one recording, so a notification without a call, or with a
// different call, is ignored.
bool RecordingSearchTableViewController::isAboutRecording(const platform::Notification& notification) const {
    const auto* call = notification.userInfoValue<sdk::Call>(recordingKey);
    return call && recording && *call == *recording;
}

void RecordingSearchTableViewController::notificationTranscriptionDownloaded(const platform::Notification& notification) {
    if (!isAboutRecording(notification)) return;
    const auto* received = notification.userInfoValue<std::shared_ptr<sdk::TranscriptionObject>>(transcriptionKey);
    // The entry can be present and still hold a null pointer; both cases count as failure, with a
    // banner and a return to the previous screen.
    if (received && *received) {
        transcription = *received;
        transcriptionDidLoad();
        return;
    }
    quorvo::ui::AlertManager::shared().showBanner(std::string(notDownloadedText));
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void RecordingSearchTableViewController::notificationTranscriptionDownloadFailed(
    const platform::Notification& notification) {
    if (!isAboutRecording(notification)) return;
    const auto* error = notification.userInfoValue<platform::Error>(errorKey);
    quorvo::ui::AlertManager::shared().showBanner(error ? error->localizedDescription()
                                                        : std::string(downloadFailedText));
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// The old results are cleared and the table reloaded first, so an empty query leaves an empty
// table. Until the transcription is there nothing is searched, which also covers the progress
// message being put in the field.
void RecordingSearchTableViewController::search(const std::string& text) {
    if (!transcription) return;
    searchResults.clear();
    tableView->reloadData();
    if (text.empty()) return;
    searchResults = matchingWords(transcription->words, text);
    tableView->reloadData();
    // Leaves room at the bottom as high as the player view, so the last rows can be scrolled clear
    // of it.
    if (auto player = audioPlayer.lock())
        tableView->setContentInset({0, 0, player->frame().size.height, 0});
}

long RecordingSearchTableViewController::numberOfRows(pui::TableView&, long) { return long(searchResults.size()); }

std::shared_ptr<pui::TableViewCell> RecordingSearchTableViewController::cellForRow(pui::TableView&, pui::IndexPath path) {
    auto cell = std::dynamic_pointer_cast<TranscriptionSearchResultTableViewCell>(resultCell(path));
    if (!cell) return std::make_shared<pui::TableViewCell>();
    if (path.row >= 0 && std::size_t(path.row) < searchResults.size()) {
        const auto& word = searchResults[std::size_t(path.row)];
        cell->configure(platform::capitalized(word), word);
    } else {
        cell->label->setText(std::nullopt);
    }
    return cell;
}

// Does nothing when the table has no cell for the row. The word and transcription must be set
// before the push, since viewDidLoad of the new screen reads them.
void RecordingSearchTableViewController::showOccurrences(pui::IndexPath path) {
    auto cell = std::dynamic_pointer_cast<TranscriptionSearchResultTableViewCell>(tableView->cellForRow(path));
    if (!cell) return;
    auto results = pui::Storyboard(std::string(storyboardName))
                       .instantiateViewController<RecordingSearchResultTableViewController>("search_results");
    if (!results) return;
    results->recording = recording;
    results->transcription = transcription;
    results->audioPlayer = audioPlayer;
    // The word is read back from the row's label, where it was capitalized, so it is lowercased
    // again: Art becomes art.
    const std::string text = cell->label->text();
    results->word = text.empty() ? std::nullopt : std::optional<std::string>(platform::lowercased(text));
    if (auto* navigation = navigationController()) navigation->pushViewController(results, true);
}

// ---- Results

void RecordingSearchResultTableViewController::viewDidLoad() {
    WordSearchTableScreen::viewDidLoad();
    styleScreen();
    tableView->setAccessibilityIdentifier("WordSearchOccurrences");
    if (word) navigationItem().setTitle(platform::capitalized(*word));
    findOccurrences();
}

void RecordingSearchResultTableViewController::findOccurrences() {
    searchResults.clear();
    tableView->reloadData();
    if (!word || !transcription) return;
    searchResults = findWordOccurrences(transcription->words, *word);
    tableView->reloadData();
}

// Ignored for a row out of range, a word without a start time, or when the player view is gone,
// since the player is only held weakly.
void RecordingSearchResultTableViewController::seekToOccurrence(pui::IndexPath path) {
    if (path.row < 0 || std::size_t(path.row) >= searchResults.size()) return;
    const auto& result = searchResults[std::size_t(path.row)];
    if (!result.word || !result.word->starts) return;
    auto player = audioPlayer.lock();
    if (!player) return;
    auto engine = player::AudioPlayerManager::shared();
    const double duration = engine->player ? engine->player->duration() : 0.01;
    player->seek(seekFraction(*result.word->starts, duration));
}

long RecordingSearchResultTableViewController::numberOfRows(pui::TableView&, long) { return long(searchResults.size()); }

std::shared_ptr<pui::TableViewCell> RecordingSearchResultTableViewController::cellForRow(pui::TableView&,
                                                                                        pui::IndexPath path) {
    auto cell = std::dynamic_pointer_cast<TranscriptionSearchResultTableViewCell>(resultCell(path));
    if (!cell) return std::make_shared<pui::TableViewCell>();
    if (path.row < 0 || std::size_t(path.row) >= searchResults.size()) {
        cell->label->setText(std::nullopt);
        return cell;
    }
    const auto& result = searchResults[std::size_t(path.row)];
    const std::string context = result.context.value_or("");
    const std::string spoken = result.word && result.word->word ? *result.word->word : "";
    const auto shown = occurrenceText(context, spoken);
    cell->configure(shown.text, shown.highlight);
    return cell;
}

// Must run before showOccurrences, which asks the storyboard for search_results by that same name.
// Each factory builds a new controller, so no search state carries over.
void registerRecordingsScenes() {
    registerWordSearchInterfaceFiles();
    pui::Storyboard::registerController(std::string(storyboardName), "search",
                                       [] { return std::make_shared<RecordingSearchTableViewController>(); });
    pui::Storyboard::registerController(std::string(storyboardName), "search_results",
                                       [] { return std::make_shared<RecordingSearchResultTableViewController>(); });
}

}  // namespace quorvo::recordings
