/*
 * Keeps an address book and its authorization status in memory and mirrors both to a JSON file
 * under the current container. The store's calls go through withState, which loads the file on
 * first use or after a change of container, and calls that change contacts or status write the
 * file back. Fetches, enumerations and saves look for a prepared failure first and check
 * authorization second, while seed and allContacts skip both checks. An access request counts a
 * prompt, finds an answer for it and stores that answer only when the prompt closes.
 */
#include "platform/system/ContactStore.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResettableState.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/AtomicFile.hpp"

namespace platform::system {
namespace {

// The fields fall into two groups. status, contacts and nextIdentifier belong to one container and
// are what toJSON saves. The prompt answers, delay, prompt count and failures live in memory only
// and survive a change of container.
struct ContactsState {
    bool loaded = false;
    std::filesystem::path file;
    ContactsAuthorizationStatus status = ContactsAuthorizationStatus::notDetermined;
    std::vector<Contact> contacts;
    // Moves forward with each added contact and is not lowered by a deletion, so while the store
    // stays loaded "contact-4" is not handed out again after its contact is gone.
    long nextIdentifier = 1;
    std::deque<ContactsAuthorizationStatus> promptAnswers;
    ContactsAuthorizationStatus defaultPromptAnswer = ContactsAuthorizationStatus::denied;
    double promptAnswerDelay = 0;
    int promptsShown = 0;
    // The operations looked up are "fetch", "enumerate" and "save"; an error stored under another
    // name has no effect. The transparent comparator lets a string_view be looked up without
    // building a string.
    std::map<std::string, Error, std::less<>> failures;
};

ResettableState<ContactsState>& rawState() {
    static ResettableState<ContactsState> state("platform.system.contacts");
    return state;
}

// An absent label or image is left out rather than written as null, and load turns the missing
// member back into nullopt. Image bytes are stored as base64 because JSON has no binary type.
nlohmann::json toJSON(const ContactsState& s) {
    auto contacts = nlohmann::json::array();
    for (const auto& c : s.contacts) {
        auto numbers = nlohmann::json::array();
        for (const auto& n : c.phoneNumbers) {
            nlohmann::json number{{"value", n.stringValue}};
            if (n.label) number["label"] = *n.label;
            numbers.push_back(std::move(number));
        }
        nlohmann::json contact{{"identifier", c.identifier},
                               {"givenName", c.givenName},
                               {"familyName", c.familyName},
                               {"phoneNumbers", std::move(numbers)}};
        if (c.imageData) contact["imageData"] = c.imageData->base64EncodedString();
        contacts.push_back(std::move(contact));
    }
    return {{"authorization", static_cast<int>(s.status)},
            {"nextIdentifier", s.nextIdentifier},
            {"contacts", std::move(contacts)}};
}

// A missing key and a value that is not a string both give an empty string, so load can build a
// contact from an incomplete entry without throwing.
std::string text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A file that does not read as the store's JSON leaves the store empty (and
// is replaced at the next save): the address book is never half read.
void load(ContactsState& s, const std::filesystem::path& file) {
    // Both fields are set before the file is opened. A missing or unreadable file therefore counts
    // as loaded, and withState does not try it again on the next call.
    s.loaded = true;
    s.file = file;
    std::ifstream in(file);
    if (!in) return;
    const auto root = platform::parseJSONDocument(in);
    if (!root.is_object()) {
        console::log(console::Level::error, "the contact store's file is not JSON; starting empty", "Contacts");
        return;
    }
    if (auto a = root.find("authorization"); a != root.end() && a->is_number_integer()) {
        s.status = static_cast<ContactsAuthorizationStatus>(a->get<int>());
    }
    if (auto n = root.find("nextIdentifier"); n != root.end() && n->is_number_integer()) {
        // Keeps the counter at 1 or more: a stored -7 becomes 1, a stored 12 stays 12.
        s.nextIdentifier = std::max(1L, n->get<long>());
    }
    if (auto list = root.find("contacts"); list != root.end() && list->is_array()) {
        for (const auto& item : *list) {
            if (!item.is_object()) continue;
            Contact c{text(item, "identifier"), text(item, "givenName"), text(item, "familyName"), {}, std::nullopt};
            if (auto numbers = item.find("phoneNumbers"); numbers != item.end() && numbers->is_array()) {
                for (const auto& n : *numbers) {
                    if (!n.is_object()) continue;
                    LabeledPhoneNumber number{std::nullopt, text(n, "value")};
                    if (auto label = n.find("label"); label != n.end() && label->is_string()) {
                        number.label = label->get<std::string>();
                    }
                    c.phoneNumbers.push_back(std::move(number));
                }
            }
            if (auto image = item.find("imageData"); image != item.end() && image->is_string()) {
                c.imageData = Data::fromBase64(image->get<std::string>());
            }
            // Deletions find a contact by its identifier, so an entry without one is dropped here
            // instead of becoming a record that cannot be addressed.
            if (!c.identifier.empty()) s.contacts.push_back(std::move(c));
        }
    }
}

// A failed write is logged and not reported to the caller. The change stays in memory, and the
// next save writes the whole state again. The error-code overload keeps a failed directory
// creation from throwing.
void persist(const ContactsState& s) {
    std::error_code ec;
    std::filesystem::create_directories(s.file.parent_path(), ec);
    if (auto error = writeFileAtomically(s.file, toJSON(s).dump(2)); error) {
        console::log(console::Level::error, "cannot write the contact store: " + error.message(), "Contacts");
    }
}

/// Runs `f` with the state of the current container, loaded on first use.
template <class F>
auto withState(F&& f) {
    const auto file = worldPaths().containerRoot / "Library" / "Contacts" / "contacts.json";
    return rawState().with([&](ContactsState& s) {
        // The path is worked out on each call, and one that differs from the loaded path means the
        // container has changed. Contacts and status are then read anew while the prompt steering
        // moves across. A new field that should outlive such a change must be carried over here as
        // well.
        if (!s.loaded || s.file != file) {
            auto steering = std::move(s);
            // load sets status and nextIdentifier only when the file has them, and it appends
            // contacts, so it must start from default values and not from the moved-from state.
            s = ContactsState{};
            s.promptAnswers = std::move(steering.promptAnswers);
            s.defaultPromptAnswer = steering.defaultPromptAnswer;
            s.promptAnswerDelay = steering.promptAnswerDelay;
            s.promptsShown = steering.promptsShown;
            s.failures = std::move(steering.failures);
            load(s, file);
        }
        return f(s);
    });
}

// Each prepared failure is handed out once: it is removed here, and the next call of the same
// operation runs normally.
std::optional<Error> takeFailure(ContactsState& s, std::string_view operation) {
    auto it = s.failures.find(operation);
    if (it == s.failures.end()) return std::nullopt;
    // Copied before the erase, which destroys the map's own error.
    Error error = it->second;
    s.failures.erase(it);
    return error;
}

Error storeError(long code, std::string description) {
    return Error(std::string(ContactStore::errorDomain), code, {{"NSLocalizedDescription", JSONNode(std::move(description))}});
}

// Only full authorization passes; limited is refused in the same way as denied.
bool isAuthorized(const ContactsState& s) { return s.status == ContactsAuthorizationStatus::authorized; }

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 are where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Splits at runs of whitespace and lowers the case, so "  Anna  LEE " gives "anna" and "lee".
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : lower(text)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) out.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it has to be cleared before the
            // next word is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Each word of the query must begin some word of the contact's name, in whatever order: "le an"
// finds "Anna Lee", while "nna" does not. A blank query is turned away first because all_of over
// an empty list is true and would match every contact.
bool matchesName(const Contact& c, std::string_view name) {
    const auto query = words(name);
    if (query.empty()) return false;
    const auto own = words(c.givenName + " " + c.familyName);
    return std::all_of(query.begin(), query.end(), [&](const std::string& q) {
        return std::any_of(own.begin(), own.end(), [&](const std::string& w) { return w.starts_with(q); });
    });
}

// The identifier is copied whatever the keys, so a fetched contact can still be passed to
// deleteContact. Fields that were not asked for keep their defaults, and a caller cannot tell an
// unrequested name from an empty one.
Contact withKeys(const Contact& c, const std::vector<ContactKey>& keys) {
    auto has = [&](ContactKey k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
    Contact out;
    out.identifier = c.identifier;
    if (has(ContactKey::givenName)) out.givenName = c.givenName;
    if (has(ContactKey::familyName)) out.familyName = c.familyName;
    if (has(ContactKey::phoneNumbers)) out.phoneNumbers = c.phoneNumbers;
    if (has(ContactKey::imageData)) out.imageData = c.imageData;
    return out;
}

}  // namespace

// Changes stay in the order of the calls, and execute applies them in that order.
void SaveRequest::add(Contact contact) { changes_.push_back({false, std::move(contact)}); }

void SaveRequest::deleteContact(const Contact& contact) { changes_.push_back({true, contact}); }

ContactsAuthorizationStatus ContactStore::authorizationStatus() {
    return withState([](ContactsState& s) { return s.status; });
}

void ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus status) {
    withState([&](ContactsState& s) {
        s.status = status;
        persist(s);
    });
}

