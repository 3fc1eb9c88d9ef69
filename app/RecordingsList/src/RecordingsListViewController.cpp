/*
 * Runs the recordings screen: a filter, a table, a search panel that slides in from the top, a
 * mini player at the foot, and overlays for the empty state, announcements and short
 * confirmations. Filter changes and pulls go to the shared RecordingsManager as refreshes, while
 * search text and list edits go to the view model. Its items come back through one subscription
 * that updates the empty state first and the table second. Activity events and store notifications
 * lock and unlock the filter around a refresh. The layout must be built before anything is bound,
 * and the view model must be set before the view loads.
 */
#include "QuorvoRecordingsList/RecordingsListViewController.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <limits>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoPlayerScreens/PlayerRoutes.hpp"
#include "QuorvoRecordings/RecordingsManager.hpp"
#include "QuorvoRecordingsList/RecordingListTableViewCell.hpp"
#include "QuorvoRecordingsList/RecordingsTableViewController.hpp"
#include "QuorvoRecordingsList/RecordingRowActions.hpp"
#include "QuorvoRecordingsList/SyncTableViewCell.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/DurationText.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/rx/ControlBridges.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ShapeLayer.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings {

namespace pui = platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;
using platform::rx::Unit;
using quorvo::ui::anchor;
using quorvo::ui::colorFromHex;
using quorvo::ui::localized;

namespace {

// The empty state: the picture's largest side and how far its centre is
// raised, how far the title comes up over the picture and the gap above the
// information.
constexpr double kEmptyStatePicture = 201;
// Negative because y grows downwards: a constant of -10 puts the picture's centre 10 points above
// the middle of the empty state.
constexpr double kEmptyStatePictureRaise = -10;
// Holds for the full 201-point picture. fitEmptyStatePicture scales it with the side, so a picture
// of 100.5 points is overlapped by 5.
constexpr double kEmptyStateTitleOverlap = -10;
constexpr double kEmptyStateInfoGap = 28;

// Given to the row at index 0 in UI tests only; configureCell clears it from the other rows.
constexpr std::string_view firstCellIdentifier = "RecordingsTableViewFirstCell";

/// One filter segment: the event it reports, the kind it shows, its empty state.
struct Segment {
    // Empty for the events segment, which is shown without reporting anything.
    std::optional<AnalyticsEvent> event;
    // Written to the store's recordingType before the refresh that follows a filter change.
    sdk::RecordingType type;
    const char* image;
    // Joined to the three empty-state text keys, so "_calls" turns "label.empty_state_title" into
    // "label.empty_state_title_calls".
    const char* suffix;
};

// The control's index picks the entry, so the order must match the titles inserted in setupLayout.
// Adding an entry also means widening the 0 to 3 range test in tabChanged.
constexpr Segment segments[] = {
    {AnalyticsEvent::screenMain, sdk::RecordingType::all, "emptyStateAll", "_all"},
    {AnalyticsEvent::recordingTab, sdk::RecordingType::phoneRecording, "emptyStateCall", "_calls"},
    {AnalyticsEvent::memoTab, sdk::RecordingType::voiceRecording, "emptyStateMemo", "_memos"},
    {std::nullopt, sdk::RecordingType::event, "emptyStateEvent", "_events"},
};

std::shared_ptr<pui::Label> makeLabel(pui::Font font, pui::Color color) {
    auto label = std::make_shared<pui::Label>();
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// Falls back to the system font at the same size when the named font can't be found, so callers
// get a usable font either way.
pui::Font namedFont(std::string_view name, double size) {
    return pui::Font::named(name, size).value_or(pui::Font::systemFont(size));
}

// The insets take 10 points off each side, which leaves a 20 by 20 picture inside the 40 by 40
// button the layout asks for, while the whole 40 points can be tapped.
std::shared_ptr<pui::Button> makeHeaderButton(const char* image, std::string identifier) {
    auto button = std::make_shared<pui::Button>();
    button->setImage(pui::Image::named(image));
    button->setImageEdgeInsets({10, 10, 10, 10});
    button->setAccessibilityIdentifier(std::move(identifier));
    return button;
}

/// Whether the system is `major`.`minor` or later.
bool systemVersionAtLeast(int major, int minor) {
    const std::string version =
        platform::readDeviceProfile([](const platform::DeviceProfile& profile) { return profile.systemVersion; });
    // Parts that are missing count as zero, so a version of "15" is compared as 15.0.
    int parts[2] = {0, 0};
    const char* at = version.data();
    const char* end = version.data() + version.size();
    // Reads two numbers at most: "14.4.1" gives 14 and 4, and the rest is ignored.
    for (int& part : parts) {
        auto [next, error] = std::from_chars(at, end, part);
        // On a failed parse from_chars leaves the number as it was, so text that isn't a number
        // keeps its zero and ends the reading.
        if (error != std::errc()) break;
        at = next;
        if (at == end || *at != '.') break;
        ++at;
    }
    // The minor number counts only when the major ones are equal. Against 14.5, version 15.0
    // passes because 15 > 14, and 14.4 fails because 4 < 5.
    return parts[0] > major || (parts[0] == major && parts[1] >= minor);
}

/// The message key of a change of a list count.
std::string_view categoryChangeKey(std::size_t before, std::size_t after) {
    // Only the sizes are compared. Going from 1 list to 2 reads as added, and swapping one list
    // for another, 2 to 2, reads as modified.
    if (before < after) return "alert.recording_category_added";
    if (after < before) return "alert.recording_category_removed";
    return "alert.recording_category_modified";
}

}  // namespace

// Sets the view model right after construction, because viewDidLoad reaches it through model(),
// which stops the program when it is missing.
std::shared_ptr<RecordingsListViewController> makeRecordingsListScreen() {
    auto screen = std::make_shared<RecordingsListViewController>();
    screen->viewModel = RecordingsListViewModel::make(std::make_shared<FolderService>(sdk::QuorvoSDK::shared()));
    return screen;
}

// Gives back the tokens collected by addObservers. The handlers hold the screen weakly, so one
// that still fires during teardown finds nothing to call.
RecordingsListViewController::~RecordingsListViewController() {
    auto center = platform::NotificationCenter::defaultCenter();
    for (const auto& token : observers_) center->removeObserver(token);
}

// Turns a forgotten view model into an immediate stop with a clear message, so callers can use the
// reference without a null test.
RecordingsListViewModel& RecordingsListViewController::model() const {
    if (!viewModel) platform::fatalError("RecordingsListViewController: the view model is set before the view loads");
    return *viewModel;
}

double RecordingsListViewController::bottomSafeAreaInset() const { return KeyboardBand::bottomInset(); }

// Locks the filter while work is under way, so a second type can't be picked in the middle of a
// refresh. Starts are not counted: the first endActivity unlocks it however many starts came
// before, and a path that never reaches endActivity leaves the filter locked.
void RecordingsListViewController::startActivity() {
    segmentedControl->setUserInteractionEnabled(false);
    activityIndicator->startAnimating();
}

void RecordingsListViewController::endActivity() {
    segmentedControl->setUserInteractionEnabled(true);
    activityIndicator->stopAnimating();
}

void RecordingsListViewController::trackRowEvent(AnalyticsEvent event) const { trackRecordingRowEvent(event); }

// ---- Life cycle

void RecordingsListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(colorFromHex("1C1C1E"));
    // Must come first: the two binding calls below subscribe to controls and fill a table that are
    // created here.
    setupLayout();
    bindViewModel();
    bindTable();
    formatter.setDateStyle(platform::DateFormatter::Style::medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::short_);
    model().loadLists();
    auto self = sharedAs<RecordingsListViewController>();
    // Waits for the next turn of the main queue, when the subscriptions made above are in place.
    // The block holds the screen strongly, so it stays alive until the block has run.
    platform::DispatchQueue::main().async([self] {
        self->model().onStartedActivity.onNext(Unit{});
        auto store = RecordingsManager::shared();
        // Stored ahead of the refresh, so that the refresh can't start under another type.
        store->recordingType = sdk::RecordingType::all;
        store->refresh(false);
    });
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::screenMain);
}

void RecordingsListViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Repeated at each appearance because the bar belongs to the navigation controller, and
    // another screen on its stack may have shown it in the meantime.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
    // On the first appearance the observers are added only further down, so the notice that a
    // refresh began may have been missed. The flag is read here to show the spinner anyway.
    if (RecordingsManager::shared()->isRefreshing) {
        auto self = sharedAs<RecordingsListViewController>();
        platform::DispatchQueue::main().async([self] { self->startActivity(); });
    }
    if (audioPlayer->skipForwardButton) audioPlayer->skipForwardButton->restoreValue();
    if (audioPlayer->skipBackButton) audioPlayer->skipBackButton->restoreValue();
    auto engine = player::AudioPlayerManager::shared();
    refreshMiniPlayerTexts(*audioPlayer);
    // A recording of one second or less doesn't start the playing indicator, and neither does a
    // paused one.
    if (engine->player && engine->player->duration() > 1) {
        if (engine->player->isPlaying() && audioPlayer->playingIndicatorView)
            audioPlayer->playingIndicatorView->startAnimating();
    }
    addObservers();
    auto self = sharedAs<RecordingsListViewController>();
    // Asked one second after each appearance. The closure keeps the screen alive for that second
    // even if it is closed meanwhile.
    quorvo::ui::delay(1, [self] { self->showAllowTrackingIfNeeded(); });
}

void RecordingsListViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    auto self = sharedAs<RecordingsListViewController>();
    // May run at each appearance without repeating itself, since showAnnouncementIfNeeded stores
    // the version it has dealt with.
    quorvo::ui::delay(1, [self] { self->showAnnouncementIfNeeded(); });
}

// ---- Layout

