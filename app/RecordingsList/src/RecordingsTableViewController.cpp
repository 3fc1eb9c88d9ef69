#include "QuorvoRecordingsList/RecordingsTableViewController.hpp"

#include <limits>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsList/RecordingRowActions.hpp"
#include "QuorvoRecordingsList/RecordingSearchTableViewController.hpp"
#include "QuorvoRecordingsList/RecordingTableViewCell.hpp"
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/DismissAnimator.hpp"
#include "QuorvoUI/DurationText.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "RecordingsList/Diff.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/ContextualAction.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;
using quorvo::ui::localized;

namespace {

constexpr std::string_view tableFirstCellIdentifier = "RecordingsTableViewFirstCell";

const std::optional<quorvo::ui::PaletteManager::Palette>& palette() { return quorvo::ui::PaletteManager::shared().palette; }

std::vector<pui::IndexPath> rows(const std::vector<std::ptrdiff_t>& indexes) {
    std::vector<pui::IndexPath> paths;
    paths.reserve(indexes.size());
    for (auto index : indexes) paths.push_back({0, long(index)});
    return paths;
}

}  // namespace

RecordingsTableViewController::RecordingsTableViewController()
    : syncIndicator(std::make_shared<quorvo::ui::SyncIndicatorView>()),
      interactor(std::make_shared<quorvo::ui::Interactor>()) {}

RecordingsTableViewController::~RecordingsTableViewController() = default;

void RecordingsTableViewController::trackRowEvent(int event) const {
    trackRecordingRowEvent(AnalyticsEvent(event));
}

void RecordingsTableViewController::loadView() {
    tableView = std::make_shared<pui::TableView>();
    setView(tableView);
}

pui::StatusBarStyle RecordingsTableViewController::preferredStatusBarStyle() const {
    return palette() ? palette()->altStatusBarStyle : pui::StatusBarStyle::defaultStyle;
}

pui::ActivityIndicatorView& RecordingsTableViewController::activityIndicator() {
    if (!activityIndicator_) {
        activityIndicator_ = std::make_shared<pui::ActivityIndicatorView>(pui::ActivityIndicatorViewStyle::whiteLarge);
        activityIndicator_->setHidesWhenStopped(true);
        activityIndicator_->color = pui::Color::white();
        view()->addSubview(activityIndicator_);
        quorvo::ui::centerInView(*activityIndicator_, *view());
    }
    return *activityIndicator_;
}

// ---- Life cycle

void RecordingsTableViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto store = RecordingsManager::shared();
    AnalyticsManager::shared()->trackScreen(store->recordingType == sdk::RecordingType::phoneRecording
                                                ? managers::AnalyticsScreen::screenRecordingLog
                                                : managers::AnalyticsScreen::screenVoiceMemoLog);
    if (palette()) view()->setBackgroundColor(palette()->backgroundColor);
    styleNavigationBar();
    setUpTableView();
    tableView->setTableFooterView(std::make_shared<pui::View>());
    const auto textColor = palette() ? std::optional(palette()->navigationBarTextColor) : std::nullopt;
    if (auto close = navigationItem().rightBarButtonItem()) {
        close->setTitle(localized("label.close"));
        close->setTintColor(textColor);
        close->setAccessibilityIdentifier(std::string(closeButtonIdentifier));
    }
    std::weak_ptr<RecordingsTableViewController> weak = weakAs<RecordingsTableViewController>();
    if (auto player = audioPlayer.lock()) {
        player->onFullScreenTapped = [weak] {
            if (auto self = weak.lock()) self->presentFullScreenPlayer();
        };
    }
    if (auto* navigation = navigationController()) {
        if (auto* top = navigation->navigationBar().topItem())
            top->setBackBarButtonItem(pui::BarButtonItem::withTitle(localized("label.recordings"),
                                                                   pui::BarButtonItemStyle::plain, {}));
    }
    syncIndicator->setFrame({0, 0, 26, 26});
    if (textColor) syncIndicator->setTintColor(*textColor);
    auto left = navigationItem().leftBarButtonItems();
    left.push_back(pui::BarButtonItem::withCustomView(syncIndicator));
    navigationItem().setLeftBarButtonItems(left);
    activityIndicator();

    auto center = platform::NotificationCenter::defaultCenter();
    auto observe = [&](std::string_view name, void (RecordingsTableViewController::*handler)()) {
        observers_.push_back(center->addObserver(std::string(name), nullptr, [weak, handler](const platform::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        }));
    };
    observe(notification::didDownloadNextPage, &RecordingsTableViewController::reloadRecordings);
    observe(notification::didRefresh, &RecordingsTableViewController::reloadRecordings);
    observe(notification::willRefresh, &RecordingsTableViewController::notificationWillRefresh);
    observe(notification::refreshFailed, &RecordingsTableViewController::notificationRefreshFailed);
    observe(notification::nextPageFailed, &RecordingsTableViewController::notificationNextPageFailed);
    observe(notification::audioDownloadFailed, &RecordingsTableViewController::notificationAudioDownloadFailed);

    tableView->setNeedsLayout();
    tableView->layoutIfNeeded();
    platform::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->reloadRecordings();
        auto store = RecordingsManager::shared();
        store->refresh(false);
        if (store->isRefreshing) self->syncIndicator->startAnimating();
    });
    view()->setAccessibilityIdentifier(std::string(screenIdentifier));
}

void RecordingsTableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (RecordingsManager::shared()->isRefreshing) {
        std::weak_ptr<RecordingsTableViewController> weak = weakAs<RecordingsTableViewController>();
        platform::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) self->syncIndicator->startAnimating();
        });
    }
    navigationItem().largeTitleDisplayMode = pui::LargeTitleDisplayMode::always;
    if (auto* navigation = navigationController()) navigation->navigationBar().setPrefersLargeTitles(true);
}

void RecordingsTableViewController::styleNavigationBar() {
    if (auto* navigation = navigationController(); navigation && palette()) {
        auto& bar = navigation->navigationBar();
        bar.barTintColor = palette()->navigationBarColor;
        pui::TextAttributes text;
        text.foregroundColor = palette()->navigationBarTextColor;
        bar.largeTitleTextAttributes = text;
        bar.titleTextAttributes = text;
        bar.setTintColor(palette()->navigationBarTextColor);
    }
    navigationItem().setTitle(localized("label.recordings"));
    navigationItem().setLeftBarButtonItems({});
}

void RecordingsTableViewController::setUpTableView() {
    registerRecordingRowInterfaceFile();
    registerRecordingsListInterfaceFiles();
    tableView->registerCellNib(std::string(RecordingTableViewCell::nibName),
                               std::string(RecordingTableViewCell::reuseIdentifier));
    tableView->registerCellNib(std::string(SyncTableViewCell::nibName), std::string(SyncTableViewCell::reuseIdentifier));
    if (palette()) tableView->separatorColor = palette()->cellDividerColor;
    tableView->setRowHeight(pui::automaticDimension);
    tableView->setEstimatedRowHeight(40);
    tableView->showsVerticalScrollIndicator = false;
    tableView->showsHorizontalScrollIndicator = false;
    tableView->setDataSource(weakAs<pui::TableViewDataSource>());
    tableView->setDelegate(weakAs<pui::TableViewDelegate>());
}

// ---- Reloading

void RecordingsTableViewController::reloadRecordings() {
    if (reloadRunning_) {
        // A diff is under way for the rows the table shows now; this reload
        // reads the store once that one has been applied.
        reloadPending_ = true;
        return;
    }
    auto store = RecordingsManager::shared();
    std::vector<sdk::Call> calls = store->calls().vector();
    const bool laterPage = store->currentPage != 0;
    if (recordings.empty() || !laterPage) {
        applyReload(std::move(calls), std::nullopt, std::nullopt);
        return;
    }
    reloadRunning_ = true;
    std::weak_ptr<RecordingsTableViewController> weak = weakAs<RecordingsTableViewController>();
    platform::DispatchQueue::global(platform::DispatchQoS::userInitiated)
        .async([weak, old = recordings, calls = std::move(calls)]() mutable {
            auto changes = diff(old, calls);
            platform::DispatchQueue::main().async([weak, calls = std::move(calls), changes = std::move(changes)]() mutable {
                auto self = weak.lock();
                if (!self) return;
                self->applyReload(std::move(calls), std::move(changes.added.indexes),
                                  std::move(changes.removed.indexes));
            });
        });
}

