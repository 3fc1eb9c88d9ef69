// The usage-statistics service: its initial period state, the statistics
// request and its reply handling, the chart points, and the request against
// the sandbox's statistics of the demo user's calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>

#include "QuorvoSDK/AnalyticsUsageService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
using platform::Date;
using platform::net::StubResponse;
namespace accounts = quorvo::sandbox::test;

namespace {

// Drives AnalyticsUsageService through its period state, its statistics request and its chart
// points, first over a scripted in-process transport and then over a running sandbox. A fetch goes
// from UsageFetched::start through the service to the transport, and comes back as a success, a
// cancel or a failure counted in that recorder. The clock and time zone are set before the service
// is made, because its initial ranges come from them and its chart buckets follow local time.
// Chart points need no request: calls are passed straight to chartData.
std::chrono::system_clock::time_point wall(double seconds1970) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds1970)));
}

AnalyticsCall callAt(double seconds1970, double duration = 60) {
    // The cast drops the fraction, so the id has no decimals; two calls within the same second get
    // the same id.
    return {"c" + std::to_string(static_cast<long long>(seconds1970)), Date::withTimeIntervalSince1970(seconds1970), std::nullopt,
            std::nullopt, std::nullopt, duration};
}

std::vector<std::int64_t> yValues(const std::vector<ChartData>& points) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Suits gap-free charts, where the point at index 0 has x 1. A month with skipped days has
        // to be checked point by point. EXPECT is used because ASSERT cannot return from a
        // function that yields a value.
        EXPECT_EQ(points[i].xValue, static_cast<std::int64_t>(i + 1)) << "points run 1, 2, 3, ...";
        out.push_back(points[i].yValue);
    }
    return out;
}

/// What one fetchCalls reported.
struct UsageFetched : Replies {
    std::vector<AnalyticsCall> calls;

    // The callbacks keep a pointer to this recorder, so it must stay alive and in place until the
    // fetch has answered.
    void start(const AnalyticsUsageServiceProtocol& service) {
        service.fetchCalls([this](std::vector<AnalyticsCall> list) { ++successes, calls = std::move(list); },
                           cancelled(), failed());
    }
};

class AnalyticsUsageServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the service is created: the end of its calendar bounds is taken from
        // the clock at that moment and does not move afterwards.
        world.setWallTime(wall(1718452800));  // 2024-06-15 12:00 UTC
        world.updateProfile([](platform::DeviceProfile& p) { p.timeZoneIdentifier = "America/New_York"; });
        platform::net::setTransport(transport);
        root->signIn("tok");
        service = std::make_shared<AnalyticsUsageService>(root);
    }

    UsageFetched fetch(int status, std::string body) {
        // The trailing wildcard covers the slash and token query that follow the path. Routing
        // again before a fetch lets one test script several replies in turn.
        transport->route("GET", "/v3/stat/call*", StubResponse{status, {}, std::move(body)});
        UsageFetched f;
        f.start(*service);
        // Runs the reply and its callbacks to completion while the local recorder still exists.
        world.runUntilIdle();
        return f;
    }

    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
    // The fixture owns the root because the service can be built from a weak pointer; a service
    // whose root is gone can no longer form a URL.
    std::shared_ptr<TestRoot> root = TestRoot::make("https://api.test");
    std::shared_ptr<AnalyticsUsageService> service;
};

}  // namespace

TEST_F(AnalyticsUsageServiceTest, StartsYearlyOnTheLocalCurrentYearWithinBoundsUpToNowAndSendsNothing) {
    EXPECT_EQ(service->selectedCalendarType().value(), CalendarType::yearly);
    // New York: 2024-01-01 00:00 -05:00 to 2024-12-31 23:59:59 -05:00.
    EXPECT_EQ(service->onSelectedDateRange().value(),
              (DateRange{Date::withTimeIntervalSince1970(1704085200), Date::withTimeIntervalSince1970(1735707599), CalendarType::yearly}));
    // The lower bound is 2014-01-01 00:00 in UTC, not in New York, whose midnight would be 18000 s
    // later. The upper bound is the clock value from SetUp.
    EXPECT_EQ(service->calendarDateRange().value(),
              (DateRange{Date::withTimeIntervalSince1970(1388534400), Date::withTimeIntervalSince1970(1718452800), CalendarType::yearly}));
    // Lets queued work run first, so a request that was merely scheduled would show up in the next
    // check.
    world.runUntilIdle();
    EXPECT_TRUE(transport->requests().empty());

    // The bounds stay where they were when the service was made.
    world.setWallTime(wall(1718452800 + 86400));
    EXPECT_EQ(service->calendarDateRange().value().endDate, Date::withTimeIntervalSince1970(1718452800));
}