void RecordingsListViewController::setupLayout() {
    auto& root = *view();
    // Returns the view with its own type, so a member can be assigned in the same statement. The
    // order of these calls is also the stacking order: a view added later lies above the earlier
    // ones.
    auto add = [&root](auto view) {
        root.addSubview(view);
        return view;
    };
    // For the closures stored in the subviews. A strong pointer there would make a ring from
    // screen to view to closure and back, and the screen would never be destroyed.
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();

    titleLabel = add(makeLabel(namedFont("SFProDisplay-Bold", 34), pui::Color::white()));
    titleLabel->setText(localized("label.recordings"));
    titleLabel->setAccessibilityIdentifier("RecordingsTitle");
    anchor(*titleLabel, {.top = root.safeAreaLayoutGuide().topAnchor(),
                         .paddingTop = 68,
                         .leading = root.leadingAnchor(),
                         .paddingLeading = 16});
    // Its one line's height, so that everything hanging below the title
    // (the header buttons, the filter, the table) is placed from it.
    titleLabel->heightAnchor().constraint(titleLabel->intrinsicContentSize().height)->setActive(true);

    // The header buttons are chained from the trailing edge inwards: this one hangs on the edge,
    // the analytics button on this one, and the search button on that. They must be created in
    // this order, as each needs its neighbour's anchor.
    favoritesButton = add(makeHeaderButton("favoritesListIcon", "RecordingsListsButton"));
    anchor(*favoritesButton, {.bottom = titleLabel->bottomAnchor(),
                              .trailing = root.trailingAnchor(),
                              .paddingTrailing = 6,
                              .width = 40,
                              .height = 40});
    analyticsButton = add(makeHeaderButton("analyticsIcon", "RecordingsAnalyticsButton"));
    anchor(*analyticsButton, {.bottom = titleLabel->bottomAnchor(),
                              .trailing = favoritesButton->leadingAnchor(),
                              .paddingTrailing = 2,
                              .width = 40,
                              .height = 40});
    searchButton = add(makeHeaderButton("iconSearch", "RecordingsSearchButton"));
    searchButton->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->searchButtonTapped();
        },
        pui::ControlEvent::touchUpInside);
    anchor(*searchButton, {.bottom = titleLabel->bottomAnchor(),
                           .trailing = analyticsButton->leadingAnchor(),
                           .paddingTrailing = 2,
                           .width = 40,
                           .height = 40});
    // On a narrow screen the title ends before the buttons, its text shrunk
    // to the room there is.
    titleLabel->trailingAnchor().constraintLessThanOrEqual(searchButton->leadingAnchor(), -8.0)->setActive(true);
    // The three buttons take 6 + 40 + 2 + 40 + 2 + 40 = 130 points from the trailing edge, and the
    // gap is 8. A 320-point screen thus leaves 320 - 138 - 16 = 166 points for the title, whose
    // 34-point font may shrink to 17.
    titleLabel->adjustsFontSizeToFitWidth = true;
    titleLabel->minimumScaleFactor = 0.5;
    settingsButton = add(makeHeaderButton("iconSettings", "RecordingsSettingsButton"));
    // Uses the room the title's 68-point top padding leaves. With a title h points high, this
    // button starts 68 + h - 40 - 15 - 40 = h - 27 points below the top of the safe area.
    anchor(*settingsButton, {.bottom = favoritesButton->topAnchor(),
                             .paddingBottom = 15,
                             .trailing = root.trailingAnchor(),
                             .paddingTrailing = 6,
                             .width = 40,
                             .height = 40});

    segmentedControl = add(std::make_shared<pui::SegmentedControl>());
    // Passing the current count as the position appends each title, so the indices run 0 to 3 in
    // the order of the segments table.
    for (const auto* title : {"label.all", "label.calls", "label.memos", "label.events"})
        segmentedControl->insertSegment(localized(title), segmentedControl->numberOfSegments(), false);
    // Chosen before the subscription at the end of this method, which takes the control's current
    // index as its first value.
    segmentedControl->setSelectedSegmentIndex(0);
    segmentedControl->setAccessibilityIdentifier("RecordingsSegmentedControl");
    anchor(*segmentedControl, {.top = titleLabel->bottomAnchor(),
                               .paddingTop = 25,
                               .leading = root.leadingAnchor(),
                               .paddingLeading = 18,
                               .trailing = root.trailingAnchor(),
                               .paddingTrailing = 18,
                               .height = 28});

    tableView = add(std::make_shared<pui::TableView>());
    tableView->setAccessibilityIdentifier("RecordingsTableView");
    tableView->alwaysBounceVertical = true;  // an empty table can be pulled
    tableView->setBackgroundColor(pui::Color::clear());
    // An empty footer keeps the table from drawing separator lines for blank rows below the last
    // one.
    tableView->setTableFooterView(std::make_shared<pui::View>());
    tableView->separatorInset = {0, 20, 0, 20};
    tableView->separatorColor = colorFromHex("474747");
    tableView->setContentInset({0, 0, 117, 0});
    // Only a starting guess for rows that size themselves; estimatedHeightForRow hands the same
    // value back to the table.
    tableView->setEstimatedRowHeight(80);
    tableView->setRowHeight(pui::automaticDimension);
    tableView->registerCell<RecordingListTableViewCell>(std::string(RecordingListTableViewCell::reuseIdentifier));
    registerRecordingsListInterfaceFiles();
    tableView->registerCellNib(std::string(SyncTableViewCell::nibName), std::string(SyncTableViewCell::reuseIdentifier));
    anchor(*tableView, {.top = segmentedControl->bottomAnchor(),
                        .paddingTop = 32,
                        .bottom = root.safeAreaLayoutGuide().bottomAnchor(),
                        .leading = root.leadingAnchor(),
                        .trailing = root.trailingAnchor()});

    activityIndicator = add(std::make_shared<pui::ActivityIndicatorView>(pui::ActivityIndicatorViewStyle::whiteLarge));
    // Lets startActivity and endActivity simply start and stop the spinner without also showing or
    // hiding it.
    activityIndicator->setHidesWhenStopped(true);
    activityIndicator->color = pui::Color::white();
    activityIndicator->setAccessibilityIdentifier("RecordingsActivityIndicator");

    audioPlayer = add(std::make_shared<player::AudioPlayer>());
    anchor(*audioPlayer, {.leading = root.leadingAnchor(), .trailing = root.trailingAnchor(), .height = audioPlayerHeight});
    // Above the tab bar when shown (the safe area ends at its top); hidden
    // until the first slide in.
    audioPlayer->setHidden(true);
    // Kept as a member because the bar is moved by changing this constant; showAudioPlayer and
    // hideAudioPlayer pass it to the slide helper.
    audioPlayerBottomConstraint = audioPlayer->bottomAnchor().constraint(root.safeAreaLayoutGuide().bottomAnchor(),
                                                                         audioPlayerHiddenConstant);
    audioPlayerBottomConstraint->setActive(true);

    keyboardSpacerView = add(std::make_shared<pui::View>());
    anchor(*keyboardSpacerView, {.bottom = root.bottomAnchor(), .leading = root.leadingAnchor(), .trailing = root.trailingAnchor()});
    keyboardSpacerViewHeightConstraint = keyboardSpacerView->heightAnchor().constraint(16.0);
    keyboardSpacerViewHeightConstraint->setActive(true);

    searchView = add(std::make_shared<pui::View>());
    searchView->setBackgroundColor(pui::Color::black());
    searchView->setAccessibilityIdentifier("RecordingsSearchView");
    // The height depends on whether the screen has a bottom safe area. searchButtonTapped moves
    // the panel by the same 220 or 200 points, so the two places must change together.
    anchor(*searchView, {.leading = root.leadingAnchor(),
                         .trailing = root.trailingAnchor(),
                         .height = bottomSafeAreaInset() > 0 ? 220.0 : 200.0});
    // With a constant of 0 the panel's foot sits on the top edge of the screen, and the whole
    // panel lies out of sight above it. Raising the constant to the panel's height brings it
    // exactly into view.
    searchViewBottomConstraint = searchView->bottomAnchor().constraint(root.topAnchor(), 0);
    searchViewBottomConstraint->setActive(true);

    searchBar = std::make_shared<pui::SearchBar>();
    searchView->addSubview(searchBar);
    searchBar->barTintColor = pui::Color::black();
    searchBar->delegate = weakAs<pui::SearchBarDelegate>();
    quorvo::ui::setLightGreyPlaceholder(searchBar->searchTextField(), localized("label.search"));
    searchBar->setShowsCancelButton(true);
    searchBar->setTintColor(pui::Color::white());
    searchBar->searchTextField().traits.returnKeyType = pui::ReturnKeyType::done;
    searchBar->setAccessibilityIdentifier("RecordingsSearchBar");
    // In the 200-point panel the bar runs from 87 to 127, the result label ends at 172 and the
    // bottom line lies from 176 to 177. The taller panel puts its 20 extra points between the bar
    // and the label.
    anchor(*searchBar, {.top = searchView->topAnchor(),
                        .paddingTop = 87,
                        .leading = searchView->leadingAnchor(),
                        .paddingLeading = 16,
                        .trailing = searchView->trailingAnchor(),
                        .paddingTrailing = 16,
                        .height = 40});

    const auto separatorColor = colorFromHex("545458").withAlphaComponent(0.65);
    topSeparatorView = std::make_shared<pui::View>();
    topSeparatorView->setBackgroundColor(separatorColor);
    searchView->addSubview(topSeparatorView);
    anchor(*topSeparatorView, {.bottom = searchBar->topAnchor(),
                               .paddingBottom = 6,
                               .leading = searchView->leadingAnchor(),
                               .trailing = searchView->trailingAnchor(),
                               .height = 1});
    bottomSeparatorView = std::make_shared<pui::View>();
    bottomSeparatorView->setBackgroundColor(separatorColor);
    searchView->addSubview(bottomSeparatorView);
    anchor(*bottomSeparatorView, {.bottom = searchView->bottomAnchor(),
                                  .paddingBottom = 23,
                                  .leading = searchView->leadingAnchor(),
                                  .trailing = searchView->trailingAnchor(),
                                  .height = 1});
    searchResultLabel = makeLabel(pui::Font::systemFont(15), pui::Color::white());
    searchResultLabel->setAccessibilityIdentifier("RecordingsSearchResults");
    searchView->addSubview(searchResultLabel);
    anchor(*searchResultLabel, {.bottom = bottomSeparatorView->topAnchor(),
                                .paddingBottom = 4,
                                .leading = searchView->leadingAnchor(),
                                .paddingLeading = 16});

    // Made after the separators: making it clears the top separator, so only
    // the bottom one shows.
    emptyStateView = add(std::make_shared<pui::View>());
    emptyStateView->setHidden(true);
    emptyStateView->setAccessibilityIdentifier("RecordingsEmptyState");
    // It lies over the table and only shows texts: touches pass through to
    // the table, so pulling to refresh works on an empty library too.
    emptyStateView->setUserInteractionEnabled(false);
    topSeparatorView->setBackgroundColor(pui::Color::clear());
    anchor(*emptyStateView, {.top = segmentedControl->bottomAnchor(),
                             .paddingTop = 20,
                             .bottom = root.safeAreaLayoutGuide().bottomAnchor(),
                             .paddingBottom = 77,
                             .leading = root.leadingAnchor(),
                             .trailing = root.trailingAnchor()});
    emptyStateImageView = std::make_shared<pui::ImageView>();
    emptyStateImageView->contentMode = pui::ContentMode::scaleAspectFit;
    emptyStateImageView->setImage(pui::Image::named("emptyStateAll"));
    emptyStateImageView->setAccessibilityIdentifier("RecordingsEmptyStateImage");
    emptyStateView->addSubview(emptyStateImageView);
    // The picture is 201 points square where the empty state has the room;
    // on a short screen it shrinks (fitEmptyStatePicture).
    emptyStateImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    emptyStatePictureCentre =
        emptyStateImageView->centerYAnchor().constraint(emptyStateView->centerYAnchor(), kEmptyStatePictureRaise);
    // Two constraints that must stay equal to keep the picture square. fitEmptyStatePicture writes
    // the same side to both and reads only the first to see whether anything changed.
    emptyStatePictureSize = {emptyStateImageView->widthAnchor().constraint(kEmptyStatePicture),
                             emptyStateImageView->heightAnchor().constraint(kEmptyStatePicture)};
    pui::LayoutConstraint::activate(
        {emptyStateImageView->centerXAnchor().constraint(emptyStateView->centerXAnchor()),
         emptyStatePictureCentre, emptyStatePictureSize[0], emptyStatePictureSize[1]});
    // The starting texts are those of the unfiltered list; tabChanged replaces them with the texts
    // of the chosen segment.
    auto emptyLabel = [&](std::string_view font, double size, const char* color, const char* key, const char* id) {
        auto label = makeLabel(namedFont(font, size), colorFromHex(color));
        label->setText(localized(key));
        label->textAlignment = pui::TextAlignment::center;
        // Zero means no limit on lines, so a long translation wraps. The picture then gives up
        // height for it in fitEmptyStatePicture.
        label->setNumberOfLines(0);
        label->setAccessibilityIdentifier(id);
        emptyStateView->addSubview(label);
        return label;
    };
    emptyStateTitleLabel = emptyLabel("SFProDisplay-Medium", 18, "CCCCCC", "label.empty_state_title_all",
                                      "RecordingsEmptyStateTitle");
    emptyStateSubtitleLabel = emptyLabel("SFProDisplay-Regular", 16, "8E8E93", "label.empty_state_subtitle_all",
                                         "RecordingsEmptyStateSubtitle");
    emptyStateInfoLabel = emptyLabel("SFProDisplay-Regular", 16, "8E8E93", "label.empty_state_info_all",
                                     "RecordingsEmptyStateInfo");
    // Only the foot is pinned, so a longer subtitle grows upwards, away from the picture. The two
    // 20-point margins are the 40 that fitEmptyStatePicture takes off the width when it measures
    // this text.
    anchor(*emptyStateSubtitleLabel, {.bottom = emptyStateImageView->topAnchor(),
                                      .leading = root.leadingAnchor(),
                                      .paddingLeading = 20,
                                      .trailing = root.trailingAnchor(),
                                      .paddingTrailing = 20});
    // The title comes up over the picture's lower margin, by as much less
    // as the picture is drawn smaller.
    emptyStateTitleTop = emptyStateTitleLabel->topAnchor().constraint(emptyStateImageView->bottomAnchor(),
                                                                      kEmptyStateTitleOverlap);
    emptyStateTitleTop->setActive(true);
    // Margins of 40 on both sides match the 80 taken off the width when the title is measured. If
    // one changes without the other, the measured height no longer fits the lines that are drawn.
    anchor(*emptyStateTitleLabel, {.leading = root.leadingAnchor(),
                                   .paddingLeading = 40,
                                   .trailing = root.trailingAnchor(),
                                   .paddingTrailing = 40});
    anchor(*emptyStateInfoLabel, {.top = emptyStateTitleLabel->bottomAnchor(),
                                  .paddingTop = kEmptyStateInfoGap,
                                  .leading = root.leadingAnchor(),
                                  .paddingLeading = 20,
                                  .trailing = root.trailingAnchor(),
                                  .paddingTrailing = 20});

    announcementView = add(std::make_shared<AnnouncementView>());
    announcementView->setHidden(true);
    announcementView->onDismiss = [weak] {
        if (auto self = weak.lock()) self->hideAnnouncement();
    };
    announcementView->onContinue = [weak] {
        // The strip starts to slide away before the view model is told to open the announcement.
        if (auto self = weak.lock()) self->hideAnnouncement();
        if (auto self = weak.lock()) self->model().onShowAnnouncement.onNext(Unit{});
    };
    anchor(*announcementView, {.leading = root.leadingAnchor(), .trailing = root.trailingAnchor(), .height = 208});
    // Hung from the top edge like the search panel: the hidden constant keeps the strip out of
    // view, and showAnnouncementIfNeeded animates to the shown one.
    announcementViewBottomConstraint =
        announcementView->bottomAnchor().constraint(root.topAnchor(), announcementHiddenConstant);
    announcementViewBottomConstraint->setActive(true);

    // Moves the panel above the views added so far, announcement strip included. The spinner is
    // then raised above the panel, and the toast goes on top because it is added after both.
    root.bringSubviewToFront(searchView.get());
    // Above the search panel: the spinner and the toast.
    root.bringSubviewToFront(activityIndicator.get());
    quorvo::ui::centerInView(*activityIndicator, root);
    confirmationView = add(std::make_shared<quorvo::ui::ConfirmationView>());
    confirmationView->setupLayout();
    // Starts both hidden and fully transparent. showConfirmation undoes both, and the fade
    // restores them in turn, alpha first and then the hidden flag.
    confirmationView->setHidden(true);
    confirmationView->setAlpha(0);
    confirmationView->setAccessibilityIdentifier("RecordingsConfirmation");
    quorvo::ui::centerInView(*confirmationView, root);

    // Needs the mini player, the spacer view and its height constraint, so it can't move up before
    // they are made.
    setupKeyboardSpacer();

    // The filter: the control's index now (the first filter applies at
    // once), then at most one change per 300 ms, the latest winning.
    platform::rx::selectedSegmentIndex(segmentedControl)
        .throttle(std::chrono::milliseconds(300), true, platform::rx::MainScheduler::instance())
        .subscribe([weak](const long& index) {
            // The first value may arrive during the subscription itself, and tabChanged writes to
            // the empty-state views, so this stays the last step of the layout.
            if (auto self = weak.lock()) self->tabChanged(index);
        })
        .disposed(disposeBag);
}

