// The legal screen events with their version parameters, and the legal
// developer-menu items: their registration, the staff requests in order with
// the first failure ending the action, and the data-sharing alerts.
#include <gtest/gtest.h>

#include "LegalTestSupport.hpp"
#include "ZNTLegalImplementation/LegalEvents.hpp"
#include "ZNTLegalImplementation/LegalMenuItems.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/AlertController.hpp"

namespace zntlegal::test {
namespace {

using LegalAcceptanceClient::Event;
using LegalAcceptanceClient::Kind;
using Parameters = std::map<std::string, std::string>;

// Each case gives an event together with the name, parameters and severity that both the analytics
// client and the recorder must receive. A first acceptance has no previous version, so only the
// update kinds carry "old_" keys, and only for the document that changed.
TEST(LegalScreenEvents, EachEventCarriesTheVersionsOfItsKind) {
    struct Case {
        Event event;
        std::string name;
        Parameters parameters;
        tinglet::DebugEvent::Severity severity;
    };
    // The kinds take the old version before the new one: termsOfServiceUpdate("1", "2") must give
    // old 1 and new 2. The combined kind takes the privacy policy pair first, then the terms pair.
    // The values differ within each case, so swapped arguments would show.
    const Case cases[] = {
        {Event::shown(Kind::firstAcceptance("3", "7")), "legal_screen_displayed",
         {{"new_tos_version", "3"}, {"new_pp_version", "7"}}, tinglet::DebugEvent::Severity::info},
        {Event::accepted(Kind::termsOfServiceUpdate("1", "2")), "legal_screen_accepted",
         {{"new_tos_version", "2"}, {"old_tos_version", "1"}}, tinglet::DebugEvent::Severity::info},
        {Event::shown(Kind::privacyPolicyUpdate("4", "5")), "legal_screen_displayed",
         {{"new_pp_version", "5"}, {"old_pp_version", "4"}}, tinglet::DebugEvent::Severity::info},
        {Event::accepted(Kind::privacyPolicyAndTermsOfServicesUpdate("p1", "p2", "t1", "t2")), "legal_screen_accepted",
         {{"new_pp_version", "p2"}, {"old_pp_version", "p1"}, {"new_tos_version", "t2"}, {"old_tos_version", "t1"}},
         tinglet::DebugEvent::Severity::info},
        {Event::error("The request timed out."), "legal_screen_error", {{"error_code", "The request timed out."}},
         tinglet::DebugEvent::Severity::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The client and the recorder are made anew for every case, so the counts of exactly one
        // action and one event hold on each pass.
        KeepingNimbl nimbl;
        auto recorder = std::make_shared<tinglet::TingletRecorder>();
        // The pullback puts "legal" in front of the categories, which is why the event is expected
        // under "legal" and then its own name.
        trackLegalEvent(nimbl, tinglet::Tinglet::recording(recorder).pullback({"legal"}), c.event);
        ASSERT_EQ(nimbl.actions.size(), 1u);
        EXPECT_EQ(nimbl.actions[0].first, c.name);
        nimbl::NimblDictionary expected;
        tinglet::DebugEvent::Info info;
        // The same texts are wrapped twice because the two receivers use different value types.
        // Comparing whole dictionaries also catches a parameter too many, such as an old version
        // on a first acceptance.
        for (const auto& [key, text] : c.parameters) {
            expected.emplace(key, nimbl::NimblValue(text));
            info.emplace(key, brasko::JSONValue(text));
        }
        EXPECT_EQ(nimbl.actions[0].second, expected);
        const auto calls = recorder->calls();
        ASSERT_EQ(calls.size(), 1u);
        const auto& event = calls[0].event;
        EXPECT_EQ(event.categories, (std::vector<std::string>{"legal", c.name}));
        EXPECT_EQ(event.severity, c.severity);
        EXPECT_EQ(event.info, info);
        // Even the error event has no description; its text travels only as the "error_code"
        // parameter.
        EXPECT_FALSE(event.description);
    }
    // Equality covers the payload and also whether the screen was shown or accepted: the same
    // versions under the two events must differ.
    EXPECT_EQ(Event::error("a"), Event::error("a"));
    EXPECT_NE(Event::shown(Kind::firstAcceptance("1", "2")), Event::accepted(Kind::firstAcceptance("1", "2")));
}

// Registers the menu items against the fake backend and the keeping client, and holds on to the
// providers. The helpers then walk from a provider to an action and run it in the world, as
// opening the menu and tapping an item would.
class LegalMenuItems : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend holds the fake only weakly, so the fixture's own pointer must keep it alive:
        // once it is gone, a request returns without being recorded.
        registerSecretMenuItems(fake->backend(fake), nimbl, [this](secretmenu::AccessLevel level, auto provider) {
            registered.emplace_back(level, std::move(provider));
        });
    }