TEST_F(AnalyticsUsageServiceTest, ValueHoldersReplayTheCurrentValueAndPassOnWrites) {
    const AnalyticsUsageServiceProtocol& shared = *service;
    std::vector<CalendarType> kinds;
    std::vector<DateRange> ranges;
    // Declared after the two vectors, so it is destroyed before them and the subscriptions end
    // while their targets still exist.
    platform::rx::DisposeBag bag;
    shared.selectedCalendarType().subscribe([&](CalendarType k) { kinds.push_back(k); }).disposed(bag);
    shared.onSelectedDateRange().subscribe([&](const DateRange& r) { ranges.push_back(r); }).disposed(bag);

    // Midnight on 1 March to 23:59:59 on 31 March in New York. The clock change makes the month
    // 2674800 s long, an hour less than 31 full days.
    const DateRange march{Date::withTimeIntervalSince1970(1709269200), Date::withTimeIntervalSince1970(1711943999), CalendarType::monthly};
    shared.selectedCalendarType().accept(CalendarType::monthly);
    shared.onSelectedDateRange().accept(march);

    // The first entry is replayed on subscribing, the second comes from accept; a holder without
    // replay would give one entry.
    EXPECT_EQ(kinds, (std::vector<CalendarType>{CalendarType::yearly, CalendarType::monthly}));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1], march);
    EXPECT_EQ(service->onSelectedDateRange().value(), march);
    EXPECT_EQ(service->currentYearRange().calendarType, CalendarType::monthly);
}

TEST_F(AnalyticsUsageServiceTest, FetchesEveryCallWithTheSessionTokenOnly) {
    auto f = fetch(200, R"({"stats":[
        {"id":"b","created":"2024-03-05T10:00:00.000+01:00","duration":30.5,"transcription_id":"t"},
        {"id":"a","created":"2024-03-04T10:00:00Z","duration":12}]})");
    ASSERT_EQ(f.successes, 1) << f.message();
    EXPECT_EQ(f.total(), 1);
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[0].id, "b");
    // 10:00 at +01:00 is 09:00 UTC. This call is later than the second one, yet stays first, so
    // the service keeps the reply's order.
    EXPECT_EQ(f.calls[0].created, Date::withTimeIntervalSince1970(1709629200));
    EXPECT_EQ(f.calls[1].id, "a");

    const auto sent = transport->requests().back();
    EXPECT_EQ(sent.httpMethod(), "GET");
    // Comparing the whole URL also proves that no period or other filter is sent along with the
    // token.
    EXPECT_EQ(sent.url()->absoluteString(), "https://api.test/v3/stat/call/?token=tok");
    EXPECT_FALSE(sent.httpBody());

    auto empty = fetch(200, R"({"stats":[]})");
    ASSERT_EQ(empty.successes, 1) << empty.message();
    EXPECT_TRUE(empty.calls.empty());
}

