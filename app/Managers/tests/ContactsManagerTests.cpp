/*
 * Runs the contacts manager against a fake contact store whose entries, authorization status,
 * prompt answers and failures the tests set themselves. A test seeds the store, calls an
 * operation, lets the queues run and then reads the names that are left and the lines printed on
 * the console. Deleting and replacing go ahead only with full authorization, and replacing
 * combines deletion by name, deletion by number and saving a new entry. The permission test
 * follows the order of the notification and the completion instead.
 */
#include <gtest/gtest.h>

#include "ManagersTestSupport.hpp"
#include "QuorvoManagers/ContactsManager.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::managers {
namespace {

using platform::system::Contact;
using platform::system::ContactsAuthorizationStatus;
using platform::system::ContactStore;

// Builds a contact whose numbers share one label. With an empty list it has no numbers, a case the
// matching by number must cope with.
Contact person(std::string given, std::vector<std::string> numbers) {
    Contact c;
    c.givenName = std::move(given);
    for (auto& n : numbers) c.phoneNumbers.push_back({"mobile", std::move(n)});
    return c;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& c : ContactStore::allContacts()) out.push_back(c.givenName);
    return out;
}

class ContactsManagerTest : public ::testing::Test {
protected:
    // The short app name set here is expected again as the label on the phone number of a saved
    // entry.
    void SetUp() override { test::writeMainBundle(world, R"({"App Name Short":"Quorvo"})"); }
    platform::test::World world;
};

TEST_F(ContactsManagerTest, EachOperationPrintsItsOwnGateMessageAndTouchesNothing) {
    ContactStore::seed(person("Quorvo Line", {"+18885550142"}));
    auto manager = ContactsManager::shared();
    // Only the undecided status has its own wording. Limited access counts as a refusal here, the
    // same as denied and restricted.
    struct Case {
        ContactsAuthorizationStatus status;
        const char* reason;
    } cases[] = {{ContactsAuthorizationStatus::notDetermined, "because we haven't prompted for permission"},
                 {ContactsAuthorizationStatus::denied, "because the user has not given us permission"},
                 {ContactsAuthorizationStatus::limited, "because the user has not given us permission"},
                 {ContactsAuthorizationStatus::restricted, "because the user has not given us permission"}};
    for (const auto& c : cases) {
        ContactStore::setAuthorizationStatus(c.status);
        // Cleared for each status, because the comparison below takes the console as a whole, in
        // order.
        world.console().clear();
        manager->deleteContactsNamed("Quorvo Line");
        manager->deleteContactsWithNumber("+18885550142");
        manager->replaceContact("Quorvo Line", "+18885550142", std::nullopt);
        world.runUntilIdle();
        // Replacing prints its own single line and none from the two deletions it is made of, so
        // permission must be checked before those steps begin.
        EXPECT_EQ(world.console().texts(),
                  (std::vector<std::string>{std::string("[ContactsManager] Unable to delete the contact ") + c.reason,
                                            std::string("[ContactsManager] Unable to delete the contacts ") + c.reason,
                                            std::string("[ContactsManager] Unable to replace the contact ") + c.reason}));
        // The seeded contact matches by name and by number, so it would have gone if one of the
        // three operations had got past the check.
        EXPECT_EQ(names(), std::vector<std::string>{"Quorvo Line"});
    }
}

TEST_F(ContactsManagerTest, ReplaceDeletesByNameAndByTheLastTenDigitsAndSavesOneEntry) {
    ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus::authorized);
    ContactStore::seed(person("Quorvo Line", {"+1 999"}));                      // same name, other number
    ContactStore::seed(person("Old line", {"+1 (888) 555-0142"}));               // same number, written otherwise
    ContactStore::seed(person("Short", {"0142"}));                               // fewer than 10 digits
    ContactStore::seed(person("Nobody", {}));                                    // no numbers
    // Stripped to digits, the second number is 0018885550142, whose last ten are 8885550142. The
    // number asked for, 18885550142, ends in the same ten. One matching number is enough to delete
    // the whole contact, including its British number.
    ContactStore::seed(person("Friend", {"+44 20 7946 0913", "001-888-555-0142"}));  // second number matches
    ContactsManager::shared()->replaceContact("Quorvo Line", "+18885550142", std::nullopt);
    world.runUntilIdle();
    // The old entry of the same name goes although its number differs, and the new one is added at
    // the end.
    EXPECT_EQ(names(), (std::vector<std::string>{"Short", "Nobody", "Quorvo Line"}));
    const auto entry = ContactStore::allContacts().back();
    ASSERT_EQ(entry.phoneNumbers.size(), 1U);
    EXPECT_EQ(entry.phoneNumbers[0].label, "Quorvo");
    EXPECT_EQ(entry.phoneNumbers[0].stringValue, "+18885550142");
    EXPECT_FALSE(entry.imageData) << "no image given";
    EXPECT_TRUE(world.console().contains("deleted contact: Old line"));
    EXPECT_TRUE(world.console().contains("deleted contact: Friend"));

    // A short stored number matches only the same short digits.
    ContactsManager::shared()->deleteContactsWithNumber("555-0142");
    world.runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"Short", "Nobody", "Quorvo Line"}));
    ContactsManager::shared()->deleteContactsWithNumber("0142");
    world.runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"Nobody", "Quorvo Line"}));
}

