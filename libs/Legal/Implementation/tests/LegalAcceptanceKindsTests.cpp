/*
 * Checks equality of the legal acceptance values: kinds are equal when the case and the versions
 * in each position agree, and metadata when its fields agree. The unequal pairs differ by case, by
 * version order or by a single field, so a failure points at the part that equality overlooks.
 * Values are built in place, with no client, screen or clock.
 */
#include <gtest/gtest.h>

#include "ZNTLegalImplementation/LegalAcceptanceKinds.hpp"

namespace zntlegal::test {
namespace {

using namespace zntlegal::LegalAcceptanceClient;

TEST(LegalAcceptanceKinds, KindsCompareCaseAndEveryVersion) {
    EXPECT_EQ(Kind::termsOfServiceUpdate("1", "2"), Kind::termsOfServiceUpdate("1", "2"));
    EXPECT_NE(Kind::termsOfServiceUpdate("1", "2"), Kind::privacyPolicyUpdate("1", "2"));
    EXPECT_NE(Kind::termsOfServiceUpdate("1", "2"), Kind::termsOfServiceUpdate("2", "1"));
    EXPECT_NE(Kind::firstAcceptance("1", "2"), Kind::firstAcceptance("2", "1"));
    const auto both = Kind::privacyPolicyAndTermsOfServicesUpdate("p1", "p2", "t1", "t2");
    EXPECT_EQ(both, Kind::privacyPolicyAndTermsOfServicesUpdate("p1", "p2", "t1", "t2"));
    EXPECT_NE(both, Kind::privacyPolicyAndTermsOfServicesUpdate("p1", "p2", "t1", "t3"));
    // The index is the alternative's position in the variant, so reordering the alternatives
    // breaks this check even while equality still holds.
    EXPECT_EQ(both.value.index(), 3u);
    const auto& payload = std::get<Kind::PrivacyPolicyAndTermsOfServicesUpdate>(both.value);
    EXPECT_EQ(payload.fromToSVersion, "t1");
    EXPECT_EQ(payload.toPPVersion, "p2");
}

TEST(LegalAcceptanceKinds, MetadataComparesEveryField) {
    const Metadata base{*platform::URL::make("https://l.example/pp"), std::nullopt,
                        *platform::URL::make("https://l.example/tos"), platform::Date::withTimeIntervalSinceReferenceDate(1000), std::nullopt};
    // The base holds nullopt here, and an empty string must not compare equal to an absent one.
    auto emptyMessage = base;
    emptyMessage.legalUpdateMessage = "";
    EXPECT_NE(base, emptyMessage);
    auto emptyVersion = base;
    emptyVersion.lastAcceptedPrivacyPolicyVersion = "";
    EXPECT_NE(base, emptyVersion);
    auto otherDate = base;
    otherDate.termsOfServiceEffectiveDate = platform::Date::withTimeIntervalSinceReferenceDate(1001);
    EXPECT_NE(base, otherDate);
    EXPECT_EQ((LegalAcceptance{Kind::firstAcceptance("t", "p"), base}),
              (LegalAcceptance{Kind::firstAcceptance("t", "p"), base}));
    EXPECT_NE((LegalAcceptance{Kind::firstAcceptance("t", "p"), base}),
              (LegalAcceptance{Kind::firstAcceptance("t", "p"), emptyMessage}));
}

}  // namespace
}  // namespace zntlegal::test