void RecordingsListViewController::viewDidLayoutSubviews() {
    ui::BaseViewController::viewDidLayoutSubviews();
    // Done after each layout pass because the empty state's height and the screen's width are
    // known only then, and both change when the screen is resized.
    fitEmptyStatePicture();
}

// The picture stands centred, a little raised, with the subtitle above it
// and the title and the information below: its side is the largest, up to
// 201 points, that leaves both inside the empty state's height.
void RecordingsListViewController::fitEmptyStatePicture() {
    // A layout pass may come before setupLayout has stored these constraints.
    if (!emptyStateView || !emptyStatePictureSize[0] || !emptyStatePictureCentre || !emptyStateTitleTop) return;
    const double height = emptyStateView->bounds().height();
    // Without a height there is nothing to fit yet; going on would shrink the picture to nothing.
    if (height <= 0) return;
    // Each text's height at its width (the screen's less its margins).
    const double width = view()->bounds().width();
    // The height is left unlimited so the label reports all its wrapped lines. The width is held
    // at zero or more for a view narrower than the margins, such as one not yet sized.
    const auto textHeight = [](const pui::Label& label, double within) {
        return label.sizeThatFits({std::max(0.0, within), std::numeric_limits<double>::max()}).height;
    };
    const double above = textHeight(*emptyStateSubtitleLabel, width - 40);
    const double below = textHeight(*emptyStateTitleLabel, width - 80) + kEmptyStateInfoGap +
                         textHeight(*emptyStateInfoLabel, width - 40);
    // The subtitle, the picture, the title (up over the picture by the
    // overlap at the picture's scale) and the information fit the height
    // one under the other; the picture stands a little above the centre
    // where they leave it room, else as near there as they allow.
    const double overlapPerPoint = kEmptyStateTitleOverlap / kEmptyStatePicture;
    // The overlap is -10 / 201 of the side, so each point of picture costs about 0.95 points of
    // height. With a height of 300, 40 above and 100 below, the side is 160 / 0.95, about 168.4;
    // with a height of 400 it would be 273.6 and is cut to 201. Texts taller than the whole area
    // give 0.
    const double side = std::clamp((height - above - below) / (1 + overlapPerPoint), 0.0, kEmptyStatePicture);
    // The smallest offset from the centre that still leaves the subtitle inside the top edge. With
    // a height of 400 and a side of 201 it is 40 + 100.5 - 200 = -59.5.
    const double highest = above + side / 2 - height / 2;
    // The largest offset that still leaves the title and information inside the bottom edge. In
    // the same example it is 200 - 100.5 + 10 - 100 = 9.5, so the wanted -10 lies between the two
    // and is kept.
    const double lowest = height / 2 - side / 2 - overlapPerPoint * side - below;
    // The bounds are sorted because std::clamp needs the lower one first. They cross when the
    // texts alone are taller than the area, and rounding can cross them when the fit is exact. At
    // a height of 300 both come to about -25.8, which leaves that one position.
    const double raise = std::clamp(kEmptyStatePictureRaise, std::min(highest, lowest), std::max(highest, lowest));
    // Ends the cycle: new constants ask for another layout pass, which calls this method again.
    // Once side and offset are within half a point of what is set, nothing is written and no
    // further pass is asked for.
    if (std::abs(emptyStatePictureSize[0]->constant() - side) < 0.5 &&
        std::abs(emptyStatePictureCentre->constant() - raise) < 0.5)
        return;
    for (const auto& constraint : emptyStatePictureSize) constraint->setConstant(side);
    emptyStatePictureCentre->setConstant(raise);
    // Scaled with the picture, so at a side of 168.4 the title comes up by about 8.4 points
    // instead of 10.
    emptyStateTitleTop->setConstant(overlapPerPoint * side);
    view()->setNeedsLayout();
}

