/*
 * Shows the recordings of one list, with a mini player and an add panel that take turns at the
 * bottom edge. The shared `RecordingsManager` fetches the calls and reports by notification; most
 * handlers here then copy its calls into the rows or ask it to refresh. Writes to the rows in this
 * code go through `setRecordings`, whose counter tells a background reload that its row
 * differences are out of date. The view model must be set before the view loads, and the layout
 * built before outputs and notifications are bound, since their handlers use its views.
 */
#include "QuorvoRecordingsFolder/RecordingsFolderViewController.hpp"

#include <algorithm>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "QuorvoRecordingsList/RecordingRowActions.hpp"
#include "QuorvoRecordingsList/RecordingsTableViewController.hpp"
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"
#include "RecordingsList/Diff.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/DurationText.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;
using platform::rx::Unit;
using quorvo::ui::anchor;
using quorvo::ui::colorFromHex;
using quorvo::ui::localized;

// The view model is set right after construction, before the view can load, as `model` requires.
// Each screen gets its own folder service over the shared SDK.
std::shared_ptr<RecordingsFolderViewController> makeRecordingsFolderScreen(const Category& category) {
    auto screen = std::make_shared<RecordingsFolderViewController>();
    screen->viewModel =
        std::make_shared<RecordingsFolderViewModel>(category, std::make_shared<FolderService>(sdk::QuorvoSDK::shared()));
    return screen;
}

// The center would otherwise keep the handlers registered after the screen has gone. The audio
// state token is separate because it is made at the first appearance, so a screen that never
// appeared has none.
RecordingsFolderViewController::~RecordingsFolderViewController() {
    auto center = platform::NotificationCenter::defaultCenter();
    for (const auto& token : observers_) center->removeObserver(token);
    if (audioStateObserver_) center->removeObserver(*audioStateObserver_);
}

// Stops with a clear message instead of following a null pointer when a screen was made without
// its view model.
RecordingsFolderViewModel& RecordingsFolderViewController::model() const {
    if (!viewModel) platform::fatalError("RecordingsFolderViewController: the view model is set before the view loads");
    return *viewModel;
}

// Both lists take the same rows: the copy has to come before the move, which leaves `calls`
// without its contents. The counter goes up on each write, even if the rows are equal, and
// `reloadRecordings` compares it to find out whether anyone wrote in the meantime.
void RecordingsFolderViewController::setRecordings(std::vector<sdk::Call> calls) {
    filteredRecordings = calls;
    recordings = std::move(calls);
    ++recordingsVersion_;
}

// Built anew for each call from the screen's views, so it can't be used before `setupLayout` has
// made the spacer and its height constraint.
KeyboardBand RecordingsFolderViewController::keyboardBand() {
    return {view(), keyboardSpacerView, keyboardSpacerViewHeightConstraint, keyboardOverlap};
}

// ---- Loading and appearing

void RecordingsFolderViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Taken before any view is built, so a missing view model stops the program here.
    auto& vm = model();
    view()->setBackgroundColor(colorFromHex("1C1C1E"));
    navigationItem().setTitle(vm.category.name);
    // This order matters: `bindViewModel` dereferences the mini player, and the notification
    // handlers use the table and the indicator, all of which the layout creates.
    setupLayout();
    bindViewModel();
    observeNotifications();
    // The favourites list is recognised by its name and gets no edit button, so this screen offers
    // no way to rename or delete it.
    if (vm.category.name != favoritesName) {
        std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
        auto edit = pui::BarButtonItem::withTitle(localized("label.edit"), pui::BarButtonItemStyle::plain, [weak] {
            if (auto self = weak.lock()) self->editTapped();
        });
        edit->setAccessibilityIdentifier("RecordingsFolderEditButton");
        navigationItem().setRightBarButtonItem(edit);
    }
    AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::recordingFolderScreen);
    auto self = sharedAs<RecordingsFolderViewController>();
    // Put off to a later turn of the main queue, so loading finishes before the first refresh. The
    // strong pointer keeps the screen alive until then.
    platform::DispatchQueue::main().async([self] { self->refresh(); });
}

void RecordingsFolderViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // A refresh may have started before this screen appeared, in which case its start notification
    // was missed and the indicator has to be started here.
    if (RecordingsManager::shared()->isRefreshingByCategories) {
        std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
        platform::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) self->activityIndicator->startAnimating();
        });
    }
    if (audioPlayer->skipForwardButton) audioPlayer->skipForwardButton->restoreValue();
    if (audioPlayer->skipBackButton) audioPlayer->skipBackButton->restoreValue();
    auto engine = player::AudioPlayerManager::shared();
    refreshMiniPlayerTexts(*audioPlayer);
    // A player with a duration of 1 or less doesn't start the playing indicator, even while it is
    // playing.
    if (engine->player && engine->player->duration() > 1) {
        if (engine->player->isPlaying() && audioPlayer->playingIndicatorView)
            audioPlayer->playingIndicatorView->startAnimating();
    }
    // Once: its handler only shows the bar, so a second registration would
    // change nothing visible.
    if (!audioStateObserver_) {
        // The screen can appear many times, and the stored token is the mark that this has been
        // done. The destructor uses it to unregister.
        std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
        audioStateObserver_ = platform::NotificationCenter::defaultCenter()->addObserver(
            std::string(player::audioStateChangedNotification), nullptr, [weak](const platform::Notification&) {
                if (auto self = weak.lock()) self->showMiniPlayer();
            });
    }
}

// Shows what the store already holds, then asks it for newer data. The answer comes as a
// notification, which reloads the rows a second time.
void RecordingsFolderViewController::refresh() {
    reloadRecordings();
    refreshCategory();
}

void RecordingsFolderViewController::refreshCategory() {
    auto store = RecordingsManager::shared();
    store->refreshByCategory(listID());
    // Started only if the store took up the request. Both outcomes, `didRefreshByCategory` and
    // `categoryRefreshFailed`, lead to `reloadRecordings`, which stops the indicator again.
    if (store->isRefreshingByCategories) activityIndicator->startAnimating();
}

// ---- Layout