    // Calls the provider on every use, so the items are built afresh each time. A level without a
    // provider gives an empty list, and the helpers below take front(), so they need both levels
    // registered.
    secretmenu::Items itemsFor(secretmenu::AccessLevel level) {
        for (auto& [l, provider] : registered) {
            if (l == level) return provider();
        }
        return {};
    }

    // Finds an action by its section and item titles and runs it to its end. An unknown title
    // records a failure and gives nullopt, and so does an action without an alert, so the tests
    // assert on the result before they read it.
    std::optional<secretmenu::Alert> staff(const std::string& section, const std::string& title) {
        const auto top = itemsFor(secretmenu::AccessLevel::wrenlet);
        for (const auto& s : world.run(top.front().as<secretmenu::Item::Menu>()->items())) {
            if (s.content()->title() != section) continue;
            for (const auto& item : world.run(s.as<secretmenu::Item::Section>()->items())) {
                if (item.content()->title() == title) return world.run(item.as<secretmenu::Item::Action>()->action());
            }
        }
        ADD_FAILURE() << section << " / " << title;
        return std::nullopt;
    }

    std::optional<secretmenu::Alert> dataSharing() {
        const auto items = itemsFor(secretmenu::AccessLevel::regular);
        return world.run(items.front().as<secretmenu::Item::Action>()->action());
    }

    // Declared first and therefore destroyed last, after the providers, the client and the fake.
    platform::test::World world;
    std::shared_ptr<FakeBackend> fake = std::make_shared<FakeBackend>();
    std::shared_ptr<KeepingNimbl> nimbl = std::make_shared<KeepingNimbl>();
    std::vector<std::pair<secretmenu::AccessLevel, std::function<secretmenu::Items()>>> registered;
};

TEST_F(LegalMenuItems, StaffGetTheLegalMenuAndEverybodyTheDataSharingItem) {
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0].first, secretmenu::AccessLevel::wrenlet);
    EXPECT_EQ(registered[1].first, secretmenu::AccessLevel::regular);
    const auto staffItems = itemsFor(secretmenu::AccessLevel::wrenlet);
    ASSERT_EQ(staffItems.size(), 1u);
    EXPECT_EQ(staffItems[0].content()->displayTitle(), "👩⚖️ Legal");
    const auto everybody = itemsFor(secretmenu::AccessLevel::regular);
    ASSERT_EQ(everybody.size(), 1u);
    EXPECT_EQ(everybody[0].content()->displayTitle(), "📊 Data sharing for aggregated analysis");

    // Takes the callable itself, not its result, so that the menu can be opened twice and the
    // identifiers of the two openings compared.
    const auto menu = staffItems[0].as<secretmenu::Item::Menu>()->items;
    const auto first = world.run(menu());
    const auto second = world.run(menu());
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].content()->title(), "🧹 Reset");
    EXPECT_EQ(first[1].content()->title(), "↩️ Outdate");
    EXPECT_NE(first[0].content()->id, second[0].content()->id) << "fresh items on every opening";
    std::vector<std::string> resets;
    for (const auto& item : world.run(first[0].as<secretmenu::Item::Section>()->items())) {
        resets.push_back(item.content()->title());
        EXPECT_TRUE(item.as<secretmenu::Item::Action>()->isEnabled);
    }
    // The comparison is ordered, so moving an item within the section fails here as well as
    // renaming one.
    EXPECT_EQ(resets, (std::vector<std::string>{"Terms of Service", "Privacy notice", "ToS and PN", "Tracking Consent"}));
}

