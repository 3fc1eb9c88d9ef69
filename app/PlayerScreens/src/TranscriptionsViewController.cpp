/*
 * Runs the transcript screen: a table with a title row and one row per spoken line, plus search,
 * editing and sharing. The view model must be set before the view loads. The table reads its lines
 * from transcripts, while the transcription object holds the data that is saved and shared, so an
 * edit is written to both. Saving and cancelling first end any editing in progress, which hands
 * over the line being typed, and then keep or roll back the data. The state field decides whether
 * lines can be edited.
 */
#include "QuorvoPlayerScreens/TranscriptionsViewController.hpp"

#include <fstream>

#include "QuorvoApp/FeedbackManager.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoPlayerScreens/TranscriptionTableViewCell.hpp"
#include "QuorvoPlayerScreens/TranscriptionTitleTableViewCell.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "ScreensSupport.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Pasteboard.hpp"
#include "platform/uikit/TextField.hpp"

namespace quorvo::transcriptions {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;

namespace {

constexpr double footerHeight = 80;

void track(AnalyticsEvent event) { AnalyticsManager::shared()->trackEvent(event); }

}  // namespace

TranscriptionsViewController::~TranscriptionsViewController() {
    auto center = platform::NotificationCenter::defaultCenter();
    // The tokens were collected in viewDidLoad. Removing them here keeps the notification center
    // from holding handlers for a screen that is gone.
    for (auto& token : observers_) center->removeObserver(token);
}

TranscriptionsViewModel& TranscriptionsViewController::model() const {
    // Stops at once with a clear message instead of failing later on a null pointer.
    if (!viewModel) platform::fatalError("TranscriptionsViewController: the view model is not set");
    return *viewModel;
}

ui::AnalyticsScreen TranscriptionsViewController::analyticsScreen() const {
    return ui::AnalyticsScreen("screen_recording_transcription");
}

void TranscriptionsViewController::loadView() {
    // Makes the cells' interface files available before setupViews registers them with the table
    // by name.
    registerScreenInterfaceFiles();
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    root->setAccessibilityIdentifier("TranscriptionsViewController");
    searchBar = std::make_shared<SearchBar>();
    searchBar->setFrame({0, 0, 319, 56});
    searchBar->autoresizingMask = AutoresizingMask::flexibleWidth;
    searchBar->setAccessibilityIdentifier("TranscriptSearchBar");
    root->addSubview(searchBar);
    shareButton = std::make_shared<Button>();
    // The search bar ends at 319, and this 44 point button runs from 323 to 367, which leaves 8
    // points at the right of a 375 point view. Its flexible left margin keeps it at that edge when
    // the width changes.
    shareButton->setFrame({323, 6, 44, 44});
    shareButton->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    shareButton->setAccessibilityIdentifier("TranscriptShareButton");
    std::weak_ptr<TranscriptionsViewController> weak = weakAs<TranscriptionsViewController>();
    shareButton->addTarget([weak](Control&) {
        if (auto self = weak.lock()) self->shareButtonTapped();
    }, ControlEvent::touchUpInside);
    root->addSubview(shareButton);
    const unsigned fill = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    // Fills what the 56 point search bar leaves of the 812 point view. The content view and table
    // inside it resize along with it.
    scrollView = std::make_shared<ScrollView>(Rect{0, 56, 375, 756});
    scrollView->autoresizingMask = fill;
    root->addSubview(scrollView);
    contentView = std::make_shared<View>(Rect{0, 0, 375, 756});
    contentView->autoresizingMask = fill;
    scrollView->addSubview(contentView);
    tableView = std::make_shared<TableView>(contentView->bounds(), TableViewStyle::plain);
    tableView->autoresizingMask = fill;
    tableView->setAccessibilityIdentifier("TranscriptTable");
    contentView->addSubview(tableView);
    // The file's height constraint of the table (kept, never changed).
    tableViewHeightContraint = tableView->heightAnchor().constraint(contentView->bounds().height());
    setView(root);
}

void TranscriptionsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setupViews();
    // The handlers hold the screen weakly, as the notification center would otherwise keep it
    // alive and the destructor that removes them would not run.
    std::weak_ptr<TranscriptionsViewController> weak = weakAs<TranscriptionsViewController>();
    auto center = platform::NotificationCenter::defaultCenter();
    observers_.push_back(center->addObserver(Keyboard::willShowNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    }));
    observers_.push_back(center->addObserver(Keyboard::willHideNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillHide(n);
    }));
    app::FeedbackManager::addTranscribedRecording(model().call.id);
    // Taken before editing can start, as the state cancelEditing returns to when there is no saved
    // copy.
    openingData_ = model().transcription->transcriptionData;
    transcripts = model().transcripts();
}

