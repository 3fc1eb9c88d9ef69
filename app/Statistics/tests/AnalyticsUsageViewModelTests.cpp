// The statistics view model: the period filter, the transcribed view, the
// minutes, the most active bucket and the load outcomes, in a pinned zone
// and locale.
#include <gtest/gtest.h>

#include "QuorvoStatistics/AnalyticsUsageViewModel.hpp"
#include "StatisticsTestSupport.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/rx/DisposeBag.hpp"

using namespace quorvo::statistics;
using namespace quorvo::statistics::test;
using quorvo::sdk::AnalyticsCall;
using quorvo::sdk::CalendarType;

namespace {

// Tests the statistics view model without a screen, over a scripted service that answers when told
// to. The service holds the selected period, while the model holds the loaded calls and the chosen
// view, and the figures are worked out from these when they are read. That is why tests can change
// the period or the type after a load and see new results at the next read. Subscriptions made in
// SetUp count refreshes and started loads and collect the error texts.
class UsageViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        pinZoneAndLocale(world);
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        service->select(CalendarType::monthly, local(2024, 3, 1, 0), local(2024, 3, 31, 23, 59, 59));
        // The subscriptions are made before a test can load, so the counters take in the very
        // first load.
        model->onRefreshData.subscribe([this](auto) { ++refreshes; }).disposed(bag);
        model->onStartedActivity.subscribe([this](auto) { ++started; }).disposed(bag);
        model->onError.subscribe([this](const std::string& text) { errors.push_back(text); }).disposed(bag);
    }
    // The load has to start first, because that is when the service receives the callback that
    // success then calls. A further load replaces the earlier calls, which the minutes test relies
    // on in its loop.
    void load(std::vector<AnalyticsCall> calls) {
        model->loadCalls();
        service->success(std::move(calls));
    }
    static std::vector<std::string> ids(const std::vector<AnalyticsCall>& calls) {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.id);
        return out;
    }

    platform::test::World world;
    std::shared_ptr<ScriptedUsageService> service = std::make_shared<ScriptedUsageService>();
    // Built from the service, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::shared_ptr<AnalyticsUsageViewModel> model = std::make_shared<AnalyticsUsageViewModel>(service);
    platform::rx::DisposeBag bag;
    int refreshes = 0, started = 0;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(UsageViewModelTest, WithNoCallsEverythingIsEmptyAndMostActiveIsADash) {
    EXPECT_TRUE(model->filteredCalls().empty());
    EXPECT_EQ(model->totalMinutes(), 0);
    EXPECT_EQ(model->mostActive(), (MostActive{"-", "-", 0}));
}

TEST_F(UsageViewModelTest, ThePeriodIsHalfOpenAndTheTranscribedViewKeepsOnlyTranscribedCalls) {
    // The start belongs to the period and the end does not. A call one millisecond before the
    // start is left out, one at the start is kept, one a millisecond before the end is kept, and
    // one exactly at the end is left out.
    const auto start = local(2024, 3, 1, 0), end = local(2024, 3, 31, 23, 59, 59);
    load({call("at-start", start, 60, ""), call("before", start.addingTimeInterval(-0.001), 60, "t"),
          call("inside", local(2024, 3, 15), 60), call("at-end", end, 60, "t"),
          call("last-ms", end.addingTimeInterval(-0.001), 60, "t")});
    EXPECT_EQ(ids(model->filteredCalls()), (std::vector<std::string>{"at-start", "inside", "last-ms"}));
    model->type = AnalyticsViewType::transcribed;
    // An empty transcription id counts as transcribed.
    EXPECT_EQ(ids(model->filteredCalls()), (std::vector<std::string>{"at-start", "last-ms"}));
    // This list ignores the period, so the two calls just outside March are in it. The one without
    // a transcription id is missing, and the order is that of loading.
    EXPECT_EQ(ids(model->transcribedCalls()), (std::vector<std::string>{"at-start", "before", "at-end", "last-ms"}));
    // A new period changes the next read without a load.
    service->select(CalendarType::yearly, local(2024, 1, 1, 0), local(2024, 12, 31, 23, 59, 59));
    EXPECT_EQ(ids(model->filteredCalls()), (std::vector<std::string>{"at-start", "before", "at-end", "last-ms"}));
    EXPECT_EQ(service->fetches, 1);
}

TEST_F(UsageViewModelTest, MinutesTruncateEachCallThenTheSum) {
    // Durations in seconds and the whole minutes expected for them. A single 59.9 becomes 59
    // seconds and 0 minutes, where rounding would give 1; three times 40.9 becomes 3 * 40 = 120
    // seconds and 2 minutes.
    struct Case {
        std::vector<double> durations;
        std::int64_t minutes;
    };
    for (const auto& c : std::vector<Case>{{{40.9, 40.9, 40.9}, 2}, {{59.9}, 0}, {{119.99}, 1}, {{}, 0},
                                           {{3600, 0.5}, 60}}) {
        std::vector<AnalyticsCall> calls;
        // The calls are dated inside the March period chosen in SetUp, since calls outside it
        // would not be counted in the total.
        for (double d : c.durations) calls.push_back(call("c", local(2024, 3, 10), d));
        load(calls);
        EXPECT_EQ(model->totalMinutes(), c.minutes) << c.durations.size();
    }
}