// The outdate run has no failure queued, so both requests go through and fix the order. The reset
// run then fails at its first request.
TEST_F(LegalMenuItems, BothDocumentsGoTermsFirstAndTheFirstFailureEndsTheAction) {
    auto done = staff("↩️ Outdate", "ToS and PN");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title, "Success");
    EXPECT_EQ(done->message, "Operation completed successfully");
    ASSERT_EQ(done->actions.size(), 1u);
    EXPECT_EQ(done->actions[0].title, "Cancel");
    ASSERT_EQ(fake->sent().size(), 2u);
    EXPECT_EQ(fake->sent()[0].path, "/v2/secret/terms_of_service");
    EXPECT_EQ(fake->sent()[1].path, "/v2/secret/privacy_notice");

    // One failure is queued and the next request takes it. A second request would succeed, so only
    // the action's own stop can keep it from being sent.
    fake->failures.push_back(std::make_exception_ptr(platform::Error("Test", 3, {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode("The server is away.")}})));
    auto failed = staff("🧹 Reset", "ToS and PN");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->title, "Error");
    // The alert joins a fixed first line, a line break and a space with the error's localized
    // description.
    EXPECT_EQ(failed->message, "The operation could not be completed.\n The server is away.");
    EXPECT_EQ(failed->actions[0].title, "Cancel");
    // The fake logs a request before it throws, so the failed one counts: two from the outdate run
    // plus one makes 3. Going on after the failure would give 4.
    EXPECT_EQ(fake->sent().size(), 3u) << "the privacy notice was not reset";
    EXPECT_EQ(fake->sent()[2].method, vantor::HTTPRequest::Method::delete_);
}

TEST_F(LegalMenuItems, DataSharingShowsTheOptOutUntilTheUserOptedOut) {
    // An empty dictionary, a true value and the text "false" all still lead to the offer: a string
    // is not taken for a boolean opt-out.
    for (const auto& stored : {nimbl::NimblDictionary{}, nimbl::NimblDictionary{{"analytics.znt", nimbl::NimblValue(true)}},
                               nimbl::NimblDictionary{{"analytics.znt", nimbl::NimblValue("false")}}}) {
        // Replaces the whole user information, so nothing stored by the previous pass remains.
        nimbl->userInfoValue = {{"privacy_settings", nimbl::NimblValue(stored)}};
        const auto alert = dataSharing();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "Data sharing for aggregated analysis");
        EXPECT_EQ(alert->message, "We collect some data to produce aggregated statistics and improve our product. "
                                  "If you like, you can opt-out.");
        ASSERT_EQ(alert->actions.size(), 2u);
        EXPECT_EQ(alert->actions[0].title, "Opt-out");
        EXPECT_EQ(alert->actions[0].style, platform::ui::AlertActionStyle::destructive);
        EXPECT_EQ(alert->actions[1].title, "Cancel");
    }
    auto offer = dataSharing();
    auto alertController = platform::ui::AlertController::make("", "", platform::ui::AlertControllerStyle::alert);
    // Stands in for the tap on "Opt-out". The controller only fills the handler's parameter and is
    // never shown, so its texts are empty.
    offer->actions[0].handler(*alertController);
    EXPECT_EQ(nimbl->analyticsConsents, std::vector<bool>{false});
    EXPECT_EQ(nimbl->actionNames(), std::vector<std::string>{"first_party_analytics_disabled"});

    // Running the item again builds a new alert. The client keeps what it is told through
    // updateUserInfo, so a stored choice is visible to this second run.
    const auto after = dataSharing();
    EXPECT_EQ(after->message, "We collect some data to produce aggregated statistics and improve our product. "
                              "You opted out.");
    ASSERT_EQ(after->actions.size(), 1u);
    EXPECT_EQ(after->actions[0].title, "OK");

    const auto reset = staff("🧹 Reset", "Tracking Consent");
    EXPECT_EQ(reset->title, "Success");
    // The list is the history of the calls, not the present value: false from the opt-out, then
    // true from the reset.
    EXPECT_EQ(nimbl->analyticsConsents, (std::vector<bool>{false, true}));
    EXPECT_EQ(dataSharing()->actions.size(), 2u) << "consents dropped: the offer again";
    // The log was never emptied, so this covers the opt-out and the reset together.
    EXPECT_TRUE(fake->sent().empty()) << "no backend request for the consents";
}

}  // namespace
}  // namespace zntlegal::test
