#pragma once
// The statistics screen: for the service's selected period, the number of
// calls and minutes recorded (or, in the second segment, transcribed), a
// chart of each accumulating over the period, and the most active day,
// month or year. The filter bar names the period and asks for the picker;
// a tap on the calls chart asks for the list of the calls counted. Every
// figure comes from the view model; the screen redraws when a load succeeds,
// the view switches or the period changes, and loads again on
// "shouldRefreshAnalyticsScreen".
//
//   auto screen = makeAnalyticsUsageScreen(sdk::ServiceFactory::analyticsUsageService());
//   navigation.pushViewController(screen, true);
//
// Main thread only.
#include <memory>
#include <string_view>

#include "QuorvoStatistics/AnalyticsChartView.hpp"
#include "QuorvoStatistics/AnalyticsUsageViewModel.hpp"
#include "QuorvoStatistics/FilterSelectionView.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/StackView.hpp"

namespace quorvo::statistics {

/// Posted by the call list after a rename or deletion; the screen loads again.
inline constexpr std::string_view shouldRefreshAnalyticsScreenNotification = "shouldRefreshAnalyticsScreen";

class AnalyticsUsageViewController : public ui::BaseViewController {
public:
    static constexpr std::string_view recordedAccentHex = "2C98F0";
    static constexpr std::string_view transcribedAccentHex = "35C759";

    std::shared_ptr<AnalyticsUsageViewModel> viewModel;

    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::ui::ScrollView> scrollView;
    std::shared_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::SegmentedControl> segmentedControl;
    std::shared_ptr<platform::ui::View> callsView;
    std::shared_ptr<platform::ui::Label> callsTitleLabel;
    std::shared_ptr<platform::ui::Label> callsNumberLabel;
    std::shared_ptr<platform::ui::View> minutesView;
    std::shared_ptr<platform::ui::Label> minutesTitleLabel;
    std::shared_ptr<platform::ui::Label> minutesNumberLabel;
    std::shared_ptr<platform::ui::StackView> recordsStackView;
    std::shared_ptr<platform::ui::View> activeView;
    std::shared_ptr<platform::ui::Label> activeTitleLabel;
    std::shared_ptr<platform::ui::Label> activeCallsTitleLabel;
    std::shared_ptr<platform::ui::Label> activeNumberOfCallsLabel;
    std::shared_ptr<platform::ui::StackView> activeCallsStackView;
    std::shared_ptr<platform::ui::View> activeSeparatorView;
    std::shared_ptr<platform::ui::Label> activeDateLabel;
    std::shared_ptr<platform::ui::Label> activeDayLabel;
    std::shared_ptr<platform::ui::StackView> activeDayStackView;
    std::shared_ptr<platform::ui::StackView> activeMainStackView;
    std::shared_ptr<platform::ui::View> callsGraphBackgroundView;
    std::shared_ptr<AnalyticsChartView> callsChartView;
    std::shared_ptr<platform::ui::View> minutesGraphBackgroundView;
    std::shared_ptr<AnalyticsChartView> minutesChartView;
    std::shared_ptr<FilterSelectionView> filterSelectionView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    /// The segmented control's action: index 1 shows transcribed calls.
    void tabChanged(platform::ui::SegmentedControl& control);
    void notificationShouldRefresh();
    /// Asks for the period picker, as a tap on the filter bar does.
    void showCalendarFilter();

private:
    void setupNavigationBar();
    void setupLayout();
    void bindViewModel();
    void updateContent();
};

/// The statistics screen over the service with a new view model.
std::shared_ptr<AnalyticsUsageViewController> makeAnalyticsUsageScreen(
    std::shared_ptr<sdk::AnalyticsUsageServiceProtocol> service);

}  // namespace quorvo::statistics
