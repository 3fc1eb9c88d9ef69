// The analytics vocabulary: every raw value names its own case and no other,
// compared exactly.
#include <gtest/gtest.h>

#include <set>

#include "QuorvoManagers/AnalyticsVocabulary.hpp"

namespace quorvo::managers {
namespace {

// Walks the table of one enum and checks both directions, from case to raw value and back. The set
// catches two cases that share a raw value, since its second insert reports false.
template <class T>
void expectRoundTrips(std::size_t expectedCount) {
    const auto& cases = platform::RawRepresentable<T>::cases;
    // The size is fixed by the caller, so adding or removing a case in the table fails here until
    // the number is changed too.
    EXPECT_EQ(cases.size(), expectedCount);
    std::set<std::string> seen;
    for (const auto& [value, raw] : cases) {
        EXPECT_TRUE(seen.insert(std::string(raw)).second) << "shared raw value " << raw;
        EXPECT_EQ(platform::rawValue(value), raw);
        EXPECT_EQ(platform::fromRawValue<T>(std::string(raw)), value) << raw;
    }
}

TEST(AnalyticsVocabulary, EveryRawValueNamesItsOwnCaseOnce) {
    expectRoundTrips<AnalyticsEvent>(110);
    expectRoundTrips<AnalyticsScreen>(31);
    expectRoundTrips<AdjustKey>(2);
}

TEST(AnalyticsVocabulary, ConstructionComparesTheRawValueExactly) {
    struct Case {
        std::string text;
        std::optional<AnalyticsEvent> event;
    };
    // An unknown text must give an empty optional. The near misses differ in letter case alone, or
    // use the name of the case in the code.
    const Case cases[] = {
        {"review_alert_tap_okay", AnalyticsEvent::reviewAlertTapOkey},
        {"Review_alert_tap_okay", std::nullopt},        // letter case differs
        {"reviewAlertTapOkey", std::nullopt},           // the case name, not its raw value
        {"ACR_Explore_now_CTA", AnalyticsEvent::acrExploreCTA},
        {"acr_explore_now_cta", std::nullopt},
        {"screen_main", AnalyticsEvent::screenMain},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::fromRawValue<AnalyticsEvent>(c.text), c.event) << c.text;

    EXPECT_EQ(platform::fromRawValue<AnalyticsScreen>("empty"), AnalyticsScreen::empty);
    // The same text is also a raw value of AnalyticsEvent, so the type asked for decides which
    // case comes back.
    EXPECT_EQ(platform::fromRawValue<AnalyticsScreen>("screen_main"), AnalyticsScreen::mainScreen);
    // Raw values are matched letter by letter, so this spelling is part of the contract.
    EXPECT_EQ(platform::fromRawValue<AnalyticsScreen>("ACR_Dailpad_screen"), AnalyticsScreen::acrDialpadScreen);
    EXPECT_EQ(rawValue(AdjustKey::launchKey), "q7vzt2");
    EXPECT_EQ(rawValue(AnalyticsEvent::acrMergeInfo), "3_ways_Conference_Call_More_Info");
}

}  // namespace
}  // namespace quorvo::managers
