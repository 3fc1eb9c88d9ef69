/*
 * Implements the overview of lists with its search, the sheet that creates a list, and the sheet
 * that ticks the lists one recording belongs to, along with the toast and the factories they use.
 * The factories set the view model before the view loads; viewDidLoad then builds the views and
 * binds the streams, and the two screens that show lists ask for them. Fetched lists come back
 * through onGotCategories, which reloads the table. Notifications about created lists make both of
 * those screens fetch again, so a list made on the creation sheet turns up in them.
 */
#include "QuorvoLists/ListsScreens.hpp"

#include "ScreenParts.hpp"

#include <algorithm>
#include <cctype>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/ViewHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/rx/ControlBridges.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"

namespace quorvo::lists {

namespace pui = platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;
using platform::rx::Unit;
using quorvo::ui::anchor;
using quorvo::ui::colorFromHex;
using quorvo::ui::localized;

namespace {

// Both the search text and the list names go through this, which makes the search ignore case. The
// unsigned char parameter matters: std::tolower is undefined for negative values, which a plain
// char can hold.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// True for empty text as well, since nothing is found in it. For " a" the search stops at position
// 1, so the text counts as filled.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// Falls back to the system font of the same size when the named font isn't available.
pui::Font namedFont(std::string_view name, double size) {
    return pui::Font::named(name, size).value_or(pui::Font::systemFont(size));
}

/// The row at `path` of `items`, when there is one.
template <class T>
const T* rowOf(const std::vector<T>& items, pui::IndexPath path) {
    // The pointer returned below leads into `items`, so it holds until that vector is changed or
    // replaced. Callers use null to mean that the path no longer fits the data.
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(path.row)];
}

void stop(const std::shared_ptr<pui::ActivityIndicatorView>& indicator) {
    if (indicator) indicator->stopAnimating();
}

}  // namespace

// Shows the text at once, fades it out after toastSeconds and then hides the view. A missing toast
// is skipped.
void showToast(const std::shared_ptr<ui::ConfirmationView>& toast, const std::string& text) {
    if (!toast) return;
    toast->message = text;
    toast->messageLabel().setText(text);
    // The previous toast ended hidden and with alpha 0, so both have to be undone before the new
    // text can be seen.
    toast->setHidden(false);
    toast->setAlpha(1);
    // The screen may close while the toast waits; the weak reference lets its view go, and the
    // delayed block then does nothing.
    std::weak_ptr<ui::ConfirmationView> weak = toast;
    ui::delay(FavoritesListsViewController::toastSeconds, [weak] {
        auto view = weak.lock();
        if (!view) return;
        pui::View::animate(
            0.5,
            [view] {
                view->setAlpha(0);
                view->layoutIfNeeded();
            },
            [weak](bool) {
                // Hidden only once the fade has ended, or the text would vanish without it.
                if (auto done = weak.lock()) done->setHidden(true);
            });
    });
}

// ---- Lists overview: the row

FavoritesListsTableViewCell::FavoritesListsTableViewCell(pui::TableViewCellStyle style, std::string identifier)
    : TableViewCell(style, std::move(identifier)) {
    setup();
}

// Builds the fixed parts of the row; cellForRow sets the name for each list.
void FavoritesListsTableViewCell::setup() {
    selectionStyle = pui::TableViewCellSelectionStyle::none;
    auto& content = contentView();
    content.setBackgroundColor(colorFromHex("1C1C1E"));
    nameLabel = std::make_shared<pui::Label>();
    nameLabel->setTextColor(pui::Color::white());
    nameLabel->setFont(namedFont("SFProDisplay-Medium", 20));
    nameLabel->setAccessibilityIdentifier("ListsNameLabel");
    content.addSubview(nameLabel);
    arrowIcon = std::make_shared<pui::ImageView>();
    arrowIcon->setImage(pui::Image::named("Icon.ArrowRight"));
    arrowIcon->contentMode = pui::ContentMode::scaleAspectFit;
    content.addSubview(arrowIcon);
    anchor(*nameLabel, {.leading = content.leadingAnchor(), .paddingLeading = 20, .trailing = content.trailingAnchor(),
                        .paddingTrailing = 30});
    nameLabel->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
    anchor(*arrowIcon, {.trailing = content.trailingAnchor(), .paddingTrailing = 20, .width = 12, .height = 16});
    arrowIcon->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
}

// ---- Lists overview

FavoritesListsViewController::~FavoritesListsViewController() = default;

// The one source of rows for the count, the cells and the selection. During a search these are the
// matches, so a tapped row opens the list that is shown there and not the one at that position in
// the full set. The reference leads into a vector that a fetch or a search can replace.
const std::vector<Category>& FavoritesListsViewController::rows() const {
    if (!viewModel) platform::fatalError("FavoritesListsViewController: the view model is set before the view loads");
    return isSearchActive ? filteredCategories : viewModel->categories;
}