void RecordingsFolderViewController::setupLayout() {
    // Views are added from back to front: the table lies lowest, the mini player and the add panel
    // cover its lower end, and the indicator comes last so that nothing hides it.
    auto& root = *view();
    // Every view added here is placed by `anchor` or `centerInView`, which
    // turn its autoresizing constraints off.
    auto add = [&root](auto made) {
        root.addSubview(made);
        return made;
    };
    auto& safe = root.safeAreaLayoutGuide();

    auto search = quorvo::ui::addDarkSearchBar(root, 25, localized("label.search_for_recordings"),
                                   "RecordingsFolderSearchBar", weakAs<pui::SearchBarDelegate>());
    searchBar = std::move(search.bar);
    topSeparatorView = std::move(search.separator);

    tableView = add(std::make_shared<pui::TableView>());
    tableView->setAccessibilityIdentifier("RecordingsFolderTableView");
    tableView->setBackgroundColor(pui::Color::clear());
    tableView->setTableFooterView(std::make_shared<pui::View>());
    tableView->separatorInset = {0, 20, 0, 20};
    tableView->separatorColor = colorFromHex("474747");
    tableView->setContentInset({0, 0, keyboardOverlap, 0});
    // The reuse identifiers registered here have to match those `cellForRow` asks for: recordings
    // use a cell class, the sync row a nib.
    tableView->registerCell<RecordingListTableViewCell>(std::string(RecordingListTableViewCell::reuseIdentifier));
    registerRecordingsListInterfaceFiles();
    tableView->registerCellNib(std::string(SyncTableViewCell::nibName), std::string(SyncTableViewCell::reuseIdentifier));
    // The table belongs to the screen, so it gets weak pointers back to it.
    tableView->setDataSource(weakAs<pui::TableViewDataSource>());
    tableView->setDelegate(weakAs<pui::TableViewDelegate>());
    // The bottom edge is the safe area's, not the panel's, so rows run on behind the panel and the
    // mini player.
    anchor(*tableView, {.top = searchBar->bottomAnchor(),
                        .paddingTop = 30,
                        .bottom = safe.bottomAnchor(),
                        .leading = root.leadingAnchor(),
                        .trailing = root.trailingAnchor()});

    audioPlayer = add(std::make_shared<player::AudioPlayer>());
    anchor(*audioPlayer, {.leading = root.leadingAnchor(), .trailing = root.trailingAnchor(), .height = 85});
    // Above the tab bar when shown (the safe area ends at its top); hidden
    // until the first slide in.
    audioPlayer->setHidden(true);
    // This constant is also the record of whether the bar is shown: 0 means shown, anything else
    // hidden. `showMiniPlayer`, `hideMiniPlayer` and the end of the animation all read it.
    audioPlayerBottomConstraint = audioPlayer->bottomAnchor().constraint(safe.bottomAnchor(), audioPlayerHiddenConstant);
    audioPlayerBottomConstraint->setActive(true);

    keyboardSpacerView = add(std::make_shared<pui::View>());
    anchor(*keyboardSpacerView,
           {.bottom = root.bottomAnchor(), .leading = root.leadingAnchor(), .trailing = root.trailingAnchor()});
    // Kept in a field because the keyboard handlers pass it on through `keyboardBand`.
    keyboardSpacerViewHeightConstraint = keyboardSpacerView->heightAnchor().constraint(16.0);
    keyboardSpacerViewHeightConstraint->setActive(true);

    addRecordingView = add(std::make_shared<pui::View>());
    addRecordingView->setBackgroundColor(pui::Color::black());
    addRecordingView->setAccessibilityIdentifier("RecordingsFolderAddView");
    anchor(*addRecordingView, {.leading = root.leadingAnchor(), .trailing = root.trailingAnchor(), .height = 153});
    // The panel starts in place at 0 while the player starts hidden. From then on `animateBottom`
    // moves the two together, one in and the other out.
    addRecordingViewConstraint = addRecordingView->bottomAnchor().constraint(safe.bottomAnchor(), 0);
    addRecordingViewConstraint->setActive(true);

    addRecordingButton = std::make_shared<pui::Button>();
    addRecordingView->addSubview(addRecordingButton);
    addRecordingButton->setTitle(std::string());
    addRecordingButton->titleLabel().setLineBreakMode(pui::LineBreakMode::byWordWrapping);
    addRecordingButton->titleLabel().textAlignment = pui::TextAlignment::center;
    addRecordingButton->setBackgroundColor(colorFromHex("38BC58"));
    quorvo::ui::setCornerRadius(*addRecordingButton, 10);
    addRecordingButton->setImage(pui::Image::named("addLightIcon").value_or(pui::Image("addLightIcon", {24, 24})));
    pui::TextAttributes attributes;
    attributes.font = pui::Font::systemFont(18, pui::FontWeight::semibold);
    attributes.foregroundColor = pui::Color::white();
    addRecordingButton->setAttributedTitle(pui::AttributedString(localized("text.add_recordings_cta"), attributes));
    addRecordingButton->setTitleEdgeInsets({0, 20, 0, 0});
    addRecordingButton->setAccessibilityIdentifier("RecordingsFolderAddButton");
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    addRecordingButton->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->addRecordingsTapped();
        },
        pui::ControlEvent::touchUpInside);
    // The panel is 153 high, so the button spans 77 to 127 from its top. The label starts at 26,
    // which leaves 51 points for its two lines before the button.
    anchor(*addRecordingButton, {.bottom = addRecordingView->bottomAnchor(),
                                 .paddingBottom = 26,
                                 .leading = addRecordingView->leadingAnchor(),
                                 .paddingLeading = 20,
                                 .trailing = addRecordingView->trailingAnchor(),
                                 .paddingTrailing = 20,
                                 .height = 50});

    addRecordingLabel = std::make_shared<pui::Label>();
    addRecordingView->addSubview(addRecordingLabel);
    // Falls back to the system font of the same size when the named font can't be found.
    addRecordingLabel->setFont(pui::Font::named("SFProDisplay-Regular", 18).value_or(pui::Font::systemFont(18)));
    addRecordingLabel->setTextColor(pui::Color::white());
    addRecordingLabel->setText(localized("label.add_more_recordings"));
    addRecordingLabel->textAlignment = pui::TextAlignment::center;
    addRecordingLabel->setNumberOfLines(2);
    addRecordingLabel->setAccessibilityIdentifier("RecordingsFolderAddLabel");
    anchor(*addRecordingLabel, {.top = addRecordingView->topAnchor(),
                                .paddingTop = 26,
                                .leading = addRecordingView->leadingAnchor(),
                                .paddingLeading = 20,
                                .trailing = addRecordingView->trailingAnchor(),
                                .paddingTrailing = 20});

    activityIndicator = add(std::make_shared<pui::ActivityIndicatorView>(pui::ActivityIndicatorViewStyle::whiteLarge));
    activityIndicator->setHidesWhenStopped(true);
    activityIndicator->color = pui::Color::white();
    activityIndicator->setAccessibilityIdentifier("RecordingsFolderActivityIndicator");
    quorvo::ui::centerInView(*activityIndicator, root);

    // Comes last because it works on the mini player and the keyboard spacer made above.
    setupAppearance();
}