void RecordingsListViewController::setupKeyboardSpacer() {
    // A KeyboardBand is built afresh from these four members for each call, here and in the
    // keyboard handlers, so nothing may be stored in the band itself between showing and hiding.
    KeyboardBand{view(), keyboardSpacerView, keyboardSpacerViewHeightConstraint, keyboardOverlap}.prepare();
    addTopHairline(*audioPlayer, view()->bounds().size.width);
}

// ---- Outputs and buttons

void RecordingsListViewController::bindViewModel() {
    auto& vm = model();
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
    // Wraps an action on the screen as a subscriber that ignores whatever value is sent, so one
    // form serves taps and subjects alike. Nothing runs once the screen is gone.
    auto on = [weak](auto action) {
        return [weak, action](const auto&...) {
            if (auto self = weak.lock()) action(*self);
        };
    };
    platform::rx::tap(settingsButton).subscribe(on([](auto& self) { self.model().onShowSettings.onNext(Unit{}); })).disposed(disposeBag);
    platform::rx::tap(favoritesButton)
        .subscribe(on([](auto& self) {
            AnalyticsManager::shared()->trackEvent(AnalyticsEvent::folderCTA);
            self.model().onShowFavoritesLists.onNext(Unit{});
        }))
        .disposed(disposeBag);
    platform::rx::tap(analyticsButton).subscribe(on([](auto& self) { self.model().onShowAnalytics.onNext(Unit{}); })).disposed(disposeBag);

    // This class sends these events as well as hearing them: tabChanged and reloadCurrentFilter
    // push onStartedActivity, and the filter is locked here in answer.
    vm.onStartedActivity.subscribe(on([](auto& self) { self.startActivity(); })).disposed(disposeBag);
    vm.onEndedActivity.subscribe(on([](auto& self) { self.endActivity(); })).disposed(disposeBag);
    vm.onError
        .subscribe([weak](const std::string& text) {
            if (auto self = weak.lock()) {
                // A failure ends the work too; without this the filter would stay locked and the
                // spinner would go on behind the banner.
                self->endActivity();
                quorvo::ui::AlertManager::shared().showBanner(text);
            }
        })
        .disposed(disposeBag);
    vm.onCategoryRemoved
        .subscribe([weak](const std::string& name) {
            auto self = weak.lock();
            if (!self) return;
            self->endActivity();
            // As `showConfirmation`, but the fade holds the screen weakly.
            auto& toast = *self->confirmationView;
            toast.message = "Removed from " + name;
            toast.messageLabel().setText(toast.message);
            toast.setHidden(false);
            toast.setAlpha(1);
            quorvo::ui::delay(1.5, [weak] {
                if (auto screen = weak.lock()) {
                    // The toast is copied out of the screen, so the half-second fade can finish
                    // even if the screen goes away while it runs.
                    auto toastView = screen->confirmationView;
                    pui::View::animate(
                        0.5, [toastView] { toastView->setAlpha(0); toastView->layoutIfNeeded(); },
                        [toastView](bool) { toastView->setHidden(true); });
                }
            });
        })
        .disposed(disposeBag);

    bindMiniPlayer(
        *audioPlayer, [weak]() -> std::shared_ptr<pui::ViewController> { return weak.lock(); },
        [weak] {
            auto self = weak.lock();
            // Nothing to open until play has been called with a recording.
            if (self && self->currentlyPlayingRecording) self->model().onShowAudioPlayer.onNext(Unit{});
        },
        [weak] {
            if (auto self = weak.lock()) self->hideAudioPlayer();
        });
}

// ---- Filter, sections, search

void RecordingsListViewController::tabChanged(long index) {
    // An index outside the table, such as -1 for no selection, is treated as the first segment.
    const Segment& segment = segments[index >= 0 && index <= 3 ? index : 0];
    // Hidden until the new results arrive, so the texts set below don't show over the rows of the
    // previous filter. sectionsDidChange decides whether to show it again.
    emptyStateView->setHidden(true);
    if (segment.event) AnalyticsManager::shared()->trackEvent(*segment.event);
    emptyStateImageView->setImage(pui::Image::named(segment.image));
    emptyStateSubtitleLabel->setText(localized(std::string("label.empty_state_subtitle") + segment.suffix));
    emptyStateTitleLabel->setText(localized(std::string("label.empty_state_title") + segment.suffix));
    emptyStateInfoLabel->setText(localized(std::string("label.empty_state_info") + segment.suffix));
    // Sent before the refresh, so that the filter is already locked when the store starts its
    // work.
    model().onStartedActivity.onNext(Unit{});
    auto store = RecordingsManager::shared();
    store->recordingType = segment.type;
    store->refresh(false);
}

void RecordingsListViewController::sectionsDidChange(const std::vector<RecordingSection>& sections) {
    // Only the first section is judged. No sections, a first section of the loading kind and a
    // recording section without items all count as empty.
    const bool hasCalls = !sections.empty() && sections.front().kind() == RecordingSection::Kind::recording &&
                          !sections.front().items().empty();
    emptyStateView->setHidden(hasCalls);
    if (!sections.empty())
        searchResultLabel->setText(
            localized("label.search_results", {std::to_string(sections.front().items().size())}));
}

void RecordingsListViewController::searchButtonTapped() {
    // Equal to the panel's height from setupLayout, which puts its top edge on the top edge of the
    // screen.
    const double shown = bottomSafeAreaInset() > 0 ? 220 : 200;
    auto root = view();
    // The layout pass belongs inside the animation block: changing a constant moves nothing by
    // itself, and a pass left for later would make the panel jump into place.
    pui::View::animate(0.3, [this, shown, root] {
        searchViewBottomConstraint->setConstant(shown);
        root->layoutIfNeeded();
    });
}

void RecordingsListViewController::textDidChange(pui::SearchBar&, const std::string& text) {
    // Stays set when the text is deleted by hand; only cancel clears it. While it is set, the
    // loading row asks for no further page and a pull doesn't refresh.
    isSearchActive = true;
    model().updateItems(text);
}

// Only puts the keyboard away, since textDidChange has already filtered the list at each change of
// the text.
void RecordingsListViewController::searchButtonClicked(pui::SearchBar& bar) { bar.resignFirstResponder(); }

void RecordingsListViewController::cancelButtonClicked(pui::SearchBar& bar) {
    auto root = view();
    pui::View::animate(0.3, [this, root] {
        searchViewBottomConstraint->setConstant(0);
        root->layoutIfNeeded();
    });
    // The search is undone explicitly here, without relying on the bar to report the text being
    // cleared on the next line.
    model().updateItems("");
    bar.setText("");
    bar.resignFirstResponder();
    // Cleared last: had setText reported a change, textDidChange would have set the flag again.
    isSearchActive = false;
}

void RecordingsListViewController::keyboardWillShow(const platform::Notification& notification) {
    // Built before the wait and copied into the block, which therefore works on the band's own
    // views and doesn't need the screen.
    const KeyboardBand band{view(), keyboardSpacerView, keyboardSpacerViewHeightConstraint, keyboardOverlap};
    platform::DispatchQueue::main().async([band, notification] {
        // Tested when the block runs, not when the notification arrives, so a review prompt that
        // appeared in between is noticed. The spacer is left alone while it is up.
        if (managers::QvoReviewManager::shared()->isPresented) return;
        band.show(notification);
    });
}