// The order matters: setupLayout makes the button, table and spinner that the bindings use, and
// the bindings are in place before fetchCategories, so its result finds a subscriber.
void FavoritesListsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(colorFromHex("1C1C1E"));
    setTitle(localized("label.lists"));
    if (auto back = navigationItem().backBarButtonItem()) back->setTitle("");
    setupLayout();
    std::weak_ptr<FavoritesListsViewController> weak = weakAs<FavoritesListsViewController>();
    platform::rx::tap(createButton)
        .subscribe([weak](const auto&) {
            if (auto self = weak.lock()) self->createTapped();
        })
        .disposed(disposeBag);
    bindViewModel();
    setupNavigationBar();
    viewModel->fetchCategories();
}

void FavoritesListsViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    // Called at each appearance; the method itself sees to it that the observers are added once.
    observeNotifications();
}

// Places the search bar at the top, the create button at the bottom and the table between them.
// The button is made before the table because the table's lower edge is anchored to it.
void FavoritesListsViewController::setupLayout() {
    auto& root = *view();
    auto& safe = root.safeAreaLayoutGuide();

    auto search = quorvo::ui::addDarkSearchBar(root, 50, localized("label.search"), "ListsSearchBar",
                                   weakAs<pui::SearchBarDelegate>());
    searchBar = std::move(search.bar);
    topSeparatorView = std::move(search.separator);

    createButton = std::make_shared<pui::Button>();
    root.addSubview(createButton);
    // The visible title is the attributed one set below, which carries its own font and colour.
    createButton->setTitle("", pui::ControlStates::normal);
    createButton->titleLabel().setLineBreakMode(pui::LineBreakMode::byWordWrapping);
    createButton->titleLabel().textAlignment = pui::TextAlignment::center;
    createButton->setBackgroundColor(colorFromHex("38BC58"));
    createButton->layer().setCornerRadius(10);
    createButton->setAttributedTitle(pui::AttributedString(
        localized("text.create_new_list_cta"),
        pui::TextAttributes{.font = pui::Font::systemFont(18, pui::FontWeight::semibold),
                            .foregroundColor = pui::Color::white()}));
    createButton->setAccessibilityIdentifier("ListsCreateButton");
    anchor(*createButton, {.bottom = safe.bottomAnchor(),
                           .paddingBottom = 26,
                           .leading = root.leadingAnchor(),
                           .paddingLeading = 24,
                           .trailing = root.trailingAnchor(),
                           .paddingTrailing = 24,
                           .height = 55});

    tableView = detail::addTable(root, 20, "ListsTableView");
    tableView->setContentInset({});
    tableView->registerCell<FavoritesListsTableViewCell>(std::string(FavoritesListsTableViewCell::reuseIdentifier));
    // The screen owns the table, so the table gets weak references back and no cycle forms.
    tableView->setDataSource(weakAs<pui::TableViewDataSource>());
    tableView->setDelegate(weakAs<pui::TableViewDelegate>());
    // The table has no height of its own: it fills what is left from 30 points below the search
    // bar to 50 points above the button.
    anchor(*tableView, {.top = searchBar->bottomAnchor(),
                        .paddingTop = 30,
                        .bottom = createButton->topAnchor(),
                        .paddingBottom = 50,
                        .leading = root.leadingAnchor(),
                        .trailing = root.trailingAnchor()});

    activityIndicator = detail::addIndicator(root, pui::Color::white(), "ListsActivityIndicator");
    confirmationView = detail::addConfirmation(root, "ListsConfirmation");
}

// The subscriptions live in the screen's dispose bag, so their blocks hold the screen weakly; a
// strong reference would keep it alive through its own members. The spinner has to exist before
// this is called.
void FavoritesListsViewController::bindViewModel() {
    std::weak_ptr<FavoritesListsViewController> weak = weakAs<FavoritesListsViewController>();
    detail::bindActivityAndErrors(*viewModel, activityIndicator, disposeBag);
    viewModel->onGotCategories
        .subscribe([weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            stop(self->activityIndicator);
            self->tableView->reloadData();
        })
        .disposed(disposeBag);
}

void FavoritesListsViewController::setupNavigationBar() {
    applyNavigationBarStyle();
    auto* navigation = navigationController();
    // Without a navigation controller there is no bar to style, and the screen works without it.
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    // The original rendering mode keeps the image's own colours instead of the bar's tint.
    if (auto back = pui::Image::named("BackButtonWhite")) {
        bar.backIndicatorImage = back->withRenderingMode(pui::ImageRenderingMode::alwaysOriginal);
    }
    bar.backIndicatorTransitionMaskImage = pui::Image();
}

