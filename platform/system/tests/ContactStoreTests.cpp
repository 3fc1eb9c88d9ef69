/*
 * Exercises the simulated address book: its permission prompt, the access check in front of its
 * operations, name search, and saving to the container. Tests set the permission and seed contacts
 * through static methods, then act as an app through a store object. Time moves only when a test
 * advances its world. Running the reset hooks stands for a new start of the app, after which the
 * data must be read back from the file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/ResetHooks.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/system/PermissionPrompts.hpp"
#include "platform/testing/World.hpp"

namespace platform::system {
namespace {

using Status = ContactsAuthorizationStatus;
const std::vector<ContactKey> allKeys{ContactKey::givenName, ContactKey::familyName, ContactKey::phoneNumbers,
                                      ContactKey::imageData};

// Leaves the identifier unset. Tests that need one take it from what seed() returns.
Contact person(std::string given, std::string family, std::vector<std::string> numbers = {}) {
    Contact c;
    c.givenName = std::move(given);
    c.familyName = std::move(family);
    for (auto& n : numbers) c.phoneNumbers.push_back({"mobile", std::move(n)});
    return c;
}

// Checks both sides of the delay: nothing may arrive after 1999 ms, and the answer must be there
// after one more.
TEST(ContactStore, ThePromptIsShownOnlyWhileUndeterminedAndItsAnswerArrivesOnThePool) {
    test::World world;
    ContactStore store;
    ContactStore::setPromptAnswerDelay(2);
    // Queued before the request, since the prompt picks up its answer from here. The kind is
    // chosen by name.
    ASSERT_TRUE(answerPermissionPrompt("contacts", PermissionAnswer::limited));
    std::optional<bool> granted;
    bool hadError = false;
    store.requestAccess([&](bool g, const std::optional<Error>& e) {
        granted = g;
        hadError = e.has_value();
    });
    world.advance(std::chrono::milliseconds(1999));
    EXPECT_FALSE(granted);
    EXPECT_EQ(ContactStore::authorizationStatus(), Status::notDetermined) << "the prompt is still open";
    world.advance(std::chrono::milliseconds(1));
    world.runUntilIdle();
    // A limited answer reaches the app as a refusal with an error, although the stored status says
    // limited and not denied.
    EXPECT_EQ(granted, false) << "limited access is not granted access";
    EXPECT_TRUE(hadError);
    EXPECT_EQ(ContactStore::authorizationStatus(), Status::limited);

    // No second prompt: the answer is the status.
    ContactStore::setAuthorizationStatus(Status::authorized);
    store.requestAccess([&](bool g, const std::optional<Error>&) { granted = g; });
    world.runUntilIdle();
    // Two more seconds would let a wrongly opened prompt deliver its delayed answer, so the count
    // of 1 below is meaningful.
    world.advance(std::chrono::seconds(2));
    EXPECT_EQ(granted, true);
    EXPECT_EQ(ContactStore::promptsShown(), 1);
}

// Names are case-sensitive, and an unknown kind of prompt gives an error that lists a known one.
TEST(ContactStore, PermissionAnswersAreKnownByNameOnly) {
    test::World world;
    EXPECT_EQ(permissionAnswer("allow"), PermissionAnswer::allow);
    EXPECT_EQ(permissionAnswer("Allow"), std::nullopt);
    auto unknown = answerPermissionPrompt("teleportation", PermissionAnswer::allow);
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("contacts"), std::string::npos) << unknown.error();
    int told = 0;
    // This responder refuses one answer and counts the others. The refusal must reach the caller
    // as a failure, which leaves the count at 1.
    registerPermissionResponder("test-kind", [&](PermissionAnswer a) -> std::expected<void, std::string> {
        if (a == PermissionAnswer::limited) return std::unexpected(std::string("no limited answer"));
        ++told;
        return {};
    });
    EXPECT_TRUE(answerPermissionPrompt("test-kind", PermissionAnswer::deny));
    EXPECT_FALSE(answerPermissionPrompt("test-kind", PermissionAnswer::limited));
    EXPECT_EQ(told, 1);
}

TEST(ContactStore, EveryOperationNeedsAuthorisedAccess) {
    test::World world;
    ContactStore store;
    // Seeding works without permission, so there is a contact that the refused operations could
    // have found.
    ContactStore::seed(person("Ann", "Lee"));
    // Limited is in the list on purpose: for this store it gives no more access than denied.
    for (auto status : {Status::notDetermined, Status::denied, Status::limited, Status::restricted}) {
        ContactStore::setAuthorizationStatus(status);
        EXPECT_FALSE(store.unifiedContacts("Ann", allKeys));
        EXPECT_FALSE(store.enumerateContacts(allKeys, [](const Contact&, bool&) {}));
        SaveRequest add;
        add.add(person("Bob", ""));
        auto saved = store.execute(add);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().code(), ContactStore::errorAuthorizationDenied);
    }
    // Still the one seeded contact after four refused saves.
    EXPECT_EQ(ContactStore::allContacts().size(), 1U);
}

// A query matches when its words begin words of the name, whatever the case.
TEST(ContactStore, NamesMatchByWordPrefixesAndOnlyFetchedKeysAreFilled) {
    test::World world;
    ContactStore::setAuthorizationStatus(Status::authorized);
    ContactStore store;
    ContactStore::seed(person("Quorvo", "Access", {"+1 888"}));
    ContactStore::seed(person("Anna", "Quorvosson"));
    ContactStore::seed(person("Bob", "Smith"));
    struct Case {
        std::string query;
        std::size_t found;
    } cases[] = {{"quorvo", 2}, {"Quorvo Access", 1}, {"acc", 1}, {"vo", 0}, {"", 0}, {"   ", 0}};
    for (const auto& c : cases) {
        auto found = store.unifiedContacts(c.query, {ContactKey::givenName});
        // Queries that match nothing, even blank ones, succeed with an empty list. They are not
        // errors.
        ASSERT_TRUE(found) << c.query;
        EXPECT_EQ(found->size(), c.found) << c.query;
    }
    auto named = store.unifiedContacts("Quorvo Access", {ContactKey::givenName});
    EXPECT_EQ(named->front().givenName, "Quorvo");
    EXPECT_TRUE(named->front().phoneNumbers.empty()) << "phone numbers were not asked for";
}

// A request either applies completely or leaves the address book as it was, and what was saved
// survives a restart.
TEST(ContactStore, SaveRequestsApplyWhollyAndPersistInTheContainer) {
    test::World world;
    ContactStore::setAuthorizationStatus(Status::authorized);
    ContactStore store;
    const auto kept = ContactStore::seed(person("Ann", "Lee", {"+44 20"}));
    SaveRequest add;
    auto entry = person("Quorvo", "", {"+18885550142"});
    entry.imageData = Data::fromString("png");
    add.add(entry);
    ASSERT_TRUE(store.execute(add));

    // A deletion of a contact that is gone fails the whole request.
    SaveRequest mixed;
    // Comes before the deletion that fails, so it would stay behind if the changes were applied
    // one at a time.
    mixed.add(person("Never", ""));
    Contact ghost;
    ghost.identifier = "contact-999";
    mixed.deleteContact(ghost);
    EXPECT_FALSE(store.execute(mixed));
    EXPECT_EQ(ContactStore::allContacts().size(), 2U);

    // The same request succeeded above, so this failure can come only from the injected error. The
    // count stays at 2.
    ContactStore::failNext("save", Error("CNErrorDomain", 500));
    EXPECT_FALSE(store.execute(add));
    EXPECT_EQ(ContactStore::allContacts().size(), 2U);

    // A new run of the app finds the address book and the answer as they were.
    const auto before = ContactStore::allContacts();
    // The reset hooks drop what is in memory but not the contacts file, so the comparison below
    // tests reading it back, image bytes included.
    runResetHooks();
    EXPECT_EQ(ContactStore::allContacts(), before);
    EXPECT_EQ(ContactStore::authorizationStatus(), Status::authorized);
    EXPECT_EQ(ContactStore::allContacts().back().imageData, Data::fromString("png"));
    EXPECT_EQ(ContactStore::allContacts().front().identifier, kept);

    // A file that is not the store's reads as an empty address book.
    std::ofstream(world.containerRoot() / "Library" / "Contacts" / "contacts.json", std::ios::trunc) << "{oops";
    runResetHooks();
    EXPECT_TRUE(ContactStore::allContacts().empty());
    EXPECT_EQ(ContactStore::authorizationStatus(), Status::notDetermined);
}

}  // namespace
}  // namespace platform::system