TEST_F(AnalyticsUsageServiceTest, RefusedOrUndecodableRepliesFailWithTheServiceErrors) {
    const std::string undecodable = "The response from the API could not be JSON decoded";
    struct Case {
        int status;
        std::string body;
        long code;
        std::string message;
    };
    // The status decides first: anything here but 200 becomes the error code and the body is not
    // consulted, so even a valid list under 201 fails. Under 200, a body that cannot be decoded
    // reports code 0.
    const Case cases[] = {
        {404, R"({"stats":[]})", 404, "Couldn't fetch the lists"},
        {500, "<html>oops</html>", 500, "Couldn't fetch the lists"},
        {201, R"({"stats":[]})", 201, "Couldn't fetch the lists"},
        {200, R"({"stats":[{"id":"a","created":"2024-03-04 10:00:00Z","duration":1}]})", 0, undecodable},
        {200, R"({"stats":[{"id":"a","created":"2024-03-04T10:00:00Z"}]})", 0, undecodable},
        {200, R"({"calls":[]})", 0, undecodable},
        {200, "[]", 0, undecodable},
        {200, R"({"stats":{}})", 0, undecodable},
        {200, std::string("\xff\xfe", 2), 0, undecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto f = fetch(c.status, c.body);
        // Stops the test before the error is dereferenced below if no failure was recorded.
        ASSERT_EQ(f.failures, 1);
        EXPECT_EQ(f.total(), 1);
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(f.error->domain(), "QuorvoSDK.RecordingsService");
        EXPECT_EQ(f.error->code(), c.code);
        EXPECT_FALSE(f.timedOut);
    }
}

TEST_F(AnalyticsUsageServiceTest, RequestLayerOutcomesPassThroughUnchanged) {
    // Undoes the sign-in from SetUp. The route set by the next fetch stays unused, since the
    // refusal comes before anything reaches the transport.
    root->session.reset();
    auto refused = fetch(200, R"({"stats":[]})");
    ASSERT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.message(), "This request requires you to be logged in. Please log in then try again.");
    EXPECT_FALSE(refused.timedOut);
    EXPECT_TRUE(transport->requests().empty());

    root->signIn("tok");
    // The reply is held back 45 s, so at 31 s the timeout has fired but the reply is still to
    // come.
    transport->route("GET", "/v3/stat/call*", StubResponse{200, {}, R"({"stats":[]})", std::chrono::seconds(45)});
    UsageFetched slow;
    slow.start(*service);
    world.advance(std::chrono::seconds(31));
    ASSERT_EQ(slow.failures, 1);
    EXPECT_EQ(slow.message(), "Request timed out");
    EXPECT_TRUE(slow.timedOut);
    // Brings the elapsed time to 61 s, past the moment the delayed reply is due.
    world.advance(std::chrono::seconds(30));
    EXPECT_EQ(slow.total(), 1) << "the late reply is ignored";

    auto consent = fetch(451, R"({"code":451,"message":"Consent needed"})");
    EXPECT_EQ(consent.cancels, 1);
    EXPECT_EQ(consent.total(), 1);
    auto unknownSession = fetch(401, R"({"code":1000,"message":"Session is not valid"})");
    EXPECT_EQ(unknownSession.cancels, 1);
    // The 451 reply left the session in place: otherwise the following fetch would have failed as
    // logged out instead of being cancelled. The one deletion therefore belongs to the 401 with
    // code 1000.
    EXPECT_EQ(root->deletedSessions, 1);
}

