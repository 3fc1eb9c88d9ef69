/*
 * Asks for address-book access and deletes or replaces contacts by name or phone number. Each
 * change first passes a permission gate that prints the reason when it refuses. Deleting by name
 * runs on the caller's thread, while deleting by number scans the address book on a background
 * queue. replaceContact() combines both and then adds the new entry, so the background scan must
 * be told which name to spare. Failures are printed, not returned.
 */
#include "QuorvoManagers/ContactsManager.hpp"

#include <algorithm>
#include <vector>

#include "QuorvoLocalization/Localization.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/system/ContactStore.hpp"

namespace quorvo::managers {
namespace {

using platform::system::ContactKey;
using platform::system::ContactsAuthorizationStatus;
using platform::system::ContactStore;

platform::SharedInstance<ContactsManager>& instance() {
    static platform::SharedInstance<ContactsManager> shared("quorvo.ContactsManager");
    return shared;
}

// The two refusals an operation can print, kept apart so the log shows whether the user was never
// asked or didn't grant access.
struct GateMessages {
    std::string_view notDetermined;
    std::string_view notAuthorized;
};

constexpr GateMessages deleteByNameGate{
    "[ContactsManager] Unable to delete the contact because we haven't prompted for permission",
    "[ContactsManager] Unable to delete the contact because the user has not given us permission"};
constexpr GateMessages deleteByNumberGate{
    "[ContactsManager] Unable to delete the contacts because we haven't prompted for permission",
    "[ContactsManager] Unable to delete the contacts because the user has not given us permission"};
constexpr GateMessages replaceGate{
    "[ContactsManager] Unable to replace the contact because we haven't prompted for permission",
    "[ContactsManager] Unable to replace the contact because the user has not given us permission"};

/// Whether the address book may be touched; prints why not.
bool passesGate(const GateMessages& messages) {
    const auto status = ContactStore::authorizationStatus();
    if (status == ContactsAuthorizationStatus::notDetermined) {
        platform::console::print(messages.notDetermined);
        return false;
    }
    // Any status other than authorized ends here, so a status added later is refused by default.
    if (status != ContactsAuthorizationStatus::authorized) {
        platform::console::print(messages.notAuthorized);
        return false;
    }
    return true;
}

// Strips formatting so that differently typed numbers compare equal: "+1 (415) 555-0100" becomes
// "14155550100".
std::string digitsOf(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

// Drops a country prefix: "14155550100" becomes "4155550100". Ten digits or fewer stay whole, so
// "911" matches just "911" and not a longer number ending in it. The result points into the
// argument, whose string must outlive it.
std::string_view lastTen(std::string_view digits) {
    return digits.size() > 10 ? digits.substr(digits.size() - 10) : digits;
}

void deleteMatchingNumber(const std::string& phoneNumber, const std::optional<std::string>& excludingName) {
    const std::string target = digitsOf(phoneNumber);
    // Without a digit there is no number to match: an empty target would
    // take every contact whose numbers hold no digits either.
    if (target.empty()) return;
    ContactStore store;
    // Matches are gathered first and deleted after the enumeration, so the store isn't changed
    // while it is being walked.
    std::vector<platform::system::Contact> matches;
    auto enumerated = store.enumerateContacts(
        {ContactKey::phoneNumbers, ContactKey::givenName}, [&](const platform::system::Contact& contact, bool&) {
            if (contact.phoneNumbers.empty()) return;
            // Compares the given name exactly, including case; a contact spared here keeps its
            // matching number.
            if (excludingName && contact.givenName == *excludingName) return;
            const bool matches_ = std::any_of(contact.phoneNumbers.begin(), contact.phoneNumbers.end(), [&](const auto& n) {
                const auto digits = digitsOf(n.stringValue);
                return lastTen(digits) == lastTen(target);
            });
            if (matches_) matches.push_back(contact);
        });
    if (!enumerated) {
        platform::console::print("[ContactsManger] Failed to delete contacts with phone number: " +
                                 enumerated.error().localizedDescription());
        return;
    }
    // One request per contact, so a failure affects that contact alone and the loop goes on with
    // the rest.
    for (const auto& contact : matches) {
        platform::system::SaveRequest request;
        request.deleteContact(contact);
        if (auto done = store.execute(request); done) {
            platform::console::print("deleted contact: " + contact.givenName);
        } else {
            platform::console::print("[ContactsManger] Failed to delete a contact with a phone number: " +
                                     done.error().localizedDescription());
        }
    }
}

}  // namespace

std::shared_ptr<ContactsManager> ContactsManager::shared() {
    return instance().get([] { return std::make_shared<ContactsManager>(); });
}

void ContactsManager::requestPermission(std::function<void()> completion) {
    ContactStore store;
    // The answer itself isn't passed on: listeners and the completion run on the main queue
    // whether access was granted or not, and must read the status themselves. The notification
    // goes out before the completion.
    store.requestAccess([completion = std::move(completion)](bool, const std::optional<platform::Error>&) mutable {
        platform::DispatchQueue::main().async([completion = std::move(completion)] {
            platform::NotificationCenter::defaultCenter()->post(std::string(notificationPermissionChanged));
            if (completion) completion();
        });
    });
}

void ContactsManager::deleteContactsNamed(const std::string& name) {
    if (!passesGate(deleteByNameGate)) return;
    ContactStore store;
    auto found = store.unifiedContacts(name, {ContactKey::givenName, ContactKey::familyName});
    if (!found) {
        platform::console::print("[ContactsManager] Failed to delete contact: " + found.error().localizedDescription());
        return;
    }
    // Contacts are deleted one at a time, and the first failure stops the loop; those deleted
    // before it stay deleted.
    for (const auto& contact : *found) {
        platform::system::SaveRequest request;
        request.deleteContact(contact);
        if (auto done = store.execute(request); !done) {
            platform::console::print("[ContactsManager] Failed to delete contact: " + done.error().localizedDescription());
            return;
        }
    }
}

void ContactsManager::deleteContactsWithNumber(const std::string& phoneNumber,
                                               const std::optional<std::string>& excludingName) {
    if (!passesGate(deleteByNumberGate)) return;
    // Captures copies, because the block can run after the caller's strings are gone.
    platform::DispatchQueue::global(platform::DispatchQoS::userInitiated).async([phoneNumber, excludingName] {
        deleteMatchingNumber(phoneNumber, excludingName);
    });
}

void ContactsManager::replaceContact(const std::string& name, const std::string& phoneNumber,
                                     const std::optional<platform::ui::Image>& image) {
    if (!passesGate(replaceGate)) return;
    // Must come before the save below, or the lookup by name could find the new contact and delete
    // it.
    deleteContactsNamed(name);
    // This only queues the scan, which may run before or after the new contact is saved. Passing
    // the name keeps the new entry, which has the same number, from being deleted.
    deleteContactsWithNumber(phoneNumber, name);
    platform::system::Contact contact;
    // The full name goes into the given name because that is the field the number scan compares
    // with the spared name; splitting it would expose the new contact to deletion.
    contact.givenName = name;
    contact.phoneNumbers.push_back({ui::appShortName(), phoneNumber});
    if (image) {
        // An image that can't be encoded is left out and the contact is saved without it.
        if (auto png = image->pngData()) contact.imageData = platform::Data(std::move(*png));
    }
    ContactStore store;
    platform::system::SaveRequest request;
    request.add(std::move(contact));
    if (auto done = store.execute(request); !done) {
        platform::console::print("[ContactsManager] Failed to replace contact by saving new contact: " +
                                 done.error().localizedDescription());
    }
}

}  // namespace quorvo::managers
