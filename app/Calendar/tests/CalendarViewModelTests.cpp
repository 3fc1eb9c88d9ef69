// The calendar view model: rows from events (unparsable times never
// listed, any year's same day listed, the recordable rule), the day
// filter, record switches that fail without a request, and the sign-out on
// request and on an expired authorisation.
#include <gtest/gtest.h>

#include "CalendarTestSupport.hpp"
#include "QuorvoCalendar/CalendarViewModel.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/NotificationCenter.hpp"

using namespace quorvo::calendar;
using namespace quorvo::calendar::test;
using quorvo::sdk::CalendarEvent;

namespace {

// Builds an event that starts when the test says and, unless told otherwise, ends at 10:00 UTC on
// 17 December 2026. A start on another day therefore gets an end that does not match it, which
// matters where the day filter is tested.
CalendarEvent meeting(std::string id, std::string start, std::string end = "2026-12-17T10:00:00+0000") {
    CalendarEvent e;
    e.id = std::move(id);
    e.start = std::move(start);
    e.end = std::move(end);
    e.service = "zoom";
    return e;
}

class CalendarViewModelTest : public CalendarTest {
protected:
    void SetUp() override {
        CalendarTest::SetUp();
        model = CalendarViewModel::make();
        // Keeps a copy of every list the model sends, so a test can look at how many there were as
        // well as at the last one. The subscription sits in the model's own dispose bag.
        model->items.asObservable()
            .subscribe([this](const std::vector<CalendarViewModelData>& rows) { emitted.push_back(rows); })
            .disposed(model->disposeBag);
        // 17 December 2026, noon UTC.
        model->selectedDate = *meeting("x", "2026-12-17T12:00:00+0000").startDate();
    }
    // Reduces rows to their event ids, so one comparison checks both which rows are listed and
    // their order.
    std::vector<std::string> ids(const std::vector<CalendarViewModelData>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.googleCalendarEvent.id);
        return out;
    }
    std::shared_ptr<CalendarViewModel> model;
    std::vector<std::vector<CalendarViewModelData>> emitted;
};

TEST_F(CalendarViewModelTest, RowsOfTheSelectedDayAndMonthInListOrderWhateverTheYear) {
    model->filterItems();
    // Exactly one list has arrived: subscribing sent nothing by itself, and filterItems() sends
    // its result even when that is empty.
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_TRUE(emitted[0].empty()) << "a day before any list is an empty list";

    // This one carries its own end, because the default end lies in 2026, five years after its
    // start.
    auto other = meeting("other-year", "2021-12-17T08:00:00+0000", "2021-12-17T09:00:00+0000");
    auto badStart = meeting("bad-start", "2026-12-17 09:00");
    auto badEnd = meeting("bad-end", "2026-12-17T09:00:00+0000", "soon");
    auto tomorrow = meeting("tomorrow", "2026-12-18T09:00:00+0000");
    auto today = meeting("today", "2026-12-17T09:00:00+0000", "2026-12-17T09:30:00+0000");
    today.summary = "Standup";
    // The order given here is the order of allItems, so index 1 below is "bad-start" and index 4
    // is "bad-end". Of the five, "today" and "other-year" share day 17 and month 12 with the
    // selected date and have two readable times.
    model->updateItems({today, badStart, tomorrow, other, badEnd});
    EXPECT_EQ(model->allItems.size(), 5u);
    EXPECT_EQ(ids(emitted.back()), (std::vector<std::string>{"today", "other-year"}));
    EXPECT_EQ(emitted.back()[0].eventTitle, "Standup");
    // The short time style of en_US has a narrow blank before "AM".
    EXPECT_EQ(emitted.back()[0].eventDescription, "9:00\u202fAM - 9:30\u202fAM");
    EXPECT_EQ(emitted.back()[1].eventTitle, "") << "no summary, empty title";
    EXPECT_FALSE(model->allItems[1].startTime) << "an unreadable start is never listed";
    EXPECT_FALSE(model->allItems[4].startTime) << "nor an unreadable end";

    // No new events are handed over: the filter runs again on the five already held. The event of
    // the 18th still has the default end on the 17th, before its start, so its listing shows that
    // the start decides the day.
    model->selectedDate = *tomorrow.startDate();
    model->filterItems();
    EXPECT_EQ(ids(emitted.back()), std::vector<std::string>{"tomorrow"});
}

