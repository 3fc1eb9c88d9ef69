/*
 * Builds the screen on which calls are added to one list, together with the row that shows a call
 * and its add button. Calls come from the shared RecordingsManager: its notifications lead to
 * updateList, which drops the calls the list already holds on a background queue and hands the
 * rest to apply on the main queue. A tap on a row's button goes through onAddToCategory and
 * addTapped to the view model. A notification about the addition removes the row, an error shows a
 * banner, and both reload the table, which stops the row's ring. The view model has to be set
 * before the view loads.
 */
#include "QuorvoLists/AddRecordingsToListScreen.hpp"

#include <cmath>
#include <numbers>

#include "QuorvoLists/ListsScreens.hpp"
#include "ScreenParts.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "RecordingsList/Diff.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace quorvo::lists {

namespace pui = platform::ui;
using recordings::RecordingsManager;
using quorvo::ui::anchor;
using quorvo::ui::colorFromHex;
using quorvo::ui::localized;

namespace {

/// The type a row shows: by the audio recording's kind when it has one,
/// else an event when the call's meeting has an id, else a phone call.
struct TypeLook {
    // A localization key, not the shown text: configure passes it through localized. Both pointers
    // here refer to string literals, which live as long as the program.
    const char* caption;
    const char* image;
};

// A type on the audio recording settles the look before the meeting is read. Without an audio
// recording, or with one that has no type, the meeting's id decides.
TypeLook typeLook(const sdk::Call& call) {
    constexpr TypeLook phone{"label.call_category", "iconCall"};
    constexpr TypeLook memo{"label.memo_category", "iconMemo"};
    constexpr TypeLook event{"label.event_category", "Icon.Calendar2Selected"};
    const auto audio = call.audioRecording();
    if (audio && audio->recordingType) {
        switch (*audio->recordingType) {
            case sdk::RecordingType::voiceRecording: return memo;
            case sdk::RecordingType::event: return event;
            // Types without a look of their own show as phone calls, even when the call's meeting
            // has an id.
            default: return phone;
        }
    }
    return call.meeting && call.meeting->id ? event : phone;
}

/// The rows a later page deletes (positions in `before`) and inserts
/// (positions in `after`).
void rowChanges(const std::vector<sdk::Call>& before, const std::vector<sdk::Call>& after, std::vector<long>& deleted,
                std::vector<long>& inserted) {
    // The order of the arguments matters: swapped, deletions and insertions would trade places.
    // Both output vectors are overwritten, not appended to.
    const auto changes = recordings::diff(before, after);
    deleted.assign(changes.removedIndexes().begin(), changes.removedIndexes().end());
    inserted.assign(changes.addedIndexes().begin(), changes.addedIndexes().end());
}

}  // namespace

// ---- The row

AddRecordingToListTableViewCell::AddRecordingToListTableViewCell(pui::TableViewCellStyle style, std::string identifier)
    : TableViewCell(style, std::move(identifier)) {
    setup();
}