void RecordingsFolderViewController::setupAppearance() {
    // A precondition on start-up order: a palette has to be chosen before this screen loads.
    if (!quorvo::ui::PaletteManager::shared().palette)
        platform::fatalError("RecordingsFolderViewController: the palette is chosen before screens are built");
    keyboardBand().prepare();
    addTopHairline(*audioPlayer, view()->bounds().size.width);
}

// ---- Outputs, menus and the list's deletion

void RecordingsFolderViewController::bindViewModel() {
    auto& vm = model();
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    // The first closure supplies this screen, or null once it has gone. The second asks for the
    // full player and the third slides the bar away. All are weak, since the bar belongs to the
    // screen.
    bindMiniPlayer(
        *audioPlayer, [weak]() -> std::shared_ptr<pui::ViewController> { return weak.lock(); },
        [weak] {
            auto self = weak.lock();
            // With no recording chosen on this screen there is nothing to open, so the request is
            // dropped.
            if (self && self->currentlyPlayingRecording) self->model().onShowAudioPlayer.onNext(Unit{});
        },
        [weak] {
            if (auto self = weak.lock()) self->hideMiniPlayer();
        });
    vm.onStartedActivity
        .subscribe([weak](const Unit&) {
            if (auto self = weak.lock()) self->activityIndicator->startAnimating();
        })
        .disposed(disposeBag);
    // The banner is shown even if the screen has gone, as it doesn't need it; just the indicator
    // does. `onDeleted` isn't handled here, so a successful deletion leaves the indicator turning
    // until the screen is closed.
    vm.onError
        .subscribe([weak](const std::string& text) {
            if (auto self = weak.lock()) self->activityIndicator->stopAnimating();
            quorvo::ui::AlertManager::shared().showBanner(text);
        })
        .disposed(disposeBag);
}

void RecordingsFolderViewController::editTapped() {
    auto sheet = pui::AlertController::make(std::nullopt, std::nullopt, pui::AlertControllerStyle::actionSheet);
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    sheet->addAction(pui::AlertAction::make(localized("label.edit"), pui::AlertActionStyle::defaultStyle, [weak](auto&) {
        // Emits the list and leaves the opening of the rename screen to whoever subscribed.
        if (auto self = weak.lock()) self->model().onShowEdit.onNext(self->model().category);
    }));
    sheet->addAction(
        pui::AlertAction::make(localized("label.delete"), pui::AlertActionStyle::destructive, [weak](auto&) {
            // Opens a second question rather than deleting, so removing a list takes two choices.
            if (auto self = weak.lock()) self->confirmDeleteList();
        }));
    sheet->addAction(pui::AlertAction::make(localized("label.cancel"), pui::AlertActionStyle::cancel));
    present(sheet, true);
}

void RecordingsFolderViewController::addRecordingsTapped() { model().onShowAddRecordings.onNext(model().category); }

void RecordingsFolderViewController::confirmDeleteList() {
    auto alert = pui::AlertController::make(localized("alert.delete_category_title"),
                                           localized("alert.delete_category_description", {model().category.name}),
                                           pui::AlertControllerStyle::alert);
    alert->addAction(pui::AlertAction::make(localized("label.cancel"), pui::AlertActionStyle::cancel));
    // The action needs only the view model, so it holds that instead of the screen, and weakly: if
    // the model has gone by the time of the tap, nothing is deleted.
    std::weak_ptr<RecordingsFolderViewModel> weakModel = viewModel;
    alert->addAction(
        pui::AlertAction::make(localized("label.delete"), pui::AlertActionStyle::destructive, [weakModel](auto&) {
            if (auto vm = weakModel.lock()) vm->deleteList();
        }));
    present(alert, true);
}

// ---- Reloading the rows

