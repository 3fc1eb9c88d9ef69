/*
 * Checks which step a tap on the record button leads to, depending on where the device is and
 * which guides have already been shown. A test sets up a fresh world, makes the view model in it,
 * taps, and reads the outcome from the model's streams, the tracked events and the stored
 * counters. The two guides are counted separately, three showings each, and recording starts at
 * once when no guide is due.
 */
#include <gtest/gtest.h>

#include "QuorvoRecord/RecordViewModel.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::record {
namespace {

using Step = RecordViewModel::RecordingStep;

// The carrier is the same Chinese one in both cases and only the locale changes, so a Chinese
// carrier with an en_US locale must count as elsewhere.
void placeInChina(platform::test::World& world, bool inChina) {
    world.updateProfile([inChina](platform::DeviceProfile& p) {
        p.localeIdentifier = inChina ? "zh_CN" : "en_US";
        p.carriers = {{"China Mobile", "cn", "460", "00"}};
    });
}

TEST(RecordSteps, TheTapsGoThroughTheGuidesThreeTimesEachThenStartAtOnce) {
    struct Case {
        const char* where;
        // Must be as long as the list of steps, since each tap yields exactly one step. In the
        // last case tap 1 uses one activation guide, taps 2 and 3 two reminders, taps 4 and 5 the
        // other two activations, and tap 6 the third reminder.
        std::vector<bool> inChina;  // per tap
        std::vector<Step> steps;
    } cases[] = {
        {"elsewhere",
         std::vector<bool>(5, false),
         {Step::mergeReminder, Step::mergeReminder, Step::mergeReminder, Step::startRecording, Step::startRecording}},
        {"in China",
         std::vector<bool>(8, true),
         {Step::conferenceActivation, Step::conferenceActivation, Step::conferenceActivation, Step::mergeReminder,
          Step::mergeReminder, Step::mergeReminder, Step::startRecording, Step::startRecording}},
        {"leaving China after one guide and coming back",
         {true, false, false, true, true, true},
         {Step::conferenceActivation, Step::mergeReminder, Step::mergeReminder, Step::conferenceActivation,
          Step::conferenceActivation, Step::mergeReminder}},
    };
    for (const auto& c : cases) {
        // Made anew for each case, before the model, so that the counters and tracked events of
        // one case do not carry over into the next.
        platform::test::World world;
        RecordViewModel model;
        std::vector<Step> seen;
        platform::rx::DisposeBag bag;
        model.recordingStep.subscribe([&](Step s) { seen.push_back(s); }).disposed(bag);
        std::vector<std::size_t> firstRecordingEvents;
        for (bool inChina : c.inChina) {
            placeInChina(world, inChina);
            model.recordTapped();
            std::size_t n = 0;
            // A running total after each tap, not the events of that tap alone; the comparison
            // adds 0 or 1.
            for (const auto& e : platform::services::Leanplum::trackedEvents()) n += e.name == "event_first_recording_initiated";
            firstRecordingEvents.push_back(n);
        }
        EXPECT_EQ(seen, c.steps) << c.where;
        // Reported once, on the first merge reminder.
        const auto firstMerge = std::find(c.steps.begin(), c.steps.end(), Step::mergeReminder) - c.steps.begin();
        // In China the first reminder is at index 3, so taps 0 to 2 expect no event and taps 3 to
        // 7 expect one; elsewhere the index is 0 and the first tap already expects it.
        for (std::size_t i = 0; i < firstRecordingEvents.size(); ++i) {
            EXPECT_EQ(firstRecordingEvents[i], i < static_cast<std::size_t>(firstMerge) ? 0U : 1U) << c.where << " tap " << i;
        }
    }
}

TEST(RecordSteps, ElsewhereTheConferenceCounterIsNeverWrittenAndStepsHaveTheirRawNames) {
    platform::test::World world;
    RecordViewModel model;
    for (int i = 0; i < 4; ++i) model.recordTapped();
    // Asks for the object because reading an integer gives 0 both for a missing key and for a
    // stored zero.
    EXPECT_FALSE(platform::UserDefaults::standard()->object(RecordViewModel::conferenceActivationCountKey));
    // Four taps leave 3: the fourth starts recording and does not raise the counter.
    EXPECT_EQ(platform::UserDefaults::standard()->integer(RecordViewModel::mergeReminderCountKey), 3);
    EXPECT_EQ(platform::rawValue(Step::startRecording), "startRecording");
    EXPECT_EQ(platform::fromRawValue<Step>(std::string("mergeReminder")), Step::mergeReminder);
    EXPECT_EQ(platform::fromRawValue<Step>(std::string("merge")), std::nullopt);

    int automatic = 0;
    platform::rx::DisposeBag bag;
    model.onShowAutomaticRecording.subscribe([&](platform::rx::Unit) { ++automatic; }).disposed(bag);
    model.automaticRecordingTapped();
    EXPECT_EQ(automatic, 1);
}

}  // namespace
}  // namespace quorvo::record