TEST_F(AnalyticsUsageServiceTest, NoURLIsReportedBeforeReturning) {
    root->base = "https://bad host";
    UsageFetched f;
    f.start(*service);
    // Checked without running the world first, which proves the failure was reported inside
    // fetchCalls itself.
    ASSERT_EQ(f.failures, 1);
    EXPECT_EQ(f.message(), "Unable to create the API URL");
    EXPECT_EQ(f.error->code(), 0);
    EXPECT_EQ(f.error->domain(), "QuorvoSDK.RecordingsService");

    // An expired or empty weak pointer takes the same path as a base that does not form a URL.
    AnalyticsUsageService orphan{std::weak_ptr<SDKContext>{}};
    UsageFetched lost;
    lost.start(orphan);
    EXPECT_EQ(lost.message(), "Unable to create the API URL");
    world.runUntilIdle();
    // One outcome per fetch: running the queued work must not add a second report.
    EXPECT_EQ(f.total() + lost.total(), 2);
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(AnalyticsUsageServiceTest, ChartPointsCountOrSumPerLocalBucketWithGapsFilled) {
    // New York. Monday 2024-03-04 and Friday 2024-03-08, 10:00 UTC.
    const std::vector<AnalyticsCall> week{callAt(1709546400), callAt(1709546400 + 60), callAt(1709546400 + 3600),
                                          callAt(1709892000)};
    // Weekly slots start on Sunday. The calls at 10:00, 10:01 and 11:00 UTC on Monday land in slot
    // 2 and Friday's in slot 6, with zeros between.
    EXPECT_EQ(yValues(service->chartData(AnalyticsChartType::calls, CalendarType::weekly, week)),
              (std::vector<std::int64_t>{0, 3, 0, 0, 0, 1, 0}));
    // 2024-03-04 02:00 UTC is Sunday 3 March in New York.
    EXPECT_EQ(yValues(service->chartData(AnalyticsChartType::calls, CalendarType::weekly, {callAt(1709517600)})),
              (std::vector<std::int64_t>{1, 0, 0, 0, 0, 0, 0}));

    const std::vector<AnalyticsCall> march{callAt(1710072000, 90.6), callAt(1710936000, 30.6)};
    std::vector<std::int64_t> year(12, 0);
    // 90.6 + 30.6 is 121.2, which becomes 121. The fraction goes after summing: rounding each call
    // first would give 122, and cutting each off would give 120.
    year[2] = 121;
    EXPECT_EQ(yValues(service->chartData(AnalyticsChartType::minutes, CalendarType::yearly, march)), year);

    // February of a leap year has 29 points.
    auto leap = yValues(service->chartData(AnalyticsChartType::calls, CalendarType::monthly, {callAt(1707566400)}));
    ASSERT_EQ(leap.size(), 29u);
    // Index 9 is the 10th, as days count from 1.
    EXPECT_EQ(leap[9], 1);
    // The monthly range is taken from the earliest call, so without calls there is no month to
    // fill with zeros and no points come back.
    EXPECT_TRUE(service->chartData(AnalyticsChartType::minutes, CalendarType::monthly, {}).empty());
}

TEST_F(AnalyticsUsageServiceTest, CallsAroundAClockChangeFallIntoTheirLocalDayInAnyOrder) {
    // New York moves to summer time on Sunday 2024-03-10, a 23-hour day:
    // Saturday 23:59:59 EST, Sunday 00:30 EST and 23:30 EDT, Monday 00:10 EDT.
    std::vector<AnalyticsCall> calls{callAt(1710046800 - 1), callAt(1710048600), callAt(1710127800),
                                     callAt(1710130200)};
    for (int round = 0; round < 2; ++round) {
        // Slots collect by weekday, so Saturday the 9th fills slot 7 although it belongs to the
        // week before. Monday's call is 83400 s after Sunday's midnight, so dividing by 86400 s
        // would wrongly count it as Sunday's.
        EXPECT_EQ(yValues(service->chartData(AnalyticsChartType::calls, CalendarType::weekly, calls)),
                  (std::vector<std::int64_t>{2, 1, 0, 0, 0, 0, 1}));
        auto days = yValues(service->chartData(AnalyticsChartType::calls, CalendarType::monthly, calls));
        EXPECT_EQ(days[8], 1);   // the 9th
        EXPECT_EQ(days[9], 2);   // the 10th
        EXPECT_EQ(days[10], 1);  // the 11th
        // The second round passes the same calls newest first and must give the same points.
        std::reverse(calls.begin(), calls.end());
    }
}

TEST_F(AnalyticsUsageServiceTest, TheEarliestCallsMonthSetsTheMonthlyRangeAndOtherDaysStay) {
    // 10 February 2023 (28 days) and 31 March 2023.
    const auto points =
        service->chartData(AnalyticsChartType::calls, CalendarType::monthly, {callAt(1680264000), callAt(1676030400)});
    // February 2023 is the earliest month, so days 1 to 28 are filled. The 31st comes from the
    // March call and is appended, making 29 points; the 29th and 30th have no calls and are left
    // out.
    ASSERT_EQ(points.size(), 29u);
    EXPECT_EQ(points[27], (ChartData{28, 0}));
    EXPECT_EQ(points[28], (ChartData{31, 1}));
    EXPECT_EQ(points[9], (ChartData{10, 1}));
}

TEST_F(AnalyticsUsageServiceTest, MinutesBeyondTheIntegerRangeAreClamped) {
    // One such duration fits a 64-bit integer, but two add up to 1.2e19, beyond the limit of about
    // 9.22e18. Converting that double directly would be undefined behaviour, so the sum has to be
    // limited before the conversion.
    const double huge = 6e18;
    auto points = service->chartData(AnalyticsChartType::minutes, CalendarType::yearly,
                                     {callAt(1710072000, huge), callAt(1710072000 + 1, huge),
                                      callAt(1707566400, -huge), callAt(1707566400 + 1, -huge)});
    EXPECT_EQ(points[2].yValue, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(points[1].yValue, std::numeric_limits<std::int64_t>::min());
}

// ---------------------------------------------------------------------------
// Against the sandbox.

namespace {

class AnalyticsUsageAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the sandbox starts, because its newest demo call carries exactly this time.
        world.setWallTime(wall(1796119200));  // 2026-12-01 10:00 UTC
        world.updateProfile([](platform::DeviceProfile& p) { p.timeZoneIdentifier = "Europe/Berlin"; });
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        service = std::make_shared<AnalyticsUsageService>(root);
        // Dereferenced without a check: the started sandbox must already hold the demo user.
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
    }
    UsageFetched fetch() {
        UsageFetched f;
        f.start(*service);
        // In threaded mode the answer arrives on its own time, so the wait ends with the first
        // callback of any kind.
        EXPECT_TRUE(settleUntil(world, [&] { return f.total() > 0; }));
        return f;
    }

    platform::test::World world{platform::test::World::Mode::threaded};
    TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<AnalyticsUsageService> service;
    std::int64_t userId = 0;
};

}  // namespace