void TranscriptionsViewController::setupViews() {
    const auto colours = palette();
    searchBar->delegate = weakAs<TranscriptionsViewController>();
    quorvo::ui::setLightGreyPlaceholder(searchBar->searchTextField(), "Search transcription");
    searchBar->setTintColor(colours.transcriptionSearchBarTintColor);
    searchBar->setBackgroundColor(colours.transcriptioSearchBarBackgroundColor);
    searchBar->barTintColor = colours.transcriptionSearchBarBarTintColor;
    view()->setBackgroundColor(colours.transcriptionViewStateBackegroundColor);
    tableView->setDelegate(weakAs<TranscriptionsViewController>());
    tableView->setDataSource(weakAs<TranscriptionsViewController>());
    // The nib name also serves as the reuse identifier, and cellForRow dequeues by the same name.
    tableView->registerCellNib(TranscriptionTitleTableViewCell::nibName, TranscriptionTitleTableViewCell::nibName);
    tableView->registerCellNib(TranscriptionTableViewCell::nibName, TranscriptionTableViewCell::nibName);
    tableView->showsVerticalScrollIndicator = false;
    scrollView->keyboardDismissMode = KeyboardDismissMode::onDrag;
    // The state may be set before the view loads, so the screen can open directly in edit mode.
    if (state == ScreenState::edit) {
        applyEditState();
    } else {
        applyViewState();
    }
    auto& field = searchBar->searchTextField();
    field.setBackgroundColor(colours.transcriptionSearchTextFieldBackgroundColor);
    field.textColor = colours.transcriptionSearchBarActiveTextColor;
    shareButton->setTitle(std::string(), ControlStates::normal);
    shareButton->setImage(Image::named("shareIcon"), ControlStates::normal);
    shareButton->setTintColor(colours.transcriptionShareButtonTintColor);
}

void TranscriptionsViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    navigationItem().largeTitleDisplayMode = LargeTitleDisplayMode::never;
    if (auto* navigation = navigationController()) {
        // The bar allows large titles, but this screen's own item, set just above, opts out of
        // them.
        navigation->navigationBar().setPrefersLargeTitles(true);
        navigation->setNavigationBarHidden(false, false);
    }
}

void TranscriptionsViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // True when the screen is leaving its parent, so being covered by another screen is not
    // counted as going back.
    if (isMovingFromParent()) track(AnalyticsEvent::transcriptionBack);
}

// --- Table ---------------------------------------------------------------------

long TranscriptionsViewController::numberOfRows(TableView&, long) { return static_cast<long>(transcripts.size()) + 1; }

