/*
 * Shows the transcription languages as a table with a checkmark on the selected one. The selection
 * itself lives in `TranscriptionsManager` and is read again for each cell. `indexPaths` links
 * drawing and choosing: `cellForRow` notes the rows it draws with a checkmark, and `select` stores
 * the new choice, adds the table's selected row and, after a short delay, reloads the noted rows
 * so that the mark moves.
 */
#include "QuorvoTranscriptions/TranscribeLanguagesTableViewController.hpp"

#include <algorithm>

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::transcriptions {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;

TranscribeLanguagesTableViewController::TranscribeLanguagesTableViewController()
    : languages(TranscriptionsManager::shared()->transcriptionLanguages()) {}

void TranscribeLanguagesTableViewController::loadView() {
    // The size is only a starting frame; the flexible masks let the table follow the root view
    // when that is resized.
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    tableView = std::make_shared<TableView>(root->bounds(), TableViewStyle::plain);
    tableView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    tableView->setAccessibilityIdentifier("TranscribeLanguagesTable");
    root->addSubview(tableView);
    setView(root);
}

void TranscribeLanguagesTableViewController::viewDidLoad() {
    AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::screenTranscriptionLanguage);
    // The cell class must be registered before the table asks for rows, because `cellForRow`
    // dequeues by its identifier.
    ui::DefaultTableViewCell::registerIn(*tableView);
    tableView->setDataSource(weakAs<TranscribeLanguagesTableViewController>());
    tableView->setDelegate(weakAs<TranscribeLanguagesTableViewController>());
    const auto palette = ui::PaletteManager::current();
    tableView->setBackgroundColor(palette.backgroundColor);
    tableView->separatorColor = palette.cellDividerColor;
    tableView->setContentInset(EdgeInsets{0, 0, bottomInset, 0});
    // An empty footer keeps a plain table from drawing divider lines for empty rows below the last
    // language.
    tableView->setTableFooterView(std::make_shared<View>());
}

void TranscribeLanguagesTableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    const auto selected = TranscriptionsManager::shared()->selectedLanguage();
    const auto it = std::find_if(languages.begin(), languages.end(),
                                 [&](const TranscriptionLanguage& l) { return l.langCode == selected.langCode; });
    // A stored language whose code is not in the list has no row to show, and the end iterator
    // must not be turned into a row number.
    if (it == languages.end()) return;
    tableView->reloadData();
    // The distance from the start of the list is the row in section 0, so the third language gives
    // {0, 2}. The reload comes first so that the checkmark matches the current selection.
    tableView->scrollToRow({0, static_cast<long>(it - languages.begin())}, TableViewScrollPosition::middle, false);
}

void TranscribeLanguagesTableViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Counts as going back only when the screen is being removed from its parent, not when another
    // screen merely covers it.
    if (isMovingFromParent()) AnalyticsManager::shared()->trackEvent(AnalyticsEvent::transcriptionLanguagesBack);
}

long TranscribeLanguagesTableViewController::numberOfRows(TableView&, long) { return static_cast<long>(languages.size()); }

std::shared_ptr<TableViewCell> TranscribeLanguagesTableViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ui::DefaultTableViewCell>(
        table.dequeueReusableCell(ui::DefaultTableViewCell::reuseIdentifier, indexPath));
    if (!cell) return std::make_shared<ui::DefaultTableViewCell>();
    const auto& language = languages.at(static_cast<std::size_t>(indexPath.row));
    cell->disclosureImage = Image::named("Icon.CircleCheckmark");
    // A reused cell may still show the checkmark of its former row, so it is cleared before the
    // selected row sets it again.
    cell->setDisclosureImage(false);
    if (language.langCode == TranscriptionsManager::shared()->selectedLanguage().langCode) {
        cell->setDisclosureImage(true);
        // The same row can be noted more than once as it scrolls in and out; `select` removes the
        // repeats.
        indexPaths.push_back(indexPath);
    }
    cell->details->setHidden(true);
    // The name takes the lines it needs and the row grows with it from the
    // cell's own 60 points; the checkmark stays centred.
    cell->title->setNumberOfLines(0);
    cell->title->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    cell->disclosureIndicator->autoresizingMask = AutoresizingMask::flexibleLeftMargin |
                                                  AutoresizingMask::flexibleTopMargin |
                                                  AutoresizingMask::flexibleBottomMargin;
    cell->layoutIfNeeded();
    cell->title->setText(language.name);
    cell->details->setText(std::string());
    std::weak_ptr<TranscribeLanguagesTableViewController> weak = weakAs<TranscribeLanguagesTableViewController>();
    // The cell is held by the table and the table by this controller, so a strong capture here
    // could keep them all alive.
    cell->onSelected = [weak, indexPath] {
        if (auto self = weak.lock()) self->select(indexPath);
    };
    return cell;
}

void TranscribeLanguagesTableViewController::select(IndexPath indexPath) {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::settingsSelectLanguage);
    // The choice must be stored before the reload below, since `cellForRow` reads the selected
    // language from the manager to place the checkmark.
    TranscriptionsManager::shared()->setSelectedLanguage(languages.at(static_cast<std::size_t>(indexPath.row)));
    if (auto selected = tableView->indexPathForSelectedRow()) indexPaths.push_back(*selected);
    std::weak_ptr<TranscribeLanguagesTableViewController> weak = weakAs<TranscribeLanguagesTableViewController>();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + reloadDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<IndexPath> rows;
        for (const auto& path : self->indexPaths) {
            // Keeps the first of each repeated row: noted rows 2, 2 and 7 become 2 and 7, so each
            // is reloaded once.
            if (std::find(rows.begin(), rows.end(), path) == rows.end()) rows.push_back(path);
        }
        // Must be cleared before the reload: reloading calls `cellForRow`, which notes the newly
        // marked row for the next change, and clearing afterwards would lose it.
        self->indexPaths.clear();
        self->tableView->performBatchUpdates([&] { self->tableView->reloadRows(rows, TableViewRowAnimation::automatic); });
    });
}

void registerTranscribeLanguagesScreen() {
    const std::string name = "TranscribeLanguagesTableViewController";
    // The check makes a repeated call harmless, as a name already registered is left alone.
    if (!Storyboard::exists(name)) {
        Storyboard::registerStoryboard(name, [] { return std::make_shared<TranscribeLanguagesTableViewController>(); });
    }
}

}  // namespace quorvo::transcriptions
