/*
 * Lays out and runs a screen of call totals, two charts and the busiest period for the range
 * chosen in the service. On load it builds the views, subscribes to the view model and then starts
 * a fetch; that order matters, since the subscriptions dereference the views and the fetch
 * announces itself at once. Loaded calls, a tab switch and a new range all end in updateContent,
 * which reads the figures afresh from the view model and the service. The tab and the view model
 * share one type value, so it has to be set before a refresh is sent.
 */
#include "QuorvoStatistics/AnalyticsUsageViewController.hpp"

#include <algorithm>
#include <string>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "StatisticsViews.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::statistics {

using namespace platform::ui;
using sdk::AnalyticsChartType;
using sdk::CalendarType;

namespace {

// Side inset of the column. It is added on leading edges and negated on trailing ones, because a
// constraint's constant counts towards the trailing side.
constexpr double margin = 16;
/// The filter bar's width: room for the longest period title.
constexpr double filterWidth = 200;
/// The screen's background colour.
constexpr const char* backgroundHex = "1D1D1D";

// Falls back to the system font at the same size when the named font is not available. The weight
// matters for that fallback alone; a named font carries its own.
Font namedFont(std::string_view name, double size, FontWeight fallback) {
    return Font::named(name, size).value_or(Font::systemFont(size, fallback));
}


// Takes the font by value, so one Font can be passed to several labels and each call moves its own
// copy.
std::shared_ptr<Label> label(std::string_view identifier, Font font, Color color, std::string text) {
    auto l = makeConstrained<Label>(identifier);
    l->setFont(std::move(font));
    l->setTextColor(color);
    l->setText(std::move(text));
    return l;
}

// Gives the rounded panel its look but no size: the caller has to constrain it or put it in a
// stack.
std::shared_ptr<View> box(std::string_view identifier) {
    auto v = makeConstrained<View>(identifier);
    v->setBackgroundColor(ui::colorFromHex("323232"));
    v->layer().setCornerRadius(10);
    return v;
}

// The order of the arranged views is their order on screen, from the top or the leading edge. The
// pointers are moved out of this function's own vector, so the caller's members keep their views.
std::shared_ptr<StackView> stack(std::string_view identifier, LayoutAxis axis, StackViewDistribution distribution,
                                 double spacing, std::vector<std::shared_ptr<View>> arranged) {
    auto s = makeConstrained<StackView>(identifier);
    s->setAxis(axis);
    s->setDistribution(distribution);
    s->setAlignment(StackViewAlignment::fill);
    s->setSpacing(spacing);
    for (auto& v : arranged) s->addArrangedSubview(std::move(v));
    return s;
}

}  // namespace

// The view model has to be in place before the view loads, since viewDidLoad uses it without a
// null check. The bottom bar flag is likewise set ahead of the push that reads it.
std::shared_ptr<AnalyticsUsageViewController> makeAnalyticsUsageScreen(
    std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> service) {
    auto screen = std::make_shared<AnalyticsUsageViewController>();
    screen->viewModel = std::make_shared<AnalyticsUsageViewModel>(std::move(service));
    screen->hidesBottomBarWhenPushed = true;
    return screen;
}

void AnalyticsUsageViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::colorFromHex(backgroundHex));
    setupNavigationBar();
    setupLayout();
    bindViewModel();
    // The closure handed to the notification centre holds the screen weakly, so it does not keep
    // the screen alive by itself. After the screen is gone the lock fails and the notification
    // does nothing.
    std::weak_ptr<AnalyticsUsageViewController> weak = weakAs<AnalyticsUsageViewController>();
    platform::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), std::string(shouldRefreshAnalyticsScreenNotification), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->notificationShouldRefresh();
        });
    // Loading comes last because loadCalls sends onStartedActivity before it returns, and the
    // spinner starts through a subscription made in bindViewModel.
    viewModel->loadCalls();
}

void AnalyticsUsageViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Done on each appearance rather than once on load, so the bar comes back if another screen of
    // the same stack has hidden it.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

// The bar belongs to the navigation controller, so this styling also reaches the other screens of
// its stack. Without a navigation controller at load time nothing is styled.
void AnalyticsUsageViewController::setupNavigationBar() {
    auto* navigation = navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    const auto dark = ui::colorFromHex(backgroundHex);
    bar.setTintColor(Color::white());
    bar.setBackgroundColor(dark);
    bar.barTintColor = dark;
    // An empty image replaces the thin line under the bar, so the bar runs into the background of
    // the same colour.
    bar.shadowImage = Image();
    TextAttributes title;
    title.font = namedFont("SFProDisplay-Medium", 20, FontWeight::medium);
    bar.titleTextAttributes = title;
    if (auto back = Image::named("BackButtonWhite")) {
        // The original rendering mode keeps the image's own colours instead of the bar's tint. If
        // the image is not found, the bar keeps the indicator it had.
        bar.backIndicatorImage = back->withRenderingMode(ImageRenderingMode::alwaysOriginal);
    }
    bar.backIndicatorTransitionMaskImage = Image().withRenderingMode(ImageRenderingMode::alwaysOriginal);
}

// Works in three passes: create the views, build the hierarchy, then activate the constraints. The
// hierarchy has to precede activation, because constrained views need a common ancestor.
void AnalyticsUsageViewController::setupLayout() {
    const auto grey = ui::colorFromHex("E3E3E3");
    const auto accent = ui::colorFromHex(recordedAccentHex);
    auto root = view();

    activityIndicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::whiteLarge);
    activityIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    activityIndicator->setAccessibilityIdentifier("AnalyticsActivityIndicator");
    activityIndicator->color = Color::white();
    scrollView = makeConstrained<ScrollView>("AnalyticsScrollView");
    scrollView->setBackgroundColor(Color::clear());
    contentView = makeConstrained<View>("AnalyticsContentView");
    contentView->setBackgroundColor(Color::clear());
    titleLabel = label("AnalyticsTitleLabel", namedFont("SFProDisplay-Bold", 34, FontWeight::bold), Color::white(),
                       ui::localized("label.analytics"));
    segmentedControl = makeConstrained<SegmentedControl>("AnalyticsSegmentedControl");
    segmentedControl->insertSegment(ui::localized("text.recorded_calls"), 0);
    segmentedControl->insertSegment(ui::localized("text.transcribed_calls"), 1);
    // Index 0 is the recorded tab. The accent colour and the titles set in this method belong to
    // that tab, and tabChanged replaces them on a switch.
    segmentedControl->setSelectedSegmentIndex(0);
    segmentedControl->selectedSegmentTintColor = accent;
    TextAttributes segmentTitle;
    segmentTitle.font = namedFont("SFProDisplay-Medium", 15, FontWeight::medium);
    segmentedControl->setTitleTextAttributes(segmentTitle, ControlStates::normal);
    // The selected title in the screen's dark colour, readable on the blue or
    // green plate (white on them would not be).
    TextAttributes selectedTitle;
    selectedTitle.foregroundColor = ui::colorFromHex(backgroundHex);
    segmentedControl->setTitleTextAttributes(selectedTitle, ControlStates::selected);
    std::weak_ptr<AnalyticsUsageViewController> weak = weakAs<AnalyticsUsageViewController>();
    segmentedControl->addTarget(
        [weak](Control& sender) {
            // This target is added to the segmented control and nothing else, so the downcast of
            // the sender holds.
            if (auto self = weak.lock()) self->tabChanged(static_cast<SegmentedControl&>(sender));
        },
        ControlEvent::valueChanged);

    const auto small = Font::systemFont(10);
    const auto number = Font::systemFont(35, FontWeight::bold);
    callsView = box("AnalyticsCallsView");
    callsTitleLabel = label("AnalyticsCallsTitleLabel", small, Color::white(), ui::localized("text.call_recorded"));
    // The dash stands until the first updateContent puts a number here; the other value labels
    // start the same way.
    callsNumberLabel = label("AnalyticsCallsNumberLabel", number, Color::white(), "-");
    minutesView = box("AnalyticsMinutesView");
    minutesTitleLabel =
        label("AnalyticsMinutesTitleLabel", small, Color::white(), ui::localized("text.minutes_recorded"));
    minutesNumberLabel = label("AnalyticsMinutesNumberLabel", number, Color::white(), "-");
    // The spacing of 32 is tied to the minutes title, which starts 16 after the stack's centre. In
    // a stack 343 wide each box gets (343 - 32) / 2 = 155.5, so the second starts at 187.5, which
    // is the centre 171.5 plus 16. Change both numbers together.
    recordsStackView = stack("AnalyticsRecordsStack", LayoutAxis::horizontal, StackViewDistribution::fillEqually, 32,
                             {callsView, minutesView});

    activeView = box("AnalyticsActiveView");
    activeTitleLabel = label("AnalyticsActiveTitleLabel", namedFont("SFProDisplay-Regular", 16, FontWeight::regular),
                             grey, ui::localized("text.most_active_year"));
    activeCallsTitleLabel =
        label("AnalyticsActiveCallsTitleLabel", Font::systemFont(14), grey, ui::localized("text.recorded_calls"));
    activeCallsTitleLabel->textAlignment = TextAlignment::center;
    activeNumberOfCallsLabel =
        label("AnalyticsActiveNumberOfCallsLabel", Font::systemFont(22, FontWeight::bold), accent, "-");
    activeNumberOfCallsLabel->textAlignment = TextAlignment::center;
    activeCallsStackView = stack("AnalyticsActiveCallsStack", LayoutAxis::vertical, StackViewDistribution::fillEqually,
                                 0, {activeNumberOfCallsLabel, activeCallsTitleLabel});
    activeSeparatorView = makeConstrained<View>("AnalyticsActiveSeparator");
    activeSeparatorView->setBackgroundColor(ui::colorFromHex("636366"));
    activeDateLabel = label("AnalyticsActiveDateLabel", Font::systemFont(14), grey, "-");
    activeDateLabel->textAlignment = TextAlignment::left;
    activeDayLabel = label("AnalyticsActiveDayLabel", Font::systemFont(22, FontWeight::bold), grey, "-");
    activeDayLabel->textAlignment = TextAlignment::left;
    // updateContent takes the date label out of this stack and puts it back. With equal filling,
    // the day label alone then gets the full height.
    activeDayStackView = stack("AnalyticsActiveDayStack", LayoutAxis::vertical, StackViewDistribution::fillEqually, 0,
                               {activeDayLabel, activeDateLabel});
    // The widths follow the content of the two halves, so the border between them moves with the
    // texts. The separator is not arranged here; it is constrained to the leading edge of the
    // calls half and moves with it.
    activeMainStackView = stack("AnalyticsActiveMainStack", LayoutAxis::horizontal,
                                StackViewDistribution::fillProportionally, 10, {activeDayStackView, activeCallsStackView});

    callsGraphBackgroundView = box("AnalyticsCallsGraphBackground");
    callsChartView = makeConstrained<AnalyticsChartView>("AnalyticsCallsChart");
    // The chart hands out its button as a weak reference, so the identifier is set only while the
    // button exists.
    if (auto b = callsChartView->selectButton.lock()) b->setAccessibilityIdentifier("AnalyticsCallsChartButton");
    minutesGraphBackgroundView = box("AnalyticsMinutesGraphBackground");
    minutesChartView = makeConstrained<AnalyticsChartView>("AnalyticsMinutesChart");
    if (auto b = minutesChartView->selectButton.lock()) b->setAccessibilityIdentifier("AnalyticsMinutesChartButton");
    filterSelectionView = makeConstrained<FilterSelectionView>("AnalyticsFilterSelection");
    // The holder carries the position and size, and the filter view fills it. A local variable is
    // enough, as the content view keeps the holder once it is added.
    auto filterHolder = makeConstrained<View>("AnalyticsFilterHolder");
    if (auto b = filterSelectionView->selectButton.lock()) b->setAccessibilityIdentifier("AnalyticsFilterButton");
    if (auto l = filterSelectionView->dateLabel.lock()) l->setAccessibilityIdentifier("AnalyticsFilterLabel");

    root->addSubview(scrollView);
    // Added to the root and not to the content, so the spinner stays centred while the column
    // scrolls. Coming after the scroll view, it is drawn on top of it.
    root->addSubview(activityIndicator);
    scrollView->addSubview(contentView);
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
             // Top to bottom: each is placed from the one above it.
             titleLabel, filterHolder, segmentedControl, recordsStackView, callsTitleLabel, minutesTitleLabel,
             callsGraphBackgroundView, minutesGraphBackgroundView, activeView, activeTitleLabel}) {
        contentView->addSubview(v);
    }
    callsView->addSubview(callsNumberLabel);
    minutesView->addSubview(minutesNumberLabel);
    activeView->addSubview(activeSeparatorView);
    activeView->addSubview(activeMainStackView);
    callsGraphBackgroundView->addSubview(callsChartView);
    minutesGraphBackgroundView->addSubview(minutesChartView);
    filterHolder->addSubview(filterSelectionView);

    auto& safe = root->safeAreaLayoutGuide();
    auto& content = *contentView;
    // Returns the four edge constraints without activating them. They join the common list and
    // become active with the rest, when all views are in the hierarchy.
    auto fill = [](View& v, View& in) {
        return std::vector<std::shared_ptr<LayoutConstraint>>{
            v.topAnchor().constraint(in.topAnchor()), v.bottomAnchor().constraint(in.bottomAnchor()),
            v.leadingAnchor().constraint(in.leadingAnchor()), v.trailingAnchor().constraint(in.trailingAnchor())};
    };
    // Captures the content view by reference, so the helper serves inside this method only.
    auto sides = [&](View& v) {
        return std::vector<std::shared_ptr<LayoutConstraint>>{
            v.leadingAnchor().constraint(content.leadingAnchor(), margin),
            v.trailingAnchor().constraint(content.trailingAnchor(), -margin)};
    };
    // The filter and the segments are both measured from the title's bottom. The filter starts at
    // 21 and is 33 high, so it ends at 54, and the segments at 72 leave a gap of 18. A taller
    // filter therefore needs a larger 72, as nothing pushes the segments down.
    std::vector<std::shared_ptr<LayoutConstraint>> all{
        scrollView->topAnchor().constraint(safe.topAnchor()),
        scrollView->bottomAnchor().constraint(safe.bottomAnchor()),
        scrollView->leadingAnchor().constraint(safe.leadingAnchor()),
        scrollView->trailingAnchor().constraint(safe.trailingAnchor()),
        content.widthAnchor().constraint(root->widthAnchor()),
        titleLabel->topAnchor().constraint(content.topAnchor(), 24),
        titleLabel->leadingAnchor().constraint(content.leadingAnchor(), margin),
        // Every height of the column is given, so it is placed from the top.
        titleLabel->heightAnchor().constraint(titleLabel->intrinsicContentSize().height),
        filterHolder->topAnchor().constraint(titleLabel->bottomAnchor(), 21),
        filterHolder->leadingAnchor().constraint(content.leadingAnchor(), margin),
        filterHolder->heightAnchor().constraint(33.0),
        filterHolder->widthAnchor().constraint(filterWidth),
        segmentedControl->topAnchor().constraint(titleLabel->bottomAnchor(), 72),
        segmentedControl->heightAnchor().constraint(36.0),
        recordsStackView->topAnchor().constraint(segmentedControl->bottomAnchor(), 40),
        callsView->heightAnchor().constraint(60.0),
        minutesView->heightAnchor().constraint(60.0),
        recordsStackView->heightAnchor().constraint(60.0),
        // The boxes are placed by their stack: the titles follow the stack's
        // edges (the second box begins half the spacing after its centre).
        callsTitleLabel->bottomAnchor().constraint(recordsStackView->topAnchor(), -5),
        callsTitleLabel->leadingAnchor().constraint(recordsStackView->leadingAnchor()),
        minutesTitleLabel->bottomAnchor().constraint(recordsStackView->topAnchor(), -5),
        minutesTitleLabel->leadingAnchor().constraint(recordsStackView->centerXAnchor(), 16),
        callsNumberLabel->centerXAnchor().constraint(callsView->centerXAnchor()),
        callsNumberLabel->centerYAnchor().constraint(callsView->centerYAnchor()),
        minutesNumberLabel->centerXAnchor().constraint(minutesView->centerXAnchor()),
        minutesNumberLabel->centerYAnchor().constraint(minutesView->centerYAnchor()),
        callsGraphBackgroundView->topAnchor().constraint(recordsStackView->bottomAnchor(), 40),
        callsGraphBackgroundView->heightAnchor().constraint(154.0),
        minutesGraphBackgroundView->topAnchor().constraint(callsGraphBackgroundView->bottomAnchor(), 20),
        minutesGraphBackgroundView->heightAnchor().constraint(154.0),
        activeView->topAnchor().constraint(minutesGraphBackgroundView->bottomAnchor(), 40),
        activeView->heightAnchor().constraint(71.0),
        activeTitleLabel->bottomAnchor().constraint(activeView->topAnchor(), -7),
        activeTitleLabel->leadingAnchor().constraint(activeView->leadingAnchor(), 10),
        activityIndicator->centerXAnchor().constraint(root->centerXAnchor()),
        activityIndicator->centerYAnchor().constraint(root->centerYAnchor()),
    };
    // These five span the column between the margins; the list above gives their vertical places.
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (auto* v : {static_cast<View*>(segmentedControl.get()), static_cast<View*>(recordsStackView.get()),
                    callsGraphBackgroundView.get(), minutesGraphBackgroundView.get(), activeView.get()}) {
        for (auto& c : sides(*v)) all.push_back(c);
    }
    // The content is as high as what it holds, down to 50 below the most
    // active box; the scroll view scrolls it.
    const double contentHeight = 24 + titleLabel->intrinsicContentSize().height + 72 + 36 + 40 + 60 + 40 + 154 + 20 +
                                 154 + 40 + 71 + 50;
    // The sum repeats the gaps and heights of the constraints above: 761 plus the title's height,
    // so 802 for a title 41 high. A changed gap or height has to be changed in both places, or the
    // scrolling ends too early or too late.
    all.push_back(content.heightAnchor().constraint(contentHeight));
    // Just the top and leading edges are tied to the scroll view. They place the content but do
    // not set how far it scrolls; viewDidLayoutSubviews does that from the content's frame.
    all.push_back(content.topAnchor().constraint(scrollView->topAnchor()));
    all.push_back(content.leadingAnchor().constraint(scrollView->leadingAnchor()));
    // The box's own insides: below the column's placement of the box.
    for (auto& c : std::vector<std::shared_ptr<LayoutConstraint>>{
             activeMainStackView->topAnchor().constraint(activeView->topAnchor(), 10),
             activeMainStackView->bottomAnchor().constraint(activeView->bottomAnchor(), -10),
             activeMainStackView->trailingAnchor().constraint(activeView->trailingAnchor(), -10),
             activeMainStackView->leadingAnchor().constraint(activeView->leadingAnchor(), 18),
             activeSeparatorView->widthAnchor().constraint(1.0),
             activeSeparatorView->heightAnchor().constraint(52.0),
             activeSeparatorView->centerYAnchor().constraint(activeView->centerYAnchor()),
             activeSeparatorView->trailingAnchor().constraint(activeCallsStackView->leadingAnchor(), -18)}) {
        // One below the required priority of 1000, so if these clash with the box's own size, the
        // box wins and these give way. The priority is set before activation, as a required
        // constraint may not be made optional once active.
        c->setPriority(999);
        all.push_back(c);
    }
    // Each chart fills its panel, so the panel's height of 154 is the chart's height too.
    for (auto& c : fill(*callsChartView, *callsGraphBackgroundView)) all.push_back(c);
    for (auto& c : fill(*minutesChartView, *minutesGraphBackgroundView)) all.push_back(c);
    for (auto& c : fill(*filterSelectionView, *filterHolder)) all.push_back(c);
    LayoutConstraint::activate(all);
}

