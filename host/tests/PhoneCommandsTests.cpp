// The host's commands for what a person does with the phone: permission
// answers, the address book and the phone line (over a network of the
// test's own).
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "host/CommandInterpreter.hpp"
#include "platform/app/Application.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"

namespace quorvo::host {
namespace {

using ::testing::HasSubstr;
using Outcome = CommandInterpreter::Outcome;
namespace sys = platform::system;

// Stands in for the phone network: one number connects as line-1, and any other is refused with a
// reason that the phone listing shows beside the failed call.
struct EchoNetwork : sys::PhoneNetwork {
    // One entry per call ended through this network: the audio file's name without its folder, or
    // "-" when the call ended without speech.
    std::vector<std::string> spoken;
    std::expected<std::string, std::string> placeCall(const std::string&, const std::string& number) override {
        // The number is compared bare: the test opens +18885550142,,1 and still connects, so the
        // ",,1" must be gone before the call gets here.
        if (number != "+18885550142") return std::unexpected(std::string("not in service"));
        return std::string("line-1");
    }
    std::expected<void, std::string> endCall(const std::string&, double,
                                             const std::optional<std::filesystem::path>& speech) override {
        spoken.push_back(speech ? speech->filename().string() : "-");
        return {};
    }
};

class PhoneCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { sys::Telephony::setNetwork(network); }
    // The network is set through a static call and outlives the fixture, so it is cleared here to
    // keep one test's network out of the next.
    void TearDown() override { sys::Telephony::setNetwork(nullptr); }

    platform::test::World world;
    platform::ui::test::Driver ui;
    std::ostringstream out, err;
    // Members are built in the order they are declared, so ui, out and err must stay above this
    // one.
    CommandInterpreter commands{ui, out, err};
    std::shared_ptr<EchoNetwork> network = std::make_shared<EchoNetwork>();
};

TEST_F(PhoneCommandsTest, APermissionAnswerIsTheNextPromptsAnswer) {
    EXPECT_EQ(commands.execute("permission contacts limited"), Outcome::done) << err.str();
    EXPECT_EQ(out.str(), "permission contacts: no contacts alert is on screen: the next contacts prompt will be "
                         "answered limited\n");
    sys::ContactStore store;
    // No completion is passed; the answer is read from authorizationStatus once the world has run
    // until idle.
    store.requestAccess(nullptr);
    world.runUntilIdle();
    EXPECT_EQ(sys::ContactStore::authorizationStatus(), sys::ContactsAuthorizationStatus::limited);
    // The system asks once: a second answer ahead is refused, saying why.
    EXPECT_EQ(commands.execute("permission contacts allow"), Outcome::failed);
    EXPECT_EQ(err.str(), "permission: contacts was answered already (limited): the system does not ask again\n");
    // Both streams gather text across commands, so they are emptied before a check that must see
    // only the next command's output.
    err.str("");
    out.str("");
    EXPECT_EQ(commands.execute("contacts"), Outcome::done);
    EXPECT_THAT(out.str(), HasSubstr("contacts: limited"));

    // A line that is badly formed gives invalid, while a well-formed one that cannot be carried
    // out, such as the unknown permission below, gives failed.
    const std::pair<const char*, const char*> refused[] = {
        {"permission contacts maybe", "maybe is not an answer (allow, deny or limited)"},
        {"permission contacts", "usage: permission NAME allow|deny|limited"},
    };
    for (const auto& [line, message] : refused) {
        err.str("");
        EXPECT_EQ(commands.execute(line), Outcome::invalid) << line;
        EXPECT_THAT(err.str(), HasSubstr(message)) << line;
    }
    err.str("");
    EXPECT_EQ(commands.execute("permission teleport allow"), Outcome::failed);
    EXPECT_EQ(err.str(), "permission: unknown permission teleport (known: contacts, microphone, notifications, "
                         "speech, tracking)\n");
}

TEST_F(PhoneCommandsTest, ThePhoneLineShowsItsCallsAndEndsTheConnectedOne) {
    EXPECT_EQ(commands.execute("phone end"), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("phone: no call is connected"));
    auto app = platform::app::Application::shared();
    // 10010 is not the number the network knows, so this call fails at once and leaves the line
    // free for the next.
    app->open(*platform::URL::make("tel://10010"));
    app->open(*platform::URL::make("tel://+18885550142,,1"));
    EXPECT_EQ(commands.execute("phone"), Outcome::done);
    EXPECT_THAT(out.str(), HasSubstr("phone: failed 10010 (not in service)\nphone: connected +18885550142,,1\n"));
    err.str("");
    // A missing file is refused before the call is ended: the call is still connected for the next
    // "phone end", and spoken gains no entry.
    EXPECT_EQ(commands.execute("phone end /no/such/file.wav"), Outcome::failed);
    EXPECT_THAT(err.str(), HasSubstr("phone: no audio file /no/such/file.wav"));
    const auto file = world.containerRoot() / "hello.wav";
    std::ofstream(file) << "x";
    // This is the only time that passes during the call, hence the 12.0 s below.
    ui.advance(std::chrono::seconds(12));
    EXPECT_EQ(commands.execute("phone end " + file.string()), Outcome::done) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("phone: call to +18885550142 ended after 12.0 s"));
    EXPECT_EQ(network->spoken, std::vector<std::string>{"hello.wav"});
    EXPECT_EQ(commands.execute("phone ring"), Outcome::invalid);
}

}  // namespace
}  // namespace quorvo::host