// Builds the views once per cell. What differs from call to call is filled in by configure, since
// cells are reused while the table scrolls.
void AddRecordingToListTableViewCell::setup() {
    selectionStyle = pui::TableViewCellSelectionStyle::none;
    auto& content = contentView();
    content.setBackgroundColor(colorFromHex("27272A"));

    typeImageView = std::make_shared<pui::ImageView>();
    typeImageView->contentMode = pui::ContentMode::scaleAspectFit;
    typeLabel = std::make_shared<pui::Label>();
    typeLabel->setTextColor(pui::Color::white());
    typeLabel->setFont(pui::Font::systemFont(9, pui::FontWeight::bold));
    nameLabel = std::make_shared<pui::Label>();
    nameLabel->setTextColor(pui::Color::white());
    nameLabel->setFont(pui::Font::systemFont(19, pui::FontWeight::bold));
    dateLabel = std::make_shared<pui::Label>();
    dateLabel->setTextColor(colorFromHex("EBEBF5").withAlphaComponent(0.6));
    dateLabel->setFont(pui::Font::systemFont(12, pui::FontWeight::regular));
    transcribedLabel = std::make_shared<pui::Label>();
    transcribedLabel->setTextColor(colorFromHex("6ED560"));
    transcribedLabel->setFont(pui::Font::systemFont(8, pui::FontWeight::medium));
    // The words are fixed here; configure only shows or hides this label.
    transcribedLabel->setText(localized("label.transcribed_uppercased"));
    addIconImageView = std::make_shared<pui::ImageView>();
    addIconImageView->contentMode = pui::ContentMode::scaleAspectFit;
    addIconImageView->setImage(pui::Image::named("addRecordingIcon"));
    // The size given here matters before the first layout: the ring's centre of 17.5 is half of
    // 35, and the corner radius below is read from this frame.
    addProgressView = std::make_shared<pui::View>(pui::Rect{0, 0, 35, 35});
    addProgressView->setBackgroundColor(pui::Color::clear());
    addButton = std::make_shared<pui::Button>();
    addButton->setAccessibilityIdentifier(std::string(addButtonIdentifier));
    // A clear tap area over the add icon: it says what it does.
    addButton->setAccessibilityLabel(std::string("Add to the list"));
    // The button lives inside the row, so it never outlives it.
    auto* self = this;
    addButton->addTarget([self](pui::Control&) { self->add(); },
        pui::ControlEvent::touchUpInside);
    stackView = std::make_shared<pui::StackView>();
    stackView->setAxis(pui::LayoutAxis::vertical);
    stackView->setDistribution(pui::StackViewDistribution::fillProportionally);
    stackView->setAlignment(pui::StackViewAlignment::fill);
    stackView->setSpacing(6);
    stackView->addArrangedSubview(nameLabel);
    stackView->addArrangedSubview(dateLabel);
    // The views go into the content view before they are anchored, because a constraint needs its
    // two views to share an ancestor. The order here is also the drawing order, later views on
    // top.
    for (const auto& view : std::vector<std::shared_ptr<pui::View>>{typeImageView, typeLabel, stackView,
                                                                     transcribedLabel, addIconImageView,
                                                                     addProgressView, addButton}) {
        content.addSubview(view);
    }

    anchor(*typeImageView, {.top = content.topAnchor(), .paddingTop = 31, .leading = content.leadingAnchor(),
                            .paddingLeading = 28, .width = 21, .height = 15});
    anchor(*typeLabel, {.top = typeImageView->bottomAnchor(), .paddingTop = 4});
    typeLabel->centerXAnchor().constraint(typeImageView->centerXAnchor())->setActive(true);
    // The type icon ends at 28 + 21 = 49, so the texts start 18 points after it. The add icon
    // begins 22 + 30 = 52 from the trailing edge, so the 108 keeps long names 56 points away from
    // it.
    anchor(*stackView, {.leading = content.leadingAnchor(), .paddingLeading = 67, .trailing = content.trailingAnchor(),
                        .paddingTrailing = 108});
    stackView->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
    anchor(*transcribedLabel, {.top = stackView->bottomAnchor(), .paddingTop = 6, .leading = stackView->leadingAnchor()});
    anchor(*addIconImageView, {.trailing = content.trailingAnchor(), .paddingTrailing = 22, .width = 30, .height = 30});
    // The icon is centred on the bottom edge of the type image, 31 + 15 = 46 points from the top.
    // Being 30 high, it spans 31 to 61.
    addIconImageView->centerYAnchor().constraint(typeImageView->bottomAnchor())->setActive(true);
    quorvo::ui::centerInView(*addProgressView, *addIconImageView);
    anchor(*addProgressView, {.width = 36, .height = 36});
    // Half of the frame the view was made with, 35 / 2 = 17.5: the 36 point constraints take
    // effect in a later layout pass.
    addProgressView->layer().setCornerRadius(addProgressView->frame().size.height / 2);
    addProgressView->setClipsToBounds(true);
    // Lifts the icon above the progress view, which was added after it and would draw its ring
    // over it.
    content.bringSubviewToFront(addIconImageView.get());
    quorvo::ui::centerInView(*addButton, *addIconImageView);
    // At 60 points the tap area is twice as wide as the icon and reaches 15 points past it on each
    // side.
    anchor(*addButton, {.width = 60, .height = 60});

    formatter.setDateStyle(platform::DateFormatter::Style::medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);

    // The ring: from the top, clockwise, round the progress view's centre
    // as made (its outer edge is cut by the view's rounded clip).
    shapeLayer->path = pui::BezierPath::arc({17.5, 17.5}, 18, -std::numbers::pi / 2, 3 * std::numbers::pi / 2, true);
    shapeLayer->fillColor = pui::Color::clear();
    shapeLayer->strokeColor = colorFromHex("38BC58");
    shapeLayer->lineWidth = 3;
    // strokeEnd is the drawn fraction of the path: 0 shows no ring, 1 a full circle.
    shapeLayer->strokeEnd = 0;
    addProgressView->layer().addSublayer(shapeLayer);
    nameLabel->setAccessibilityIdentifier(std::string(nameLabelIdentifier));
}

