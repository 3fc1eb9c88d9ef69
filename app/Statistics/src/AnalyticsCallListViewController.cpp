/*
 * Shows the calls behind a usage figure as a table under a scrolling header, and passes taps to
 * the view model. The view model owns the array of calls; the table methods read it afresh on each
 * reload and keep no copy. Fetching and downloading happen in the view model, which reports back
 * through subjects that drive the activity indicator and the error banner. Notifications about
 * renamed or deleted recordings change the array first and then reload the table. The view model
 * must be set before the view loads, because loading reads it unchecked.
 */
#include "QuorvoStatistics/AnalyticsCallListViewController.hpp"

#include "StatisticsViews.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoStatistics/AnalyticsCallListTableViewCell.hpp"
#include "QuorvoStatistics/AnalyticsUsageViewController.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::statistics {

using namespace platform::ui;
namespace notification = recordings::notification;

// Attaches the view model before returning, so the view can be loaded at any time afterwards. No
// subscriber for onShowAudioPlayer is added here; the coordinator adds one to the list it creates
// itself.
std::shared_ptr<AnalyticsCallListViewController> makeAnalyticsCallListScreen(std::vector<sdk::AnalyticsCall> calls,
                                                                            AnalyticsViewType viewType,
                                                                            sdk::DateRange dateRange) {
    auto screen = std::make_shared<AnalyticsCallListViewController>();
    screen->viewModel = std::make_shared<AnalyticsCallListViewModel>(std::move(calls), viewType, dateRange);
    return screen;
}

// The order matters: setupLayout() creates the indicator and the table, and the subscriptions and
// notification handlers set up after it use both without a null check.
void AnalyticsCallListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::colorFromHex("27272A"));
    setupLayout();
    bindViewModel();
    addObservers();
}

// Hidden on each appearance and not just once, since a screen pushed onto the same navigation
// controller may show the bar before the user comes back. The header brings its own title and Done
// button. Outside a navigation controller the pointer is null and nothing is done.
void AnalyticsCallListViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void AnalyticsCallListViewController::close() { dismiss(true); }