void RecordingsListViewController::keyboardWillHide(const platform::Notification&) {
    KeyboardBand{view(), keyboardSpacerView, keyboardSpacerViewHeightConstraint, keyboardOverlap}.willHide();
}

void RecordingsListViewController::keyboardDidHide(const platform::Notification&) {
    KeyboardBand{view(), keyboardSpacerView, keyboardSpacerViewHeightConstraint, keyboardOverlap}.didHide();
}

// ---- Table

void RecordingsListViewController::bindTable() {
    tableView->setDelegate(weakAs<pui::TableViewDelegate>());
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
    dataSource = std::make_shared<DataSource>(
        [weak](DataSource& source, pui::TableView& table, pui::IndexPath path, const sdk::Call&) {
            auto self = weak.lock();
            const auto& section = source[path.section];
            // The table must get a cell even when the screen is already gone, so one of the right
            // kind is returned without being filled in.
            if (!self) {
                const auto id = section.kind() == RecordingSection::Kind::loading
                                    ? SyncTableViewCell::reuseIdentifier
                                    : RecordingListTableViewCell::reuseIdentifier;
                return table.dequeueReusableCell(std::string(id), path);
            }
            return self->configureCell(table, path, section);
        },
        platform::rx::TableAnimationConfiguration{pui::TableViewRowAnimation::fade, pui::TableViewRowAnimation::fade,
                                                  pui::TableViewRowAnimation::fade});
    // In place before the subscription below, whose first sections may be applied to the table at
    // once.
    tableView->setDataSource(dataSource);
    model()
        .items.subscribe([weak](const std::vector<RecordingSection>& sections) {
            auto self = weak.lock();
            if (!self) return;
            // The empty state and the result count are brought up to date before the rows begin to
            // fade in or out.
            self->sectionsDidChange(sections);
            self->dataSource->apply(*self->tableView, sections);
        })
        .disposed(disposeBag);
}

std::shared_ptr<pui::TableViewCell> RecordingsListViewController::configureCell(pui::TableView& table,
                                                                               pui::IndexPath path,
                                                                               const RecordingSection& section) {
    if (section.kind() == RecordingSection::Kind::loading) {
        auto cell = table.dequeueReusableCell(std::string(SyncTableViewCell::reuseIdentifier), path);
        // The enormous right inset pushes the separator line out of sight under the loading row.
        cell->separatorInset = pui::EdgeInsets{0, 0, 0, std::numeric_limits<double>::max()};
        return cell;
    }
    auto dequeued = table.dequeueReusableCell(std::string(RecordingListTableViewCell::reuseIdentifier), path);
    auto cell = std::dynamic_pointer_cast<RecordingListTableViewCell>(dequeued);
    // A cell of another class can't be configured, so the table gets a plain empty one instead of
    // a null pointer.
    if (!cell) return std::make_shared<pui::TableViewCell>();
    // A copy, which the closures below capture in turn. A tap then acts on the recording this row
    // showed, even if the list has changed since. The row must lie inside the section's items, as
    // it isn't checked here.
    const sdk::Call call = section.items()[std::size_t(path.row)];
    cell->configure(call);
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
    // Cells are reused, so the handlers are replaced at each configuration; otherwise a tap could
    // act on the recording the cell showed before.
    cell->onShouldPlayRecording = [weak, call](const platform::URL& url) {
        auto self = weak.lock();
        if (!self) return;
        self->trackRowEvent(AnalyticsEvent::selectRecording);
        // Comes before showFullScreenPlayer, which returns at once unless a recording has been
        // stored as playing.
        self->play(url, call);
        self->showFullScreenPlayer();
    };
    cell->onAddToFavorites = [weak, call] {
        if (auto self = weak.lock()) self->model().onShowAddToFavorites.onNext(call);
    };
    cell->onRemoveFromFavorites = [weak, call] {
        if (auto self = weak.lock()) self->showRemoveFromListSheet(call);
    };
    if (isUITesting() && path.row == 0) {
        cell->setAccessibilityIdentifier(std::string(firstCellIdentifier));
    } else {
        // Cleared, not just left alone, because a reused cell may still carry the first row's
        // identifier.
        cell->setAccessibilityIdentifier("");
    }
    const auto audio = call.audioRecording();
    // Lists may be kept on the call itself or, for memos, on its audio recording; either one marks
    // the row. An audio recording without a list field counts as having none.
    cell->hasCategory = !call.categories.empty() || (audio && audio->memoCategories && !audio->memoCategories->empty());
    cell->updateFavoriteButton();
    return cell;
}

// The recording is stored on the screen and on the engine before the file is loaded, and the bar
// is refreshed last so that it reads the newly loaded player. willDisplay later uses the stored
// recording to find the row to select.
void RecordingsListViewController::play(const std::optional<platform::URL>& url, const std::optional<sdk::Call>& call) {
    currentlyPlayingRecording = call;
    auto engine = player::AudioPlayerManager::shared();
    engine->call = call;
    engine->load(url);
    audioPlayer->refreshForLoadedPlayer();
}

void RecordingsListViewController::showFullScreenPlayer() {
    if (!currentlyPlayingRecording) return;
    model().onShowAudioPlayer.onNext(Unit{});
}

std::optional<double> RecordingsListViewController::estimatedHeightForRow(pui::TableView& table, pui::IndexPath) {
    // The automatic dimension: the table's own estimate.
    return table.estimatedRowHeight();
}

void RecordingsListViewController::willDisplay(pui::TableView& table, pui::TableViewCell& cell, pui::IndexPath path) {
    if (auto* sync = dynamic_cast<SyncTableViewCell*>(&cell)) {
        // While a search is active the loading row neither asks for another page nor spins.
        if (isSearchActive) return;
        // The next page is asked for just after the row appears. The closure captures nothing, so
        // the request goes out even if the row has scrolled away by then.
        quorvo::ui::delay(0.35, [] { RecordingsManager::shared()->downloadNextPage(); });
        sync->startAnimating();
    } else if (auto* row = dynamic_cast<RecordingListTableViewCell*>(&cell)) {
        // Rows coming back into view lose nothing: the one being played is selected again, without
        // animation or scrolling.
        if (row->recording && currentlyPlayingRecording && *currentlyPlayingRecording == *row->recording)
            table.selectRow(path, false, pui::TableViewScrollPosition::none);
    }
}

void RecordingsListViewController::didEndDisplaying(pui::TableView&, pui::TableViewCell& cell, pui::IndexPath) {
    if (auto* sync = dynamic_cast<SyncTableViewCell*>(&cell)) sync->stopAnimating();
}

std::shared_ptr<pui::SwipeActionsConfiguration> RecordingsListViewController::trailingSwipeActions(pui::TableView&,
                                                                                                  pui::IndexPath path) {
    if (path.section != 0) return nullptr;
    const auto& calls = model().recordings();
    // The row comes from the table but is looked up in the view model's own list, whose length may
    // differ for a moment. The negative test must come first, as the cast would turn -1 into a
    // huge number.
    if (path.row < 0 || std::size_t(path.row) >= calls.size()) return nullptr;
    const sdk::Call call = calls[std::size_t(path.row)];
    // A recording still being processed offers no swipe actions; one that doesn't say is taken as
    // finished.
    if (const auto audio = call.audioRecording(); audio && audio->isAudioProcessing.value_or(false)) return nullptr;
    trackRowEvent(AnalyticsEvent::swipeRecoding);
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
    auto remove = pui::ContextualAction::make(
        pui::ContextualActionStyle::destructive, localized("label.delete"),
        [weak, call](pui::ContextualAction&, pui::View&, std::function<void(bool)> done) {
            if (auto self = weak.lock()) {
                self->trackRowEvent(AnalyticsEvent::swipeDelete);
                self->deleteRecording(call, true);
            }
            // Reported even when the screen is gone, so that the table can close the swiped row.
            // It follows the request at once and doesn't wait for the answer to the confirmation.
            if (done) done(true);
        });
    remove->image = pui::Image::named("iconSwipeDelete");
    auto label = pui::ContextualAction::make(
        pui::ContextualActionStyle::destructive, localized("label.label"),
        [weak, call](pui::ContextualAction&, pui::View&, std::function<void(bool)> done) {
            if (auto self = weak.lock()) {
                self->trackRowEvent(AnalyticsEvent::swipeLabel);
                self->showLabelAlert(call);
            }
            if (done) done(true);
        });
    label->image = pui::Image::named("iconSwipeEdit");
    label->backgroundColor = pui::Color::lightGray();
    // The first action lies at the trailing edge, so delete is outermost and the label action
    // beside it.
    return pui::SwipeActionsConfiguration::make({remove, label});
}

