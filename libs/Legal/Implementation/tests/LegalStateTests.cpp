// The persisted legal state: encrypted JSON under "Legal" in the standard
// user defaults, what a wrong key, foreign or damaged data give, and the
// state manager's stream of changes.
#include <gtest/gtest.h>

#include "LegalTestSupport.hpp"
#include "Persistence/PersistenceSettings.hpp"
#include "Persistence/StorageEncryption.hpp"
#include "ZNTLegalImplementation/LegalState.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

namespace zntlegal::test {
namespace {

// The default key of the helpers below, so a test that names no key reads and writes what a
// storage built with kKey does. The wrong lengths, 31 and 33 bytes, are derived from it.
const std::string kKey = "0123456789abcdef0123456789abcdef";  // 32 bytes

// Reads the raw entry past the storage under test; nullopt means that nothing has been written
// yet.
std::optional<platform::Data> storedBytes() { return platform::UserDefaults::standard()->data("Legal"); }

// Decrypts independently of the storage, so the tests see the exact JSON text. It gives nullopt
// when decryption fails, which a comparison with an expected text then reports.
std::optional<std::string> decrypted(const platform::Data& bytes, const std::string& key = kKey) {
    auto plain = persistence::StorageEncryption::decrypt(bytes, platform::Data::fromString(key),
                                                         persistence::PersistenceSettings::current().initializationVector,
                                                         cryptalis::Encryption::Algorithm::AES256);
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

void storeEncrypted(const std::string& text, const std::string& key = kKey) {
    auto cipher = persistence::StorageEncryption::encrypt(platform::Data::fromString(text), platform::Data::fromString(key),
                                                          persistence::PersistenceSettings::current().initializationVector,
                                                          cryptalis::Encryption::Algorithm::AES256);
    // A fatal assertion leaves only this helper, which is why it returns void. The calling test
    // goes on, with the entry not written.
    ASSERT_TRUE(cipher);
    // Sets the entry directly, without the storage's queue, so it can be read at once.
    platform::UserDefaults::standard()->set(platform::PropertyList(*cipher), "Legal");
}

class LegalStorage : public ::testing::Test {
protected:
    platform::test::World world;
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    // Built from the recorder, which must therefore be declared before it. No prefix is added
    // here, so the reported categories start with "persistence".
    tinglet::Tinglet tinglet = tinglet::Tinglet::recording(recorder);

    // Keeps only calls of the event kind, and covers everything since the recorder was created or
    // last cleared.
    std::vector<std::vector<std::string>> reports() const {
        return categoriesOf(*recorder, tinglet::TrackedCall::Kind::event);
    }
};

TEST_F(LegalStorage, WritesEncryptedJSONOnItsQueueAndReadsItBack) {
    auto storage = legalStorage(kKey);
    EXPECT_EQ(getAndTrack(storage, tinglet), LegalInternalState{}) << "nothing stored";

    setAndTrack(storage, LegalInternalState{"2.0"}, tinglet);
    EXPECT_FALSE(storedBytes()) << "the write waits for the storage queue";
    world.runUntilIdle();
    ASSERT_TRUE(storedBytes());
    EXPECT_EQ(decrypted(*storedBytes()), R"({"lastSkippedTermsOfServiceVersion":"2.0"})");
    // A second storage is built for this read, so the value has to come from the user defaults and
    // not from anything the first one remembers.
    EXPECT_EQ(getAndTrack(legalStorage(kKey), tinglet), LegalInternalState{"2.0"});

    // Going back to the empty state overwrites the entry instead of removing it: it still
    // decrypts, now to an empty object.
    setAndTrack(storage, LegalInternalState{}, tinglet);
    world.runUntilIdle();
    EXPECT_EQ(decrypted(*storedBytes()), "{}") << "an absent version is an empty object";
    EXPECT_TRUE(reports().empty());
}

TEST_F(LegalStorage, AKeyOfAnotherLengthReadsNothingAndReportsEveryWrite) {
    for (const std::string& key : {kKey.substr(0, 31), kKey + "x"}) {
        SCOPED_TRACE(key.size());
        // Without this the second key would also see the first key's report, and the check for
        // exactly one would fail.
        recorder->clear();
        // Stored under the right key, so there is a valid value that a failing write could
        // destroy.
        storeEncrypted(R"({"lastSkippedTermsOfServiceVersion":"1.0"})");
        auto storage = legalStorage(key);
        EXPECT_EQ(getAndTrack(storage, tinglet), LegalInternalState{});
        EXPECT_TRUE(reports().empty()) << "a read is not reported";

        setAndTrack(storage, LegalInternalState{"2.0"}, tinglet);
        world.runUntilIdle();
        ASSERT_EQ(reports(), (std::vector<std::vector<std::string>>{{"persistence", "write_state"}}));
        const auto event = recorder->calls().back().event;
        EXPECT_EQ(event.severity, tinglet::DebugEvent::Severity::error);
        EXPECT_EQ(event.description, "Failed to persist the state");
        EXPECT_TRUE(event.errorCode);
        EXPECT_TRUE(event.info.contains("error"));
        // Decrypted with the right key again: the failed write of "2.0" must leave "1.0" in place.
        EXPECT_EQ(decrypted(*storedBytes()), R"({"lastSkippedTermsOfServiceVersion":"1.0"})")
            << "the stored value is left alone";
    }
}

TEST_F(LegalStorage, ForeignDataReadsAsNothingAndUndecodableDataIsAReportedReadFailure) {
    // This key has the right length but other bytes, so the read gets past the length and fails on
    // the content.
    storeEncrypted(R"({"lastSkippedTermsOfServiceVersion":"1.0"})", std::string(32, 'f'));
    EXPECT_EQ(getAndTrack(legalStorage(kKey), tinglet), LegalInternalState{});
    EXPECT_TRUE(reports().empty()) << "undecryptable: nothing stored, no report";

    // This text decrypts and is valid JSON, but the version is a number where a string is
    // expected. The caller gets the empty state as before, yet this time the failure is reported.
    storeEncrypted(R"({"lastSkippedTermsOfServiceVersion":7})");
    EXPECT_EQ(getAndTrack(legalStorage(kKey), tinglet), LegalInternalState{});
    ASSERT_EQ(reports(), (std::vector<std::vector<std::string>>{{"persistence", "read_state"}}));
    EXPECT_EQ(recorder->calls().back().event.description, "Failed to read the persisted state");

    storeEncrypted(R"({"lastSkippedTermsOfServiceVersion":null})");
    EXPECT_EQ(getAndTrack(legalStorage(kKey), tinglet), LegalInternalState{}) << "null reads as absent";
    // The recorder was not cleared, so the one report is still that of the number; null added
    // none.
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(LegalStorage, AKeyThatIsNoTextStopsTheProcessWithoutShowingTheKey) {
    // The byte 0xff never occurs in UTF-8, so the key cannot be read as text. The hyphen after it
    // also ends the hex escape.
    const std::string key = "secret-\xff-key";
    try {
        static_cast<void>(legalStorage(key));
        ADD_FAILURE() << "the storage was built";
    } catch (const platform::FatalError& error) {
        // The two spaces mark the place where the key would stand; the message leaves it out.
        EXPECT_EQ(error.message(), "Persistence key  cannot be turn into data.");
        EXPECT_EQ(error.message().find("secret"), std::string::npos);
    }
}

TEST_F(LegalStorage, TheManagerYieldsEveryChangeToTheSubscribersMadeBeforeIt) {
    auto manager = std::make_shared<LegalStateManager>(legalStorage(kKey), tinglet);
    auto first = manager->changes();
    auto second = manager->changes();
    // Lets any work started by subscribing finish before the first change is made.
    world.runUntilIdle();
    manager->set(LegalInternalState{"2.0"});
    manager->set(LegalInternalState{"2.0"});
    world.runUntilIdle();
    // Subscribes after both changes, so this stream must not receive either "2.0".
    auto late = manager->changes();
    world.runUntilIdle();

    for (auto* stream : {&first, &second}) {
        EXPECT_EQ(world.run(nextOf(*stream)), LegalInternalState{"2.0"});
        EXPECT_EQ(world.run(nextOf(*stream)), LegalInternalState{"2.0"}) << "the same state twice is yielded twice";
    }
    manager->set(LegalInternalState{"3.0"});
    world.runUntilIdle();
    // The first element is already "3.0", so earlier states are not replayed to a new subscriber.
    EXPECT_EQ(world.run(nextOf(late)), LegalInternalState{"3.0"}) << "a later subscriber sees only later states";
    EXPECT_EQ(manager->current(), LegalInternalState{"3.0"});
    // Read through a new storage, which shows that the manager also persisted the state. The write
    // waits for the storage queue, so the world had to run idle first.
    EXPECT_EQ(getAndTrack(legalStorage(kKey), tinglet), LegalInternalState{"3.0"});
}

}  // namespace
}  // namespace zntlegal::test