// Runs after each layout pass, so the scroll range follows a rotation or another change of size.
// The null check covers a pass that comes before setupLayout has made the views.
void AnalyticsUsageViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    if (!scrollView || !contentView) return;
    // The content is placed in the scroll view's own layout, which comes
    // after this one: read its size once it is placed.
    scrollView->layoutIfNeeded();
    scrollView->setContentSize(contentView->frame().size);
}

// The subscriptions live in the screen's dispose bag and end with it. Their closures hold the
// screen weakly, because a strong capture would form a cycle: the screen owns the bag, and the bag
// would keep the screen.
void AnalyticsUsageViewController::bindViewModel() {
    std::weak_ptr<AnalyticsUsageViewController> weak = weakAs<AnalyticsUsageViewController>();
    auto& bag = disposeBag;
    // Sent by loadCalls after the new calls are stored and by tabChanged after the type is set, so
    // updateContent finds the new state in both cases.
    viewModel->onRefreshData
        .subscribe([weak](auto) {
            if (auto self = weak.lock()) {
                self->activityIndicator->stopAnimating();
                self->updateContent();
            }
        })
        .disposed(bag);
    if (auto button = filterSelectionView->selectButton.lock()) {
        button->addTarget(
            [weak](Control&) {
                if (auto self = weak.lock()) self->showCalendarFilter();
            },
            ControlEvent::touchUpInside);
    }
    // This relay keeps a current value and sends it to a new subscriber, so the filter's title is
    // filled in without the user choosing a range. Later values come from Done in the calendar
    // picker. Delivery is moved to the main scheduler because the handler changes views.
    viewModel->analyticsService->onSelectedDateRange()
        .observeOn(platform::rx::MainScheduler::instance())
        .subscribe([weak](const sdk::DateRange& range) {
            if (auto self = weak.lock()) {
                self->updateContent();
                self->filterSelectionView->onSelectedDateDescription.onNext(range.title());
            }
        })
        .disposed(bag);
    // A tap passes on the calls of the current range and tab, as filtered by the view model at
    // that moment.
    callsChartView->onTapped
        .subscribe([weak](auto) {
            if (auto self = weak.lock()) self->viewModel->showCallsList();
        })
        .disposed(bag);
    viewModel->onStartedActivity
        .subscribe([weak](auto) {
            if (auto self = weak.lock()) self->activityIndicator->startAnimating();
        })
        .disposed(bag);
    // Both a cancelled and a failed load arrive here as a text. updateContent is not called, so
    // the figures of the last successful load stay on screen.
    viewModel->onError
        .subscribe([weak](const std::string& text) {
            if (auto self = weak.lock()) {
                self->activityIndicator->stopAnimating();
                ui::AlertManager::shared().showBanner(text);
            }
        })
        .disposed(bag);
}

