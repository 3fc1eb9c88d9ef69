#pragma once
// The list the user picks the transcription language from: one row per
// language of the transcriptions manager (copied when the screen is made),
// a circled checkmark on the selected one. A tap stores the language at
// once (the screen stays) and moves the checkmark; going back reports
// "transcription_language_back", a screen pushed over it does not.
//
//   auto picker = platform::ui::Storyboard("TranscribeLanguagesTableViewController")
//                     .instantiateInitialViewController();   // registerTranscribeLanguagesScreen()
//   navigation->pushViewController(picker, true);
//
// Identifiers: "TranscribeLanguagesTable"; rows are DefaultTableViewCell
// ("DefaultCellTitle"). Main thread only.
#include <memory>
#include <vector>

#include "QuorvoTranscriptions/TranscriptionLanguage.hpp"
#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::transcriptions {

class TranscribeLanguagesTableViewController : public platform::ui::ViewController,
                                               public platform::ui::TableViewDataSource,
                                               public platform::ui::TableViewDelegate {
public:
    /// Bottom inset of the list, points.
    static constexpr double bottomInset = 150;
    /// The delay of the checkmark's reload after a tap, seconds.
    static constexpr double reloadDelay = 0.01;

    TranscribeLanguagesTableViewController();

    std::vector<TranscriptionLanguage> languages;
    std::vector<platform::ui::IndexPath> indexPaths;
    std::shared_ptr<platform::ui::TableView> tableView;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSections(platform::ui::TableView&) override { return 1; }
    long numberOfRows(platform::ui::TableView&, long section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;

    /// What a tap on the row does.
    void select(platform::ui::IndexPath indexPath);
};

/// Registers the storyboard "TranscribeLanguagesTableViewController" unless
/// it is registered.
void registerTranscribeLanguagesScreen();

}  // namespace quorvo::transcriptions