void RecordingsFolderViewController::reloadRecordings() {
    // Rows are reloaded in three steps: copy the rows and the store's calls here, sort and compare
    // the copies on a background queue, then write the rows and update the table on the main
    // queue. The background work touches nothing but the copies, so the screen can go on changing
    // its rows meanwhile.
    auto store = RecordingsManager::shared();
    auto self = sharedAs<RecordingsFolderViewController>();
    // With no rows yet, or with the store on page 0, the whole table is rebuilt. Later pages go
    // through the comparison, so that just the changed rows move.
    const bool fullReload = recordings.empty() || store->currentPage == 0;
    std::vector<sdk::Call> shown = recordings;
    std::vector<sdk::Call> calls = store->_categoryCalls;
    // Taken together with the copy of the rows. If it is 4 here and a label change writes the rows
    // during the sort, the counter is 5 at the end, and the differences are not applied.
    const std::uint64_t version = recordingsVersion_;
    platform::DispatchQueue::global(platform::DispatchQoS::userInitiated)
        .async([self, fullReload, shown = std::move(shown), calls = std::move(calls), version]() mutable {
            // Newest first. The stable sort keeps recordings with equal creation times in the
            // store's order, so they don't swap places between reloads.
            std::stable_sort(calls.begin(), calls.end(),
                             [](const sdk::Call& a, const sdk::Call& b) { return a.created > b.created; });
            if (fullReload) {
                platform::DispatchQueue::main().async([self, calls = std::move(calls)]() mutable {
                    auto& table = *self->tableView;
                    // The rows have to be in place before `reloadData`, which makes the table ask
                    // for their number again.
                    self->setRecordings(std::move(calls));
                    const auto offset = table.contentOffset();
                    table.reloadData();
                    // Disabling the recognizer cancels a drag in progress, which could otherwise
                    // move the table away from the offset put back on the next line. It is enabled
                    // again at once, so the next drag works.
                    table.panGestureRecognizer().setEnabled(false);
                    table.setContentOffset(offset, false);
                    table.panGestureRecognizer().setEnabled(true);
                    self->activityIndicator->stopAnimating();
                });
                return;
            }
            // Both sides are in display order here: `shown` came from the screen's rows and
            // `calls` has just been sorted. Without the sort, positions in the result wouldn't be
            // table rows.
            const auto difference = diff(shown, calls);
            std::vector<pui::IndexPath> added, removed;
            for (auto row : difference.addedIndexes()) added.push_back({0, long(row)});
            for (auto row : difference.removedIndexes()) removed.push_back({0, long(row)});
            platform::DispatchQueue::main().async([self, calls = std::move(calls), added = std::move(added),
                                                   removed = std::move(removed), version]() mutable {
                auto& table = *self->tableView;
                // Rows written since this reload began: its difference no
                // longer describes the table.
                const bool stale = self->recordingsVersion_ != version;
                // The counter is compared before this call because the call itself raises it; the
                // other way round every update would look stale.
                self->setRecordings(std::move(calls));
                self->activityIndicator->stopAnimating();
                // Three cases need a full reload. Stale differences would give the table row
                // counts that don't add up. Without a next page the sync section disappears, and
                // the batch below changes rows, not sections. With no row added or removed there
                // is nothing to animate, but the contents may differ and are drawn again.
                if (stale || !RecordingsManager::shared()->hasNextPage || (added.empty() && removed.empty())) {
                    table.reloadData();
                    return;
                }
                // Setting the current offset again without animation halts a scroll still in
                // motion, so the rows don't change under a moving table.
                if (table.contentOffset().y > 0) table.setContentOffset(table.contentOffset(), false);
                // Deletions count in the old rows and insertions in the new ones. Going from A, B,
                // C to A, C, D removes row 1 and inserts row 2. The new rows are already set,
                // because the table checks its counts against them after the batch.
                table.performBatchUpdates([&] {
                    table.deleteRows(removed, pui::TableViewRowAnimation::right);
                    table.insertRows(added, pui::TableViewRowAnimation::fade);
                });
            });
        });
}

// ---- A recording's operations

void RecordingsFolderViewController::deleteRecording(const sdk::Call& call, bool showConfirmation) {
    // Runs in two passes: with true it just asks, and the confirmation calls it again with false.
    // The row isn't taken out here; that happens when the `recordingDeleted` notification arrives.
    if (showConfirmation) {
        std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
        confirmRecordingDeletion([weak, call] {
            if (auto self = weak.lock()) self->deleteRecording(call, false);
        });
        return;
    }
    deleteRecordingUnloadingPlayer(call, [this] { hideMiniPlayer(); });
}