void FavoritesListsViewController::observeNotifications() {
    // Once per screen: every further appearance would deliver each
    // notification once more.
    if (observers_) return;
    observers_ = std::make_shared<detail::ScreenObservers>();
    std::weak_ptr<FavoritesListsViewController> weak = weakAs<FavoritesListsViewController>();
    using Handler = std::function<void(FavoritesListsViewController&, const platform::Notification&)>;
    // Created and deleted lists are fetched again and named in a toast; an edited list is just
    // fetched again. Handler gives the generic lambdas their concrete parameter types.
    observers_->observe(weak, recordings::categoryCreatedNotification, Handler([](auto& self, const auto& n) {
                            self.showConfirmationMessage(n, "alert.category_created");
                        }));
    observers_->observe(weak, recordings::categoryDeletedNotification, Handler([](auto& self, const auto& n) {
                            self.showConfirmationMessage(n, "alert.category_deleted");
                        }));
    observers_->observe(weak, recordings::categoryEditedNotification,
                        Handler([](auto& self, const auto&) { self.viewModel->fetchCategories(); }));
}

// Records the tap and announces it. The creation sheet is opened by whoever subscribes to
// onShowCreateList, not by this screen.
void FavoritesListsViewController::createTapped() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::createFolderCTA);
    viewModel->onShowCreateList.onNext(Unit{});
}

// Keeps the lists whose name contains the text anywhere, regardless of case and in their existing
// order: "CER" finds "Groceries". Blank text gives the full set. Spaces around other text aren't
// trimmed and count in the match.
std::vector<Category> FavoritesListsViewController::filterCategories(const std::string& text) const {
    const auto& all = viewModel->categories;
    if (isBlank(text)) return all;
    const auto needle = lowered(text);
    std::vector<Category> found;
    for (const auto& list : all) {
        if (lowered(list.name).find(needle) != std::string::npos) found.push_back(list);
    }
    return found;
}

// Fetches before it looks for a name, so the rows are brought up to date even when the
// notification carries none and no toast is shown.
void FavoritesListsViewController::showConfirmationMessage(const platform::Notification& notification,
                                                           std::string_view key) {
    viewModel->fetchCategories();
    const auto name = recordings::listName(notification);
    if (!name) return;
    showToast(confirmationView, localized(key, {*name}));
}

long FavoritesListsViewController::numberOfRows(pui::TableView&, long) { return static_cast<long>(rows().size()); }

std::shared_ptr<pui::TableViewCell> FavoritesListsViewController::cellForRow(pui::TableView& table,
                                                                            pui::IndexPath path) {
    auto cell = table.dequeueReusableCell<FavoritesListsTableViewCell>(
        std::string(FavoritesListsTableViewCell::reuseIdentifier), path);
    // The row is looked up again here, because the lists may have changed since the table counted
    // them; a path that no longer fits gets an empty cell.
    const auto* list = rowOf(rows(), path);
    if (!cell || !list) return std::make_shared<pui::TableViewCell>();
    cell->name = list->name;
    cell->nameLabel->setText(list->name);
    return cell;
}

std::optional<double> FavoritesListsViewController::heightForRow(pui::TableView&, pui::IndexPath) { return rowHeight; }

// Announces the tapped list through onShowFolder; opening it is left to the subscriber. A path
// without a list is ignored.
void FavoritesListsViewController::didSelectRow(pui::TableView&, pui::IndexPath path) {
    if (const auto* list = rowOf(rows(), path)) viewModel->onShowFolder.onNext(*list);
}

// Filters at each change of the text. Emptying the field keeps the search active, but the filter
// then returns the full set, so the rows look the same as without a search.
void FavoritesListsViewController::textDidChange(pui::SearchBar&, const std::string& text) {
    isSearchActive = true;
    filteredCategories = filterCategories(text);
    auto self = sharedAs<FavoritesListsViewController>();
    // The reload runs in a later turn of the main queue and holds the screen until then.
    platform::DispatchQueue::main().async([self] { self->tableView->reloadData(); });
}

// Ends the search: rows() goes back to the full set, the text is cleared and the keyboard closes.
void FavoritesListsViewController::cancelButtonClicked(pui::SearchBar& bar) {
    isSearchActive = false;
    auto self = sharedAs<FavoritesListsViewController>();
    platform::DispatchQueue::main().async([self] { self->tableView->reloadData(); });
    bar.setText("");
    bar.resignFirstResponder();
}

// The rows are already filtered while typing, so this key just closes the keyboard.
void FavoritesListsViewController::searchButtonClicked(pui::SearchBar& bar) { bar.resignFirstResponder(); }

// ---- Create a list

void CreateNewListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(colorFromHex("27272A"));
    view()->isOpaque = true;
    // Comes before setupLayout, which uses the view model at its end: bindViewModel is where a
    // missing one is caught.
    bindViewModel();
    setupLayout();
    AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::folderCreationScreen);
}

void CreateNewListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The sheet has a title and close button of its own, so the navigation bar is hidden.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void CreateNewListViewController::bindViewModel() {
    if (!viewModel) platform::fatalError("CreateNewListViewController: the view model is set before the view loads");
    std::weak_ptr<CreateNewListViewController> weak = weakAs<CreateNewListViewController>();
    // A created list closes the sheet through dismissTapped, so a success records the creation
    // event and then the closing event as well.
    viewModel->onCreatedCategory
        .subscribe([weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            AnalyticsManager::shared()->trackEvent(AnalyticsEvent::folderCreatedCTA);
            self->dismissTapped();
        })
        .disposed(disposeBag);
}

// Stacks the views downwards, each anchored to the one above it: close button, title, name field,
// line, create button. The close button spans 13 to 53 points from the top, so the title starts at
// 53 + 35 = 88. What follows shifts with the title's height.
void CreateNewListViewController::setupLayout() {
    auto& root = *view();
    std::weak_ptr<CreateNewListViewController> weak = weakAs<CreateNewListViewController>();

    dismissButton = std::make_shared<pui::Button>();
    root.addSubview(dismissButton);
    dismissButton->setImage(pui::Image::named("Icon.Close"));
    dismissButton->setImageEdgeInsets({5, 5, 5, 5});
    dismissButton->setAccessibilityIdentifier("CreateListCloseButton");
    dismissButton->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->dismissTapped();
        },
        pui::ControlEvent::touchUpInside);
    anchor(*dismissButton, {.top = root.topAnchor(), .paddingTop = 13, .trailing = root.trailingAnchor(),
                            .paddingTrailing = 23, .width = 40, .height = 40});

    titleLabel = std::make_shared<pui::Label>();
    root.addSubview(titleLabel);
    titleLabel->setTextColor(pui::Color::white());
    titleLabel->textAlignment = pui::TextAlignment::center;
    // Zero means no limit on lines, so a long translation wraps and pushes the views below it
    // down.
    titleLabel->setNumberOfLines(0);
    titleLabel->setFont(pui::Font::systemFont(18, pui::FontWeight::semibold));
    titleLabel->setText(localized("label.list_creation_title"));
    titleLabel->setAccessibilityIdentifier("CreateListTitle");
    anchor(*titleLabel, {.top = dismissButton->bottomAnchor(), .paddingTop = 35, .leading = root.leadingAnchor(),
                         .paddingLeading = 40, .trailing = root.trailingAnchor(), .paddingTrailing = 40});

    textField = std::make_shared<pui::TextField>();
    root.addSubview(textField);
    textField->textColor = pui::Color::white();
    textField->textAlignment = pui::TextAlignment::center;
    textField->setBackgroundColor(pui::Color::clear());
    textField->setTintColor(pui::Color::white());
    textField->font = pui::Font::systemFont(24, pui::FontWeight::bold);
    // The system's placeholder grey is too faint on the dark sheet.
    quorvo::ui::setLightGreyPlaceholder(*textField, localized("label.list_name_placeholder"));
    textField->traits.autocapitalizationType = pui::AutocapitalizationType::sentences;
    textField->traits.returnKeyType = pui::ReturnKeyType::done;
    textField->delegate = weakAs<pui::TextFieldDelegate>();
    textField->setAccessibilityIdentifier("CreateListNameField");
    anchor(*textField, {.top = titleLabel->bottomAnchor(), .paddingTop = 50, .leading = root.leadingAnchor(),
                        .paddingLeading = 20, .trailing = root.trailingAnchor(), .paddingTrailing = 20, .height = 50});

    separatorView = std::make_shared<pui::View>();
    root.addSubview(separatorView);
    separatorView->setBackgroundColor(pui::Color::white());
    anchor(*separatorView, {.top = textField->bottomAnchor(), .leading = root.leadingAnchor(), .paddingLeading = 20,
                            .trailing = root.trailingAnchor(), .paddingTrailing = 20, .height = 1});

    createButton = std::make_shared<pui::Button>();
    root.addSubview(createButton);
    createButton->setBackgroundColor(pui::Color::white());
    createButton->layer().setCornerRadius(10);
    createButton->setTitle("", pui::ControlStates::normal);
    createButton->titleLabel().setLineBreakMode(pui::LineBreakMode::byWordWrapping);
    createButton->titleLabel().textAlignment = pui::TextAlignment::center;
    createButton->setAttributedTitle(pui::AttributedString(
        localized("text.create"), pui::TextAttributes{.font = pui::Font::systemFont(17, pui::FontWeight::semibold),
                                                       .foregroundColor = pui::Color::black()}));
    createButton->setAccessibilityIdentifier("CreateListButton");
    createButton->addTarget(
        [weak](pui::Control&) {
            if (auto self = weak.lock()) self->createTapped();
        },
        pui::ControlEvent::touchUpInside);
    // A fixed width with no leading or trailing anchor; the centre constraint below sets the
    // horizontal place.
    anchor(*createButton, {.top = separatorView->bottomAnchor(), .paddingTop = 75, .width = 167, .height = 50});
    createButton->centerXAnchor().constraint(root.centerXAnchor())->setActive(true);

    activityIndicator =
        detail::addIndicator(root, pui::Color(60.0 / 255, 60.0 / 255, 67.0 / 255, 0.29), "CreateListActivityIndicator");
    // Bound here and not in bindViewModel, because that runs before the spinner has been made.
    detail::bindActivityAndErrors(*viewModel, activityIndicator, disposeBag);
}