// The number asked for and both stored ones have no digits at all. Compared as plain digit strings
// they would be equal, and both contacts would be lost, so an empty result must count as no match.
TEST_F(ContactsManagerTest, ANumberWithoutDigitsDeletesNothingByNumber) {
    ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus::authorized);
    ContactStore::seed(person("Letters", {"CALL-ME"}));
    ContactStore::seed(person("Star", {"*#"}));
    ContactsManager::shared()->deleteContactsWithNumber("ABC");
    world.runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"Letters", "Star"}));
}

TEST_F(ContactsManagerTest, FailuresArePrintedAndTheWalksGoOnOrStopAsTheirKindSays) {
    ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus::authorized);
    ContactStore::seed(person("Quorvo Line", {"1"}));
    // Arms one failure for the next fetch. The contact therefore stays in the store, which the
    // list of names further down relies on.
    ContactStore::failNext("fetch", platform::Error("CNErrorDomain", 1, {{"NSLocalizedDescription", "boom"}}));
    ContactsManager::shared()->deleteContactsNamed("Quorvo Line");
    EXPECT_TRUE(world.console().contains("[ContactsManager] Failed to delete contact: boom"));
    ContactStore::failNext("enumerate", platform::Error("CNErrorDomain", 1, {{"NSLocalizedDescription", "gone"}}));
    ContactsManager::shared()->deleteContactsWithNumber("1");
    world.runUntilIdle();
    EXPECT_TRUE(world.console().contains("[ContactsManger] Failed to delete contacts with phone number: gone"));
    // The name step fails; the new entry is still saved.
    ContactStore::failNext("fetch", platform::Error("CNErrorDomain", 1));
    ContactsManager::shared()->replaceContact("Other", "2", platform::ui::Image::fromBitmap({1, 1, {255, 0, 0, 255}}));
    world.runUntilIdle();
    // The first contact is still there because both earlier deletions failed, and neither the name
    // nor the number of the new entry matches it.
    EXPECT_EQ(names(), (std::vector<std::string>{"Quorvo Line", "Other"}));
    ASSERT_TRUE(ContactStore::allContacts().back().imageData);
    // Decoding the stored bytes again shows that the image was saved in an encoded form and not as
    // raw pixels.
    EXPECT_TRUE(platform::ui::Image::fromData(ContactStore::allContacts().back().imageData->bytes())) << "PNG bytes";
    ContactStore::failNext("save", platform::Error("CNErrorDomain", 500, {{"NSLocalizedDescription", "full"}}));
    ContactsManager::shared()->replaceContact("Third", "3", std::nullopt);
    EXPECT_TRUE(world.console().contains("[ContactsManager] Failed to replace contact by saving new contact: full"));
}

TEST_F(ContactsManagerTest, EveryAnswerIsAnnouncedOnMainBeforeTheCompletion) {
    for (auto answer : {ContactsAuthorizationStatus::denied, ContactsAuthorizationStatus::authorized}) {
        // The second round would otherwise start with the status left by the first answer, and
        // there would be no open question to prompt for.
        ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus::notDetermined);
        ContactStore::scriptPromptAnswer(answer);
        sdk::test::NotificationCounter changed(ContactsManager::notificationPermissionChanged);
        std::vector<std::string> order;
        auto token = platform::NotificationCenter::defaultCenter()->addObserver(
            std::string(ContactsManager::notificationPermissionChanged), nullptr, [&](const platform::Notification&) {
                // Records the queue the observer runs on, so the order list proves both the place
                // and the sequence.
                order.push_back(platform::DispatchQueue::current() == &platform::DispatchQueue::main() ? "posted on main"
                                                                                                      : "posted elsewhere");
            });
        ContactsManager::shared()->requestPermission([&] { order.push_back("completion"); });
        world.runUntilIdle();
        // The observer holds a reference to order, which ends with this round. It must be removed
        // before then, or the next round's notification would write to a destroyed vector.
        platform::NotificationCenter::defaultCenter()->removeObserver(token);
        EXPECT_EQ(order, (std::vector<std::string>{"posted on main", "completion"}));
        EXPECT_EQ(ContactStore::authorizationStatus(), answer);
    }
}

}  // namespace
}  // namespace quorvo::managers