// Chooses the outcome in one state call and reports it later on a global queue. A status that is
// already decided is reported without a prompt. Otherwise a scripted answer comes first, then the
// interactive alert, then the default answer.
void ContactStore::requestAccess(std::function<void(bool, const std::optional<Error>&)> completion) {
    struct Outcome {
        bool prompted;
        ContactsAuthorizationStatus status;
        double delay;
        bool scripted;
    };
    const Outcome outcome = withState([](ContactsState& s) {
        if (s.status != ContactsAuthorizationStatus::notDetermined) return Outcome{false, s.status, 0, false};
        // The prompt is counted now, but the status stays notDetermined until close runs, so a
        // second request made in between counts as another prompt and takes its own answer.
        ++s.promptsShown;
        auto answer = s.defaultPromptAnswer;
        const bool scripted = !s.promptAnswers.empty();
        if (scripted) {
            answer = s.promptAnswers.front();
            s.promptAnswers.pop_front();
        }
        return Outcome{true, answer, s.promptAnswerDelay, scripted};
    });
    auto close = [completion](bool prompted, ContactsAuthorizationStatus status) {
        // The answer takes effect when the prompt closes.
        if (prompted) setAuthorizationStatus(status);
        const bool granted = status == ContactsAuthorizationStatus::authorized;
        std::optional<Error> error;
        // Every status but authorized, limited included, reaches the completion as not granted
        // together with this error.
        if (!granted) error = storeError(errorAuthorizationDenied, "Access Denied");
        if (completion) completion(granted, error);
    };
    // Without an answer given ahead the user answers the system alert (when
    // the prompts are interactive).
    if (outcome.prompted && !outcome.scripted &&
        platform::PermissionPrompts::ask({"contacts", "Allow access to your contacts?", "",
                                {{"Don\u2019t Allow", platform::PermissionAnswer::deny},
                                 {"Select Contacts", platform::PermissionAnswer::limited},
                                 {"OK", platform::PermissionAnswer::allow}}},
                               [close](platform::PermissionAnswer answer) {
                                   const auto status = answer == platform::PermissionAnswer::allow   ? ContactsAuthorizationStatus::authorized
                                                       : answer == platform::PermissionAnswer::limited ? ContactsAuthorizationStatus::limited
                                                                                             : ContactsAuthorizationStatus::denied;
                                   // Moves the save and the completion out of the prompt's own
                                   // callback and onto a global queue, where the other path runs
                                   // them too. The scripted delay is not applied to an interactive
                                   // answer.
                                   DispatchQueue::global().async([close, status] { close(true, status); });
                               })) {
        return;
    }
    // Also reached when ask returns false; the default answer chosen above then applies. For a
    // status decided earlier the delay is 0 and prompted is false, so close calls the completion
    // without saving.
    DispatchQueue::global().asyncAfter(DispatchTime::now() + outcome.delay,
                                       [close, outcome] { close(outcome.prompted, outcome.status); });
}