// Sends the typed name to the view model. The spinner doubles as the sign that a request is
// running, so further taps are ignored while it turns.
void CreateNewListViewController::createTapped() {
    // One request at a time.
    if (activityIndicator->isAnimating()) return;
    const std::string text = textField->text();
    // A name of nothing but white space, such as "  ", gets a banner and no request. Other text is
    // passed on as typed, with its outer spaces.
    if (isBlank(text)) {
        ui::AlertManager::shared().showBanner(localized("error.list_name_empty"));
        return;
    }
    viewModel->createCategory(text);
}

// Serves the close button as well as a finished creation. The sheet is presented inside a
// navigation controller, so that is what gets dismissed; the screen dismisses itself when there is
// none.
void CreateNewListViewController::dismissTapped() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::closeRecordingFolderCreation);
    if (auto* navigation = navigationController()) {
        navigation->dismiss(true);
    } else {
        dismiss(true);
    }
}

// The return key closes the keyboard and doesn't create the list; that takes the button.
bool CreateNewListViewController::textFieldShouldReturn(pui::TextField& field) { return field.resignFirstResponder(); }

// ---- One recording's lists: the row

AddToFavoritesTableViewCell::AddToFavoritesTableViewCell(pui::TableViewCellStyle style, std::string identifier)
    : TableViewCell(style, std::move(identifier)) {
    // Sets up the parts that stay the same; cellForRow sets the tick, the lock and the name.
    selectionStyle = pui::TableViewCellSelectionStyle::none;
    auto& content = contentView();
    content.setBackgroundColor(colorFromHex("131A22"));
    selectedIcon = std::make_shared<pui::ImageView>();
    selectedIcon->contentMode = pui::ContentMode::scaleAspectFit;
    selectedIcon->setAccessibilityIdentifier("AddToListsCheckbox");
    content.addSubview(selectedIcon);
    lockIcon = std::make_shared<pui::ImageView>();
    lockIcon->contentMode = pui::ContentMode::scaleAspectFit;
    lockIcon->setImage(pui::Image::named("iconLock"));
    content.addSubview(lockIcon);
    nameLabel = std::make_shared<pui::Label>();
    nameLabel->setTextColor(pui::Color::white());
    nameLabel->setFont(pui::Font::systemFont(14, pui::FontWeight::semibold));
    nameLabel->setAccessibilityIdentifier("AddToListsName");
    content.addSubview(nameLabel);
    anchor(*selectedIcon, {.leading = content.leadingAnchor(), .paddingLeading = 30, .width = 16, .height = 16});
    selectedIcon->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
    anchor(*lockIcon, {.trailing = content.trailingAnchor(), .paddingTrailing = 40, .width = 12, .height = 16});
    lockIcon->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
    // The checkbox ends at 30 + 16 = 46, so the name starts at 61.
    anchor(*nameLabel, {.leading = selectedIcon->trailingAnchor(), .paddingLeading = 15,
                        .trailing = content.trailingAnchor(), .paddingTrailing = 30});
    nameLabel->centerYAnchor().constraint(content.centerYAnchor())->setActive(true);
}

// ---- One recording's lists: the sheet

AddToFavoritesViewController::~AddToFavoritesViewController() {
    // The notification centre holds the block until it is removed by this token. The token is
    // empty if the view was never loaded, as the observer is added in viewDidLoad.
    if (createdObserver_) platform::NotificationCenter::defaultCenter()->removeObserver(createdObserver_);
}

// The views are made first, then the bindings that use them, then the lists are fetched, so the
// result finds its subscriber and its table.
void AddToFavoritesViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (!viewModel) platform::fatalError("AddToFavoritesViewController: the view model is set before the view loads");
    // Translucent black: the screen beneath stays visible but dimmed, which works because the
    // factory presents this one over the full screen.
    view()->setBackgroundColor(pui::Color::black().withAlphaComponent(0.45));
    setupLayout();
    bindViewModel();
    viewModel->fetchCategories();
    // A strong reference in the observer would keep the screen alive, and the destructor that
    // removes the observer would then not run.
    std::weak_ptr<AddToFavoritesViewController> weak = weakAs<AddToFavoritesViewController>();
    createdObserver_ = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(recordings::categoryCreatedNotification), nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->refreshCategories();
        });
}

void AddToFavoritesViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