void AnalyticsCallListViewController::setupLayout() {
    auto root = view();
    activityIndicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::whiteLarge);
    activityIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    activityIndicator->setAccessibilityIdentifier("AnalyticsCallListActivityIndicator");
    activityIndicator->color = Color::white();

    // A table header takes its size from its frame, so the width is read from the root view as it
    // stands when the view loads.
    const double width = root->bounds().size.width;
    headerView = std::make_shared<View>(Rect{0, 0, width, headerHeight});
    headerView->setAccessibilityIdentifier("AnalyticsCallListHeader");
    titleLabel = std::make_shared<Label>();
    titleLabel->setAccessibilityIdentifier("AnalyticsCallListTitle");
    // If the named font can't be found, the bold system font of the same size takes its place.
    titleLabel->setFont(Font::named("SFProDisplay-Bold", 34).value_or(Font::systemFont(34, FontWeight::bold)));
    titleLabel->setTextColor(Color::white());
    titleLabel->setText(ui::localized(viewModel->viewType == AnalyticsViewType::transcribed ? "text.transcribed_calls"
                                                                                            : "text.recorded_calls"));
    dateRangeLabel = std::make_shared<Label>();
    dateRangeLabel->setAccessibilityIdentifier("AnalyticsCallListPeriod");
    dateRangeLabel->setFont(Font::systemFont(14));
    dateRangeLabel->setTextColor(Color::white());
    dateRangeLabel->setText(viewModel->dateRange.title());
    closeButton = std::make_shared<Button>();
    closeButton->setAccessibilityIdentifier("AnalyticsCallListDone");
    closeButton->setTitle(ui::localized("text.done"));
    closeButton->setTitleColor(ui::colorFromHex("007DF6"));
    // The controller owns the button and the button owns this closure, so a strong pointer here
    // would form a cycle and keep the screen alive after it is dismissed.
    std::weak_ptr<AnalyticsCallListViewController> weak = weakAs<AnalyticsCallListViewController>();
    closeButton->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->close();
        },
        ControlEvent::touchUpInside);
    // The casts give the braced list a single element type, without which the loop's list could
    // not be deduced from a mix of labels and a button.
    for (const auto& v : {std::static_pointer_cast<View>(titleLabel), std::static_pointer_cast<View>(dateRangeLabel),
                          std::static_pointer_cast<View>(closeButton)}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        headerView->addSubview(v);
    }

    tableView = std::make_shared<TableView>();
    tableView->setAccessibilityIdentifier("AnalyticsCallListTable");
    tableView->setTranslatesAutoresizingMaskIntoConstraints(false);
    tableView->setBackgroundColor(Color::clear());
    // An empty footer keeps the table from drawing separators for blank rows below the last call.
    tableView->setTableFooterView(std::make_shared<View>());
    tableView->separatorInset = EdgeInsets{0, 20, 0, 20};
    tableView->separatorColor = ui::colorFromHex("474747");
    tableView->setContentInset(EdgeInsets{0, 0, 30, 0});
    // The cell class has to be registered under this identifier before cellForRow() dequeues with
    // it.
    tableView->registerCell<AnalyticsCallListTableViewCell>(AnalyticsCallListTableViewCell::reuseIdentifier);
    tableView->setDataSource(weakAs<TableViewDataSource>());
    tableView->setDelegate(weakAs<TableViewDelegate>());
    tableView->setTableHeaderView(headerView);
    root->addSubview(tableView);
    root->addSubview(activityIndicator);

    // Done takes a touch target's size around its title, which stays where
    // an unpadded button's would be.
    constexpr double doneInset = 12;
    // The returned padding is taken off each margin so that the title, not the enlarged button,
    // keeps the distances. With a top padding of 10 the button would start at 12 - 10 = 2, and its
    // title at 2 + 10 = 12. With a bottom padding of 10 the screen title would sit 22 below the
    // button and so 32 below the Done text.
    const EdgeInsets padding = padToTouchTarget(*closeButton, doneInset);
    auto& safe = root->safeAreaLayoutGuide();
    std::vector<std::shared_ptr<LayoutConstraint>> all{
        tableView->topAnchor().constraint(safe.topAnchor()),
        tableView->bottomAnchor().constraint(safe.bottomAnchor()),
        tableView->leadingAnchor().constraint(safe.leadingAnchor()),
        tableView->trailingAnchor().constraint(safe.trailingAnchor()),
        headerView->heightAnchor().constraint(headerHeight),
        closeButton->topAnchor().constraint(headerView->topAnchor(), doneInset - padding.top),
        closeButton->trailingAnchor().constraint(headerView->trailingAnchor(), -doneInset + padding.right),
        titleLabel->topAnchor().constraint(closeButton->bottomAnchor(), 32 - padding.bottom),
        titleLabel->leadingAnchor().constraint(headerView->leadingAnchor(), 24),
        dateRangeLabel->topAnchor().constraint(titleLabel->bottomAnchor(), 7),
        dateRangeLabel->leadingAnchor().constraint(headerView->leadingAnchor(), 24),
        activityIndicator->centerXAnchor().constraint(root->centerXAnchor()),
        activityIndicator->centerYAnchor().constraint(root->centerYAnchor()),
    };
    // A root view that has no size yet reports 0, and pinning the header to that width would
    // squeeze its labels, so the constraint is left out then.
    if (width != 0) all.push_back(headerView->widthAnchor().constraint(width));
    LayoutConstraint::activate(all);
}