// ---- Row actions

void RecordingsListViewController::deleteRecording(const sdk::Call& call, bool confirm) {
    // With confirm set, the method only asks, and the accepted answer calls it again with false.
    // That second call goes straight on to the deletion.
    if (confirm) {
        std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
        confirmRecordingDeletion([weak, call] {
            if (auto self = weak.lock()) self->deleteRecording(call, false);
        });
        return;
    }
    deleteRecordingUnloadingPlayer(call, [this] { hideAudioPlayer(); });
}

void RecordingsListViewController::showLabelAlert(const sdk::Call& call) {
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
    present(makeLabelRecordingAlert(call,
                                    [weak, call](const std::string& text) {
                                        // The visible list is changed at once, before the store is
                                        // told. The store is updated even if the screen has gone
                                        // while the alert was open.
                                        if (auto self = weak.lock()) self->applyLabel(text, call);
                                        RecordingsManager::shared()->updateRecording(call, text);
                                    }),
            true);
}

void RecordingsListViewController::applyLabel(const std::string& label, const sdk::Call& call) {
    sdk::Call relabelled = call;
    relabelled.label = label;
    // Works on a copy of the whole list, since a change reaches the table only by handing the list
    // back through setRecordings.
    auto calls = model().recordings().vector();
    bool changed = false;
    for (auto& element : calls) {
        if (element.id == call.id) {
            element = relabelled;
            changed = true;
        }
    }
    // When no element has this id, nothing is set and the table isn't updated for nothing.
    if (changed) model().setRecordings(std::move(calls));
}

void RecordingsListViewController::showRemoveFromListSheet(const sdk::Call& call) {
    const auto& lists = RecordingsManager::shared()->categories;
    const auto audio = call.audioRecording();
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
    // Makes one handler per list, each holding its own copy of the recording and the list, because
    // the sheet outlives this call.
    auto removal = [weak, call](Category list) {
        return [weak, call, list](auto&) {
            if (auto self = weak.lock()) self->model().removeRecordingFromList(call, list);
        };
    };
    auto sheet = [] {
        return pui::AlertController::make(std::nullopt, std::nullopt, pui::AlertControllerStyle::actionSheet);
    };
    std::shared_ptr<pui::AlertController> alert;
    if (audio && audio->recordingType == sdk::RecordingType::voiceRecording && audio->memoCategories) {
        // Nothing to remove, so no sheet is made; it would offer only the cancel button.
        if (audio->memoCategories->empty()) return;
        alert = sheet();
        // Goes through the store's lists, so the actions follow the store's order and ids it
        // doesn't know are left out. With lists A, B and C and a memo in C and A, the sheet offers
        // A and then C.
        for (const auto& list : lists)
            for (const auto& memoList : *audio->memoCategories)
                if (list.id == memoList)
                    alert->addAction(pui::AlertAction::make("Remove from " + list.name,
                                                           pui::AlertActionStyle::defaultStyle, removal(list)));
    } else {
        // Also reached by a voice recording whose own list field is missing, which is then judged
        // by the lists on the call.
        if (call.categories.empty()) return;
        alert = sheet();
        for (const auto& list : lists)
            for (const auto& category : call.categories)
                if (list.id == category.id)
                    alert->addAction(pui::AlertAction::make(localized("alert.remove_from_category", {list.name}),
                                                           pui::AlertActionStyle::defaultStyle, removal(list)));
    }
    alert->addAction(pui::AlertAction::make(localized("label.cancel"), pui::AlertActionStyle::cancel));
    present(alert, true);
}

// ---- Scrolling

void RecordingsListViewController::scrollViewWillBeginDragging(pui::ScrollView&) {
    isDragging = true;
    // Each new drag may trigger one refresh again.
    didPullToRefresh = false;
    RecordingsManager::shared()->allowNextPageRetry();
}

void RecordingsListViewController::scrollViewDidEndDragging(pui::ScrollView&, bool) { isDragging = false; }

void RecordingsListViewController::scrollViewDidScroll(pui::ScrollView& scrollView) {
    // No pull counts during a search, during a refresh, or after this drag has already caused one.
    // At rest the sum tested below is 0: with a top inset of 50 the offset is -50. Pulled 30
    // points further it is -80, and the sum is -30.
    if (isSearchActive || RecordingsManager::shared()->isRefreshing || didPullToRefresh) return;
    // A pull is measured from the resting top (large titles and bars included):
    // scrolling back to the top is not one.
    if (!(scrollView.contentOffset().y + scrollView.adjustedContentInset().top < pullToRefreshOffset)) return;
    // Set before the reload because scroll events keep coming while the finger pulls, and each of
    // them would start another refresh.
    didPullToRefresh = true;
    impact.impactOccurred();
    reloadCurrentFilter();
}

// ---- Notifications

void RecordingsListViewController::addObservers() {
    // viewWillAppear calls this at each appearance, and a second set of observers would handle
    // each notification twice.
    if (observersAdded_) return;
    observersAdded_ = true;
    auto center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<RecordingsListViewController> weak = weakAs<RecordingsListViewController>();
    // Keeps each token for the destructor and gives the handler a live screen, or skips it when
    // the screen is gone.
    auto observe = [&](std::string_view name, std::function<void(RecordingsListViewController&, const platform::Notification&)> handler) {
        observers_.push_back(center->addObserver(std::string(name), nullptr, [weak, handler](const platform::Notification& n) {
            if (auto self = weak.lock()) handler(*self, n);
        }));
    };
    auto banner = [](const std::optional<platform::Error>& error) {
        // A failure without a stored error shows no banner.
        if (error) quorvo::ui::AlertManager::shared().showBanner(error->localizedDescription());
    };
    observe(player::audioStateChangedNotification, [](auto& self, const auto&) { self.showAudioPlayer(); });
    observe(notification::willRefresh, [](auto& self, const auto&) { self.startActivity(); });
    observe(notification::refreshFailed, [banner](auto& self, const auto&) {
        // The notification only says that something failed; the error itself is read from the
        // store.
        banner(RecordingsManager::shared()->errorRefresh);
        self.endActivity();
    });
    observe(notification::nextPageFailed, [banner](auto& self, const auto&) {
        // One banner per failure streak: the sync row asks again after a back-off.
        if (RecordingsManager::shared()->isFirstNextPageFailure()) banner(RecordingsManager::shared()->errorNextPage);
        self.endActivity();
    });
    // Shows the banner alone and leaves the spinner and the filter as they are.
    observe(notification::audioDownloadFailed,
            [banner](auto&, const auto&) { banner(RecordingsManager::shared()->errorAudioDownload); });
    observe(notification::recordingLabelChanged, [](auto& self, const auto&) { self.endActivity(); });
    observe(notification::recordingDeleted, [](auto& self, const auto&) { self.endActivity(); });
    observe("TranscriptionsManager.NotificationTranscriptionDownloaded",
            [](auto& self, const auto&) { self.reloadCurrentFilter(); });
    observe(callCategoriesChangedNotification,
            [](auto& self, const platform::Notification& n) { self.notificationCategoryChanged(n); });
    observe(pui::Keyboard::willShowNotification, [](auto& self, const auto& n) { self.keyboardWillShow(n); });
    observe(pui::Keyboard::willHideNotification, [](auto& self, const auto& n) { self.keyboardWillHide(n); });
    observe(pui::Keyboard::didHideNotification, [](auto& self, const auto& n) { self.keyboardDidHide(n); });
}

