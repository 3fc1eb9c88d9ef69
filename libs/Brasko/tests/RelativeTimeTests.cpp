/*
 * Checks the wording of elapsed times, from seconds up to years, and the reading of the documents
 * directory's creation date. A table walks the thresholds in seconds; the date form is then tested
 * against a clock the test controls, and the single count helpers are called directly. Both tests
 * that touch the clock or the file system create a World first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Brasko/RelativeTimeHelpers.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

struct Case {
    double elapsed;
    const char* expected;
};

TEST(RelativeTime, BoundariesOfTheElapsedTime) {
    // Values sit on both sides of each change, and the lower bound belongs to the new text: 14.9
    // is still "just now", 15 is not. Counts round down, so 359 days are 359 / 30 = 11 months. At
    // 360 days the month count reaches 12 and the text turns to one year, five days before a full
    // 365; two years need 730 days.
    const Case cases[] = {
        {-30, "just now"},
        {0, "just now"},
        {14.9, "just now"},
        {15, "a few secs ago"},
        {59.9, "a few secs ago"},
        {60, "one min ago"},
        {119, "one min ago"},
        {120, "2 min ago"},
        {59 * kMinute + 59, "59 min ago"},
        {60 * kMinute, "one hour ago"},
        {23 * kHour + 59 * kMinute, "23 hours ago"},
        {24 * kHour, "one day ago"},
        {29 * kDay, "29 days ago"},
        {30 * kDay, "one month ago"},
        {59 * kDay, "one month ago"},
        {60 * kDay, "2 months ago"},
        {359 * kDay, "11 months ago"},
        {360 * kDay, "one year ago"},
        {364 * kDay, "one year ago"},
        {365 * kDay, "one year ago"},
        {729 * kDay, "one year ago"},
        {730 * kDay, "2 years ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relativeTimeText(c.elapsed), c.expected) << c.elapsed << " seconds";
    }
}

TEST(RelativeTime, DatesAreMeasuredAgainstTheCurrentTime) {
    platform::test::World world;  // its reset restores the wall clock afterwards
    const auto now = platform::Date::withTimeIntervalSince1970(1'700'000'000);
    platform::Date current = now;
    // Captures current by reference, so assigning to it later moves the clock without installing a
    // new provider.
    platform::Date::setNowProvider([&current] { return current; });
    EXPECT_EQ(relativeTimeText(now.addingTimeInterval(-14.9)), "just now");
    EXPECT_EQ(relativeTimeText(now.addingTimeInterval(-15)), "a few secs ago");
    EXPECT_EQ(relativeTimeText(now.addingTimeInterval(-2 * kDay)), "2 days ago");
    // A date an hour ahead gives a negative elapsed time, which reads as "just now".
    EXPECT_EQ(relativeTimeText(now.addingTimeInterval(3600)), "just now");
    // Moves the clock and not the date: the same now is then 60 seconds old.
    current = now.addingTimeInterval(60);
    EXPECT_EQ(relativeTimeText(now), "one min ago");
}

TEST(RelativeTime, ElapsedTimesOrdinaryClocksDoNotProduce) {
    // NaN compares false with every number, so it needs an outcome of its own; here it reads as
    // "just now".
    EXPECT_EQ(relativeTimeText(std::numeric_limits<double>::quiet_NaN()), "just now");
    EXPECT_EQ(relativeTimeText(-std::numeric_limits<double>::infinity()), "just now");
    // Saturates at the largest count instead of overflowing.
    EXPECT_EQ(relativeTimeText(std::numeric_limits<double>::infinity()), "292471208677 years ago");
    // The count is the largest signed 64-bit number of seconds, 9223372036854775807, divided by
    // 365 * 86400 and rounded down.
    EXPECT_EQ(relativeTimeText(1e300), "292471208677 years ago");
}

TEST(RelativeTime, CountTextsCalledDirectly) {
    // The minute helper prints the count as given, zero and negatives included; "just now" comes
    // from relativeTimeText.
    EXPECT_EQ(minutesAgoText(0), "0 min ago");
    EXPECT_EQ(minutesAgoText(-5), "-5 min ago");
    EXPECT_EQ(hoursAgoText(1), "one hour ago");
    // A count too large for its unit moves up to the next one: 45 / 30 gives one month.
    EXPECT_EQ(daysAgoText(45), "one month ago");
    EXPECT_EQ(monthsAgoText(12, 364), "one year ago");
    // Below 12 months the first argument decides and the 400 is ignored; from 12 on the second
    // gives the years, 400 / 365 = 1, with 364 still read as one year.
    EXPECT_EQ(monthsAgoText(1, 400), "one month ago");
    EXPECT_EQ(monthsAgoText(13, 400), "one year ago");
    EXPECT_EQ(yearsAgoText(3), "3 years ago");
}

TEST(DocumentsDirectory, CreationDateFromTheFileManager) {
    platform::test::World world;
    const auto fileManager = platform::FileManager::defaultManager();
    platform::FileManager::prepareContainer();
    const auto documents = fileManager->urls(platform::SearchPathDirectory::documentDirectory).back();
    const auto created = platform::Date::withTimeIntervalSince1970(1'600'000'000);
    // Sets a known creation date, so the expected value does not depend on when the directory was
    // made.
    fileManager->setAttributes(created, std::nullopt, documents.path());
    EXPECT_EQ(documentsDirectoryCreationDate(), created);

    fileManager->removeItem(documents);
    EXPECT_EQ(documentsDirectoryCreationDate(), std::nullopt);  // unreadable: absent, no error
}

}  // namespace
}  // namespace brasko