std::expected<std::vector<Contact>, Error> ContactStore::unifiedContacts(std::string_view matchingName,
                                                                         const std::vector<ContactKey>& keys) const {
    return withState([&](ContactsState& s) -> std::expected<std::vector<Contact>, Error> {
        // The prepared failure is taken before authorization is checked, so it is used up even by
        // a call that would have been refused anyway.
        if (auto failure = takeFailure(s, "fetch")) return std::unexpected(*failure);
        if (!isAuthorized(s)) return std::unexpected(storeError(errorAuthorizationDenied, "Access Denied"));
        std::vector<Contact> found;
        for (const auto& c : s.contacts) {
            if (matchesName(c, matchingName)) found.push_back(withKeys(c, keys));
        }
        return found;
    });
}

std::expected<void, Error> ContactStore::enumerateContacts(
    const std::vector<ContactKey>& keys, const std::function<void(const Contact&, bool&)>& block) const {
    // The block runs outside the lock, over a snapshot, so it may use the store.
    auto snapshot = withState([&](ContactsState& s) -> std::expected<std::vector<Contact>, Error> {
        if (auto failure = takeFailure(s, "enumerate")) return std::unexpected(*failure);
        if (!isAuthorized(s)) return std::unexpected(storeError(errorAuthorizationDenied, "Access Denied"));
        std::vector<Contact> all;
        for (const auto& c : s.contacts) all.push_back(withKeys(c, keys));
        return all;
    });
    if (!snapshot) return std::unexpected(snapshot.error());
    bool stop = false;
    for (const auto& c : *snapshot) {
        block(c, stop);
        // stop is read after the block returns: the contact that sets it has been handled, and the
        // rest are skipped. Stopping early still counts as success.
        if (stop) break;
    }
    return {};
}