// The new label goes to the store alone. The row changes when `recordingLabelChanged` comes back,
// so this screen keeps no label of its own that could differ.
void RecordingsFolderViewController::labelRecording(const sdk::Call& call) {
    present(makeLabelRecordingAlert(
                call, [call](const std::string& label) { RecordingsManager::shared()->updateRecording(call, label); }),
            true);
}

void RecordingsFolderViewController::playRecording(const platform::URL& url, const sdk::Call& call) {
    // Set first because both ways to the full player, the bar's tap and `showAudioPlayerIfNeeded`,
    // do nothing without it. The bar is refreshed last, once the engine has been given the new
    // sound.
    currentlyPlayingRecording = call;
    auto engine = player::AudioPlayerManager::shared();
    engine->call = call;
    engine->load(url);
    audioPlayer->refreshForLoadedPlayer();
}

void RecordingsFolderViewController::showAudioPlayerIfNeeded() {
    if (currentlyPlayingRecording) model().onShowAudioPlayer.onNext(Unit{});
}

// ---- Notifications

void RecordingsFolderViewController::observeNotifications() {
    auto center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<RecordingsFolderViewController> weak = weakAs<RecordingsFolderViewController>();
    // Wraps a handler so that it runs only while the screen exists, accepts the notification from
    // any sender, and stores the token for the destructor. Handlers get the screen as an argument
    // and so capture no pointer to it.
    auto observe = [&](std::string_view name,
                       std::function<void(RecordingsFolderViewController&, const platform::Notification&)> handler) {
        observers_.push_back(
            center->addObserver(std::string(name), nullptr, [weak, handler](const platform::Notification& n) {
                if (auto self = weak.lock()) handler(*self, n);
            }));
    };
    // Takes a pointer to one of the store's error fields and reads it when the notification
    // arrives, not at registration. The rows are reloaded even without an error, which also stops
    // the indicator.
    auto bannerThenReload = [](const std::optional<platform::Error> RecordingsManager::*error) {
        return [error](RecordingsFolderViewController& self, const platform::Notification&) {
            const auto& stored = (*RecordingsManager::shared()).*error;
            if (stored) quorvo::ui::AlertManager::shared().showBanner(stored->localizedDescription());
            self.reloadRecordings();
        };
    };
    // Asks the store to fetch again, unlike the two handlers after it, which just show what the
    // store has already received.
    observe(singleCategoryAddedNotification, [](auto& self, const auto&) { self.refreshCategory(); });
    observe(notification::didDownloadNextPageByCategory, [](auto& self, const auto&) { self.reloadRecordings(); });
    observe(notification::didRefreshByCategory, [](auto& self, const auto&) { self.reloadRecordings(); });
    observe(notification::willRefreshByCategory,
            [](auto& self, const auto&) { self.activityIndicator->startAnimating(); });
    observe(notification::categoryRefreshFailed, bannerThenReload(&RecordingsManager::errorRefresh));
    observe(notification::categoryNextPageFailed, [](auto& self, const auto&) {
        // One banner per failure streak: the sync row asks again after a back-off.
        auto store = RecordingsManager::shared();
        if (const auto& error = store->errorNextPage; error && store->isFirstNextPageFailure())
            quorvo::ui::AlertManager::shared().showBanner(error->localizedDescription());
        // This also keeps the paging going: with no rows changed the reload redraws the table, and
        // a visible sync row then passes through `willDisplay` again, which requests the page once
        // more.
        self.reloadRecordings();
    });
    // A failed audio download changes no rows, so there is a banner but no reload.
    observe(notification::audioDownloadFailed, [](auto&, const auto&) {
        if (const auto& error = RecordingsManager::shared()->errorAudioDownload)
            quorvo::ui::AlertManager::shared().showBanner(error->localizedDescription());
    });
    observe(notification::recordingLabelChanged,
            [](auto& self, const platform::Notification& n) { self.notificationRecordingLabelChanged(n); });
    observe(notification::recordingDeleted,
            [](auto& self, const platform::Notification& n) { self.notificationRecordingDeleted(n); });
    // The name is written out here, so it has to match the sender's text exactly or the handler is
    // never called.
    observe("TranscriptionsManager.NotificationTranscriptionDownloaded",
            [](auto& self, const auto&) { self.refreshCategory(); });
    observe(pui::Keyboard::willShowNotification, [](auto& self, const auto& n) { self.keyboardWillShow(n); });
    observe(pui::Keyboard::willHideNotification, [](auto& self, const auto& n) { self.keyboardWillHide(n); });
    observe(pui::Keyboard::didHideNotification, [](auto& self, const auto& n) { self.keyboardDidHide(n); });
    observe(categoryEditedNotification, [](auto& self, const platform::Notification& n) { self.categoryEdited(n); });
}