std::shared_ptr<TableViewCell> TranscriptionsViewController::cellForRow(TableView& table, IndexPath indexPath) {
    // Row 0 is the title, so row n shows transcripts[n - 1]: row 3 is the line at index 2.
    if (indexPath.row == 0) {
        auto title = table.dequeueReusableCell(TranscriptionTitleTableViewCell::nibName, indexPath);
        // The transcript's own call, which the player need not hold.
        if (auto cell = std::dynamic_pointer_cast<TranscriptionTitleTableViewCell>(title)) cell->configure(model().call);
        return title ? title : std::make_shared<TableViewCell>();
    }
    auto cell = std::dynamic_pointer_cast<TranscriptionTableViewCell>(
        table.dequeueReusableCell(TranscriptionTableViewCell::nibName, indexPath));
    const auto index = static_cast<std::size_t>(indexPath.row - 1);
    // A row beyond the list, or a cell of another type, gives an empty cell instead of reading out
    // of range.
    if (!cell || index >= transcripts.size()) return std::make_shared<TableViewCell>();
    cell->model = transcripts[index];
    cell->configure();
    // Each line's own names, for finding one line among many.
    cell->transcriptTextView->setAccessibilityIdentifier("TranscriptLine" + std::to_string(index));
    cell->timestampLabel->setAccessibilityIdentifier("TranscriptLineTime" + std::to_string(index));
    std::weak_ptr<TranscriptionsViewController> weak = weakAs<TranscriptionsViewController>();
    cell->onTextViewDidChange = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // An empty update pair makes the table measure its rows again without reloading them, so
        // the row grows with the text while the line being typed keeps the focus.
        self->tableView->beginUpdates();
        self->tableView->endUpdates();
        self->tableView->layoutIfNeeded();
    };
    // The index is captured by value, so the edit goes to the line this cell showed. Both
    // callbacks are assigned anew here when the cell is reused for another line.
    cell->onTextViewDidEndEditing = [weak, index](const std::string& text) {
        if (auto self = weak.lock()) self->applyEdit(index, text);
    };
    // Set for each row here because setVisibleCellsState reaches only the cells on screen at the
    // time.
    cell->state = state;
    cell->transcriptTextView->isEditable = state == ScreenState::edit;
    // Rows scrolled into view during a search get their marks here, as textDidChange marks just
    // the visible ones. This has to follow configure, which puts in the text that highlight works
    // on.
    if (!searchBar->text().empty()) {
        cell->highlight(searchBar->text());
    } else {
        cell->showPlainText();
    }
    return cell;
}

std::optional<double> TranscriptionsViewController::heightForRow(TableView&, IndexPath) {
    // Leaves the height to the cell's own measuring, so a row follows the length of its text.
    return automaticDimension;
}

// Leaves 80 points of empty space after the last line; viewForFooter fills it with a blank view.
std::optional<double> TranscriptionsViewController::heightForFooter(TableView&, long) { return footerHeight; }

std::shared_ptr<View> TranscriptionsViewController::viewForFooter(TableView&, long) { return std::make_shared<View>(); }

// --- Search --------------------------------------------------------------------

bool TranscriptionsViewController::searchBarShouldBeginEditing(SearchBar&) {
    track(AnalyticsEvent::transcriptionSearch);
    return true;
}

void TranscriptionsViewController::textDidChange(SearchBar&, const std::string& text) {
    // Marks the cells in place without reloading the table. An empty text finds no matches, so
    // clearing the field returns the lines to plain.
    for (const auto& visible : tableView->visibleCells()) {
        if (auto cell = std::dynamic_pointer_cast<TranscriptionTableViewCell>(visible)) cell->highlight(text);
    }
}

void TranscriptionsViewController::searchButtonClicked(SearchBar& bar) { bar.resignFirstResponder(); }

// --- Edit ----------------------------------------------------------------------

void TranscriptionsViewController::setVisibleCellsState() {
    // The title row fails the cast and is skipped. Rows off screen take the state from cellForRow
    // when they appear.
    for (const auto& visible : tableView->visibleCells()) {
        if (auto cell = std::dynamic_pointer_cast<TranscriptionTableViewCell>(visible)) {
            cell->state = state;
            cell->transcriptTextView->isEditable = state == ScreenState::edit;
        }
    }
}

void TranscriptionsViewController::showEdit() {
    track(AnalyticsEvent::transcriptionEdit);
    // Set before applyEditState, since the visible cells are switched according to this field.
    state = ScreenState::edit;
    applyEditState();
}

void TranscriptionsViewController::applyEditState() {
    const auto colours = palette();
    // Both buttons of the view state are cleared first, then Cancel goes on the left and Save on
    // the right.
    navigationItem().setRightBarButtonItem(nullptr);
    navigationItem().setLeftBarButtonItem(nullptr);
    setTitle("Editing");
    setLeftBarButton("Cancel", &TranscriptionsViewController::cancelEditing);
    std::weak_ptr<TranscriptionsViewController> weak = weakAs<TranscriptionsViewController>();
    auto save = BarButtonItem::withTitle("Save", BarButtonItemStyle::plain, [weak] {
        if (auto self = weak.lock()) self->saveEditing();
    });
    save->setTintColor(colours.transcriptionSaveButtonTintColor);
    navigationItem().setRightBarButtonItem(save);
    for (auto* v : {contentView.get(), static_cast<View*>(scrollView.get()), static_cast<View*>(tableView.get())}) {
        v->setBackgroundColor(colours.transcriptionEditStateBackegroundColor);
    }
    setVisibleCellsState();
}

