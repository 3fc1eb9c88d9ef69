/*
 * Lists FAQ entries in a table and opens one when its row is tapped. loadFAQ picks the source: the
 * help center when a Zendesk instance exists, otherwise the app's own support service. Both paths
 * replace the questions and reload the table on success, and clear isRefreshing and stop the
 * spinner when they finish. Pulling the list down far enough goes through loadFAQ again. The
 * asynchronous callbacks hold the controller weakly and do nothing once it is gone.
 */
#include "QuorvoSettings/FAQTableViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SupportService.hpp"
#include "QuorvoSettings/FAQDetailsViewController.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "SettingsStyle.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::settings {

using namespace platform::ui;
namespace zendesk = platform::services::zendesk;

StatusBarStyle FAQTableViewController::preferredStatusBarStyle() const { return detail::palette().altStatusBarStyle; }

void FAQTableViewController::loadView() {
    tableView = std::make_shared<TableView>(Rect{0, 0, 375, 812}, TableViewStyle::plain);
    detail::sizeRowsByContent(*tableView);
    setView(tableView);
}

void FAQTableViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(detail::palette().backgroundColor);
    detail::applyNavigationBarColors(*this);
    setTitle(ui::localized("label.faq"));
    syncIndicator->setFrame({0, 0, 26, 26});
    syncIndicator->setTintColor(detail::palette().navigationBarTintColor);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(syncIndicator));
    ui::DefaultTableViewCell::registerIn(*tableView);
    // Both roles are handed over as weak references, since the controller itself owns the table.
    tableView->setDataSource(weakAs<FAQTableViewController>());
    tableView->setDelegate(weakAs<FAQTableViewController>());
    detail::styleTable(*tableView);
    // Starts after the spinner, cells and data source are in place, because the reply reloads the
    // table and stops the spinner.
    loadFAQ();
    view()->setAccessibilityIdentifier("FAQTableViewController");
}

void FAQTableViewController::loadFAQ() {
    // Set before either source is asked, so scrolling cannot start a second load while one is
    // running.
    isRefreshing = true;
    if (!zendesk::Zendesk::instance()) {
        fetchFAQFromAPI();
        return;
    }
    syncIndicator->startAnimating();
    std::weak_ptr<FAQTableViewController> weak = weakAs<FAQTableViewController>();
    zendesk::HelpCenterProvider().getFlatArticles([weak](auto items, auto error) {
        if (auto self = weak.lock()) self->articlesArrived(items, error);
    });
}

void FAQTableViewController::fetchFAQFromAPI() {
    syncIndicator->startAnimating();
    std::weak_ptr<FAQTableViewController> weak = weakAs<FAQTableViewController>();
    sdk::QuorvoSDK::shared()->support->fetchFAQ(
        [weak](std::vector<std::shared_ptr<sdk::FAQObject>> entries) {
            auto self = weak.lock();
            if (!self) return;
            self->isRefreshing = false;
            self->hideSpinner();
            self->questions = std::move(entries);
            self->reloadTable();
        },
        [weak] {
            // This outcome brings no entries; the rows already shown are kept.
            auto self = weak.lock();
            if (!self) return;
            self->isRefreshing = false;
            self->hideSpinner();
        },
        [weak](const platform::Error& error, bool timedOut) {
            auto self = weak.lock();
            if (!self) return;
            self->isRefreshing = false;
            self->hideSpinner();
            // A timeout has its own banner, other failures show the error's text. Either way the
            // old rows stay.
            if (timedOut) {
                ui::AlertManager::shared().showTimeoutBanner();
            } else {
                ui::AlertManager::shared().showBanner(error.localizedDescription());
            }
        });
}

void FAQTableViewController::articlesArrived(const std::optional<std::vector<zendesk::HelpCenterItem>>& items,
                                             const std::optional<platform::Error>& error) {
    // An error wins over any items that came with it and leaves the current questions untouched.
    if (error) {
        isRefreshing = false;
        hideSpinner();
        ui::AlertManager::shared().showBanner(error->localizedDescription());
        return;
    }
    std::vector<std::shared_ptr<sdk::FAQObject>> entries;
    // One item without a flat article rejects the whole batch: if one of three lacks it, entries
    // stays empty and the table loses its rows. A missing list ends the same way, while an empty
    // list passes the check and also gives no rows.
    bool allArticles = items.has_value();
    if (items) {
        for (const auto& item : *items) allArticles = allArticles && item.flatArticle.has_value();
    }
    if (allArticles) {
        for (const auto& item : *items) {
            auto entry = std::make_shared<sdk::FAQObject>();
            entry->question = item.flatArticle->article.title;
            // A missing body is shown as an empty answer.
            entry->answer = plainText(item.flatArticle->article.body.value_or(std::string()));
            entries.push_back(std::move(entry));
        }
    }
    isRefreshing = false;
    hideSpinner();
    questions = std::move(entries);
    reloadTable();
}

std::string FAQTableViewController::plainText(const std::string& html) {
    // Article bodies arrive as HTML while the details label takes plain text. If parsing fails,
    // the source is returned as it came, tags included.
    auto text = AttributedString::fromHTML(html);
    return text ? text->string() : html;
}

void FAQTableViewController::hideSpinner() { syncIndicator->stopAnimating(); }

void FAQTableViewController::reloadTable() {
    detail::reloadKeepingOffset(*tableView);
    hideSpinner();
}

void FAQTableViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (isRefreshing) return;
    // The callback runs for many offsets during one drag. The flag is set at the first one past
    // the threshold, so the haptic and the load are not repeated for the offsets that follow.
    if (!didPullToRefresh && scrollView.contentOffset().y < pullThreshold) {
        didPullToRefresh = true;
        impact.impactOccurred();
        loadFAQ();
    }
}

std::shared_ptr<TableViewCell> FAQTableViewController::cellForRow(TableView& table, IndexPath indexPath) {
    std::shared_ptr<sdk::FAQObject> entry;
    // A row outside the current list gets a null entry and no title instead of an out-of-range
    // read.
    if (indexPath.row >= 0 && indexPath.row < long(questions.size())) entry = questions[indexPath.row];
    std::weak_ptr<FAQTableViewController> weak = weakAs<FAQTableViewController>();
    // The tap closure keeps the entry itself, not the row number, so it opens what the row showed
    // when it was built, even if questions has been replaced since.
    auto cell = detail::makeRow(table, "", false, [weak, entry] {
        if (auto self = weak.lock()) self->openDetails(entry);
    });
    if (cell->title) cell->title->setText(entry ? entry->question : std::nullopt);
    return cell;
}

void FAQTableViewController::openDetails(const std::shared_ptr<sdk::FAQObject>& entry) {
    // Without the storyboard scene, or if it yields no controller, the tap does nothing.
    if (!Storyboard::hasController("FAQ", "details")) return;
    auto details = Storyboard("FAQ").instantiateViewController<FAQDetailsViewController>("details");
    if (!details) return;
    // Set before the push, so the details screen has its entry when it appears.
    details->setQuestion(entry);
    detail::push(*this, details);
}

}  // namespace quorvo::settings
