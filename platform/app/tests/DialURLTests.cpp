/*
 * Follows tel URLs from Application::open() into Telephony and on to a fake network that records
 * the calls placed and ended. The fixture installs that network and the caller's own number before
 * a test and takes the network out afterwards, because Telephony is reached through static
 * functions that outlast the fixture. The tests then compare two sides: the calls as Telephony
 * reports them and what the network was told.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/app/Application.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/testing/World.hpp"

namespace platform::app {
namespace {

using system::PhoneCallState;
using system::Telephony;

// A network that connects the numbers it serves and keeps what it was told.
struct FakeNetwork : system::PhoneNetwork {
    std::vector<std::string> served{"+18885550142"};
    std::vector<std::pair<std::string, std::string>> placed;
    std::vector<std::pair<std::string, double>> ended;
    std::expected<std::string, std::string> placeCall(const std::string& caller, const std::string& number) override {
        // Recorded before the lookup, so a refused attempt is kept as well and uses up a number:
        // the id "net-1" belongs to the first attempt, if it is served.
        placed.emplace_back(caller, number);
        if (std::find(served.begin(), served.end(), number) == served.end()) {
            return std::unexpected(std::string("not in service"));
        }
        return "net-" + std::to_string(placed.size());
    }
    std::expected<void, std::string> endCall(const std::string& id, double seconds,
                                             const std::optional<std::filesystem::path>&) override {
        ended.emplace_back(id, seconds);
        return {};
    }
};

class DialURL : public ::testing::Test {
protected:
    test::World world;
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    void SetUp() override {
        Telephony::setNetwork(network);
        Telephony::setOwnNumber("+15555550100");
    }
    void TearDown() override { Telephony::setNetwork(nullptr); }
};

TEST_F(DialURL, ATelURLDialsUpToThePauseAndTheCallLastsUntilItIsEnded) {
    auto app = Application::shared();
    std::optional<bool> opened;
    // The call keeps the decoded text, with %20 as a space, while the network gets only what
    // precedes the first comma, without the space and hyphens: +18885550142.
    app->open(*URL::make("tel://+1%20888-555-0142,,1#"), [&](bool ok) { opened = ok; });
    // The optional tells "not called yet" (empty) apart from "called with false".
    EXPECT_FALSE(opened) << "the completion comes later, on main";
    world.runUntilIdle();
    EXPECT_EQ(opened, true);
    ASSERT_EQ(network->placed.size(), 1U);
    EXPECT_EQ(network->placed[0], (std::pair<std::string, std::string>{"+15555550100", "+18885550142"}));
    auto call = Telephony::currentCall();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->dialled, "+1 888-555-0142,,1#");

    // A second call while one is connected fails: the line is busy.
    app->open(*URL::make("tel:+18885550142"));
    // The world is not run in between: the failed call is already listed when open() returns.
    EXPECT_EQ(Telephony::calls().back().failure, "line busy");

    // The call's length follows the world's clock, so 42 seconds pass without waiting and can be
    // compared exactly.
    world.advance(std::chrono::seconds(42));
    auto ended = Telephony::endCall();
    ASSERT_TRUE(ended);
    EXPECT_DOUBLE_EQ(ended->seconds, 42);
    EXPECT_EQ(network->ended.at(0).first, "net-1");
    EXPECT_FALSE(Telephony::currentCall());
    EXPECT_FALSE(Telephony::endCall()) << "nothing left to end";
}

TEST_F(DialURL, CanOpenFollowsTheSchemeAndTheDevicesTelephony) {
    auto app = Application::shared();
    struct Case {
        const char* url;
        bool canPlaceCalls;
        bool canOpen;
    } cases[] = {{"tel://123", true, true},  {"TEL:123", true, true},      {"tel://123", false, false},
                 {"https://x.y", false, true}, {"mailto:a@b.c", true, false}, {"quorvo://record", true, false}};
    // The rows show that the scheme's case does not matter, that only the tel rows need telephony,
    // and that mailto and quorvo are refused even with it.
    for (const auto& c : cases) {
        Telephony::setCanPlaceCalls(c.canPlaceCalls);
        EXPECT_EQ(app->canOpenURL(*URL::make(c.url)), c.canOpen) << c.url;
    }
    // A device without telephony records the URL and dials nothing.
    Telephony::setCanPlaceCalls(false);
    std::optional<bool> opened;
    app->open(*URL::make("tel://+18885550142"), [&](bool ok) { opened = ok; });
    world.runUntilIdle();
    EXPECT_EQ(opened, false);
    EXPECT_TRUE(network->placed.empty());
    // Queries leave no entry: after six canOpenURL() calls and one open(), the list holds one URL.
    EXPECT_EQ(app->openedURLs().size(), 1U);
}

TEST_F(DialURL, ANumberTheNetworkRefusesFailsAtOnce) {
    Application::shared()->open(*URL::make("tel://+4930555"));
    auto calls = Telephony::calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].state, PhoneCallState::failed);
    EXPECT_EQ(calls[0].failure, "not in service");
    EXPECT_FALSE(Telephony::currentCall());
    Telephony::setNetwork(nullptr);
    EXPECT_EQ(Telephony::dial("+18885550142").failure, "no phone network");
    // The network is still null here, so this answer shows that a number with nothing to dial is
    // noticed before the missing network.
    EXPECT_EQ(Telephony::dial(",,,").failure, "nothing to dial") << "letters and pauses only";
}

}  // namespace
}  // namespace platform::app