std::expected<void, Error> ContactStore::execute(const SaveRequest& request) {
    return withState([&](ContactsState& s) -> std::expected<void, Error> {
        if (auto failure = takeFailure(s, "save")) return std::unexpected(*failure);
        if (!isAuthorized(s)) return std::unexpected(storeError(errorAuthorizationDenied, "Access Denied"));
        // All changes are made on copies and moved into the state only after the last one
        // succeeds. If a request adds a contact and then deletes an unknown one, nothing is added
        // and the counter keeps its old value.
        auto contacts = s.contacts;
        auto next = s.nextIdentifier;
        for (const auto& change : request.changes()) {
            if (change.isDeletion) {
                auto it = std::find_if(contacts.begin(), contacts.end(),
                                       [&](const Contact& c) { return c.identifier == change.contact.identifier; });
                if (it == contacts.end()) {
                    return std::unexpected(storeError(errorRecordDoesNotExist, "Updated Record Does Not Exist"));
                }
                contacts.erase(it);
            } else {
                // An identifier marks a contact that already has a record, so a fetched contact
                // cannot be added a second time.
                if (!change.contact.identifier.empty()) {
                    return std::unexpected(storeError(errorValidationFailed, "The contact was saved before"));
                }
                Contact added = change.contact;
                // With next at 5 the contact becomes "contact-5" and next becomes 6. The caller's
                // request is const and does not receive the identifier.
                added.identifier = "contact-" + std::to_string(next++);
                contacts.push_back(std::move(added));
            }
        }
        s.contacts = std::move(contacts);
        s.nextIdentifier = next;
        persist(s);
        return {};
    });
}

// Answers are used in the order given, one per prompt. While the status is already decided no
// prompt is shown, and the answer stays queued.
void ContactStore::scriptPromptAnswer(ContactsAuthorizationStatus answer) {
    withState([&](ContactsState& s) { s.promptAnswers.push_back(answer); });
}

void ContactStore::setDefaultPromptAnswer(ContactsAuthorizationStatus answer) {
    withState([&](ContactsState& s) { s.defaultPromptAnswer = answer; });
}

void ContactStore::setPromptAnswerDelay(double seconds) {
    withState([&](ContactsState& s) { s.promptAnswerDelay = seconds; });
}

int ContactStore::promptsShown() {
    return withState([](ContactsState& s) { return s.promptsShown; });
}

// Holds one failure per operation: a second one for the same name replaces the first instead of
// queueing behind it.
void ContactStore::failNext(std::string_view operation, Error error) {
    withState([&](ContactsState& s) { s.failures.insert_or_assign(std::string(operation), std::move(error)); });
}

std::vector<Contact> ContactStore::allContacts() {
    return withState([](ContactsState& s) { return s.contacts; });
}

// Adds a contact without an authorization check. An identifier set by the caller is overwritten,
// and the new one is returned.
std::string ContactStore::seed(Contact contact) {
    return withState([&](ContactsState& s) {
        contact.identifier = "contact-" + std::to_string(s.nextIdentifier++);
        s.contacts.push_back(contact);
        persist(s);
        return contact.identifier;
    });
}

}  // namespace platform::system
