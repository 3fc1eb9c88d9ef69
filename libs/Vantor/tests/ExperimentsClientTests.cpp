// Loading and forcing experiment segments: over stand-in operations (what
// the client decides), then through the live client against the sandbox.
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ExperimentsTestSupport.hpp"
#include "LiveTestSupport.hpp"
#include "Vantor/ExperimentsClient.hpp"
#include "VantorTestSupport.hpp"

namespace vantor::test {
namespace {

using Segment = Experiment::Segment;
using Dictionary = ExperimentsClient::ExperimentsDictionary;
using Positions = ExperimentsClient::SegmentIndexMap;

Experiment experiment(std::string name, std::vector<Segment> segments) {
    return Experiment{std::move(name), "about " + name, std::move(segments), std::nullopt, std::nullopt};
}

// Each test gets its own fixture and so a fresh record, while the clients made within one test
// share it: a second client adds to the same list of calls. World drives the client's coroutines
// to their end and passes their errors on to the test.
class ExperimentsClientTest : public ::testing::Test {
protected:
    std::shared_ptr<ExperimentsClient> makeClient() { return recordedExperimentsClient(operations); }

    platform::test::World world;
    std::shared_ptr<RecordedExperimentsBackend> operations = std::make_shared<RecordedExperimentsBackend>();
    const Experiment onboarding = experiment("onboarding", {{"control", 0.5}, {"short", 0.5}});
    const Experiment paywall = experiment("paywall", {{"control", 0.5}, {"annual", 0.25}, {"monthly", 0.25}});
    const Experiment icons = experiment("icons", {{"round", 1}});
    // One real segment carries the text NOT_SEGMENTED, with weight 0.5. It differs from the
    // marker, so the tests can show that a chosen segment is taken for the marker by its whole
    // value and not by its name.
    const Experiment badge = experiment("badge", {{"red", 0.5}, {"NOT_SEGMENTED", 0.5}});
};

TEST_F(ExperimentsClientTest, FetchPairsEveryExperimentWithItsCurrentSegmentOrTheMarker) {
    // The four experiments cover the ways a position can resolve. Onboarding's 1 picks "short",
    // paywall's 3 is one past its last index 2, icons has no position, and badge's -1 lies before
    // the list.
    operations->experiments = {onboarding, paywall, icons, badge};
    // Positions outside the segment list give the marker, as a missing entry does.
    operations->assigned = {{"onboarding", 1}, {"paywall", 3}, {"badge", -1}};
    const auto client = makeClient();
    const Dictionary loaded = world.run(client->loadExperiments());
    EXPECT_EQ(loaded, (Dictionary{{onboarding, {"short", 0.5}},
                                  {paywall, Segment::notSegmented()},
                                  {icons, Segment::notSegmented()},
                                  {badge, Segment::notSegmented()}}));
    // A load fills both dictionaries with the same content: the initial one as the reference for
    // later comparison, the current one as the set that updates replace.
    EXPECT_EQ(world.run(client->initialExperimentsDictionary()), loaded);
    EXPECT_EQ(world.run(client->experimentsDictionary()), loaded);

    // A failed fetch keeps both dictionaries.
    world.run(client->updateExperimentsDictionary({{icons, {"round", 1}}}));
    // The update just above made the two dictionaries differ, so the checks after the throw show
    // that each keeps its own content: four entries in the initial one, only icons in the current
    // one.
    operations->fetchError = std::make_exception_ptr(VantorError::networkRequestFailed());
    EXPECT_THROW(world.run(client->loadExperiments()), VantorError);
    EXPECT_EQ(world.run(client->initialExperimentsDictionary()), loaded);
    EXPECT_EQ(world.run(client->experimentsDictionary()), (Dictionary{{icons, {"round", 1}}}));

    // An empty list empties both.
    operations->fetchError = nullptr;
    // The assigned positions stay in the record here, which shows that a position without a listed
    // experiment adds no entry.
    operations->experiments.clear();
    EXPECT_TRUE(world.run(client->loadExperiments()).empty());
    EXPECT_TRUE(world.run(client->experimentsDictionary()).empty());
}

// Applying compares the current dictionary with the initial one and returns without a request when
// they are equal. That holds for a client that never loaded, where both are empty, and for one
// that loaded but was not updated.
TEST_F(ExperimentsClientTest, UnchangedSegmentsSendNothing) {
    const auto fresh = makeClient();
    world.run(fresh->applyForcedSegments());
    operations->experiments = {onboarding, paywall};
    operations->assigned = {{"onboarding", 1}};
    const auto loaded = makeClient();
    world.run(loaded->loadExperiments());
    world.run(loaded->applyForcedSegments());
    // Both clients write to the same record, so the single "fetch" comes from the second client's
    // load and neither apply added a reset or a force.
    EXPECT_EQ(operations->calls, std::vector<std::string>{"fetch"});
}

// The comparison only decides whether to send at all. Once something differs, the whole current
// choice goes out after a reset, including the experiments that did not change.
TEST_F(ExperimentsClientTest, ForcingResetsThenSendsEveryChosenSegmentByPosition) {
    operations->experiments = {onboarding, paywall, icons, badge};
    operations->assigned = {{"onboarding", 0}, {"icons", 0}};
    const auto client = makeClient();
    const Dictionary loaded = world.run(client->loadExperiments());
    EXPECT_FALSE(world.run(client->hasChanges()));
    const Dictionary chosen{
        {onboarding, {"short", 0.9}},        // found by name: weights are not compared
        {paywall, Segment::notSegmented()},  // the marker is not sent
        {icons, {"round", 1}},               // unchanged, still sent
        {badge, {"NOT_SEGMENTED", 0.5}},     // not the marker: looked up by name
    };
    // The update replaces the whole current dictionary and sends nothing. The initial one keeps
    // onboarding at "control", so the two now differ.
    world.run(client->updateExperimentsDictionary(chosen));
    EXPECT_TRUE(world.run(client->hasChanges()));
    world.run(client->applyForcedSegments());
    EXPECT_EQ(operations->calls, (std::vector<std::string>{"fetch", "reset", "force"}));
    ASSERT_EQ(operations->forced.size(), 1u);
    // Onboarding's "short" is at index 1 although its weight is given as 0.9 and not 0.5. Icons'
    // "round" is at 0, badge's NOT_SEGMENTED is the second segment and gives 1, and paywall is
    // left out because it holds the marker.
    EXPECT_EQ(operations->forced[0], (Positions{{"onboarding", 1}, {"icons", 0}, {"badge", 1}}));

    // Neither dictionary changes: a second force sends both requests again.
    EXPECT_EQ(world.run(client->initialExperimentsDictionary()), loaded);
    world.run(client->applyForcedSegments());
    // The first apply left three calls, fetch, reset and force. The second adds another reset and
    // force, which makes five.
    EXPECT_EQ(operations->calls.size(), 5u);

    // A segment whose name the experiment does not have leaves it out;
    // every segment the marker gives an empty force.
    EXPECT_EQ(ExperimentsClient::forcedSegmentIndices({{icons, {"square", 1}}}), Positions());
    world.run(client->updateExperimentsDictionary(
        {{onboarding, Segment::notSegmented()}, {icons, Segment::notSegmented()}}));
    world.run(client->applyForcedSegments());
    // The maps forced before had entries, so an empty last one proves that a force request is
    // still sent when there is no position to put in it.
    EXPECT_EQ(operations->forced.back(), Positions());
}

TEST_F(ExperimentsClientTest, FailuresPropagateAndAFailedResetSendsNoForce) {
    operations->experiments = {onboarding};
    const auto client = makeClient();
    world.run(client->loadExperiments());
    // Onboarding was loaded with the marker, since it has no assigned position. Without this
    // change apply would return early and never reach the failing operations.
    world.run(client->updateExperimentsDictionary({{onboarding, {"short", 0.5}}}));

    operations->resetError = std::make_exception_ptr(VantorError::networkRequestFailed());
    EXPECT_THROW(world.run(client->applyForcedSegments()), VantorError);
    EXPECT_EQ(operations->calls, (std::vector<std::string>{"fetch", "reset"}));

    operations->resetError = nullptr;
    operations->forceError = std::make_exception_ptr(VantorError::networkRequestFailed());
    EXPECT_THROW(world.run(client->applyForcedSegments()), VantorError);
    EXPECT_EQ(operations->calls, (std::vector<std::string>{"fetch", "reset", "reset", "force"}));
}

TEST(ExperimentModel, DecodesTheBackendFormAndComparesEveryMember) {
    const auto decoded = decode<std::vector<Experiment>>(R"([
        {"name": "a", "description": "d", "segments": [{"name": "s", "weight": 1, "extra": 0}], "state": null},
        {"name": "a", "description": "d", "segments": [{"name": "s", "weight": 1}], "is_compatible": false}])");
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].state, std::nullopt);
    EXPECT_EQ(decoded[1].isCompatible, false);
    EXPECT_NE(decoded[0], decoded[1]);
    const Dictionary both{{decoded[0], Segment::notSegmented()}, {decoded[1], Segment::notSegmented()}};
    // The two experiments share a name but differ in compatibility, so as dictionary keys they
    // stay two entries. Code that needs one entry for a name can't rely on the key alone.
    EXPECT_EQ(both.size(), 2u);
    EXPECT_EQ((Segment{"x", 0.0}), (Segment{"x", -0.0}));
    // Zero and negative zero compare equal as doubles though their bits differ. Equal values must
    // hash alike, or a hashed container could miss a segment it holds.
    EXPECT_EQ(std::hash<Segment>{}(Segment{"x", 0.0}), std::hash<Segment>{}(Segment{"x", -0.0}));
    EXPECT_NE(Segment::notSegmented(), (Segment{"NOT_SEGMENTED", 0.5}));
    // The description is required, unlike the state and compatibility, which may be absent.
    EXPECT_THROW(decode<Experiment>(R"({"name": "a", "segments": []})"), platform::DecodingError);
    // Members that are unset are left out and not written as null, the unknown "extra" is not
    // kept, and the whole-number weight is written as 1.0.
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(decoded[0]),
              R"({"name":"a","description":"d","segments":[{"name":"s","weight":1.0}]})");
}