void TranscriptionsViewController::applyViewState() {
    const auto colours = palette();
    // A line being edited is applied before the look changes.
    view()->endEditing(true);
    navigationItem().setRightBarButtonItem(nullptr);
    navigationItem().setLeftBarButtonItem(nullptr);
    setTitle("");
    setRightBarButton("Edit", &TranscriptionsViewController::showEdit);
    for (auto* v : {contentView.get(), static_cast<View*>(scrollView.get()), static_cast<View*>(tableView.get())}) {
        v->setBackgroundColor(colours.transcriptionViewStateBackegroundColor);
    }
    setVisibleCellsState();
}

void TranscriptionsViewController::applyEdit(std::size_t index, const std::string& text) {
    bool applied = true;
    // The index is the line's place in transcripts, without the title row. The callback reports a
    // failed update and clears the flag that guards the next step.
    model().transcription->updateTranscript(text, static_cast<std::int64_t>(index), [&applied] {
        applied = false;
        ui::AlertManager::shared().showSuccessBanner(saveFailedBanner);
    });
    // The table's own list changes only if the update went through. Without this, a row scrolled
    // away and back would show the old text.
    if (applied && index < transcripts.size()) transcripts[index].transcript = text;
}

void TranscriptionsViewController::saveEditing() {
    track(AnalyticsEvent::transcriptionSave);
    state = ScreenState::view;
    // Must come before the data is copied: it ends editing, which sends the line being typed
    // through applyEdit and into the transcription.
    applyViewState();
    auto& transcription = *model().transcription;
    // Becomes the saved copy that a later cancelEditing goes back to.
    transcription.tempTranscriptionData = transcription.transcriptionData;
    TranscriptionsManager::shared()->saveEditedTranscription(model().transcription, model().call);
}

void TranscriptionsViewController::cancelEditing() {
    state = ScreenState::view;
    // Ending the edit first lets the line being typed arrive before the rollback below, which then
    // drops it. In the other order that line would be written after the rollback and stay.
    applyViewState();
    auto& transcription = *model().transcription;
    // Without a saved copy, dropping the edits must not drop the transcript.
    transcription.transcriptionData =
        transcription.tempTranscriptionData ? transcription.tempTranscriptionData : openingData_;
    // Rebuilt from the restored data, as applyEdit has written the dropped edits into this list
    // too.
    transcripts = model().transcripts();
    // Cleared before the reload, because cellForRow reads the search text to choose between marked
    // and plain lines.
    searchBar->setText(std::string());
    searchBar->resignFirstResponder();
    tableView->reloadData();
}

// --- Share ---------------------------------------------------------------------

void TranscriptionsViewController::shareButtonTapped() {
    track(AnalyticsEvent::transcriptionShare);
    // Runs the whole save first, so the sheet's actions use the latest text, including a line
    // still being typed. It also brings the screen out of edit mode.
    saveEditing();
    auto sheet = std::make_shared<AlertController>(model().title(), std::nullopt, AlertControllerStyle::actionSheet);
    std::weak_ptr<TranscriptionsViewController> weak = weakAs<TranscriptionsViewController>();
    // Turns a member function into a handler for the sheet. The weak pointer is checked when the
    // action is chosen, so nothing runs if the screen has gone by then.
    auto action = [weak](void (TranscriptionsViewController::*step)()) {
        return [weak, step](AlertAction&) {
            if (auto self = weak.lock()) ((*self).*step)();
        };
    };
    sheet->addAction(AlertAction::make("Share Transcription", AlertActionStyle::defaultStyle,
                                       action(&TranscriptionsViewController::shareTranscription)));
    sheet->addAction(AlertAction::make("Copy Transcription", AlertActionStyle::defaultStyle,
                                       action(&TranscriptionsViewController::copyTranscription)));
    sheet->addAction(AlertAction::make("Share Recording", AlertActionStyle::defaultStyle,
                                       action(&TranscriptionsViewController::shareRecording)));
    sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
    present(sheet, true);
}