// Slides the sheet in. Its height is settled first, then it is placed below the edge without
// animation, and only then does the constraint move to 0.
void AddToFavoritesViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    fitTableHeight();
    auto root = view();
    auto bottom = mainViewBottomConstraint;
    bottom->setConstant(hiddenOffset);
    // Fixes the hidden position as the start of the slide. Without this layout the change to
    // hiddenOffset would still be pending when the animation begins.
    root->layoutIfNeeded();
    pui::View::animate(slideSeconds, [root, bottom] {
        bottom->setConstant(0);
        // Changing a constant moves nothing by itself; the layout inside the block is what gets
        // animated.
        root->layoutIfNeeded();
    });
}

// Builds the sheet at the bottom of a dimmed background. It starts at hiddenOffset and is brought
// in by viewDidAppear.
void AddToFavoritesViewController::setupLayout() {
    auto& root = *view();
    std::weak_ptr<AddToFavoritesViewController> weak = weakAs<AddToFavoritesViewController>();
    // Makes a button handler from one of this class's methods. It holds the screen weakly, because
    // the buttons belong to the screen's own views.
    auto action = [weak](void (AddToFavoritesViewController::*method)()) {
        return [weak, method](pui::Control&) {
            if (auto self = weak.lock()) ((*self).*method)();
        };
    };

    mainView = std::make_shared<pui::View>();
    root.addSubview(mainView);
    mainView->setBackgroundColor(colorFromHex("131A22"));
    mainView->layer().setCornerRadius(10);
    // Rounds the two upper corners; the lower ones sit at the bottom edge of the screen.
    mainView->layer().maskedCorners = pui::CornerMask::minXMinY | pui::CornerMask::maxXMinY;
    mainView->setAccessibilityIdentifier("AddToListsSheet");
    // The sheet gets no height of its own: it follows from the chain of anchors inside it. Above
    // the table lie 10 + 40 + 5 + 1 + 10 + 40 + 1 = 107 points and below it 20 + 55 + 60 = 135, so
    // a table of 200 gives a sheet of 442.
    anchor(*mainView, {.leading = root.leadingAnchor(), .trailing = root.trailingAnchor()});
    // Kept as a member because viewDidAppear and close slide the sheet by changing its constant.
    mainViewBottomConstraint = mainView->bottomAnchor().constraint(root.bottomAnchor(), hiddenOffset);
    mainViewBottomConstraint->setActive(true);
    auto& sheet = *mainView;

    dismissButton = std::make_shared<pui::Button>();
    sheet.addSubview(dismissButton);
    dismissButton->setImage(pui::Image::named("closeIconCircle"));
    dismissButton->setImageEdgeInsets({5, 5, 5, 5});
    dismissButton->setAccessibilityIdentifier("AddToListsCloseButton");
    dismissButton->addTarget(action(&AddToFavoritesViewController::dismissTapped), pui::ControlEvent::touchUpInside);
    anchor(*dismissButton, {.top = sheet.topAnchor(), .paddingTop = 10, .trailing = sheet.trailingAnchor(),
                            .paddingTrailing = 20, .width = 40, .height = 40});

    titleLabel = std::make_shared<pui::Label>();
    sheet.addSubview(titleLabel);
    titleLabel->setText("Save to");
    titleLabel->setTextColor(pui::Color::white());
    titleLabel->textAlignment = pui::TextAlignment::center;
    titleLabel->setNumberOfLines(0);
    titleLabel->setFont(pui::Font::systemFont(16, pui::FontWeight::regular));
    // The 65 on both sides keeps the centred title clear of the close button, which takes up 20 +
    // 40 = 60 points at the trailing edge.
    anchor(*titleLabel, {.top = sheet.topAnchor(), .paddingTop = 25, .leading = sheet.leadingAnchor(),
                         .paddingLeading = 65, .trailing = sheet.trailingAnchor(), .paddingTrailing = 65});

    separatorView = std::make_shared<pui::View>();
    sheet.addSubview(separatorView);
    separatorView->setBackgroundColor(colorFromHex("474747"));
    anchor(*separatorView, {.top = dismissButton->bottomAnchor(), .paddingTop = 5, .leading = sheet.leadingAnchor(),
                            .trailing = sheet.trailingAnchor(), .height = 1});

    createButton = std::make_shared<pui::Button>();
    sheet.addSubview(createButton);
    createButton->setBackgroundColor(pui::Color::clear());
    createButton->contentHorizontalAlignment = pui::ContentHorizontalAlignment::left;
    createButton->titleLabel().setLineBreakMode(pui::LineBreakMode::byWordWrapping);
    createButton->titleLabel().textAlignment = pui::TextAlignment::left;
    createButton->setAttributedTitle(pui::AttributedString(
        localized("text.create_new_list"), pui::TextAttributes{.font = pui::Font::systemFont(14, pui::FontWeight::regular),
                                                               .foregroundColor = colorFromHex("38BC58")}));
    createButton->setAccessibilityIdentifier("AddToListsCreateButton");
    createButton->addTarget(action(&AddToFavoritesViewController::createButtonTapped), pui::ControlEvent::touchUpInside);
    anchor(*createButton, {.top = separatorView->bottomAnchor(), .paddingTop = 10, .leading = sheet.leadingAnchor(),
                           .paddingLeading = 50, .trailing = sheet.trailingAnchor(), .paddingTrailing = 50,
                           .height = 40});

    continueButton = std::make_shared<pui::Button>();
    sheet.addSubview(continueButton);
    continueButton->setBackgroundColor(colorFromHex("38BC58"));
    continueButton->layer().setCornerRadius(10);
    continueButton->setAttributedTitle(pui::AttributedString(
        localized("text.done"), pui::TextAttributes{.font = pui::Font::systemFont(18, pui::FontWeight::semibold),
                                                     .foregroundColor = pui::Color::white()}));
    continueButton->setAccessibilityIdentifier("AddToListsDoneButton");
    continueButton->addTarget(action(&AddToFavoritesViewController::continueButtonTapped),
                              pui::ControlEvent::touchUpInside);
    anchor(*continueButton, {.bottom = sheet.bottomAnchor(), .paddingBottom = 60, .leading = sheet.leadingAnchor(),
                             .paddingLeading = 24, .trailing = sheet.trailingAnchor(), .paddingTrailing = 24,
                             .height = 55});

    tableView = detail::addTable(sheet, 30, "AddToListsTableView");
    tableView->setContentInset({});
    tableView->registerCell<AddToFavoritesTableViewCell>(std::string(AddToFavoritesTableViewCell::reuseIdentifier));
    tableView->setDataSource(weakAs<pui::TableViewDataSource>());
    tableView->setDelegate(weakAs<pui::TableViewDelegate>());
    anchor(*tableView, {.top = createButton->bottomAnchor(), .paddingTop = 1, .bottom = continueButton->topAnchor(),
                        .paddingBottom = 20, .leading = sheet.leadingAnchor(), .trailing = sheet.trailingAnchor()});
    // The table starts with no height, since no lists are there yet; fitTableHeight sets the real
    // value. Without this constraint the chain through the sheet would have no fixed height.
    tableViewHeightContraint = tableView->heightAnchor().constraint(0.0);
    tableViewHeightContraint->setActive(true);

    activityIndicator = detail::addIndicator(sheet, pui::Color::white(), "AddToListsActivityIndicator");
}

