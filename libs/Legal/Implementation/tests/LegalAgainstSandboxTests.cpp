// The working legal client against the sandbox's makers' backend over HTTPS:
// answers are recorded there and come back in the next setup answer, staff
// items reset and outdate the record, and the state follows every answer.
#include <gtest/gtest.h>

#include <filesystem>

#include "LegalTestSupport.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/VantorLive.hpp"
#include "Vantor/testing/SandboxBackend.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceDecision.hpp"
#include "ZNTLegalImplementation/LegalClientLive.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace zntlegal::test {
namespace {

using Client = vantor::Vantor<vantor::AppSettings>;
using LegalAcceptanceClient::Kind;

const std::string kPersistenceKey = vantor::test::sandboxPersistenceKey;

// Offers two views of the record: the client under test answers from its own cached setup answer,
// while a second client from backend() fetches a fresh one and so shows what the server stored.
class LegalAgainstSandbox : public ::testing::Test {
protected:
    // The transport must be in place before the first request, and the sandbox must run before it
    // takes settings. Its signing key is the one backend() uses by default; with a different key,
    // recordings are refused.
    void SetUp() override {
        platform::net::setTransport(platform::net::makeCurlTransport());
        sandbox.start(world, "makers");
        sandbox->setSetting("makers.quillet_key", vantor::test::sandboxSigningKey);
    }

    Client backend(std::string signingKey = vantor::test::sandboxSigningKey) {
        auto parameters = vantor::test::sandboxLiveParameters(sandbox->baseURL(), nimbl);
        parameters.backendQuilletKey = std::move(signingKey);
        parameters.wrenletSimulatorsSecret = "sandbox-wrenlet";
        return Client::live(parameters);
    }

    // The menu shows nothing: its first function keeps each provider the client registers, for
    // staffAction to call, and the others do nothing. That function holds the fixture, so the menu
    // must not be used after it is gone.
    ZNTLegal legalOver(const Client& client) {
        secretmenu::SecretMenu menu(
            [this](secretmenu::AccessLevel level, std::function<secretmenu::Items()> items) {
                registered.emplace_back(level, std::move(items));
            },
            [](auto) {}, [] {}, [] { return platform::swiftui::AnyView(); });
        return makeLive(client, kPersistenceKey, nimbl, menu, tinglet::Tinglet::recording(recorder));
    }

    /// Runs the staff action "<section>" / "<title>" of the "Legal" menu.
    std::optional<secretmenu::Alert> staffAction(const std::string& section, const std::string& title) {
        // Walks level, menu, section and item by title and returns the alert of the action it ran.
        // Providers and item lists are asked anew at each call. The first top item must be the
        // menu, as the cast result is used directly.
        for (auto& [level, provider] : registered) {
            if (level != secretmenu::AccessLevel::wrenlet) continue;
            const secretmenu::Items top = provider();
            const auto menu = top.front().as<secretmenu::Item::Menu>()->items;
            for (const auto& s : world.run(menu())) {
                if (s.content()->title() != section) continue;
                for (const auto& item : world.run(s.as<secretmenu::Item::Section>()->items())) {
                    if (item.content()->title() == title) {
                        return world.runAdvancing(item.as<secretmenu::Item::Action>()->action());
                    }
                }
            }
        }
        ADD_FAILURE() << "no staff action " << section << " / " << title;
        return std::nullopt;
    }

    // The result nullopt has two meanings, no setup answer yet or nothing due, so a test that
    // needs to tell them apart must check cachedState.
    std::optional<Kind> dueKind(const ZNTLegal& legal) {
        const auto state = legal.cachedState();
        if (!state) return std::nullopt;
        return LegalAcceptanceClient::acceptanceKind(*state);
    }

