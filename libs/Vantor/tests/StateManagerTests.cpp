// The state manager over a storage in memory (what it decides) and over the
// real encrypted, batched storage (what reaches the disk).
#include <gtest/gtest.h>

#include <filesystem>

#include "Persistence/StorageEncryption.hpp"
#include "StateTestSupport.hpp"
#include "Vantor/StateManager.hpp"
#include "Vantor/StorageVantor.hpp"
#include "Vantor/Vantor.hpp"
#include "Vantor/VantorStorageSettings.hpp"
#include "VantorTestSupport.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

namespace vantor::test {
namespace {

using Manager = VantorImplementation::StateManager<AppSettings>;
using VState = State<AppSettings>;
using Response = SetupResponse<AppSettings>;
using StorageVantor = VantorImplementation::StorageVantor;

// Builds the path at which the file form keeps its state: application support, then the given
// directory, then a fixed file name. It has to agree with the storage, or the existence checks
// below look in the wrong place.
std::filesystem::path stateFile(const std::string& directory) {
    const auto support = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::applicationSupportDirectory);
    return std::filesystem::path(support.front().path()) / directory / "vantor.storage.persisted";
}

/// The next element of a stream, as a task.
template <class Stream>
platform::Task<std::optional<typename Stream::Element>> pull(Stream& stream) {
    // The coroutine holds the stream by reference, so the stream must outlive the task. The tests
    // run the task to its end while the subscriber is still in scope.
    co_return co_await stream.next();
}

// Gives every manager in a test the same analytics double, recorder and log. A second manager
// therefore adds to the records of the first, and tests that look at the second alone clear the
// recorder before building it.
class StateManagerTest : public ::testing::Test {
protected:
    // The one place where managers are built, so that tests differ only in the storage they pass.
    std::shared_ptr<Manager> managerOver(persistence::Storage<VState> storage) {
        return std::make_shared<Manager>(std::move(storage), nimbl, tinglet::Tinglet::recording(recorder),
                                         recordingLogger(log));
    }
    std::shared_ptr<Manager> inMemory() { return managerOver(memoryStorage(memory)); }

    /// Stores an answer as the setup flow does when its settings come from the answer.
    static void store(Manager& manager, const Answer& answer, bool withAppSettings = true) {
        std::optional<VState::AppSettingsPart> app;
        // Without this part the manager gets an empty optional, which stands for an answer whose
        // application settings were not available.
        if (withAppSettings) app = decode<VState::AppSettingsPart>(answer.json());
        manager.updateCached(answer.data(), decode<VState::ResponsePart>(answer.json()), app);
    }

    /// The next response a subscriber receives, after a marker response is
    /// pushed behind whatever the manager published: the marker itself
    /// means nothing was published.
    static Response sentinel() {
        // Gives an equal response on each call, so a test can push one and compare with another.
        // The experiment "sentinel" keeps it apart from the fixture's answers.
        return Vantor<AppSettings>::withDefaultResponse(AppSettings(false), {{"sentinel", 9}}).cachedSetupResponse().value();
    }

    // Lets the queued writes finish before the world goes.
    void TearDown() override { world.runUntilIdle(); }

