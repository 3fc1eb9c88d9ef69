#pragma once
// The device's address book (CNContactStore) as the app uses it: the
// contacts authorisation with its system prompt, fetching by name,
// enumerating, and save requests that add and delete contacts.
//
// The contacts live in memory and are kept in the app container
// (Library/Contacts/contacts.json, written after every executed save
// request), so a host run finds what an earlier run saved; the
// authorisation status is kept there too. A reset empties both.
//
// The prompt (`requestAccess`) is shown only while the status is not
// determined: the user gives the next scripted answer (the host's
// `permission contacts ...`), else the default answer (`denied` unless
// set), which becomes the status. As on the device the completion arrives
// on the shared concurrent executor, after the answer delay (virtual time).
//
//   ContactStore::scriptPromptAnswer(ContactsAuthorizationStatus::authorized);
//   ContactStore store;
//   store.requestAccess([](bool granted, const std::optional<Error>&) { ... });
//   SaveRequest save;
//   save.add(contact);
//   store.execute(save);
//
// Threading: every member may be called from any thread (one lock).
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"

namespace platform::system {

/// CNAuthorizationStatus for the contacts entity; a raw code the platform
/// adds later is allowed (static_cast<ContactsAuthorizationStatus>(5)).
enum class ContactsAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };

/// The contact keys a fetch asks for; a contact fetched without a key has
/// that field empty.
enum class ContactKey { givenName, familyName, phoneNumbers, imageData };

/// CNLabeledValue<CNPhoneNumber>.
struct LabeledPhoneNumber {
    std::optional<std::string> label;
    /// CNPhoneNumber.stringValue, as written.
    std::string stringValue;
    friend bool operator==(const LabeledPhoneNumber&, const LabeledPhoneNumber&) = default;
};

/// CNContact / CNMutableContact: a new contact has no identifier until a
/// save request adds it.
struct Contact {
    std::string identifier;
    std::string givenName;
    std::string familyName;
    std::vector<LabeledPhoneNumber> phoneNumbers;
    std::optional<Data> imageData;
    friend bool operator==(const Contact&, const Contact&) = default;
};

/// CNSaveRequest: additions (to the default container) and deletions, run
/// in order by `ContactStore::execute`.
class SaveRequest {
public:
    /// `add(_:toContainerWithIdentifier: nil)`.
    void add(Contact contact);
    /// `delete(_:)`: the contact with that identifier.
    void deleteContact(const Contact& contact);

    struct Change {
        bool isDeletion = false;
        Contact contact;
    };
    const std::vector<Change>& changes() const { return changes_; }

private:
    std::vector<Change> changes_;
};

class ContactStore {
public:
    /// The domain of the store's errors (CNErrorDomain): 100 not
    /// authorised, 200 a record that does not exist, 500 a failed save.
    static constexpr std::string_view errorDomain = "CNErrorDomain";
    static constexpr long errorAuthorizationDenied = 100;
    static constexpr long errorRecordDoesNotExist = 200;
    static constexpr long errorValidationFailed = 300;
    static constexpr long errorFailedToSave = 500;

    static ContactsAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(ContactsAuthorizationStatus status);

    /// `requestAccess(for: .contacts)`: granted when the status that
    /// results is authorized (a limited answer is not granted).
    void requestAccess(std::function<void(bool granted, const std::optional<Error>& error)> completion);

    /// `unifiedContacts(matching: predicateForContacts(matchingName:))`:
    /// every contact each of whose name's words (compared without case)
    /// begins a word of the contact's full name, in the store's order.
    std::expected<std::vector<Contact>, Error> unifiedContacts(std::string_view matchingName,
                                                               const std::vector<ContactKey>& keys) const;
    /// `enumerateContacts(with:usingBlock:)`: every contact in order until
    /// the block sets its stop flag.
    std::expected<void, Error> enumerateContacts(const std::vector<ContactKey>& keys,
                                                 const std::function<void(const Contact&, bool& stop)>& block) const;
    /// `execute(_:)`: all changes or none. Needs authorised access; a
    /// deletion of a contact the store does not hold fails the request.
    std::expected<void, Error> execute(const SaveRequest& request);

    // Steering (tests and the host).
    /// Queues the answer of the next prompt (answers are used in order).
    static void scriptPromptAnswer(ContactsAuthorizationStatus answer);
    static void setDefaultPromptAnswer(ContactsAuthorizationStatus answer);
    static void setPromptAnswerDelay(double seconds);
    static int promptsShown();
    /// The next call of the operation ("fetch", "enumerate" or "save")
    /// fails with `error`.
    static void failNext(std::string_view operation, Error error);
    /// Every contact, in the store's order (no permission needed).
    static std::vector<Contact> allContacts();
    /// Adds a contact as another app would (no permission needed); answers
    /// its identifier.
    static std::string seed(Contact contact);
};

}  // namespace platform::system
