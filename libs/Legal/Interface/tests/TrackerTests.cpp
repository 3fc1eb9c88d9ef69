/*
 * Checks the catalogue of trackers and the consent state built on it. Each factory yields a
 * `TrackerInfo` whose description and retention come partly from the string table and partly from
 * fixed English text, so a bundle with short marker words shows where each text came from. Further
 * tests cover the exact raw names of the categories, including their JSON form, and equality over
 * the fields. The last one shows that consent states holding callbacks compare by case and tracker
 * list, without calling anything.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "LegalTestBundle.hpp"
#include "ZNTLegal/Trackers.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace zntlegal::test {
namespace {

// Short, distinct values make a mix-up of keys visible: "AD" or "FP" can come from one entry only,
// and "generic" marks the shared description with a name filled in.
constexpr std::string_view kTrackerTable =
    "\"calendar.n_years\" = \"%lld years\";\n"
    "\"calendar.up_to_n_months\" = \"up to %lld months\";\n"
    "\"retention.third_party\" = \"third party\";\n"
    "\"privacy_settings.retention\" = \"Retention\";\n"
    "\"privacy_settings.profiling.title\" = \"Profiling\";\n"
    "\"privacy_settings.profiling.subtitle\" = \"Ads\";\n"
    "\"privacy_settings.analytics.title\" = \"Analytics\";\n"
    "\"privacy_settings.analytics.subtitle\" = \"Usage\";\n"
    "\"trackers.analytics.firebase.description\" = \"FA\";\n"
    "\"trackers.profiling.adjust.description\" = \"AD\";\n"
    "\"trackers.profiling.znt.description\" = \"ZNT\";\n"
    "\"trackers.profiling.firebase.description\" = \"FP\";\n"
    "\"trackers.profiling.generic.description\" = \"generic %s\";\n";

TEST(TrackerCatalogue, EveryEntry) {
    // Must precede the entries below, because the factories look up their texts while the array is
    // being built.
    LegalBundleWorld bundle(kTrackerTable);
    using C = TrackerCategory;
    struct Entry {
        TrackerInfo info;
        const char* id;
        const char* title;
        C category;
        const char* description;
        const char* retention;
    };
    // Table texts go through formatting: "up to %lld months" with 13 gives "up to 13 months", and
    // "generic %s" receives a name. That name need not equal the title, as one entry differs in
    // letter case. Descriptions mentioning traffic and performance, and the retention "Defined by
    // the Third Party", are not in the table and so stay in English.
    const Entry entries[] = {
        {TrackerInfo::zntProfiling("Acme"), "profiling.znt", "Acme SDK (Profiling)", C::profiling, "ZNT", "3 years"},
        {TrackerInfo::adjust(), "profiling.adjust", "Adjust", C::profiling, "AD", "3 years"},
        {TrackerInfo::appLovin(), "profiling.app_lovin", "AppLovin", C::profiling, "generic Applovin", "third party"},
        {TrackerInfo::chartboost(), "profiling.chartboost", "Chartboost", C::profiling, "generic Chartboost",
         "third party"},
        {TrackerInfo::firebaseProfiling(), "profiling.firebase", "Firebase", C::profiling, "FP", "3 years"},
        {TrackerInfo::firebaseAnalytics(), "analytics.firebase", "Firebase", C::analytics, "FA", "3 years"},
        {TrackerInfo::flurry(), "analytics.flurry", "Flurry", C::analytics,
         "Flurry can help us to improve app\u2019s traffic and performance.", "Defined by the Third Party"},
        {TrackerInfo::googleAnalytics(), "analytics.google_analytics", "Google Analytics", C::analytics,
         "Google Analytics can help us to improve app\u2019s traffic and performance.", "3 years"},
        {TrackerInfo::googleMobileAds(), "profiling.google_mobile_ads", "Google Mobile Ads", C::profiling,
         "generic Google Mobile Ads", "third party"},
        {TrackerInfo::inMobi(), "profiling.in_mobi", "InMobi", C::profiling, "generic InMobi", "up to 13 months"},
        {TrackerInfo::metaAudienceNetwork(), "profiling.meta", "Meta Audience Network", C::profiling,
         "generic Meta Audience Network", "third party"},
        {TrackerInfo::fyber(), "profiling.fyber", "Fyber", C::profiling, "generic Fyber", "third party"},
        {TrackerInfo::ironSource(), "profiling.iron_source", "IronSource SDK", C::profiling, "generic IronSource SDK",
         "third party"},
        {TrackerInfo::mintegral(), "profiling.mintegral", "Mintegral SDK", C::profiling, "generic Mintegral SDK",
         "third party"},
        {TrackerInfo::vungle(), "profiling.vungle", "Vungle", C::profiling, "generic Vungle", "third party"},
    };
    // Collects the entries to prove that no two are equal, even where titles repeat.
    std::unordered_set<TrackerInfo> distinct;
    for (const auto& e : entries) {
        EXPECT_EQ(e.info.id, e.id);
        EXPECT_EQ(e.info.title, e.title) << e.id;
        EXPECT_EQ(e.info.category, e.category) << e.id;
        EXPECT_EQ(e.info.description, e.description) << e.id;
        EXPECT_EQ(e.info.retention, e.retention) << e.id;
        EXPECT_FALSE(e.info.policyURL) << e.id;
        distinct.insert(e.info);
    }
    EXPECT_EQ(distinct.size(), 15u);  // the two Firebase entries are different trackers
    // An empty name is not treated specially, so the title begins with the space that would follow
    // it.
    EXPECT_EQ(TrackerInfo::zntProfiling("").title, " SDK (Profiling)");
    EXPECT_EQ(TrackerInfo::flurry().fullDescription(),
              "Flurry can help us to improve app\u2019s traffic and performance.\n\nRetention\nDefined by the Third Party");
    // The layout is the description, a blank line, the retention heading, a line break and the
    // retention. Nothing is trimmed, so an empty description leaves two leading line breaks.
    EXPECT_EQ(TrackerInfo("x", "X", C::analytics, "", "1 day").fullDescription(), "\n\nRetention\n1 day");
    EXPECT_EQ(title(C::analytics), "Analytics");
    EXPECT_EQ(subtitle(C::profiling), "Ads");
}

TEST(TrackerCatalogue, CategoryRawValuesAreExact) {
    EXPECT_EQ(trackerCategory("profiling"), TrackerCategory::profiling);
    EXPECT_EQ(trackerCategory("analytics"), TrackerCategory::analytics);
    // Neither letter case nor surrounding space is forgiven, and an unknown name gives an empty
    // result rather than a default category.
    for (auto raw : {"Profiling", "PROFILING", "", " analytics", "technical"}) {
        EXPECT_FALSE(trackerCategory(raw)) << raw;
    }
    EXPECT_EQ(platform::JSONEncoder().encodeToString(std::vector{TrackerCategory::analytics, TrackerCategory::profiling}),
              R"(["analytics","profiling"])");
    // The raw string keeps its inner quotes, so the decoder sees a JSON string as the whole
    // document.
    EXPECT_EQ(platform::JSONDecoder().decode<TrackerCategory>(std::string(R"("profiling")")), TrackerCategory::profiling);
    // Decoding is as strict as the lookup, but signals an unknown name by throwing.
    EXPECT_THROW(platform::JSONDecoder().decode<TrackerCategory>(std::string(R"("Profiling")")), std::exception);
}

TEST(TrackerCatalogue, EqualityAndHashingCoverEveryField) {
    const TrackerInfo base("a.b", "T", TrackerCategory::analytics, "d", "r");
    const TrackerInfo withURL("a.b", "T", TrackerCategory::analytics, "d", "r", *platform::URL::make("https://p.example"));
    EXPECT_NE(base, withURL);
    EXPECT_EQ(base, TrackerInfo("a.b", "T", TrackerCategory::analytics, "d", "r"));
    // Equal values need equal hashes, or the hash sets in these tests could hold duplicates.
    EXPECT_EQ(std::hash<TrackerInfo>{}(base), std::hash<TrackerInfo>{}(TrackerInfo(base)));
    // All four share the id "a.b" and differ from the base in URL, category or description, so
    // comparing by id alone would leave one entry.
    std::unordered_set<TrackerInfo> keys{base, withURL, TrackerInfo("a.b", "T", TrackerCategory::profiling, "d", "r"),
                                         TrackerInfo("a.b", "T", TrackerCategory::analytics, "other", "r")};
    EXPECT_EQ(keys.size(), 4u);
}

TEST(TrackingConsentStateEquality, ShouldShowComparesTheCaseOnly) {
    const TrackerInfo tracker("analytics.x", "X", TrackerCategory::analytics, "d", "r");
    using S = TrackingConsentState::ShouldShow;
    // Counts calls of the presenter in `a`, so a comparison that ran it would be noticed.
    int calls = 0;
    const TrackingConsentState a{S::banner([&] { ++calls; return std::shared_ptr<platform::ui::ViewController>(); }),
                                 {{tracker, true}}};
    const TrackingConsentState b{S::banner([] { return std::shared_ptr<platform::ui::ViewController>(); }),
                                 {{tracker, true}}};
    // The two callbacks are different lambdas, which cannot be compared, so matching cases and
    // equal tracker lists are enough.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, (TrackingConsentState{S::nothing(), {{tracker, true}}}));
    // Both sides are banners here, so the inequality has to come from the flag beside the tracker.
    EXPECT_NE(a, (TrackingConsentState{S::banner({}), {{tracker, false}}}));
    EXPECT_NE(a, (TrackingConsentState{S::banner({}), {}}));
    // Guards the dereference below; a state without a banner has no presenter and gives a null
    // pointer.
    ASSERT_NE(a.shouldShow.presenter(), nullptr);
    (void)(*a.shouldShow.presenter())();
    // Exactly one call: the explicit one above, none from the comparisons.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(S::nothing().presenter(), nullptr);
}

}  // namespace
}  // namespace zntlegal::test