// Ties the indicator to the view model: it starts on onStartedActivity and stops on either
// onEndedActivity or onError. The error handler has to stop it itself, because the view model
// sends no onEndedActivity after an error. The closures hold the controller weakly, as it owns the
// view model that holds them.
void AnalyticsCallListViewController::bindViewModel() {
    std::weak_ptr<AnalyticsCallListViewController> weak = weakAs<AnalyticsCallListViewController>();
    viewModel->onStartedActivity
        .subscribe([weak](auto) {
            if (auto self = weak.lock()) self->activityIndicator->startAnimating();
        })
        .disposed(disposeBag);
    viewModel->onEndedActivity
        .subscribe([weak](auto) {
            if (auto self = weak.lock()) self->activityIndicator->stopAnimating();
        })
        .disposed(disposeBag);
    viewModel->onError
        .subscribe([weak](const std::string& text) {
            if (auto self = weak.lock()) {
                self->activityIndicator->stopAnimating();
                ui::AlertManager::shared().showBanner(text);
            }
        })
        .disposed(disposeBag);
}

// Listens for changes made to recordings elsewhere while the list is open. The null object accepts
// the notifications from any sender.
void AnalyticsCallListViewController::addObservers() {
    std::weak_ptr<AnalyticsCallListViewController> weak = weakAs<AnalyticsCallListViewController>();
    auto center = platform::NotificationCenter::defaultCenter();
    center->addObserver(shared_from_this(), std::string(notification::recordingLabelChanged), nullptr,
                        [weak](const platform::Notification& n) {
                            if (auto self = weak.lock()) self->notificationRecordingLabelChanged(n);
                        });
    center->addObserver(shared_from_this(), std::string(notification::recordingDeleted), nullptr,
                        [weak](const platform::Notification& n) {
                            if (auto self = weak.lock()) self->notificationRecordingDeleted(n);
                        });
}

// A notification without a call in its payload is ignored. The new label may be empty, in which
// case the row goes back to the untitled text.
void AnalyticsCallListViewController::notificationRecordingLabelChanged(const platform::Notification& n) {
    const auto* call = n.userInfoValue<sdk::Call>(notification::updatedCallKey);
    if (!call) return;
    viewModel->applyLabel(call->id, call->label);
    changedRows();
}

void AnalyticsCallListViewController::notificationRecordingDeleted(const platform::Notification& n) {
    const auto* id = n.userInfoValue<std::string>(notification::idKey);
    if (!id) return;
    viewModel->removeCall(*id);
    changedRows();
}

// Must run after the view model's array has changed, because the reload asks for the row count and
// the cells again and both come from that array. The handlers call it even if no listed call had
// the id, so the notification is posted in that case too.
void AnalyticsCallListViewController::changedRows() {
    platform::NotificationCenter::defaultCenter()->post(std::string(shouldRefreshAnalyticsScreenNotification));
    tableView->reloadData();
}

long AnalyticsCallListViewController::numberOfRows(TableView&, long) {
    return static_cast<long>(viewModel->analyticsCalls.size());
}

std::shared_ptr<TableViewCell> AnalyticsCallListViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = table.dequeueReusableCell<AnalyticsCallListTableViewCell>(
        AnalyticsCallListTableViewCell::reuseIdentifier, indexPath);
    // A negative row turns into a huge unsigned number here, so the single comparison below
    // rejects it along with rows past the end.
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (cell && row < viewModel->analyticsCalls.size()) cell->configure(viewModel->analyticsCalls[row]);
    return cell;
}

std::optional<double> AnalyticsCallListViewController::heightForRow(TableView&, IndexPath) {
    return AnalyticsCallListTableViewCell::height;
}

// Taps are dropped while the indicator turns, so a second call can't be fetched while the first is
// still being fetched or downloaded and then start playing over it. The sign is checked before the
// cast; selectCall() checks the upper bound.
void AnalyticsCallListViewController::didSelectRow(TableView&, IndexPath indexPath) {
    if (activityIndicator->isAnimating()) return;
    if (indexPath.row >= 0) viewModel->selectCall(static_cast<std::size_t>(indexPath.row));
}

}  // namespace quorvo::statistics