// Index 1 means transcribed; any other index, including no selection, is treated as recorded.
// Colours and titles are changed directly, while the numbers follow through the refresh at the
// end.
void AnalyticsUsageViewController::tabChanged(SegmentedControl& control) {
    const bool transcribed = control.selectedSegmentIndex() == 1;
    const auto accent = ui::colorFromHex(transcribed ? transcribedAccentHex : recordedAccentHex);
    segmentedControl->selectedSegmentTintColor = accent;
    activeNumberOfCallsLabel->setTextColor(accent);
    callsTitleLabel->setText(ui::localized(transcribed ? "text.calls_transcribed" : "text.call_recorded"));
    minutesTitleLabel->setText(ui::localized(transcribed ? "text.minutes_transcribed" : "text.minutes_recorded"));
    activeCallsTitleLabel->setText(ui::localized(transcribed ? "text.transcribed_calls" : "text.recorded_calls"));
    // The recorded tab maps to all, so transcribed calls count there as well. The type has to be
    // set before the refresh, because updateContent filters by it.
    viewModel->type = transcribed ? AnalyticsViewType::transcribed : AnalyticsViewType::all;
    // Redraws from the calls already loaded; a tab switch does not start a fetch.
    viewModel->onRefreshData.onNext({});
}

// Fetches again instead of redrawing, since the notification concerns the data itself. The result
// comes back through onRefreshData or onError.
void AnalyticsUsageViewController::notificationShouldRefresh() { viewModel->loadCalls(); }