void RecordingsFolderViewController::notificationRecordingLabelChanged(const platform::Notification& n) {
    const auto* updated = n.userInfoValue<sdk::Call>(notification::updatedCallKey);
    // Without the changed recording in the notification there is nothing to put into the rows, so
    // the store is asked for the list again.
    if (!updated) {
        refreshCategory();
        return;
    }
    // Works on a copy and writes it back through `setRecordings`, so a reload already running in
    // the background sees that the rows changed. If no id matches, the rows stay as they were.
    auto calls = recordings;
    for (auto& call : calls)
        if (call.id == updated->id) call = *updated;
    setRecordings(std::move(calls));
    tableView->reloadData();
}

void RecordingsFolderViewController::notificationRecordingDeleted(const platform::Notification& n) {
    const auto* id = n.userInfoValue<std::string>(notification::idKey);
    if (!id) {
        refreshCategory();
        return;
    }
    // An id that isn't in this list removes nothing, so deletions made in other lists do no harm.
    // Removing the last recording also drops the sync section, which the full reload takes into
    // account.
    auto calls = recordings;
    std::erase_if(calls, [id](const sdk::Call& call) { return call.id == *id; });
    setRecordings(std::move(calls));
    tableView->reloadData();
}

void RecordingsFolderViewController::categoryEdited(const platform::Notification& n) {
    // A notification that yields no name leaves the title as it is.
    if (const auto name = listName(n)) navigationItem().setTitle(*name);
}

// ---- Mini player

void RecordingsFolderViewController::animateBottom(double audioPlayerConstant, double addViewConstant) {
    // The blocks hold the views and constraints themselves rather than the screen, so a slide in
    // progress can finish without keeping the screen alive.
    auto root = view();
    auto bar = audioPlayerBottomConstraint;
    auto panel = addRecordingViewConstraint;
    auto player = audioPlayer;
    // Must happen before the slide begins, or the bar would move in unseen.
    if (audioPlayerConstant == 0) player->setHidden(false);
    pui::View::animate(
        0.4,
        [root, bar, panel, audioPlayerConstant, addViewConstant] {
            // The constants change at once; only the drawing takes 0.4 seconds, because the layout
            // pass runs inside the animation. If the bar is shown again while it slides out, its
            // constant is already 0 when the first slide ends, and it stays visible.
            bar->setConstant(audioPlayerConstant);
            panel->setConstant(addViewConstant);
            root->layoutIfNeeded();
        },
        [bar, player](bool) {
            // Out of sight once it has slid away, unless it was called back meanwhile.
            if (bar->constant() != 0) player->setHidden(true);
        });
}

void RecordingsFolderViewController::showMiniPlayer() {
    // Audio state notifications can come repeatedly; a bar already shown isn't animated again.
    if (audioPlayerBottomConstraint->constant() == 0) return;
    animateBottom(0, addViewHiddenConstant);
}

void RecordingsFolderViewController::hideMiniPlayer() {
    // The mirror case: a bar that isn't shown stays put. Otherwise it slides out and the add panel
    // returns to 0.
    if (audioPlayerBottomConstraint->constant() != 0) return;
    animateBottom(audioPlayerHiddenConstant, 0);
}

// ---- Keyboard

void RecordingsFolderViewController::keyboardWillShow(const platform::Notification& notification) {
    // Each keyboard handler makes a new band, so anything that has to last from showing to hiding
    // lives in the views and the constraint given to it.
    keyboardBand().willShow(notification);
}

void RecordingsFolderViewController::keyboardWillHide(const platform::Notification&) { keyboardBand().willHide(); }

void RecordingsFolderViewController::keyboardDidHide(const platform::Notification&) { keyboardBand().didHide(); }

}  // namespace quorvo::recordings
