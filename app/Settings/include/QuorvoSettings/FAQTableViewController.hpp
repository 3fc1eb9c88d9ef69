#pragma once
// The frequently asked questions: a list of questions (a spinner in the
// navigation bar while it loads) and, for a tapped question, the answer
// screen (storyboard "FAQ", scene "details"). The questions come from the
// help centre's articles when the support SDK was set up at launch (answers
// turned from HTML into plain text), else from the app API. Pulling the
// list down past 70 points reloads it, once per drag and never while a load
// runs; a reload keeps the list where it was. A failed load keeps what is
// shown and says why in a banner (the time-out banner for a time-out); a
// cancelled one says nothing.
//
// Identifier: "FAQTableViewController" (its rows carry none). Main thread
// only; outcomes that arrive after the screen is gone change nothing.
#include <memory>
#include <string>
#include <vector>

#include "QuorvoSDK/FAQObject.hpp"
#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/services/Zendesk.hpp"
#include "platform/uikit/ImpactFeedbackGenerator.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewDataSource.hpp"
#include "platform/uikit/TableViewDelegate.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

class FAQTableViewController : public platform::ui::ViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
public:
    /// How far past the top a pull must go (strictly) to reload.
    static constexpr double pullThreshold = -70.0;

    FAQTableViewController() = default;

    std::shared_ptr<platform::ui::TableView> tableView;
    std::shared_ptr<ui::SyncIndicatorView> syncIndicator = std::make_shared<ui::SyncIndicatorView>();
    bool didPullToRefresh = false;
    bool isRefreshing = false;
    platform::ui::ImpactFeedbackGenerator impact;
    std::vector<std::shared_ptr<sdk::FAQObject>> questions;

    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void loadView() override;
    void viewDidLoad() override;

    long numberOfSections(platform::ui::TableView&) override { return 1; }
    long numberOfRows(platform::ui::TableView&, long) override { return long(questions.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView&,
                                                            platform::ui::IndexPath indexPath) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView&) override { didPullToRefresh = false; }

    void loadFAQ();
    void fetchFAQFromAPI();
    void reloadTable();
    void openDetails(const std::shared_ptr<sdk::FAQObject>& entry);

    /// The text of an HTML fragment as UIKit reads it; the input unchanged
    /// when it is not readable.
    static std::string plainText(const std::string& html);

private:
    void hideSpinner();
    void articlesArrived(const std::optional<std::vector<platform::services::zendesk::HelpCenterItem>>& items,
                         const std::optional<platform::Error>& error);
};

}  // namespace quorvo::settings