void RecordingsTableViewController::applyReload(std::vector<sdk::Call> calls,
                                                std::optional<std::vector<std::ptrdiff_t>> added,
                                                std::optional<std::vector<std::ptrdiff_t>> removed) {
    auto store = RecordingsManager::shared();
    recordings = std::move(calls);
    player::AudioPlayerManager::shared()->callList = sdk::CallList(recordings);
    const bool sync = store->hasNextPage && !recordings.empty();
    if (added && removed) {
        syncIndicator->stopAnimating();
        if (store->hasNextPage && (!added->empty() || !removed->empty())) {
            if (tableView->contentOffset().y > 0) tableView->setContentOffset(tableView->contentOffset(), false);
            const bool before = showsSyncRow_;
            showsSyncRow_ = sync;
            tableView->performBatchUpdates([&] {
                tableView->insertRows(rows(*added), pui::TableViewRowAnimation::fade);
                tableView->deleteRows(rows(*removed), pui::TableViewRowAnimation::right);
                if (before && !sync) tableView->deleteSections({1}, pui::TableViewRowAnimation::fade);
                if (!before && sync) tableView->insertSections({1}, pui::TableViewRowAnimation::fade);
            });
        } else {
            showsSyncRow_ = sync;
            tableView->reloadData();
        }
    } else {
        showsSyncRow_ = sync;
        const auto offset = tableView->contentOffset();
        tableView->reloadData();
        tableView->panGestureRecognizer().setEnabled(false);
        tableView->setContentOffset(offset, false);
        tableView->panGestureRecognizer().setEnabled(true);
        syncIndicator->stopAnimating();
    }
    finishReload();
}

void RecordingsTableViewController::finishReload() {
    reloadRunning_ = false;
    if (reloadPending_) {
        reloadPending_ = false;
        reloadRecordings();
    }
}

void RecordingsTableViewController::notificationWillRefresh() { syncIndicator->startAnimating(); }

void RecordingsTableViewController::notificationRefreshFailed() {
    if (const auto& error = RecordingsManager::shared()->errorRefresh)
        quorvo::ui::AlertManager::shared().showBanner(error->localizedDescription());
    reloadRecordings();
}

void RecordingsTableViewController::notificationNextPageFailed() {
    // One banner per failure streak: the sync row asks again after a back-off.
    auto store = RecordingsManager::shared();
    if (const auto& error = store->errorNextPage; error && store->isFirstNextPageFailure())
        quorvo::ui::AlertManager::shared().showBanner(error->localizedDescription());
    reloadRecordings();
}

void RecordingsTableViewController::notificationAudioDownloadFailed() {
    if (const auto& error = RecordingsManager::shared()->errorAudioDownload)
        quorvo::ui::AlertManager::shared().showBanner(error->localizedDescription());
}

void RecordingsTableViewController::close() {
    trackRecordingRowEvent(AnalyticsEvent::closeRecordingLog);
    dismiss(true);
    play(std::nullopt, std::nullopt);
}

// ---- Table

long RecordingsTableViewController::numberOfSections(pui::TableView&) { return showsSyncRow_ ? 2 : 1; }

long RecordingsTableViewController::numberOfRows(pui::TableView&, long section) {
    return section == 0 ? long(recordings.size()) : 1;
}