void AddToFavoritesViewController::bindViewModel() {
    std::weak_ptr<AddToFavoritesViewController> weak = weakAs<AddToFavoritesViewController>();
    detail::bindActivityAndErrors(*viewModel, activityIndicator, disposeBag);
    viewModel->onGotCategories
        .subscribe([weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            stop(self->activityIndicator);
            // Taken over before the reload, because cellForRow reads the ticks from
            // selectedIndexes. They are positions, so they have to match the lists that were just
            // fetched.
            self->selectedIndexes = self->viewModel->selectedIndexes();
            self->tableView->reloadData();
            // Comes after the reload, as it measures the height of the new rows.
            self->fitTableHeight();
        })
        .disposed(disposeBag);
    // The sheet closes when the view model reports that it has finished, not when the button is
    // tapped.
    viewModel->onFinished
        .subscribe([weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            stop(self->activityIndicator);
            self->close();
        })
        .disposed(disposeBag);
}

// Makes the table as tall as its rows, up to maxTableHeight. With a limit of 300, rows of 120
// points give a table of 120 that doesn't scroll, and rows of 480 give 300 and scrolling.
void AddToFavoritesViewController::fitTableHeight() {
    // contentSize is up to date only after a layout, so this one has to come before the height is
    // read.
    tableView->layoutIfNeeded();
    const double content = tableView->contentSize().height;
    tableViewHeightContraint->setConstant(std::min(content, maxTableHeight));
    tableView->setScrollEnabled(content > maxTableHeight);
    tableView->layoutIfNeeded();
    // The sheet's height follows the table's: the root view places it again.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

void AddToFavoritesViewController::dismissTapped() { close(); }

// Announces the wish for a new list. This sheet stays open, and the notification about the created
// list makes it fetch again.
void AddToFavoritesViewController::createButtonTapped() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::mainScreenCreateFolderCTA);
    viewModel->onShowCreateList.onNext(Unit{});
}

// Hands the ticked positions to the view model and leaves the sheet open; onFinished closes it.
void AddToFavoritesViewController::continueButtonTapped() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::mainScreenAddToFolderCTA);
    viewModel->save(selectedIndexes);
}

void AddToFavoritesViewController::refreshCategories() { viewModel->fetchCategories(); }

void AddToFavoritesViewController::close() {
    // The close button and onFinished can both lead here. The flag lets the first one through, so
    // the event is recorded once and the sheet isn't dismissed a second time during the slide.
    if (closing_) return;
    closing_ = true;
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::mainScreenFolderDismiss);
    auto root = view();
    auto bottom = mainViewBottomConstraint;
    // Held strongly so the screen is still there to be dismissed when the slide ends.
    auto self = sharedAs<AddToFavoritesViewController>();
    pui::View::animate(
        slideSeconds,
        [root, bottom] {
            bottom->setConstant(hiddenOffset);
            root->layoutIfNeeded();
        },
        [self](bool) {
            if (auto* navigation = self->navigationController()) {
                // Without animation, as the sheet has already slid out of view.
                navigation->dismiss(false);
            } else {
                self->dismiss(false);
            }
        });
}