// Fills the row for one call. Each label and the image are set anew, so nothing of the call a
// reused cell showed before is left. Without a call the method stores that and leaves the views as
// they are.
void AddRecordingToListTableViewCell::configure(const std::optional<sdk::Call>& call) {
    recording = call;
    if (!call) return;
    dateLabel->setText(formatter.string(call->created));
    nameLabel->setText(call->label ? *call->label : localized("label.untitled"));
    // Set in both directions, since a reused cell may come from a call with the opposite state.
    transcribedLabel->setHidden(!call->transcription.has_value());
    const auto look = typeLook(*call);
    typeLabel->setText(localized(look.caption));
    typeImageView->setImage(pui::Image::named(look.image));
}

// Starts the ring and then reports the tap. The ring doesn't follow the request's real progress;
// it turns until the cell is bound again.
void AddRecordingToListTableViewCell::add() {
    // cellForRow leaves this flag set, and progress would return at once if it weren't cleared
    // first.
    stopProgress = false;
    progress(0);
    if (onAddToCategory) onAddToCategory();
}

// One step of the ring, which calls itself for the next one through the delay. A run goes 0, 0.1,
// 0.2 and so on to about 1, then starts again at 0. It ends at the first step that finds
// stopProgress set, and that step also empties the ring.
void AddRecordingToListTableViewCell::progress(double value) {
    if (stopProgress) {
        shapeLayer->strokeEnd = 0;
        return;
    }
    // The strong reference keeps the cell alive until the delayed step has run.
    auto self = sharedAs<AddRecordingToListTableViewCell>();
    // From an empty ring the next step follows without a wait, so a tap shows at once; from a
    // partly drawn one it waits progressStep.
    const double wait = shapeLayer->strokeEnd > 0 ? progressStep : 0;
    ui::delay(wait, [self, value] {
        self->shapeLayer->strokeEnd = value;
        // After about 1 the next value would be about 1.1, which is over the limit and wraps to 0.
        const double next = value + 0.1;
        self->progress(next > 1 ? 0 : next);
    });
}

// ---- The screen

AddRecordingsToListViewController::~AddRecordingsToListViewController() = default;

void AddRecordingsToListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // onError, updateList and addTapped rely on the view model without checking it, so a missing
    // one stops the program here, near its cause.
    if (!viewModel) platform::fatalError("AddRecordingsToListViewController: the view model is set before the view loads");
    view()->setBackgroundColor(colorFromHex("27272A"));
    setTitle(localized("label.add_recordings_title"));
    std::weak_ptr<AddRecordingsToListViewController> weak = weakAs<AddRecordingsToListViewController>();
    // If the named image can't be loaded, a 24 by 24 image of the same name takes its place, so
    // the button is made either way. The original rendering mode keeps the icon's own colours
    // instead of the bar's tint.
    auto closeImage = pui::Image::named("Icon.Close").value_or(pui::Image("Icon.Close", {24, 24}));
    auto close = pui::BarButtonItem::withImage(closeImage.withRenderingMode(pui::ImageRenderingMode::alwaysOriginal),
                                               pui::BarButtonItemStyle::plain, [weak] {
                                                   if (auto self = weak.lock()) self->dismissTapped();
                                               });
    close->setAccessibilityIdentifier("AddRecordingsCloseButton");
    navigationItem().setRightBarButtonItem(close);
    if (auto* navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        bar.setTintColor(pui::Color::white());
        bar.setBackgroundColor(colorFromHex("27272A"));
        bar.barTintColor = colorFromHex("27272A");
        bar.shadowImage = pui::Image();
        pui::TextAttributes title;
        title.font = pui::Font::named("SFProDisplay-Medium", 18).value_or(pui::Font::systemFont(18));
        bar.titleTextAttributes = title;
    }
    // A failed addition posts no change of rows, so the table is reloaded here: cellForRow then
    // sets stopProgress and the tapped row's ring ends. The weak reference keeps the subscription
    // from holding the screen that owns it.
    viewModel->onError
        .subscribe([weak](const std::string& text) {
            auto self = weak.lock();
            if (!self) return;
            ui::AlertManager::shared().showBanner(text);
            self->tableView->reloadData();
        })
        .disposed(disposeBag);
    setupLayout();
    // Runs in a later turn of the main queue, so the view finishes loading first. updateList shows
    // what the manager already holds before the refresh brings newer calls. The screen may be gone
    // by then, hence the weak reference.
    platform::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->updateList();
        auto store = RecordingsManager::shared();
        // The manager is shared, so the type is set before the refresh is asked for and not left
        // as it was found.
        store->recordingType = sdk::RecordingType::all;
        store->refresh(false);
        if (store->isRefreshing) self->activityIndicator->startAnimating();
    });
}

void AddRecordingsToListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    addObservers();
    // A refresh that began before the observers were added has already posted its willRefresh, so
    // the spinner is started from the manager's state instead.
    if (RecordingsManager::shared()->isRefreshing) {
        std::weak_ptr<AddRecordingsToListViewController> weak = weakAs<AddRecordingsToListViewController>();
        platform::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) self->activityIndicator->startAnimating();
        });
    }
}

void AddRecordingsToListViewController::setupLayout() {
    auto& root = *view();
    tableView = detail::addTable(root, 20, "AddRecordingsTableView");
    // The space at the bottom lets the last rows scroll up clear of the screen's lower edge.
    tableView->setContentInset({0, 0, 117, 0});
    tableView->registerCell<AddRecordingToListTableViewCell>(std::string(AddRecordingToListTableViewCell::reuseIdentifier));
    // Weak, because the screen owns the table: strong references back to it would keep both alive.
    tableView->setDataSource(weakAs<pui::TableViewDataSource>());
    tableView->setDelegate(weakAs<pui::TableViewDelegate>());
    anchor(*tableView, {.top = root.safeAreaLayoutGuide().topAnchor(), .paddingTop = 30,
                        .bottom = root.safeAreaLayoutGuide().bottomAnchor(), .leading = root.leadingAnchor(),
                        .trailing = root.trailingAnchor()});

    activityIndicator = detail::addIndicator(root, pui::Color::white(), "AddRecordingsActivityIndicator");
    confirmationView = detail::addConfirmation(root, "AddRecordingsConfirmation");
}

void AddRecordingsToListViewController::addObservers() {
    // Once per screen: a second registration would update twice and show
    // every toast twice.
    if (observers_) return;
    observers_ = std::make_shared<detail::ScreenObservers>();
    std::weak_ptr<AddRecordingsToListViewController> weak = weakAs<AddRecordingsToListViewController>();
    // Handlers get the screen as a parameter and capture nothing, so storing them doesn't keep the
    // screen alive.
    auto observe = [&](std::string_view name,
                       std::function<void(AddRecordingsToListViewController&, const platform::Notification&)> handler) {
        observers_->observe(weak, name, std::move(handler));
    };
    namespace note = recordings::notification;
    observe(note::didDownloadNextPage, [](auto& self, const auto&) { self.updateList(); });
    observe(note::didRefresh, [](auto& self, const auto&) { self.updateList(); });
    observe(note::willRefresh, [](auto& self, const auto&) { self.activityIndicator->startAnimating(); });
    observe(note::refreshFailed, [](auto& self, const auto&) {
        if (const auto& error = RecordingsManager::shared()->errorRefresh)
            ui::AlertManager::shared().showBanner(error->localizedDescription());
        // Needed after a failure too: updateList ends in apply, which is what stops the spinner.
        self.updateList();
    });
    observe(note::nextPageFailed, [](auto& self, const auto&) {
        auto store = RecordingsManager::shared();
        // Repeated failures of the next page show one banner; a new drag calls allowNextPageRetry.
        if (const auto& error = store->errorNextPage; error && store->isFirstNextPageFailure())
            ui::AlertManager::shared().showBanner(error->localizedDescription());
        self.updateList();
    });
    observe(recordings::singleCategoryAddedNotification, [](auto& self, const auto& n) { self.categoryAdded(n); });
}

void AddRecordingsToListViewController::startActivityIfRefreshing() {
    if (RecordingsManager::shared()->isRefreshing) activityIndicator->startAnimating();
}