void TranscriptionsViewController::shareTranscription() {
    std::weak_ptr<TranscriptionsViewController> weak = weakAs<TranscriptionsViewController>();
    // Shared by the other two outcomes of the request, so the transcript is still offered when no
    // link can be had, just without one.
    auto withoutLink = [weak] {
        if (auto self = weak.lock()) self->shareTranscriptionFile(std::nullopt);
    };
    recordings::RecordingsManager::shared()->service()->fetchShareURL(
        model().call,
        [weak](platform::URL url) {
            if (auto self = weak.lock()) self->shareTranscriptionFile(url);
        },
        withoutLink, [withoutLink](const platform::Error&, bool) { withoutLink(); });
}

std::string TranscriptionsViewController::transcriptFileName() const {
    std::string name = model().title() + " - " +
                       platform::DateFormatter::localizedString(model().call.created, platform::DateFormatter::Style::long_,
                                                                platform::DateFormatter::Style::short_) +
                       ".txt";
    // A title or date may contain separators, which would turn the name into a path with folders
    // in it.
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '\0') c = '-';
    }
    // Shortens runs of dots to one, a character at a time: "a...b" becomes "a..b" and then "a.b".
    // Each pass removes a dot, so the loop ends.
    for (auto at = name.find(".."); at != std::string::npos; at = name.find("..")) name.erase(at, 1);
    // A leading dot would make the shared file a hidden one.
    name.erase(0, name.find_first_not_of('.'));
    return name;
}

void TranscriptionsViewController::shareTranscriptionFile(const std::optional<platform::URL>& shareURL) {
    const auto folder = TranscriptionsManager::sharedTranscriptsDirectory();
    if (!folder) return;
    const std::string text = model().transcription->plainText().value_or("");
    // The link, when there is one, goes first and is set off from the transcript by a blank line.
    const std::string content = shareURL ? shareURL->absoluteString() + "\n\n" + text : text;
    const auto path = std::filesystem::path(*folder) / transcriptFileName();
    bool written = false;
    {
        std::error_code ignored;
        // An error here is not reported on its own: if the folder is missing, opening the file
        // fails and the alert below appears.
        std::filesystem::create_directories(*folder, ignored);
        // Truncating means that sharing the same transcript again replaces the earlier file of
        // that name.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (file) {
            file << content;
            // Flushed before the check, so a write that fails late, as on a full disk, still
            // counts as a failure. The block's end closes the file before the share sheet gets its
            // path.
            file.flush();
            written = static_cast<bool>(file);
        }
    }
    if (!written) {
        ui::showSimpleAlert(*this, fileFailedTitle);
        return;
    }
    present(std::make_shared<ActivityViewController>(
                std::vector<std::string>{platform::URL::fileURL(path.string()).absoluteString()}),
            true);
}

void TranscriptionsViewController::copyTranscription() {
    // Copies the transcript without the link that shareTranscription puts in front. If there is no
    // text, an empty string is set.
    Pasteboard::general().setString(model().transcription->plainText().value_or(""));
}

void TranscriptionsViewController::shareRecording() {
    recordings::RecordingsManager::shared()->shareRecording(model().call, sharedAs<ViewController>());
}

// --- Keyboard ------------------------------------------------------------------

void TranscriptionsViewController::keyboardWillShow(const platform::Notification& notification) {
    const auto* begin = notification.userInfoValue<Rect>(Keyboard::frameBeginKey);
    // Without a frame in the notification the insets stay as they are.
    if (!begin) return;
    const Rect frame = view()->convert(*begin, nullptr);
    auto insets = tableView->contentInset();
    // Adds room below the last row, so lines the keyboard would cover can be scrolled above it.
    // The other three sides keep their values.
    insets.bottom = frame.size.height;
    tableView->setContentInset(insets);
}

void TranscriptionsViewController::keyboardWillHide(const platform::Notification&) {
    // Resets all four sides, so an inset set elsewhere on this table would be lost when the
    // keyboard hides.
    tableView->setContentInset(EdgeInsets{0, 0, 0, 0});
}

}  // namespace quorvo::transcriptions