// The rows are the view model's lists in their order, so a row number is also a position in
// selectedIndexes.
long AddToFavoritesViewController::numberOfRows(pui::TableView&, long) {
    return static_cast<long>(viewModel->categories.size());
}

std::shared_ptr<pui::TableViewCell> AddToFavoritesViewController::cellForRow(pui::TableView& table, pui::IndexPath path) {
    auto cell = table.dequeueReusableCell<AddToFavoritesTableViewCell>(
        std::string(AddToFavoritesTableViewCell::reuseIdentifier), path);
    const auto* list = rowOf(viewModel->categories, path);
    if (!cell || !list) return std::make_shared<pui::TableViewCell>();
    // The lock shows on the first row alone. It is set for the other rows too, since a reused cell
    // may have been the first row before.
    cell->shouldHideLockIcon = path.row != 0;
    cell->lockIcon->setHidden(cell->shouldHideLockIcon);
    // With selectedIndexes {0, 2}, rows 0 and 2 are ticked and row 1 isn't.
    cell->setAsSelected = std::find(selectedIndexes.begin(), selectedIndexes.end(), path.row) != selectedIndexes.end();
    cell->selectedIcon->setImage(pui::Image::named(cell->setAsSelected ? "checkboxSelected" : "checkboxDeselected"));
    // Tells assistive technology the state that the image shows.
    cell->selectedIcon->setAccessibilityValue(cell->setAsSelected ? "selected" : "deselected");
    cell->name = list->name;
    cell->nameLabel->setText(list->name);
    cell->setTintColor(pui::Color::white());
    return cell;
}

std::optional<double> AddToFavoritesViewController::heightForRow(pui::TableView&, pui::IndexPath) { return rowHeight; }

// Turns the tick of one row on or off: from {0, 2} a tap on row 2 leaves {0}, and a tap on row 1
// gives {0, 2, 1}. The positions aren't kept sorted. Nothing is saved until the Done button is
// tapped.
void AddToFavoritesViewController::didSelectRow(pui::TableView& table, pui::IndexPath path) {
    if (!rowOf(viewModel->categories, path)) return;
    const int row = static_cast<int>(path.row);
    if (auto it = std::find(selectedIndexes.begin(), selectedIndexes.end(), row); it != selectedIndexes.end()) {
        selectedIndexes.erase(it);
    } else {
        selectedIndexes.push_back(row);
    }
    // cellForRow draws the ticks from selectedIndexes, so the change shows through the reload.
    table.reloadData();
}

// ---- Factories

namespace {

// Gives each view model a service of its own; the services work on the one shared SDK object.
std::shared_ptr<FolderServiceProtocol> newFolderService() {
    return std::make_shared<recordings::FolderService>(sdk::QuorvoSDK::shared());
}

}  // namespace

// Returned without a navigation controller, unlike the two sheets below, so the caller decides
// where it goes. Its view model is set here, before rows() or viewDidLoad can ask for it.
std::shared_ptr<FavoritesListsViewController> makeFavoritesListsViewController() {
    auto screen = std::make_shared<FavoritesListsViewController>();
    screen->viewModel = std::make_shared<FavoritesListsViewModel>(newFolderService());
    return screen;
}

// Wrapped in a navigation controller, which is what dismissTapped dismisses.
std::shared_ptr<ui::BaseNavigationController> makeCreateNewListViewController() {
    auto screen = std::make_shared<CreateNewListViewController>();
    screen->viewModel = std::make_shared<CreateNewListViewModel>(newFolderService());
    return std::make_shared<ui::BaseNavigationController>(screen);
}

// The call goes to the view model, which works out the ticks for that recording.
std::shared_ptr<ui::BaseNavigationController> makeAddToFavoritesViewController(const sdk::Call& call) {
    auto screen = std::make_shared<AddToFavoritesViewController>();
    screen->viewModel = std::make_shared<AddToFavoritesViewModel>(newFolderService(), call);
    auto navigation = std::make_shared<ui::BaseNavigationController>(screen);
    // Keeps the presenting screen in place behind the sheet; with a plain full screen style it
    // would be removed and the dimmed background would have nothing to show through.
    navigation->modalPresentationStyle = pui::ModalPresentationStyle::overFullScreen;
    return navigation;
}

// Gives just the view model, for the list passed in; no screen is made here.
std::shared_ptr<EditListViewModel> makeEditListViewModel(const Category& category) {
    return std::make_shared<EditListViewModel>(category, newFolderService());
}

}  // namespace quorvo::lists