    // Declared first and so destroyed last, after the doubles below it.
    platform::test::World world;
    std::shared_ptr<RecordingNimbl> nimbl = std::make_shared<RecordingNimbl>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
    std::shared_ptr<MemoryState> memory = std::make_shared<MemoryState>();
};

// A failed read must not stop the start. The manager falls back to the default state and reports
// the failure twice, as a log line and as a debug event whose code is the error's number as text.
TEST_F(StateManagerTest, AnUnreadableStateIsReportedAndTheManagerStartsEmpty) {
    memory->readError = std::make_exception_ptr(platform::Error("NSCocoaErrorDomain", 260));
    const auto manager = inMemory();
    EXPECT_EQ(manager->currentState(), VState());
    ASSERT_EQ(log->all().size(), 1u);
    EXPECT_TRUE(log->all()[0].starts_with("Failed to read the persisted state: ")) << log->all()[0];
    const auto calls = recorder->calls();
    ASSERT_EQ(calls.size(), 1u);
    const tinglet::DebugEvent& event = calls[0].event;
    EXPECT_EQ(event.severity, tinglet::DebugEvent::Severity::error);
    EXPECT_EQ(event.categories, (std::vector<std::string>{"persistence", "read_state"}));
    EXPECT_EQ(event.description, "Failed to read the persisted state");
    EXPECT_EQ(event.errorCode, "260");
    EXPECT_TRUE(event.info.at("error").stringValue());
    EXPECT_EQ(memory->writes, 0);  // the stored data stays until the next change
}

TEST_F(StateManagerTest, StoringAnAnswerPersistsReportsAndPublishesTheRebuiltResponse) {
    const auto manager = inMemory();
    // Subscribing only takes effect once queued work has run, hence the idle run before the answer
    // is stored. Two subscribers show that each receives the response, not that they share one
    // delivery.
    auto first = manager->setupResponseSequence();
    auto second = manager->setupResponseSequence();
    world.runUntilIdle();  // both subscribers register

    const Answer answer;
    store(*manager, answer);
    EXPECT_EQ(memory->writes, 1);
    EXPECT_EQ(nimbl->baselineUpdates, std::vector<bool>{true});
    ASSERT_EQ(nimbl->experimentUpdates.size(), 1u);
    EXPECT_EQ(nimbl->experimentUpdates[0].at("onboarding"), 1);
    // One property update for each value, the baseline flag before the experiments.
    EXPECT_EQ(nimbl->properties, (std::vector<std::string>{"is_baseline", "experiment"}));

    const Response expected = manager->currentState().setupResponse().value();
    // The rebuilt response: the special settings laid over the application mirror.
    EXPECT_TRUE(expected.settings().asJSONValue().objectValue()->contains("__experiments__"));
    EXPECT_EQ(world.run(pull(first)), expected);
    EXPECT_EQ(world.run(pull(second)), expected);

    // A later subscriber does not receive what the multicast delivered before it.
    auto late = manager->setupResponseSequence();
    world.runUntilIdle();
    // Had the late subscriber been given the earlier answer, that answer would come out of the
    // pull ahead of the marker.
    manager->yieldSetupResponse(sentinel());
    EXPECT_EQ(world.run(pull(late)), sentinel());
}

TEST_F(StateManagerTest, AnIdenticalAnswerChangesNothing) {
    const auto manager = inMemory();
    auto subscriber = manager->setupResponseSequence();
    world.runUntilIdle();
    const Answer answer;
    store(*manager, answer);
    // Takes the first response off the stream, so that the pull at the end can meet only what
    // later calls published.
    EXPECT_EQ(world.run(pull(subscriber)), manager->currentState().setupResponse());
    const int writes = memory->writes;

    // The same answer again in the three forms a caller can use: both parts, the response part
    // alone, and raw bytes. None may write, report or publish.
    store(*manager, answer);
    store(*manager, answer, false);  // no application settings: the response part alone decides
    manager->updateCached(answer.data());
    EXPECT_EQ(memory->writes, writes);
    EXPECT_EQ(nimbl->baselineUpdates.size(), 1u);
    EXPECT_EQ(nimbl->experimentUpdates.size(), 1u);
    manager->yieldSetupResponse(sentinel());
    EXPECT_EQ(world.run(pull(subscriber)), sentinel());
}

TEST_F(StateManagerTest, AnalyticsPropertiesAreReportedOnlyWhenTheyChange) {
    const auto manager = inMemory();
    store(*manager, Answer());
    // The first answer reports both properties because nothing was stored before. Clearing them
    // leaves only the changes made from here on.
    nimbl->baselineUpdates.clear();
    nimbl->experimentUpdates.clear();

    // Changes "onboarding" from 1 to 2 and leaves the baseline flag true, so only the experiments
    // are reported.
    Answer experiments;
    experiments.settings().set("__experiments__", parse(R"({"onboarding": 2})"));
    store(*manager, experiments);
    EXPECT_TRUE(nimbl->baselineUpdates.empty());
    ASSERT_EQ(nimbl->experimentUpdates.size(), 1u);
    EXPECT_EQ(nimbl->experimentUpdates[0].at("onboarding"), 2);

    // Starts from the previous answer and not from a new fixture; otherwise the experiments would
    // change back and be reported as well.
    Answer baseline = experiments;
    baseline.settings().set("__is_baseline__", false);
    store(*manager, baseline);
    EXPECT_EQ(nimbl->baselineUpdates, std::vector<bool>{false});
    EXPECT_EQ(nimbl->experimentUpdates.size(), 1u);

    // New application settings with the same response part: stored and
    // published, nothing to report.
    const int writes = memory->writes;
    Answer appOnly = baseline;
    appOnly.settings().set("banner_text", "Bye");
    // The bytes and the response part are those already stored, and only the application part
    // comes from the edited answer. The parts are compared separately, so this one difference is
    // enough for a write.
    manager->updateCached(baseline.data(), decode<VState::ResponsePart>(baseline.json()),
                          decode<VState::AppSettingsPart>(appOnly.json()));
    EXPECT_EQ(memory->writes, writes + 1);
    EXPECT_EQ(nimbl->baselineUpdates.size(), 1u);
    EXPECT_EQ(nimbl->experimentUpdates.size(), 1u);
}

// A first answer without application settings is worth keeping, but no full response can be built
// from it. The state is written once, the failed rebuild is logged and reported, and subscribers
// hear nothing.
TEST_F(StateManagerTest, AnAnswerWithoutApplicationSettingsIsKeptButNotPublished) {
    const auto manager = inMemory();
    auto subscriber = manager->setupResponseSequence();
    world.runUntilIdle();
    const Answer answer;
    store(*manager, answer, false);

    const VState state = manager->currentState();
    EXPECT_NE(state.setupResponseWithoutAppSettings(), nullptr);
    EXPECT_EQ(state.setupResponse(), std::nullopt);
    EXPECT_EQ(memory->writes, 1);
    EXPECT_EQ(log->all(), std::vector<std::string>{"Failed to recreate the persisted `SetupResponse`"});
    ASSERT_EQ(recorder->calls().size(), 1u);
    EXPECT_EQ(recorder->calls()[0].event.categories, (std::vector<std::string>{"persistence", "read_state"}));
    EXPECT_EQ(recorder->calls()[0].event.errorCode, "2");  // cachedSetupResponseNotComplete
    manager->yieldSetupResponse(sentinel());
    EXPECT_EQ(world.run(pull(subscriber)), sentinel());
}

// No subscriber exists while the answer is stored, so the response has to be held until one
// arrives. Compare the late subscriber above, which gets nothing because others had already
// received it.
TEST_F(StateManagerTest, AResponsePublishedBeforeAnySubscriberReachesTheFirstOne) {
    const auto manager = inMemory();
    store(*manager, Answer());
    auto subscriber = manager->setupResponseSequence();
    EXPECT_EQ(world.run(pull(subscriber)), manager->currentState().setupResponse());
}

TEST_F(StateManagerTest, RawAnswerBytesAreDecodedIntoBothPartsOrIgnored) {
    const auto manager = inMemory();
    // Valid JSON that is no answer is dropped without a write or a log line, so callers get no
    // sign that the bytes were refused.
    manager->updateCached(platform::Data::fromString(R"({"not": "an answer"})"));
    EXPECT_EQ(memory->writes, 0);
    EXPECT_TRUE(log->all().empty());

    // From bytes alone the manager decodes both parts itself, and the rebuilt response equals one
    // decoded directly from the same JSON.
    const Answer answer;
    manager->updateCached(answer.data());
    EXPECT_EQ(manager->currentState().setupResponse(), decode<Response>(answer.json()));
}

TEST_F(StateManagerTest, OverrideFavouritesAndClearingPersistWithoutPublishing) {
    const auto manager = inMemory();
    auto subscriber = manager->setupResponseSequence();
    world.runUntilIdle();
    store(*manager, Answer());
    // Empties the stream of the stored answer; the marker at the end then proves that none of the
    // changes below was published.
    EXPECT_EQ(world.run(pull(subscriber)), manager->currentState().setupResponse());
    const int writes = memory->writes;

    const auto staging = BackendEndpointOverride::staging(*platform::URL::make("https://staging.example.test"));
    manager->updateBackendEndpointOverride(staging);
    EXPECT_EQ(memory->value->backendEndpointOverride(), staging);
    // Toggling adds a name that is missing and removes one that is there: "paywall" goes in,
    // "onboarding" goes in, "paywall" comes out, and only "onboarding" is left.
    manager->toggleSecretMenuFavourite("paywall");
    manager->toggleSecretMenuFavourite("onboarding");
    manager->toggleSecretMenuFavourite("paywall");
    EXPECT_EQ(memory->value->secretMenuFavouriteExperiments(), std::set<std::string>{"onboarding"});
    // Clearing drops the response alone. The endpoint override and the favourites belong to the
    // same state and must survive it.
    manager->clearCachedSetupResponse();
    EXPECT_EQ(memory->value->setupResponse(), std::nullopt);
    EXPECT_EQ(memory->value->backendEndpointOverride(), staging);
    EXPECT_EQ(memory->value->secretMenuFavouriteExperiments(), std::set<std::string>{"onboarding"});
    manager->updateBackendEndpointOverride(std::nullopt);
    EXPECT_EQ(memory->value->backendEndpointOverride(), std::nullopt);
    // One write for each change: two override updates, three toggles and one clearing. Nothing is
    // merged, because the storage in memory does no batching.
    EXPECT_EQ(memory->writes, writes + 6);
    EXPECT_EQ(*memory->value, manager->currentState());

    manager->yieldSetupResponse(sentinel());
    EXPECT_EQ(world.run(pull(subscriber)), sentinel());
}

TEST_F(StateManagerTest, AWriteThatThrowsIsLoggedAndTheChangeStaysInMemory) {
    auto failingWrites = std::make_shared<int>(0);
    // The read finds nothing, which is no error and is not logged, so the two log lines expected
    // below can come only from the writes.
    const auto manager = managerOver(persistence::Storage<VState>(
        []() -> std::optional<VState> { return std::nullopt; },
        [failingWrites](const VState&) {
            ++*failingWrites;
            throw platform::Error("NSCocoaErrorDomain", 640);
        }));
    auto subscriber = manager->setupResponseSequence();
    world.runUntilIdle();

    // Both writes are tried within the calls themselves, and neither exception reaches the caller.
    // The second change is attempted although the first write failed.
    store(*manager, Answer());
    manager->toggleSecretMenuFavourite("paywall");
    EXPECT_EQ(*failingWrites, 2);
    const auto lines = log->all();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) EXPECT_TRUE(line.starts_with("Failed to persist the state: ")) << line;
    EXPECT_TRUE(recorder->calls().empty());  // no debug event for a failed write
    // The changes are kept, and the stored answer is still published.
    EXPECT_EQ(manager->currentState().secretMenuFavouriteExperiments(), std::set<std::string>{"paywall"});
    ASSERT_TRUE(manager->currentState().setupResponse());
    EXPECT_EQ(world.run(pull(subscriber)), manager->currentState().setupResponse());
}