std::shared_ptr<pui::TableViewCell> RecordingsTableViewController::cellForRow(pui::TableView& table, pui::IndexPath path) {
    if (path.section != 0) {
        auto cell = table.dequeueReusableCell(std::string(SyncTableViewCell::reuseIdentifier), path);
        cell->separatorInset = pui::EdgeInsets{0, 0, 0, std::numeric_limits<double>::max()};
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<RecordingTableViewCell>(
        table.dequeueReusableCell(std::string(RecordingTableViewCell::reuseIdentifier), path));
    if (!cell) return std::make_shared<pui::TableViewCell>();
    std::optional<sdk::Call> call;
    if (path.row >= 0 && std::size_t(path.row) < recordings.size()) call = recordings[std::size_t(path.row)];
    cell->configure(call);
    std::weak_ptr<RecordingsTableViewController> weak = weakAs<RecordingsTableViewController>();
    cell->onShouldPlayRecording = [weak, call](const platform::URL& url) {
        auto self = weak.lock();
        if (!self) return;
        self->trackRowEvent(int(AnalyticsEvent::selectRecording));
        self->play(url, call);
        self->presentFullScreenPlayer();
    };
    cell->onPressedWordSearch = [weak, call, path] {
        auto self = weak.lock();
        if (!self) return;
        self->tableView->selectRow(path, true, pui::TableViewScrollPosition::none);
        self->showWordSearch(call);
    };
    cell->setAccessibilityIdentifier(isUITesting() && path.row == 0
                                         ? std::string(tableFirstCellIdentifier)
                                         : std::string());
    return cell;
}

void RecordingsTableViewController::willDisplay(pui::TableView& table, pui::TableViewCell& cell, pui::IndexPath path) {
    if (auto* sync = dynamic_cast<SyncTableViewCell*>(&cell)) {
        quorvo::ui::delay(nextPageDelay, [] { RecordingsManager::shared()->downloadNextPage(); });
        sync->startAnimating();
    } else if (auto* row = dynamic_cast<RecordingTableViewCell*>(&cell)) {
        if (row->recording && currentlyPlayingRecording && *row->recording == *currentlyPlayingRecording)
            table.selectRow(path, false, pui::TableViewScrollPosition::none);
    }
}

void RecordingsTableViewController::didEndDisplaying(pui::TableView&, pui::TableViewCell& cell, pui::IndexPath) {
    if (auto* sync = dynamic_cast<SyncTableViewCell*>(&cell)) sync->stopAnimating();
}

void RecordingsTableViewController::scrollViewWillBeginDragging(pui::ScrollView&) {
    didPullToRefresh = false;
    RecordingsManager::shared()->allowNextPageRetry();
}

void RecordingsTableViewController::scrollViewDidScroll(pui::ScrollView& scrollView) {
    auto store = RecordingsManager::shared();
    if (store->isRefreshing || didPullToRefresh) return;
    // A pull is measured from the resting top (large titles and bars included):
    // scrolling back to the top is not one.
    if (!(scrollView.contentOffset().y + scrollView.adjustedContentInset().top < pullToRefreshOffset)) return;
    didPullToRefresh = true;
    impact.impactOccurred();
    store->refresh(false);
    if (store->isRefreshing) syncIndicator->startAnimating();
}

// ---- Playing

void RecordingsTableViewController::play(const std::optional<platform::URL>& url, const std::optional<sdk::Call>& call) {
    currentlyPlayingRecording = call;
    auto engine = player::AudioPlayerManager::shared();
    engine->call = call;
    engine->load(url);
    if (auto player = audioPlayer.lock()) player->refreshForLoadedPlayer();
}

void RecordingsTableViewController::presentFullScreenPlayer() {
    if (!currentlyPlayingRecording) return;
    std::weak_ptr<RecordingsTableViewController> weak = weakAs<RecordingsTableViewController>();
    auto screen = player::makeAudioPlayerScreen();
    screen->transitioningDelegate = weakAs<pui::ViewControllerTransitioningDelegate>();
    screen->interactor = interactor;
    screen->onShare = [weak] {
        auto self = weak.lock();
        auto engine = player::AudioPlayerManager::shared();
        if (self && engine->call) self->shareRecording(*engine->call);
    };
    screen->onShowTranscription = [weak](std::shared_ptr<sdk::TranscriptionObject> transcription) {
        auto self = weak.lock();
        if (self && transcription) self->showTranscriptions(*transcription);
    };
    presentOverFullScreen(screen, true);
}

void RecordingsTableViewController::presentOverFullScreen(std::shared_ptr<pui::ViewController> controller, bool animated,
                                                          std::function<void()> completion) {
    controller->modalPresentationStyle = pui::ModalPresentationStyle::overFullScreen;
    present(std::move(controller), animated, std::move(completion));
}

std::shared_ptr<pui::ViewControllerAnimatedTransitioning> RecordingsTableViewController::animationControllerForDismissed(
    pui::ViewController&) {
    if (auto player = audioPlayer.lock()) {
        if (player->skipForwardButton) player->skipForwardButton->restoreValue();
        if (player->skipBackButton) player->skipBackButton->restoreValue();
    }
    return std::make_shared<quorvo::ui::DismissAnimator>();
}

std::shared_ptr<pui::ViewControllerInteractiveTransitioning>
RecordingsTableViewController::interactionControllerForDismissal(pui::ViewControllerAnimatedTransitioning&) {
    if (interactor->hasStarted) return interactor;
    return nullptr;
}

void RecordingsTableViewController::didSelectRow(pui::TableView&, pui::IndexPath path) {
    if (path.section != 0 || path.row < 0 || std::size_t(path.row) >= recordings.size()) return;
    const sdk::Call call = recordings[std::size_t(path.row)];
    // A row with its file at hand plays and presents the player itself as it
    // becomes selected (its play handler, just before this): loading and
    // presenting it again would be refused with a warning.
    if (playerIsPresented()) return;
    if (const auto file = sdk::QuorvoSDK::shared()->recordings->localAudioFileURL(call)) {
        play(*file, call);
        presentFullScreenPlayer();
    }
}

bool RecordingsTableViewController::playerIsPresented() {
    // The controller that presents for this screen (as `present` finds it).
    pui::ViewController* presenter = this;
    while (presenter->parent() && !presenter->definesPresentationContext) presenter = presenter->parent();
    return presenter->presentedViewController() != nullptr;
}

// ---- Swipe actions

std::vector<std::shared_ptr<pui::TableViewRowAction>> RecordingsTableViewController::editActions(pui::TableView&,
                                                                                                pui::IndexPath path) {
    if (path.section != 0 || path.row < 0 || std::size_t(path.row) >= recordings.size()) return {};
    const sdk::Call call = recordings[std::size_t(path.row)];
    if (const auto audio = call.audioRecording(); audio && audio->isAudioProcessing.value_or(false)) return {};
    trackRowEvent(int(AnalyticsEvent::swipeRecoding));
    std::weak_ptr<RecordingsTableViewController> weak = weakAs<RecordingsTableViewController>();
    auto action = [&](const char* title, AnalyticsEvent event, void (*run)(RecordingsTableViewController&, const sdk::Call&)) {
        return pui::TableViewRowAction::make(pui::TableViewRowActionStyle::defaultStyle, localized(title),
                                            [weak, call, event, run](pui::TableViewRowAction&, pui::IndexPath) {
                                                auto self = weak.lock();
                                                if (!self) return;
                                                self->trackRowEvent(int(event));
                                                run(*self, call);
                                            });
    };
    auto remove = action("label.delete", AnalyticsEvent::swipeDelete,
                         [](RecordingsTableViewController& self, const sdk::Call& c) { self.deleteRecording(c, true); });
    auto share = action("label.share", AnalyticsEvent::swipeShare,
                        [](RecordingsTableViewController& self, const sdk::Call& c) { self.shareRecording(c); });
    share->backgroundColor = pui::Color::darkGray();
    auto label = action("label.label", AnalyticsEvent::swipeLabel,
                        [](RecordingsTableViewController& self, const sdk::Call& c) { self.showLabelAlert(c); });
    label->backgroundColor = pui::Color::lightGray();
    return {remove, share, label};
}

void RecordingsTableViewController::deleteRecording(const sdk::Call& call, bool confirm) {
    if (confirm) {
        std::weak_ptr<RecordingsTableViewController> weak = weakAs<RecordingsTableViewController>();
        confirmRecordingDeletion(
            [weak, call] {
                if (auto self = weak.lock()) self->deleteRecording(call, false);
            },
            "text.confirm_delete_recording", "label.delete");
        return;
    }
    deleteRecordingUnloadingPlayer(call, [this] {
        if (onShouldHideAudioPlayer) onShouldHideAudioPlayer();
    });
}

void RecordingsTableViewController::shareRecording(const sdk::Call& call) {
    auto self = sharedAs<RecordingsTableViewController>();
    RecordingsManager::shared()->shareRecording(
        call, self, [self] { platform::DispatchQueue::main().async([self] { self->activityIndicator().startAnimating(); }); },
        [self] { platform::DispatchQueue::main().async([self] { self->activityIndicator().stopAnimating(); }); });
}

void RecordingsTableViewController::showLabelAlert(const sdk::Call& call) {
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    auto alert = pui::AlertController::make(formatter.string(call.created), std::nullopt, pui::AlertControllerStyle::alert);
    alert->addTextField([&](pui::TextField& field) {
        field.traits.keyboardType = pui::KeyboardType::defaultType;
        if (palette()) field.traits.keyboardAppearance = palette()->keyboardAppearance;
        field.setText(call.label.value_or(""));
        quorvo::ui::setLightGreyPlaceholder(field, localized("text.label_recording"));
    });
    std::weak_ptr<pui::AlertController> weakAlert = alert;
    alert->addAction(pui::AlertAction::make(localized("label.save"), pui::AlertActionStyle::defaultStyle,
                                           [weakAlert, call](auto&) {
                                               auto shown = weakAlert.lock();
                                               if (!shown || shown->textFields().empty()) return;
                                               RecordingsManager::shared()->updateRecording(
                                                   call, shown->textFields().front()->text());
                                           }));
    alert->addAction(pui::AlertAction::make(localized("label.cancel"), pui::AlertActionStyle::cancel));
    alert->view()->setAccessibilityIdentifier("LabelRecordingAlert");
    presentOverFullScreen(alert, true);
}

// ---- Word search and transcripts

void RecordingsTableViewController::showWordSearch(const std::optional<sdk::Call>& call) {
    if (!call) return;
    auto search = pui::Storyboard("Recordings").instantiateViewController<RecordingSearchTableViewController>("search");
    if (!search) return;
    search->recording = call;
    search->audioPlayer = audioPlayer;
    if (auto* navigation = navigationController()) navigation->pushViewController(search, true);
}

void RecordingsTableViewController::showTranscriptions(const sdk::TranscriptionObject& transcription) {
    player::pushTranscriptScreenForPlayingCall(navigationController(),
                                               std::make_shared<sdk::TranscriptionObject>(transcription));
}

// ---- Mini player

void slideAudioPlayer(const std::shared_ptr<pui::View>& root, const std::shared_ptr<pui::View>& bar,
                      const std::shared_ptr<pui::LayoutConstraint>& bottomConstraint, bool shown, double hiddenConstant) {
    if ((bottomConstraint->constant() == 0) == shown) return;
    const double target = shown ? 0 : hiddenConstant;
    if (shown) bar->setHidden(false);
    pui::View::animate(
        0.4, 0, 0,
        [root, bottomConstraint, target] {
            bottomConstraint->setConstant(target);
            root->layoutIfNeeded();
        },
        [bar, bottomConstraint](bool) {
            // Out of sight once it has slid away, unless it was called back meanwhile.
            if (bottomConstraint->constant() != 0) bar->setHidden(true);
        });
}

void refreshMiniPlayerTexts(player::AudioPlayer& bar) {
    auto engine = player::AudioPlayerManager::shared();
    if (!engine->player || engine->player->duration() <= 1) return;
    // The bar's own title: the call's label, or its date without one.
    const auto& call = engine->call;
    if (bar.titleLabel)
        bar.titleLabel->setText(call && call->label && !call->label->empty() ? *call->label : engine->formattedDate());
    if (bar.durationLabel) bar.durationLabel->setText(quorvo::ui::durationText(engine->player->duration()));
}

// ---- Navigation

void RecordingsNavigationController::viewDidLoad() {
    NavigationController::viewDidLoad();
    navigationBar().setPrefersLargeTitles(true);
    const auto& stack = viewControllers();
    if (stack.empty()) return;
    if (auto table = std::dynamic_pointer_cast<RecordingsTableViewController>(stack.front())) {
        table->audioPlayer = audioPlayer;
        table->onShouldHideAudioPlayer = onShouldHideAudioPlayer;
    }
}

std::shared_ptr<RecordingsNavigationController> makeRecordingsNavigation() {
    registerRecordingsScenes();
    auto table = std::make_shared<RecordingsTableViewController>();
    std::weak_ptr<RecordingsTableViewController> weak = table;
    table->navigationItem().setRightBarButtonItem(
        pui::BarButtonItem::withTitle(localized("label.close"), pui::BarButtonItemStyle::plain, [weak] {
            if (auto self = weak.lock()) self->close();
        }));
    auto navigation = std::make_shared<RecordingsNavigationController>();
    navigation->setViewControllers({table}, false);
    return navigation;
}

}  // namespace quorvo::recordings