    // Declared before the sandbox that is started on it, so it is destroyed after it.
    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<KeepingNimbl> nimbl = std::make_shared<KeepingNimbl>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::vector<std::pair<secretmenu::AccessLevel, std::function<secretmenu::Items()>>> registered;
};

TEST_F(LegalAgainstSandbox, AnswersAreRecordedAndComeBackInTheNextSetupAnswer) {
    const auto client = backend();
    const auto legal = legalOver(client);
    EXPECT_FALSE(legal.cachedState()) << "no setup answer yet";
    world.runAdvancing(client.setup());
    EXPECT_EQ(dueKind(legal), Kind::firstAcceptance("1.0", "1.0"));

    // Opened before the acceptance so that the reply's state cannot be missed.
    auto stream = legal.stateStream();
    world.runAdvancing(legal.firstLegalAcceptance());
    // Among what the stream delivers (the notice now counts as shown, the
    // answers the client cached), the reply's state arrives.
    bool replied = false;
    // The reply's position in the stream is not fixed, so up to four states are read; an ended
    // stream stops the test at once.
    for (int i = 0; i < 4 && !replied; ++i) {
        const auto state = world.runAdvancing(nextOf(stream));
        ASSERT_TRUE(state);
        replied = state->termsOfService.lastAcceptedVersion == "1.0";
    }
    EXPECT_TRUE(replied) << "the reply's state reached the stream";
    EXPECT_EQ(dueKind(legal), std::nullopt);

    const auto fresh = world.runAdvancing(backend().setup());
    EXPECT_EQ(fresh.user()->termsOfService().lastAcceptedVersion(), "1.0");
    EXPECT_EQ(fresh.user()->privacyNotice().lastAcknowledgedVersion(), "1.0");
    EXPECT_EQ(categoriesOf(*recorder, tinglet::TrackedCall::Kind::completed),
              (std::vector<std::vector<std::string>>{{"legal", "first_legal_acceptance"}}));

    // A new terms version: an update is due until the user accepts it.
    sandbox->setSetting("makers.legal.tos_version", "2.0");
    // The client learns of the new version by asking for the setup again. The notice stays at 1.0,
    // so just the terms are due.
    world.runAdvancing(client.setup());
    EXPECT_EQ(dueKind(legal), Kind::termsOfServiceUpdate("1.0", "2.0"));
    world.runAdvancing(legal.updateTermsOfService());
    EXPECT_EQ(dueKind(legal), std::nullopt);
    EXPECT_EQ(world.runAdvancing(backend().setup()).user()->termsOfService().lastAcceptedVersion(), "2.0");
}

TEST_F(LegalAgainstSandbox, StaffItemsOutdateAndResetTheRecord) {
    const auto client = backend();
    const auto legal = legalOver(client);
    world.runAdvancing(client.setup());
    world.runAdvancing(legal.firstLegalAcceptance());

    // Outdating leaves an acknowledged version of 0.0, hence an update is due; the reset below
    // removes both versions, hence a first acceptance again.
    auto outdated = staffAction("↩️ Outdate", "Privacy notice");
    ASSERT_TRUE(outdated);
    EXPECT_EQ(outdated->title, "Success");
    EXPECT_EQ(dueKind(legal), Kind::privacyPolicyUpdate("0.0", "1.0"));

    EXPECT_EQ(staffAction("🧹 Reset", "ToS and PN")->title, "Success");
    EXPECT_EQ(dueKind(legal), Kind::firstAcceptance("1.0", "1.0"));
    const auto fresh = world.runAdvancing(backend().setup());
    EXPECT_FALSE(fresh.user()->termsOfService().lastAcceptedVersion());
    EXPECT_FALSE(fresh.user()->privacyNotice().lastAcknowledgedVersion());

    // Without the staff secret the backend refuses, and the item says so.
    sandbox->setSetting("makers.wrenlet_secret", "another secret");
    auto refused = staffAction("🧹 Reset", "Terms of Service");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title, "Error");
    // Just the opening of the message is checked; the rest is left open.
    EXPECT_TRUE(refused->message->starts_with("The operation could not be completed.\n "));
}

TEST_F(LegalAgainstSandbox, ARefusedRecordingReachesTheCallerAndChangesNothing) {
    const auto client = backend();
    // The setup must succeed before the sandbox's key changes: without a cached answer the client
    // would send nothing, and there would be no refusal to see. The client still signs with the
    // old key afterwards.
    world.runAdvancing(client.setup());
    sandbox->setSetting("makers.quillet_key", "rotated-key");
    const auto legal = legalOver(client);
    EXPECT_ANY_THROW(world.runAdvancing(legal.firstLegalAcceptance()));
    EXPECT_EQ(categoriesOf(*recorder, tinglet::TrackedCall::Kind::failed),
              (std::vector<std::vector<std::string>>{{"legal", "first_legal_acceptance"}}));
    EXPECT_EQ(dueKind(legal), Kind::firstAcceptance("1.0", "1.0"));
}

}  // namespace
}  // namespace zntlegal::test
