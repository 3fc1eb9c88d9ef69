/*
 * Fires haptic feedback through the static helpers and reads back what reached the platform from
 * UIEffectLog. Each test creates a World before the first call, then compares the logged "raw"
 * style numbers and "generator" identities. Together they check that generators are reused and
 * that library cases turn into the right platform values.
 */
#include "Brasko/HapticFeedback.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/testing/World.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace brasko {
namespace {

using platform::ui::UIEffectLog;

TEST(HapticFeedbackTest, ImpactsReuseOneGeneratorPerStrength) {
    platform::test::World world;
    HapticFeedback::impact(HapticFeedback::ImpactType::light);
    HapticFeedback::impact(HapticFeedback::ImpactType::light);
    HapticFeedback::impact(HapticFeedback::ImpactType::medium);
    HapticFeedback::impact(HapticFeedback::ImpactType::heavy);
    auto impacts = UIEffectLog::records("haptic.impact");
    ASSERT_EQ(impacts.size(), 4u);
    EXPECT_EQ(impacts[0].field("generator"), impacts[1].field("generator"));
    // Entries 0 and 1 share a generator, so the set starts at 1. Three distinct members show that
    // the strengths do not share one.
    const std::set<std::string> generators{impacts[1].field("generator"), impacts[2].field("generator"),
                                           impacts[3].field("generator")};
    EXPECT_EQ(generators.size(), 3u);
    EXPECT_EQ(impacts[0].field("raw"), "0");
    EXPECT_EQ(impacts[2].field("raw"), "1");
    EXPECT_EQ(impacts[3].field("raw"), "2");
}

TEST(HapticFeedbackTest, NotificationsMapByMeaningNotPosition) {
    platform::test::World world;
    HapticFeedback::notification(HapticFeedback::NotificationType::error);
    HapticFeedback::notification(HapticFeedback::NotificationType::success);
    HapticFeedback::notification(HapticFeedback::NotificationType::warning);
    auto notes = UIEffectLog::records("haptic.notification");
    ASSERT_EQ(notes.size(), 3u);
    // The platform numbers success 0, warning 1 and error 2, so a cast by position in a
    // differently ordered enum would give the wrong feedback.
    EXPECT_EQ(notes[0].field("raw"), "2");
    EXPECT_EQ(notes[1].field("raw"), "0");
    EXPECT_EQ(notes[2].field("raw"), "1");
    EXPECT_EQ(notes[0].field("generator"), notes[2].field("generator"));
}

TEST(HapticFeedbackTest, SelectionTriggersAtOnceWithoutPreparing) {
    platform::test::World world;
    HapticFeedback::selection();
    HapticFeedback::selection();
    // Records are read without a name filter, so an extra entry of another kind would push the
    // count past two.
    auto all = UIEffectLog::records();
    ASSERT_EQ(all.size(), 2u);  // no "prepare" in between
    EXPECT_EQ(all[0].name, "haptic.selection");
    EXPECT_EQ(all[0].field("generator"), all[1].field("generator"));
}

}  // namespace
}  // namespace brasko
