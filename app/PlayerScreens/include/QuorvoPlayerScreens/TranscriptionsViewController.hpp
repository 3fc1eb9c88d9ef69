#pragma once
// The transcript screen: a title row and one row per transcript line (time
// stamp, speaker, text) in a table, a search bar that marks the searched
// text in the lines (it neither filters nor reorders), an edit state whose
// lines are editable text views, and a share button offering the transcript
// as a text file (with the recording's public link when the app API gives
// one), as a copy on the pasteboard, or the recording itself.
//
//   auto screen = makeTranscriptScreen(transcription, call);  // PlayerRoutes.hpp
//   navigation->pushViewController(screen, true);
//
// Editing changes the transcript's working copy line by line; "Save" (also
// every share tap) copies it over the saved copy and hands it to the
// transcriptions manager; "Cancel" puts the saved copy back (or, for a
// transcript never saved, the lines as the screen opened them). The shared
// file is "<title> - <date>.txt" in the documents directory, with "/" and
// ".." of a label made harmless so the file stays there.
//
// Identifiers: "TranscriptionsViewController" (root), "TranscriptTable",
// "TranscriptSearchBar", "TranscriptShareButton", each line's text view
// "TranscriptLine<N>" and time stamp "TranscriptLineTime<N>" (N from 0);
// the bar buttons are found
// by their titles ("Edit", "Save", "Cancel"). Main thread only; the view
// model must be set before the view loads.
#include <memory>
#include <string>
#include <vector>

#include "QuorvoPlayerScreens/TranscriptionsViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"

namespace quorvo::transcriptions {

class TranscriptionsViewController : public ui::BaseViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate,
                                     public platform::ui::SearchBarDelegate {
public:
    static constexpr const char* saveFailedBanner = "Sorry, there is problem with saving transcriptions";
    static constexpr const char* fileFailedTitle = "There is problem with saving file";

    ~TranscriptionsViewController() override;

    std::shared_ptr<platform::ui::Button> shareButton;
    std::shared_ptr<platform::ui::SearchBar> searchBar;
    std::shared_ptr<platform::ui::ScrollView> scrollView;
    std::shared_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<platform::ui::LayoutConstraint> tableViewHeightContraint;
    std::vector<TranscriptViewModelData> transcripts;
    std::shared_ptr<TranscriptionsViewModel> viewModel;
    ScreenState state = ScreenState::view;

    ui::AnalyticsScreen analyticsScreen() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Actions.
    void showEdit();
    void cancelEditing();
    void saveEditing();
    void shareButtonTapped();
    void shareTranscription();
    void shareTranscriptionFile(const std::optional<platform::URL>& shareURL);
    void copyTranscription();
    void shareRecording();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    /// Applies a finished line edit to result `index`.
    void applyEdit(std::size_t index, const std::string& text);

    // Table.
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::optional<double> heightForFooter(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::View> viewForFooter(platform::ui::TableView&, long section) override;

    // Search bar.
    bool searchBarShouldBeginEditing(platform::ui::SearchBar&) override;
    void textDidChange(platform::ui::SearchBar&, const std::string& text) override;
    void searchButtonClicked(platform::ui::SearchBar&) override;

    /// The shared file's name: "<title> - <long date, short time>.txt", with
    /// every "/" and "\" made "-" and every ".." made ".".
    std::string transcriptFileName() const;

private:
    void setupViews();
    void applyEditState();
    void applyViewState();
    void setVisibleCellsState();
    TranscriptionsViewModel& model() const;

    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    /// The working copy as the screen opened it: what cancel restores when
    /// the transcript has no saved copy (one fresh from the recogniser).
    std::optional<sdk::TranscriptionData> openingData_;
};

}  // namespace quorvo::transcriptions
