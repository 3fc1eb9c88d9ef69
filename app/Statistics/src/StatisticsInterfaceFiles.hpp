#pragma once
// The statistics views' interface files as code: "AnalyticsChartView" (a
// title, the line chart and a select button over it) and
// "FilterSelectionView" (a rounded container with the period's label and a
// button over it), and the calendar grid's day cell and month headers
// ("CalendarCollectionViewCell", "CalendarHeaderView",
// "CalendarHeaderCollectionReusableView", each the cell or header itself).
// Each factory connects the outlets of its owner or of the view it makes.
namespace quorvo::statistics {

/// Registers each file that is not registered yet.
void registerStatisticsInterfaceFiles();

}  // namespace quorvo::statistics