// Takes a snapshot on the main queue, filters and compares it in the background, and returns to
// the main queue to apply it. The worker touches copies and the view model, not the screen's own
// vectors.
void AddRecordingsToListViewController::updateList() {
    auto store = RecordingsManager::shared();
    auto all = store->calls().vector();
    auto oldFiltered = filteredRecordings;
    // With nothing shown yet, or on the first page, the rows are replaced as a whole. A later page
    // is compared with the shown rows so that just the changes move.
    const bool fullReload = recordings.empty() || store->currentPage == std::optional<int>(0);
    const bool hasNextPage = store->hasNextPage;
    // Numbers this update. If update 5 starts while 4 is still working, 4 finds 5 on its return
    // and is dropped, whichever of them finishes first.
    const auto generation = ++updateGeneration_;
    std::weak_ptr<AddRecordingsToListViewController> weak = weakAs<AddRecordingsToListViewController>();
    // A strong copy, so the filter can still use the view model if the screen closes meanwhile.
    auto model = viewModel;
    platform::DispatchQueue::global(platform::DispatchQoS::userInitiated)
        .async([weak, model, all = std::move(all), oldFiltered = std::move(oldFiltered), fullReload, hasNextPage,
                generation]() mutable {
            std::vector<sdk::Call> filtered;
            for (const auto& call : all) {
                if (!model->holds(call)) filtered.push_back(call);
            }
            std::vector<long> deleted;
            std::vector<long> inserted;
            if (!fullReload) rowChanges(oldFiltered, filtered, deleted, inserted);
            platform::DispatchQueue::main().async([weak, all = std::move(all), filtered = std::move(filtered), fullReload,
                                                   hasNextPage, generation, deleted = std::move(deleted),
                                                   inserted = std::move(inserted)]() mutable {
                auto self = weak.lock();
                if (!self || generation != self->updateGeneration_) return;
                self->apply(std::move(all), std::move(filtered), fullReload, hasNextPage, std::move(deleted),
                            std::move(inserted));
            });
        });
}

// Runs on the main queue. The vectors are replaced before the table is told, because numberOfRows
// and cellForRow read filteredRecordings during the reload or batch update.
void AddRecordingsToListViewController::apply(std::vector<sdk::Call> all, std::vector<sdk::Call> filtered,
                                              bool fullReload, bool hasNextPage, std::vector<long> deleted,
                                              std::vector<long> inserted) {
    recordings = std::move(all);
    filteredRecordings = std::move(filtered);
    if (fullReload) {
        // The offset is put back without animation, so the list stays where it was. Turning the
        // pan gesture off and on cancels a drag under way, which would otherwise keep moving the
        // table.
        const auto offset = tableView->contentOffset();
        tableView->reloadData();
        tableView->panGestureRecognizer().setEnabled(false);
        tableView->setContentOffset(offset, false);
        tableView->panGestureRecognizer().setEnabled(true);
        activityIndicator->stopAnimating();
        return;
    }
    activityIndicator->stopAnimating();
    // On the last page, or when no row changed, a plain reload replaces the animated update.
    if (!hasNextPage || (deleted.empty() && inserted.empty())) {
        tableView->reloadData();
        return;
    }
    // Stops a running deceleration before the rows move.
    if (tableView->contentOffset().y > 0) tableView->setContentOffset(tableView->contentOffset(), false);
    std::vector<pui::IndexPath> deletedPaths;
    std::vector<pui::IndexPath> insertedPaths;
    for (long row : deleted) deletedPaths.push_back({0, row});
    for (long row : inserted) insertedPaths.push_back({0, row});
    // Both changes go into one batch: deletions count in the old rows and insertions in the new
    // ones. The counts have to agree, so 20 rows with 1 deleted and 10 inserted need 29 in
    // filteredRecordings.
    tableView->performBatchUpdates([&] {
        tableView->deleteRows(deletedPaths, pui::TableViewRowAnimation::right);
        tableView->insertRows(insertedPaths, pui::TableViewRowAnimation::fade);
    });
}

// Removes the call from both vectors, so the full set and the shown rows stay in step without
// waiting for a refresh.
void AddRecordingsToListViewController::removeCall(const std::string& callID) {
    std::erase_if(recordings, [&](const sdk::Call& call) { return call.id == callID; });
    std::erase_if(filteredRecordings, [&](const sdk::Call& call) { return call.id == callID; });
    tableView->reloadData();
}

// Handles a finished addition. A call or a memo in the notification is named in the toast and
// taken out of the rows; without either, it isn't known which row to remove, so the manager is
// refreshed.
void AddRecordingsToListViewController::categoryAdded(const platform::Notification& notification) {
    const auto& list = viewModel->category;
    if (const auto call = recordings::updatedCall(notification)) {
        const std::string name = call->label.value_or("Recording");
        showToast(confirmationView, localized("alert.recording_added_to_category", {name, list.name}));
        removeCall(call->id);
    } else if (const auto memo = recordings::memoCall(notification)) {
        const std::string name = memo->label.value_or("Memo");
        showToast(confirmationView, localized("alert.recording_added_to_category", {name, list.name}));
        removeCall(memo->id);
    } else {
        RecordingsManager::shared()->refresh(false);
        startActivityIfRefreshing();
    }
}