// Only sends the request; the subscriber shows the picker. The choice does not return here but
// arrives through the service's selected range, which bindViewModel observes.
void AnalyticsUsageViewController::showCalendarFilter() { viewModel->onShowCalendarPicker.onNext({}); }

// Recomputes the whole screen, so it may be called at any time after setupLayout. Totals and
// charts follow the selected range, while the most active box looks at all loaded calls of the tab
// and groups them by the calendar type.
void AnalyticsUsageViewController::updateContent() {
    const auto calls = viewModel->filteredCalls();
    callsNumberLabel->setText(std::to_string(calls.size()));
    minutesNumberLabel->setText(std::to_string(viewModel->totalMinutes()));
    const auto active = viewModel->mostActive();
    activeNumberOfCallsLabel->setText(std::to_string(active.callCount));
    activeDayLabel->setText(active.title);
    activeDateLabel->setText(active.dateText);

    const auto& service = *viewModel->analyticsService;
    // The calendar type decides how the charts group the calls and whether the active box needs
    // its second line.
    const auto kind = service.selectedCalendarType().value();
    callsChartView->setData(service.chartData(AnalyticsChartType::calls, kind, calls), kind, viewModel->type,
                            AnalyticsChartType::calls);
    minutesChartView->setData(service.chartData(AnalyticsChartType::minutes, kind, calls), kind, viewModel->type,
                              AnalyticsChartType::minutes);

    const auto& arranged = activeDayStackView->arrangedSubviews();
    // Checked first, so that repeated updates of the same kind neither add the label twice nor
    // remove it when it is already out.
    const bool dateShown = std::find(arranged.begin(), arranged.end(), activeDateLabel) != arranged.end();
    if (kind == CalendarType::weekly) {
        activeTitleLabel->setText(ui::localized("text.most_active_day"));
        // Added at the end, which puts the date back below the day label.
        if (!dateShown) activeDayStackView->addArrangedSubview(activeDateLabel);
        activeDateLabel->setHidden(false);
    } else {
        // For months and years mostActive returns an empty date text, as the title already names
        // the period.
        activeTitleLabel->setText(
            ui::localized(kind == CalendarType::monthly ? "text.most_active_month" : "text.most_active_year"));
        if (dateShown) activeDayStackView->removeArrangedSubview(activeDateLabel.get());
        // A view no longer arranged stays where it was: the line goes with it.
        activeDateLabel->setHidden(true);
    }
}

}  // namespace quorvo::statistics