TEST_F(AnalyticsUsageAgainstSandbox, TheDemoUserGetsEveryStoredCall) {
    root->signIn(accounts::createSession(*sandbox, userId));
    auto f = fetch();
    ASSERT_EQ(f.successes, 1) << f.message();
    ASSERT_EQ(f.calls.size(), 24u);
    // Newest first, an hour apart; the first is 2026-12-01 10:00 UTC.
    EXPECT_EQ(f.calls[0], (AnalyticsCall{"demo-call-01", Date::withTimeIntervalSince1970(1796119200), std::nullopt,
                                         "Call 1 with Dana", std::nullopt, 8.0}));
    EXPECT_EQ(f.calls[1].transcriptionId, "transcription-demo-call-02");
    EXPECT_EQ(f.calls[3].meetingId, "meeting-4");
    // With 24 calls there are 23 gaps. A positive difference also confirms that the list runs from
    // newest to oldest.
    for (std::size_t i = 1; i < f.calls.size(); ++i) {
        EXPECT_EQ(f.calls[i - 1].created.timeIntervalSince(f.calls[i].created), 3600) << i;
    }

    const auto perWeekday = service->chartData(AnalyticsChartType::calls, CalendarType::weekly, f.calls);
    // The calls span midnight in Berlin and fall on two weekdays. Adding up the slots checks that
    // none is lost or counted twice, whatever the split. The typed zero keeps the running sum in
    // 64 bits.
    EXPECT_EQ(std::accumulate(perWeekday.begin(), perWeekday.end(), std::int64_t{0},
                              [](std::int64_t sum, const ChartData& p) { return sum + p.yValue; }),
              24);
}

TEST_F(AnalyticsUsageAgainstSandbox, AnotherUserHasNoCallsAndAnUnknownTokenIsRefused) {
    root->signIn(accounts::createSession(*sandbox, accounts::createUser(*sandbox, "+15555550177")));
    auto other = fetch();
    ASSERT_EQ(other.successes, 1) << other.message();
    EXPECT_TRUE(other.calls.empty());

    // Replaces the valid token. The backend then refuses it, which ends as a cancel and removes
    // the session, not as a failure.
    root->signIn("not-a-session");
    auto refused = fetch();
    EXPECT_EQ(refused.cancels, 1) << refused.message();
    EXPECT_EQ(root->deletedSessions, 1);
}
