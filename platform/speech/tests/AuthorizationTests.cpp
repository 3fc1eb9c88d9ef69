// The speech-recognition authorisation as the device keeps it: the user's
// answer outlives the launch (it is the container's), a damaged record asks
// again, and an erased device forgets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/speech/SpeechRecognizer.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using platform::speech::AuthorizationStatus;
using platform::speech::SpeechRecognizer;

namespace {

std::vector<AuthorizationStatus> request(test::World& world) {
    std::vector<AuthorizationStatus> answers;
    SpeechRecognizer::requestAuthorization([&](AuthorizationStatus given) { answers.push_back(given); });
    // The handler is called from the main queue, so the queue must run before returning: it fills
    // a local vector by reference.
    world.runUntilIdle();
    return answers;
}

}  // namespace

// Follows one refusal from the prompt to the container and back, switching container roots to
// stand for another installation and for a later launch.
TEST(SpeechAuthorisation, TheUsersAnswerIsKeptInTheContainerForTheNextLaunch) {
    test::World world;
    speech::setAuthorizationStatus(AuthorizationStatus::notDetermined);
    PermissionPrompts::setInteractive(true);
    std::vector<AuthorizationStatus> answers;
    SpeechRecognizer::requestAuthorization([&](AuthorizationStatus given) { answers.push_back(given); });
    // The prompt is waiting as soon as the request returns, before the queue has run; the answer
    // reaches the handler only after runUntilIdle.
    ASSERT_EQ(PermissionPrompts::waiting().size(), 1u);
    ASSERT_TRUE(PermissionPrompts::answer("speech", PermissionAnswer::deny));
    world.runUntilIdle();
    ASSERT_EQ(answers, std::vector{AuthorizationStatus::denied});

    // Another installation knows nothing of it; this one reads it back, and
    // a request then answers without asking.
    const auto first = worldPaths();
    auto other = first;
    other.containerRoot = first.containerRoot.parent_path() / "another-container";
    setWorldPaths(other);
    // Nothing is kept under this root, so the unsteered status shows, not the refusal given under
    // the first.
    EXPECT_EQ(SpeechRecognizer::authorizationStatus(), AuthorizationStatus::authorized);
    setWorldPaths(first);
    EXPECT_EQ(SpeechRecognizer::authorizationStatus(), AuthorizationStatus::denied) << "read back from the container";
    // Prompts are still interactive here, so the empty waiting list below shows that the kept
    // refusal answered the request.
    EXPECT_EQ(request(world), std::vector{AuthorizationStatus::denied});
    EXPECT_TRUE(PermissionPrompts::waiting().empty()) << "no prompt once decided";
    PermissionPrompts::setInteractive(false);
}

// Separates two cases that are easily confused: a record that cannot be understood reads as
// undecided, while no record at all reads as authorized.
TEST(SpeechAuthorisation, ADamagedRecordAsksAgainAndAResetForgetsTheAnswer) {
    test::World world;
    const auto file = worldPaths().containerRoot / "Library" / "SFSpeechRecognizer" / "authorization.json";
    speech::setAuthorizationStatus(AuthorizationStatus::authorized);
    ASSERT_TRUE(std::filesystem::exists(file));

    const auto first = worldPaths();
    auto other = first;
    other.containerRoot = first.containerRoot.parent_path() / "another-container";
    // JSON cut short, a status name that does not exist, and a document of the wrong shape.
    for (const char* damaged : {"{\"authorization\": 3", "{\"authorization\": \"maybe\"}", "[]"}) {
        // The temporary stream closes at the end of this statement, so the damaged text is in the
        // file before the status is read.
        std::ofstream(file, std::ios::trunc) << damaged;
        setWorldPaths(other);
        // Called for its effect, not its result: reading under the other root makes the read under
        // the first go back to the file.
        SpeechRecognizer::authorizationStatus();  // the next launch reads the file anew
        setWorldPaths(first);
        EXPECT_EQ(SpeechRecognizer::authorizationStatus(), AuthorizationStatus::notDetermined) << damaged;
    }

    // Denied differs from the unsteered status, so the authorized expected at the end can come
    // only from the reset.
    speech::setAuthorizationStatus(AuthorizationStatus::denied);
    runResetHooks();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(SpeechRecognizer::authorizationStatus(), AuthorizationStatus::authorized);
}