TEST_F(LiveClientTest, ExperimentsAreLoadedAndForcedThroughTheBackend) {
    sandbox->setSetting("makers.experiments", R"({"onboarding": 1, "paywall": 7})");
    const Client vantor = live();
    world.run(vantor.setup());

    auto stateManager = std::make_shared<VantorImplementation::StateManager<AppSettings>>(
        memoryStorage(std::make_shared<MemoryState>()), nimbl, tinglet::Tinglet::noop());
    // The listing path decides which experiments are loaded: this one gives a single experiment,
    // the other path used below gives two.
    const auto active = ExperimentsClient::live(vantor, stateManager, "/v2/secret/experiments");
    EXPECT_EQ(world.run(active->loadExperiments()).size(), 1u);  // only the active one

    const auto client = ExperimentsClient::live(vantor, stateManager, "/v2/secret/all-experiments");
    client->toggleSecretMenuFavourite("paywall");
    EXPECT_EQ(client->secretMenuFavouriteExperiments(), std::set<std::string>{"paywall"});
    EXPECT_EQ(stateManager->currentState().secretMenuFavouriteExperiments(), std::set<std::string>{"paywall"});
    Dictionary loaded = world.run(client->loadExperiments());
    ASSERT_EQ(loaded.size(), 2u);
    // The experiment is copied out of the loop so that the dictionary can be changed once the
    // iteration is over.
    std::optional<Experiment> paywall;
    for (const auto& [experiment, segment] : loaded) {
        if (experiment.name == "onboarding") {
            EXPECT_EQ(segment.name, "short");
        }
        if (experiment.name == "paywall") {
            EXPECT_EQ(segment, Segment::notSegmented());  // position 7 is out of range
            paywall = experiment;
        }
    }
    ASSERT_TRUE(paywall);
    // Only paywall changes, from the marker to its segment at index 1. Onboarding keeps the loaded
    // "short", yet the request body below must name both.
    loaded.insert_or_assign(*paywall, paywall->segments.at(1));
    world.run(client->updateExperimentsDictionary(loaded));
    // Setup and the listings have already sent requests, so the later checks count from here.
    const std::size_t sent = received().size();
    world.run(client->applyForcedSegments());

    const auto requests = received();
    ASSERT_EQ(requests.size(), sent + 2);
    EXPECT_EQ(requests[sent].method, "put");
    EXPECT_EQ(requests[sent].path, "/v2/secret/exclude-from-segmentation");
    EXPECT_EQ(requests[sent + 1].path, "/v2/secret/experiments");
    EXPECT_EQ(nlohmann::json::parse(requests[sent + 1].body), (nlohmann::json{{"onboarding", 1}, {"paywall", 1}}));
    // The answers were cached and reported as setup answers.
    const Positions expected{{"onboarding", 1}, {"paywall", 1}};
    EXPECT_EQ(vantor.cachedSetupResponse()->settings().specialSettings().experiments(), expected);
    EXPECT_EQ(nimbl->experimentUpdates.back(), expected);

    // A refused request reaches the caller; the force is not sent after a failed reset.
    sandbox->setSetting("makers.quillet_key", "another-key");
    // The earlier successful apply did not make the choice the new initial one, so there is still
    // a difference to send and the changed key gets the request refused.
    const auto refused = failureOf(world, client->applyForcedSegments());
    ASSERT_TRUE(errorAs<VantorError>(refused));
    EXPECT_EQ(errorAs<VantorError>(refused)->as<VantorError::ServerErrorResponse>()->httpStatusCode, 401);
    // The first apply sent two requests and the refused reset is the third. A force after it would
    // have made four.
    EXPECT_EQ(received().size(), sent + 3);
}

}  // namespace
}  // namespace vantor::test