// Finds the call by its id among the current rows. If it has been removed since the cell was
// bound, nothing is sent.
void AddRecordingsToListViewController::addTapped(const std::string& callID) {
    for (const auto& call : filteredRecordings) {
        if (call.id == callID) {
            viewModel->addRecording(call);
            return;
        }
    }
}

void AddRecordingsToListViewController::dismissTapped() {
    if (auto* navigation = navigationController()) {
        navigation->dismiss(true);
    } else {
        dismiss(true);
    }
}

long AddRecordingsToListViewController::numberOfRows(pui::TableView&, long) {
    return static_cast<long>(filteredRecordings.size());
}

std::shared_ptr<pui::TableViewCell> AddRecordingsToListViewController::cellForRow(pui::TableView& table,
                                                                                 pui::IndexPath path) {
    auto cell = table.dequeueReusableCell<AddRecordingToListTableViewCell>(
        std::string(AddRecordingToListTableViewCell::reuseIdentifier), path);
    // A row outside the current vector gets an empty cell instead of an invalid access.
    if (!cell || path.row < 0 || static_cast<std::size_t>(path.row) >= filteredRecordings.size()) {
        return std::make_shared<pui::TableViewCell>();
    }
    const auto& call = filteredRecordings[static_cast<std::size_t>(path.row)];
    cell->configure(call);
    std::weak_ptr<AddRecordingsToListViewController> weak = weakAs<AddRecordingsToListViewController>();
    // The call's id, not the row: rows move with every page and addition.
    cell->onAddToCategory = [weak, id = call.id] {
        if (auto self = weak.lock()) self->addTapped(id);
    };
    // The reused cell may still be running a ring for another call; that run sees the flag at its
    // next step and ends.
    cell->stopProgress = true;
    return cell;
}

std::optional<double> AddRecordingsToListViewController::heightForRow(pui::TableView&, pui::IndexPath) {
    return rowHeight;
}

void AddRecordingsToListViewController::willDisplay(pui::TableView&, pui::TableViewCell&, pui::IndexPath path) {
    // Of 20 rows, row 19 asks for the next page. The empty check comes first, since the last row
    // would then be -1.
    if (filteredRecordings.empty() || path.row != static_cast<long>(filteredRecordings.size()) - 1) return;
    ui::delay(nextPageDelay, [] { RecordingsManager::shared()->downloadNextPage(); });
}

// A new drag permits one more pull to refresh and lets a failed next page be tried again.
void AddRecordingsToListViewController::scrollViewWillBeginDragging(pui::ScrollView&) {
    didPullToRefresh = false;
    RecordingsManager::shared()->allowNextPageRetry();
}

void AddRecordingsToListViewController::scrollViewDidScroll(pui::ScrollView& scrollView) {
    auto store = RecordingsManager::shared();
    // A pull is measured from the resting top: scrolling back to it is none.
    const double pulled = scrollView.contentOffset().y + scrollView.adjustedContentInset().top;
    // At rest an inset of 47 goes with an offset of -47, so pulled is 0; at -147 it is -100. The
    // refresh starts once pulled drops below pullToRefreshOffset.
    if (store->isRefreshing || didPullToRefresh || pulled >= pullToRefreshOffset) return;
    // Set before the refresh, because scrolling reports many times within one pull and would
    // otherwise ask again.
    didPullToRefresh = true;
    impact.impactOccurred();
    store->refresh(false);
    startActivityIfRefreshing();
}

// Sets the view model before the screen is handed on, as viewDidLoad requires. The navigation
// controller around it supplies the bar for the title and the close button.
std::shared_ptr<ui::BaseNavigationController> makeAddRecordingsToListViewController(const Category& category) {
    auto screen = std::make_shared<AddRecordingsToListViewController>();
    screen->viewModel = std::make_shared<AddRecordingsToListViewModel>(
        category, std::make_shared<recordings::FolderService>(sdk::QuorvoSDK::shared()));
    return std::make_shared<ui::BaseNavigationController>(screen);
}

}  // namespace quorvo::lists