TEST_F(CalendarViewModelTest, RecordingNeedsAMeetingIdAndAnAccessNumberNotAPassword) {
    struct Case {
        std::optional<std::string> meetingId, phone, password;
        bool possible;
    };
    // The first two cases differ in the password alone and both allow recording. The other four
    // take away the meeting id or the phone number, once as an empty text and once as an absent
    // value, since both must count as missing.
    const Case cases[] = {
        {"1", "+1", std::nullopt, true},
        {"1", "+1", "p", true},
        {"", "+1", "p", false},
        {"1", "", "p", false},
        {std::nullopt, "+1", "p", false},
        {"1", std::nullopt, "p", false},
    };
    for (const auto& c : cases) {
        auto e = meeting("e", "2026-12-17T09:00:00+0000");
        e.meetingId = c.meetingId;
        e.phoneNumber = c.phone;
        e.password = c.password;
        EXPECT_EQ(CalendarViewModelData::make(e).isRecordingPossible, c.possible);
    }
}

TEST_F(CalendarViewModelTest, ARowOutsideTheListFailsWithoutARequest) {
    // One event makes 0 the sole valid row, so the row 1 asked for below is the first one past the
    // end.
    model->updateItems({meeting("today", "2026-12-17T09:00:00+0000")});
    std::vector<std::string> errors;
    model->updateRecord(1, true).subscribe([] {}, [&](std::exception_ptr e) {
        errors.push_back(quorvo::ui::localizedDescription(e));
    });
    // The error is expected without any settling, so it has to arrive while subscribe() is still
    // running. The missing progress indicator is then the sign that no request was started.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(ui.exists(byId(quorvo::ui::ActivityIndicator::hudIdentifier)));
}

TEST_F(CalendarViewModelTest, AnExpiredAuthorisationSignsEveryLivingModelOut) {
    linkCalendar();
    auto second = CalendarViewModel::make();
    int logouts = 0;
    // Both models count into the same variable, so waiting for 2 fails if just one of them reacts
    // to the notification.
    model->onLogout = [&] { ++logouts; };
    second->onLogout = [&] { ++logouts; };
    platform::NotificationCenter::defaultCenter()->post(std::string(CalendarManager::logoutOnTokenExpiredNotification));
    ASSERT_TRUE(settleUntil([&] { return logouts == 2; }));
    EXPECT_FALSE(manager->calendarAuthId());
    EXPECT_FALSE(manager->calendarName());
}

TEST_F(CalendarViewModelTest, AFailedSignOutShowsABannerAndDoesNotSignTheScreenOut) {
    // The window is held in a local for the whole test, giving the banner a screen to appear on.
    auto window = show(std::make_shared<platform::ui::ViewController>());
    linkCalendar();
    int logouts = 0;
    model->onLogout = [&] { ++logouts; };
    // The app API refuses the session: the request is withdrawn.
    quorvo::sdk::QuorvoSDK::shared()->session->current = std::make_shared<quorvo::sdk::SessionObject>("unknown");
    std::vector<std::string> errors;
    model->logout().subscribe([] {}, [&](std::exception_ptr e) { errors.push_back(quorvo::ui::localizedDescription(e)); });
    // The error and the banner are awaited separately: first the subscriber's error, then a settle
    // for the interface, before the label is compared with that same error text.
    ASSERT_TRUE(settleUntil([&] { return !errors.empty(); }));
    ui.settle();
    EXPECT_EQ(logouts, 0);
    EXPECT_EQ(ui.text(byId("AlertBannerLabel")), errors[0]);
    // The refusal ended the app's session, and the calendar link of the user
    // who left went with it.
    EXPECT_FALSE(quorvo::sdk::QuorvoSDK::shared()->currentSession());
    EXPECT_FALSE(manager->calendarAuthId());
}

}  // namespace