TEST_F(UsageViewModelTest, MostActiveNeedsTwoCallsInABucketOfTheSelectedKind) {
    // One call a day, month and year apart: never two in one bucket.
    load({call("a", local(2022, 1, 3)), call("b", local(2023, 2, 4)), call("c", local(2024, 3, 5))});
    // The kind sets the size of the bucket: a day for weekly, a month for monthly, a year for
    // yearly. A bucket with one call does not count as most active, so the dash stays.
    for (auto kind : {CalendarType::weekly, CalendarType::monthly, CalendarType::yearly}) {
        service->select(kind, local(2024, 1, 1, 0), local(2024, 12, 31, 23, 59, 59));
        EXPECT_EQ(model->mostActive(), (MostActive{"-", "-", 0}));
    }

    // Monday 4 March 2024 at 00:00:00 and 23:59:59 share a day; March 2024
    // has three calls; 2024 has four.
    load({call("a", local(2024, 3, 4, 0, 0, 0)), call("b", local(2024, 3, 4, 23, 59, 59)),
          call("c", local(2024, 3, 20)), call("d", local(2024, 5, 1)), call("e", local(2023, 5, 1)),
          call("f", local(2023, 5, 2))});
    service->select(CalendarType::weekly, local(2024, 3, 4, 0), local(2024, 3, 10, 23, 59, 59));
    // The date is written month first: 03.04.2024 is 4 March. For a month or a year the second
    // field is empty.
    EXPECT_EQ(model->mostActive(), (MostActive{"Monday", "03.04.2024", 2}));
    service->select(CalendarType::monthly, local(2024, 3, 1, 0), local(2024, 3, 31, 23, 59, 59));
    EXPECT_EQ(model->mostActive(), (MostActive{"March 2024", "", 3}));
    service->select(CalendarType::yearly, local(2024, 1, 1, 0), local(2024, 12, 31, 23, 59, 59));
    EXPECT_EQ(model->mostActive(), (MostActive{"2024", "", 4}));
}

TEST_F(UsageViewModelTest, TheTranscribedViewFindsItsMostActiveOutsideThePeriodToo) {
    load({call("a", local(2023, 6, 1), 60, "t1"), call("b", local(2023, 6, 2), 60, "t2"),
          call("c", local(2024, 3, 2), 60), call("d", local(2024, 3, 3), 60), call("e", local(2024, 3, 4), 60)});
    service->select(CalendarType::yearly, local(2024, 1, 1, 0), local(2024, 12, 31, 23, 59, 59));
    model->type = AnalyticsViewType::transcribed;
    EXPECT_TRUE(model->filteredCalls().empty());
    EXPECT_EQ(model->totalMinutes(), 0);
    // The selected year has no transcribed call, yet the two of June 2023 share a year bucket and
    // win: here the search runs over the loaded transcribed calls, not over the period.
    EXPECT_EQ(model->mostActive(), (MostActive{"2023", "", 2}));
    model->type = AnalyticsViewType::all;
    EXPECT_EQ(model->mostActive(), (MostActive{"2024", "", 3}));
}

TEST_F(UsageViewModelTest, LoadOutcomesRefreshOrReportAndKeepTheCalls) {
    load({call("a", local(2024, 3, 2))});
    EXPECT_EQ(started, 1);
    EXPECT_EQ(refreshes, 1);

    // Each outcome below answers a load of its own, which is why loadCalls comes before both.
    model->loadCalls();
    service->cancelled();
    model->loadCalls();
    service->failure(quorvo::sdk::makeSDKError("RecordingsService", 404, "Couldn't fetch the lists"), false);
    EXPECT_EQ(errors, (std::vector<std::string>{"The request was cancelled.", "Couldn't fetch the lists"}));
    EXPECT_EQ(ids(model->calls), (std::vector<std::string>{"a"}));
    // The two loads that failed did not signal a refresh, but they did signal their start, so that
    // count goes from 1 to 3.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(started, 3);

    // A reply after the screen (and its model) went is dropped.
    model->loadCalls();
    // The callback is copied so that it can be called after the fixture has let go of the model.
    // Nothing is checked afterwards: the test passes if the late call simply returns.
    auto late = service->success;
    model.reset();
    late({call("b", local(2024, 3, 2))});
}

TEST_F(UsageViewModelTest, TheCallListGetsThePeriodsCallsTheViewAndThePeriod) {
    load({call("in", local(2024, 3, 2), 60, "t"), call("out", local(2024, 4, 2), 60, "t")});
    model->type = AnalyticsViewType::transcribed;
    model->showCallsList();  // nobody listens: nothing happens
    std::vector<std::string> shown;
    // Empty at first, so a callback that never ran cannot pass by matching a default value.
    std::optional<AnalyticsViewType> shownType;
    std::optional<quorvo::sdk::DateRange> shownRange;
    model->onShowCallsList = [&](std::vector<AnalyticsCall> calls, AnalyticsViewType t, quorvo::sdk::DateRange r) {
        shown = ids(calls), shownType = t, shownRange = r;
    };
    model->showCallsList();
    // Both calls are transcribed; the one of 2 April is left out by the March period alone.
    EXPECT_EQ(shown, (std::vector<std::string>{"in"}));
    EXPECT_EQ(shownType, AnalyticsViewType::transcribed);
    EXPECT_EQ(shownRange, service->onSelectedDateRange().value());
}