// Follows one state through the file form: first start, delayed write, encrypted bytes on disk and
// a second manager that reads them back.
TEST_F(StateManagerTest, TheFileFormIsEncryptedBatchedAndReadBack) {
    // First start: no file yet, which the file form reports.
    auto manager = managerOver(StorageVantor::vantor<AppSettings>(testPersistenceKey, "vantor-state"));
    EXPECT_EQ(manager->currentState(), VState());
    ASSERT_EQ(recorder->calls().size(), 1u);
    EXPECT_EQ(recorder->calls()[0].event.description, "Failed to read the persisted state");
    EXPECT_EQ(recorder->calls()[0].event.errorCode, "260");  // the file error: no such file to read
    ASSERT_EQ(log->all().size(), 1u);

    store(*manager, Answer());
    const auto file = stateFile("vantor-state");
    // Only queued at this point: a process that ended here would leave no file, although the
    // manager already shows the new state.
    EXPECT_FALSE(std::filesystem::exists(file));  // the write waits on the "vantor.storage" queue
    world.runUntilIdle();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The file form keeps the state in one place and leaves no copy in the user defaults.
    EXPECT_FALSE(platform::UserDefaults::standard()->data("Vantor"));

    // AES-256-CBC with the key's bytes and the all-zero initialisation vector.
    const platform::Data stored = platform::dataContentsOf(platform::URL::fileURL(file.string()));
    // A member name of the encoded state would be found in plain JSON, so its absence shows that
    // the file holds no readable text.
    EXPECT_EQ(stored.view().find("setupResponseWithoutAppSettings"), std::string_view::npos);
    EXPECT_EQ(VantorStorageSettings::current().initializationVector, platform::Data(std::vector<std::uint8_t>(16, 0)));
    // Decrypts outside the storage with the key and vector spelled out here. A change to the
    // cipher, the key handling or the vector then fails this test, where a round trip through the
    // storage would still pass.
    const auto plain = persistence::StorageEncryption::decrypt(stored, platform::Data::fromString(testPersistenceKey),
                                                              platform::Data(std::vector<std::uint8_t>(16, 0)),
                                                              cryptalis::Encryption::Algorithm::AES256);
    ASSERT_TRUE(plain);
    EXPECT_EQ(decode<VState>(std::string(plain->view())), manager->currentState());

    // A copy taken before the manager is released, since the reloaded state has to be compared
    // with it.
    const VState before = manager->currentState();
    manager.reset();
    // Removes the report of the first start, which would otherwise hide whether the second start
    // read its file without trouble.
    recorder->clear();
    const auto reloaded = managerOver(StorageVantor::vantor<AppSettings>(testPersistenceKey, "vantor-state"));
    EXPECT_EQ(reloaded->currentState(), before);
    EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(StateManagerTest, WithoutADirectoryNameTheStateLivesInTheUserDefaults) {
    for (const std::optional<std::string>& directory : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // Both directory values use the same entry. Without the removal the second round would
        // start with "paywall" stored, and the toggle would take it out instead of adding it.
        platform::UserDefaults::standard()->removeObject("Vantor");
        recorder->clear();
        auto manager = managerOver(StorageVantor::vantor<AppSettings>(testPersistenceKey, directory));
        EXPECT_TRUE(recorder->calls().empty());  // nothing stored yet: silently empty
        manager->toggleSecretMenuFavourite("paywall");
        // Completes the queued write at once, without an idle run of the world, so the entry can
        // be read on the next line.
        manager->flush();
        const auto stored = platform::UserDefaults::standard()->data("Vantor");
        ASSERT_TRUE(stored);
        // The favourite's name must not be readable in the stored bytes: this form is encrypted
        // like the file.
        EXPECT_EQ(stored->view().find("paywall"), std::string_view::npos);
        manager.reset();
        const auto reloaded = managerOver(StorageVantor::vantor<AppSettings>(testPersistenceKey, directory));
        EXPECT_EQ(reloaded->currentState().secretMenuFavouriteExperiments(), std::set<std::string>{"paywall"});
    }
}

// Bytes that the current key cannot turn into a state count as nothing stored: no log line and no
// event. A changed key therefore looks like a first start to the caller.
TEST_F(StateManagerTest, AStateWrittenWithAnotherKeyGivesTheEmptyStateSilentlyUntilOverwritten) {
    {
        auto writer = managerOver(StorageVantor::vantor<AppSettings>("ffffffffffffffffffffffffffffffff", std::nullopt));
        writer->toggleSecretMenuFavourite("paywall");
        // The entry must be written before the block ends and the stored bytes are copied for the
        // comparisons below.
        writer->flush();
    }
    const auto written = platform::UserDefaults::standard()->data("Vantor");
    recorder->clear();
    auto manager = managerOver(StorageVantor::vantor<AppSettings>(testPersistenceKey, std::nullopt));
    EXPECT_EQ(manager->currentState(), VState());
    EXPECT_TRUE(recorder->calls().empty());
    EXPECT_TRUE(log->all().empty());
    // Loading leaves the unreadable entry as it was, so it could still be read with its own key up
    // to the next change.
    EXPECT_EQ(platform::UserDefaults::standard()->data("Vantor"), written);

    // The first change saves the new state over the old entry.
    manager->toggleSecretMenuFavourite("onboarding");
    manager->flush();
    EXPECT_NE(platform::UserDefaults::standard()->data("Vantor"), written);
}

// Here the key and the vector are right and the decryption succeeds, but the JSON inside does not
// decode as a state. Unlike the case of another key, this is logged and reported.
TEST_F(StateManagerTest, DecryptedBytesThatAreNoStateAreReported) {
    const platform::Data key = platform::Data::fromString(testPersistenceKey);
    const auto cipher = persistence::StorageEncryption::encrypt(platform::Data::fromString(R"({"favourites": 1})"), key,
                                                               VantorStorageSettings::current().initializationVector,
                                                               cryptalis::Encryption::Algorithm::AES256);
    // Puts the bytes directly under the entry that the storage reads when it has no directory
    // name.
    platform::UserDefaults::standard()->setValue(platform::PropertyList(*cipher), "Vantor");
    const auto manager = managerOver(StorageVantor::vantor<AppSettings>(testPersistenceKey, std::nullopt));
    EXPECT_EQ(manager->currentState(), VState());
    ASSERT_EQ(recorder->calls().size(), 1u);
    EXPECT_EQ(recorder->calls()[0].event.categories, (std::vector<std::string>{"persistence", "read_state"}));
    ASSERT_EQ(log->all().size(), 1u);
    EXPECT_TRUE(log->all()[0].starts_with("Failed to read the persisted state: "));
}

TEST_F(StateManagerTest, AFolderThatCannotBeMadeFallsBackToTheUserDefaults) {
    // The folder that would hold the state file. A plain file is put in its place, with only its
    // parent created, so making the folder has to fail.
    const auto blocked = stateFile("blocked").parent_path();
    std::filesystem::create_directories(blocked.parent_path());
    platform::writeDataToFile(platform::Data::fromString("a file, not a folder"), blocked.string());
    // The storage is still built and the manager works as usual. The change ends up in the user
    // defaults, where the last check finds it.
    auto manager = managerOver(StorageVantor::vantor<AppSettings>(testPersistenceKey, "blocked"));
    EXPECT_TRUE(recorder->calls().empty());  // the user defaults hold nothing yet: silently empty
    manager->toggleSecretMenuFavourite("paywall");
    manager->flush();
    EXPECT_TRUE(platform::UserDefaults::standard()->data("Vantor"));
}

// The bytes 0xff and 0xfe cannot occur in UTF-8, so the key is refused while the storage is being
// built, before any manager exists.
TEST_F(StateManagerTest, APersistenceKeyThatIsNoTextStopsWithoutShowingTheKey) {
    try {
        StorageVantor::vantor<AppSettings>(std::string("secret\xff\xfe"), std::nullopt);
        FAIL() << "the storage was built";
    } catch (const platform::FatalError& error) {
        // The two spaces are intended: the place where the key would stand is empty, and the exact
        // comparison fails if key text ever appears in the message.
        EXPECT_EQ(error.message(), "Persistence key  cannot be turn into data.");
    }
}

}  // namespace
}  // namespace vantor::test
