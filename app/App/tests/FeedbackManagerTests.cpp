// The feedback prompts' stored state: the opened transcripts kept once each,
// a stored value of another shape started afresh, and a reset of all three keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuorvoApp/FeedbackManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

using quorvo::app::FeedbackManager;
using platform::PropertyList;

namespace {

// Gives an empty list both when nothing is stored and when the value is not a list of strings, so
// it cannot tell the two apart. Sorting makes the result independent of the stored order.
std::vector<std::string> storedTranscripts() {
    auto list = platform::UserDefaults::standard()->stringArray(FeedbackManager::keyListOfUserTranscribedRecordings)
                    .value_or(std::vector<std::string>{});
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

TEST(FeedbackManagerState, OpenedTranscriptsAreKeptOnceEach) {
    platform::test::World world;
    // Five additions name three different calls, and the repeats come both after other calls and
    // after the first full set, so three entries remain.
    for (const char* id : {"call-2", "call-1", "call-2", "call-1", "call-3"}) FeedbackManager::addTranscribedRecording(id);
    EXPECT_EQ(storedTranscripts(), (std::vector<std::string>{"call-1", "call-2", "call-3"}));
}

TEST(FeedbackManagerState, AStoredValueOfAnotherShapeIsReplacedByTheNewIdentifierAlone) {
    platform::test::World world;
    auto defaults = platform::UserDefaults::standard();
    // A plain text, a list with a number in it and a dictionary: none reads as a list of strings.
    // Each contains "call-9", which must not be carried over into the new list.
    for (const auto& stored : {PropertyList("call-9"), PropertyList(PropertyList::Array{PropertyList("call-9"), PropertyList(4)}),
                               PropertyList(PropertyList::Dictionary{{"call-9", PropertyList(true)}})}) {
        // Overwrites the list left by the previous pass, so every shape is tested on its own.
        defaults->set(stored, FeedbackManager::keyListOfUserTranscribedRecordings);
        FeedbackManager::addTranscribedRecording("call-1");
        EXPECT_EQ(storedTranscripts(), std::vector<std::string>{"call-1"}) << stored.description();
    }
}

TEST(FeedbackManagerState, ResetRemovesTheListAndBothShownFlags) {
    platform::test::World world;
    auto defaults = platform::UserDefaults::standard();
    FeedbackManager::addTranscribedRecording("call-1");
    defaults->set(PropertyList(true), FeedbackManager::keyHasShownNewUserFeedback);
    defaults->set(PropertyList(true), FeedbackManager::keyHasShownPowerUserFeedback);
    // This key begins with the manager's name but is not one of its three. It must survive, so the
    // reset has to remove exact keys and not everything with that beginning.
    defaults->set(PropertyList(1), "FeedbackManager.Other");
    FeedbackManager::reset();
    for (auto key : {FeedbackManager::keyListOfUserTranscribedRecordings, FeedbackManager::keyHasShownNewUserFeedback,
                     FeedbackManager::keyHasShownPowerUserFeedback}) {
        EXPECT_FALSE(defaults->object(key).has_value()) << key;
    }
    EXPECT_TRUE(defaults->object("FeedbackManager.Other").has_value());
}