void RecordingsListViewController::notificationDidFinishOnboarding() { reloadCurrentFilter(); }

// The store still holds the type set by the last filter change, so asking it to refresh reloads
// the segment now shown.
void RecordingsListViewController::reloadCurrentFilter() {
    model().onStartedActivity.onNext(Unit{});
    RecordingsManager::shared()->refresh(false);
}

void RecordingsListViewController::notificationCategoryChanged(const platform::Notification& n) {
    auto& vm = model();
    // The notification may carry a call or a memo, tried in that order. If it yields neither, the
    // whole filter is reloaded, since there is no telling which row changed.
    if (const auto updated = updatedCall(n)) {
        auto calls = vm.recordings().vector();
        bool changed = false;
        for (auto& element : calls) {
            if (element.id != updated->id) continue;
            // The counts must be compared before the element is replaced below; afterwards both
            // would be equal and each change would read as modified.
            const auto key = categoryChangeKey(element.categories.size(), updated->categories.size());
            showConfirmation(localized(key, {updated->label.value_or("Recording")}));
            element = *updated;
            changed = true;
        }
        if (changed) vm.setRecordings(std::move(calls));
        return;
    }
    if (const auto memo = memoCall(n)) {
        auto calls = vm.recordings().vector();
        bool changed = false;
        for (auto& element : calls) {
            // Skipped when the ids differ or the update brings no lists, and below also when the
            // row has none of its own, because there would be nothing to compare.
            if (element.id != memo->id || !memo->memoCategories) continue;
            const auto audio = element.audioRecording();
            if (!audio || !audio->memoCategories) continue;
            const auto key = categoryChangeKey(audio->memoCategories->size(), memo->memoCategories->size());
            showConfirmation(localized(key, {memo->label.value_or("Recording")}));
            // The row is rebuilt from the memo alone, so the fields not set here keep their
            // defaults. The memo becomes its only recording.
            sdk::Call call;
            call.id = memo->id;
            // A memo without a creation date is given the present moment.
            call.created = memo->dateCreated.value_or(platform::Date::now());
            call.label = memo->label;
            call.recordings = std::vector<sdk::Recording>{*memo};
            // The memo stores bare ids, so these entries carry an id and no name. That is enough
            // for showRemoveFromListSheet, which matches by id and takes the name from the store.
            for (const auto& list : *memo->memoCategories) call.categories.push_back(sdk::CallCategory{.id = list});
            element = std::move(call);
            changed = true;
        }
        if (changed) vm.setRecordings(std::move(calls));
        return;
    }
    reloadCurrentFilter();
}

// ---- Overlays

void RecordingsListViewController::showAudioPlayer() {
    slideAudioPlayer(view(), audioPlayer, audioPlayerBottomConstraint, true, audioPlayerHiddenConstant);
    // The last rows scroll clear of the bar that lies over the table's foot.
    auto inset = tableView->contentInset();
    inset.bottom = audioPlayerHeight;
    tableView->setContentInset(inset);
}

void RecordingsListViewController::hideAudioPlayer() {
    slideAudioPlayer(view(), audioPlayer, audioPlayerBottomConstraint, false, audioPlayerHiddenConstant);
    auto inset = tableView->contentInset();
    inset.bottom = 0;
    tableView->setContentInset(inset);
}

void RecordingsListViewController::showAnnouncementIfNeeded() {
    // Stays 0 when the setting is missing or isn't an integer, and then nothing is shown, because
    // the version seen is never below it.
    std::int64_t announced = 0;
    const auto& configs = managers::CorvaneManager::shared()->configs;
    if (const auto found = configs.find(announcementVersionKey); found != configs.end()) {
        if (const auto* number = found->second.get_if<std::int64_t>()) announced = *number;
    }
    auto defaults = platform::UserDefaults::standard();
    const auto key = managers::SettingsManager::keyLastAnnouncementVersionSeen;
    const std::int64_t seen = defaults->integer(key);
    // An unset preference reads as 0, which marks a first run. With version 3 announced, 3 is
    // stored and nothing is shown; when version 4 comes later, 3 < 4 and the strip appears.
    if (seen == 0 && announced >= 1) {
        defaults->set(platform::PropertyList(announced), key);
        return;
    }
    if (seen >= announced) return;
    // Stored before the strip is shown, so it appears once per version whether or not the user
    // reacts to it.
    defaults->set(platform::PropertyList(announced), key);
    // Made visible before the slide, while it is still above the screen; otherwise the movement
    // wouldn't be seen.
    announcementView->setHidden(false);
    auto root = view();
    auto constraint = announcementViewBottomConstraint;
    pui::View::animate(0.3, [root, constraint] {
        constraint->setConstant(announcementShownConstant);
        root->layoutIfNeeded();
    });
}

void RecordingsListViewController::hideAnnouncement() {
    auto root = view();
    auto constraint = announcementViewBottomConstraint;
    auto strip = announcementView;
    // The strip is hidden only when the slide has ended, so it stays visible on its way out. The
    // closures hold the views and not the screen, so the animation can outlast it.
    pui::View::animate(
        0.3,
        [root, constraint] {
            constraint->setConstant(announcementHiddenConstant);
            root->layoutIfNeeded();
        },
        [strip](bool) { strip->setHidden(true); });
}

void RecordingsListViewController::showAllowTrackingIfNeeded() {
    // Earlier systems are never asked.
    if (!systemVersionAtLeast(14, 5)) return;
    using platform::system::TrackingAuthorizationStatus;
    const auto status = platform::system::TrackingManager::trackingAuthorizationStatus();
    // Sent only for these two states, so someone who has already allowed or refused isn't asked
    // again. As the check runs at each appearance, the event is repeated while the state stays the
    // same.
    if (status == TrackingAuthorizationStatus::notDetermined || status == TrackingAuthorizationStatus::restricted)
        model().onShowAllowTracking.onNext(Unit{});
}

// Shows the toast at once, keeps it for 1.5 seconds and fades it over another 0.5, about two
// seconds in all. Hidden flag and alpha are both reset because the previous fade left the toast
// hidden and transparent.
void RecordingsListViewController::showConfirmation(const std::string& text) {
    auto toast = confirmationView;
    toast->message = text;
    toast->messageLabel().setText(text);
    toast->setHidden(false);
    toast->setAlpha(1);
    auto self = sharedAs<RecordingsListViewController>();
    // Unlike the toast for a removed list, this wait holds the screen strongly, so the screen
    // lives at least until the fade begins.
    quorvo::ui::delay(1.5, [self, toast] {
        pui::View::animate(
            0.5,
            [toast] {
                toast->setAlpha(0);
                toast->layoutIfNeeded();
            },
            [toast](bool) { toast->setHidden(true); });
    });
}

void RecordingsListViewController::showTranscriptions(const sdk::TranscriptionObject& transcription) {
    // The object is copied into a shared pointer, so the transcript screen doesn't depend on how
    // long the caller's reference lasts.
    player::pushTranscriptScreenForPlayingCall(navigationController(),
                                               std::make_shared<sdk::TranscriptionObject>(transcription));
}

}  // namespace quorvo::recordings
