/*
 * Holds the keychain items in memory and writes them through a store after each change. The four
 * operations share one pattern: take the lock, let an injected status answer first, check the
 * arguments, work on contents_, then persist. If persisting fails, the change is undone in memory
 * and errSecIO is returned, so memory does not run ahead of the store. The private helpers take no
 * lock themselves and rely on the calling operation holding mutex_. A process-wide instance is
 * created on demand and dropped by a reset hook.
 */
#include "platform/security/Keychain.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "platform/security/EncryptedKeychainStore.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"

namespace platform::security {
namespace {

constexpr std::array<std::string_view, 5> kClasses{kSecClassGenericPassword,
                                                   kSecClassInternetPassword, kSecClassCertificate,
                                                   kSecClassKey, kSecClassIdentity};

// The attributes that make an item unique within its class.
std::vector<std::string_view> primaryKey(std::string_view itemClass) {
    if (itemClass == kSecClassGenericPassword) {
        return {kSecAttrAccount, kSecAttrService, kSecAttrAccessGroup};
    }
    if (itemClass == kSecClassInternetPassword) {
        return {kSecAttrAccount, kSecAttrSecurityDomain, kSecAttrServer, kSecAttrProtocol,
                kSecAttrAuthenticationType, kSecAttrPort, kSecAttrPath, kSecAttrAccessGroup};
    }
    if (itemClass == kSecClassKey) {
        return {kSecAttrKeyClass, kSecAttrApplicationLabel, kSecAttrApplicationTag, kSecAttrKeyType,
                kSecAttrKeySizeInBits, kSecAttrEffectiveKeySize, kSecAttrAccessGroup};
    }
    // Reached by the certificate and identity classes, which share this key.
    return {kSecAttrCertificateType, kSecAttrIssuer, kSecAttrSerialNumber, kSecAttrAccessGroup};
}

// Accepts null so that the result of find() can be passed straight in; a value that is not text
// also gives null.
const std::string* textOf(const SecValue* value) {
    return value ? value->get_if<std::string>() : nullptr;
}

// Booleans and non-zero integers count as true. Anything else, such as the text "1" or a double,
// is false.
bool isTrue(const SecValue& value) {
    if (const auto* b = value.get_if<bool>()) return *b;
    if (const auto* i = value.get_if<std::int64_t>()) return *i != 0;
    return false;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Keys of a query that select items by attribute (not class, return types,
// match options, values or use options).
bool isMatchAttribute(std::string_view key) {
    // The two-character prefix tells the query's own keys from item attributes. The class is left
    // out because matches() compares it separately, and kSecAttrSynchronizable is ignored, so it
    // never narrows a search.
    return key != kSecClass && key != kSecAttrSynchronizable && !startsWith(key, "r_") &&
           !startsWith(key, "m_") && !startsWith(key, "v_") && !startsWith(key, "u_");
}

// The returned view comes from kClasses, not from the dictionary, so it stays valid after the
// query is gone.
std::optional<std::string_view> knownClass(const SecDictionary& dict) {
    const std::string* c = textOf(dict.find(kSecClass));
    if (!c) return std::nullopt;
    auto it = std::find(kClasses.begin(), kClasses.end(), *c);
    if (it == kClasses.end()) return std::nullopt;
    return *it;
}

// The reference is the class text followed by the row id as eight bytes, highest first: row 258
// ends in six zero bytes, then 1 and 2. rowIdOf() reads this layout back, so the two must change
// together.
SecData persistentReference(std::string_view itemClass, std::int64_t rowId) {
    SecData ref = SecData::fromString(itemClass);
    for (int shift = 56; shift >= 0; shift -= 8) {
        ref.bytes().push_back(
            static_cast<std::uint8_t>((static_cast<std::uint64_t>(rowId) >> shift) & 0xFF));
    }
    return ref;
}

std::optional<std::int64_t> rowIdOf(const SecValue& reference, std::string_view itemClass) {
    const auto* data = reference.get_if<SecData>();
    // The length must be exactly the class text plus eight bytes, and the text must agree, so a
    // reference made for another class is not accepted.
    if (!data || data->size() != itemClass.size() + 8) return std::nullopt;
    if (!std::equal(itemClass.begin(), itemClass.end(), data->begin())) return std::nullopt;
    std::uint64_t row = 0;
    for (std::size_t i = itemClass.size(); i < data->size(); ++i) row = (row << 8) | (*data)[i];
    return static_cast<std::int64_t>(row);
}

// Accounts may be stored as text or as bytes; both become text here so that an injection's account
// filter can be compared with either.
std::optional<std::string> accountOf(const SecDictionary& query) {
    const SecValue* account = query.find(kSecAttrAccount);
    if (!account) return std::nullopt;
    if (const auto* s = account->get_if<std::string>()) return *s;
    if (const auto* d = account->get_if<SecData>()) return std::string(d->view());
    return std::nullopt;
}

// The operations call this before they dereference get_if<std::string>() on keys without a null
// check.
bool hasOnlyTextKeys(const SecDictionary& dict) {
    return std::all_of(dict.entries().begin(), dict.entries().end(),
                       [](const SecDictionary::Entry& e) { return e.first.is<std::string>(); });
}

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

// Returns a bare reference to the slot, so sharedMutex() must be held for as long as it is used.
std::shared_ptr<Keychain>& sharedSlot() {
    static std::shared_ptr<Keychain> slot;
    return slot;
}

}  // namespace

std::shared_ptr<Keychain> Keychain::shared() {
    // The static makes the hook register once, on the first call. After a reset the next call
    // builds a new keychain from the world paths of that moment, while callers that still hold the
    // old pointer keep the old object alive.
    static const bool registered = [] {
        registerResetHook("platform.security.keychain", [] {
            std::lock_guard lock(sharedMutex());
            sharedSlot().reset();
        });
        return true;
    }();
    (void)registered;
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) {
        auto root = worldPaths().keychainRoot;
        // An empty root selects a store that lives in memory only.
        slot = std::make_shared<Keychain>(root.empty()
                                              ? KeychainStore::inMemory()
                                              : std::make_unique<EncryptedKeychainStore>(root));
    }
    return slot;
}

// contents_ is loaded through store_, so store_ has to be declared before contents_ in the class:
// members are initialised in declaration order, whatever the order written here.
Keychain::Keychain(std::unique_ptr<KeychainStore> store)
    : store_(std::move(store)), contents_(store_->load()) {}


// A positive `times` is the number of calls the injection answers; zero or less is never counted
// down, so it stays until clearInjectedStatuses(). Without an account it applies to every query of
// that operation.
void Keychain::injectStatus(Operation operation, OSStatus status, int times,
                            std::optional<std::string> account) {
    std::lock_guard lock(mutex_);
    injections_.push_back(Injection{operation, status, times, std::move(account)});
}

void Keychain::clearInjectedStatuses() {
    std::lock_guard lock(mutex_);
    injections_.clear();
}

// Returns a copy, so the caller can read it without the lock and does not see later changes.
std::vector<KeychainItem> Keychain::items() const {
    std::lock_guard lock(mutex_);
    return contents_.items;
}

// The first fitting injection in order of insertion wins, and later ones wait until it is used up.
// With times = 2, the first call leaves one use and the second removes the entry.
std::optional<OSStatus> Keychain::takeInjection(Operation operation, const SecDictionary& query) {
    for (auto it = injections_.begin(); it != injections_.end(); ++it) {
        if (it->operation != operation) continue;
        if (it->account && accountOf(query) != it->account) continue;
        // Copied out first because erasing the entry invalidates `it`.
        OSStatus status = it->status;
        if (it->remaining > 0 && --it->remaining == 0) injections_.erase(it);
        return status;
    }
    return std::nullopt;
}

// Only reports the failure; undoing the change in contents_ is up to the caller, which alone knows
// what it did.
bool Keychain::persist(std::span<const std::int64_t> changed) {
    if (store_->save(contents_, changed)) return true;
    console::log(console::Level::error, "The keychain store could not be written.", "Security",
                 "Keychain");
    return false;
}

// Returns indices into contents_.items in ascending order, which remove() depends on. They hold
// only until the list changes. A bad query sets `status`, while an empty result with errSecSuccess
// means that nothing matched.
std::vector<std::size_t> Keychain::matches(const SecDictionary& query, OSStatus& status) const {
    std::vector<std::size_t> found;
    status = errSecSuccess;
    if (!hasOnlyTextKeys(query)) {
        status = errSecParam;
        return found;
    }
    auto itemClass = knownClass(query);
    if (!itemClass) {
        status = errSecParam;
        return found;
    }
    std::optional<std::int64_t> row;
    if (const SecValue* ref = query.find(kSecValuePersistentRef)) {
        row = rowIdOf(*ref, *itemClass);
        // A malformed reference, or one for another class, counts as no match rather than a bad
        // parameter, so callers answer errSecItemNotFound.
        if (!row) return found;
    }
    for (std::size_t i = 0; i < contents_.items.size(); ++i) {
        const auto& item = contents_.items[i];
        if (textOf(item.attributes.find(kSecClass)) == nullptr ||
            *textOf(item.attributes.find(kSecClass)) != *itemClass) {
            continue;
        }
        if (row && item.rowId != *row) continue;
        bool all = std::all_of(query.entries().begin(), query.entries().end(),
                               [&](const SecDictionary::Entry& e) {
                                   const auto& key = *e.first.get_if<std::string>();
                                   if (!isMatchAttribute(key)) return true;
                                   const SecValue* mine = item.attributes.find(key);
                                   // An item that lacks the attribute does not match, whatever
                                   // value the query asks for.
                                   return mine && *mine == e.second;
                               });
        if (all) found.push_back(i);
    }
    return found;
}

// Two items clash when they share the class and agree on each primary key attribute. `exceptRowId`
// keeps an updated item from clashing with itself.
bool Keychain::hasDuplicate(const SecDictionary& attributes, std::int64_t exceptRowId) const {
    const std::string* itemClass = textOf(attributes.find(kSecClass));
    if (!itemClass) return false;
    auto keys = primaryKey(*itemClass);
    return std::any_of(contents_.items.begin(), contents_.items.end(), [&](const KeychainItem& item) {
        if (item.rowId == exceptRowId) return false;
        const std::string* other = textOf(item.attributes.find(kSecClass));
        if (!other || *other != *itemClass) return false;
        return std::all_of(keys.begin(), keys.end(), [&](std::string_view key) {
            const SecValue* a = attributes.find(key);
            const SecValue* b = item.attributes.find(key);
            // With one side missing, the pointers are equal only if both are null. Two items
            // without a service therefore agree on it, while one with and one without differ.
            if (!a || !b) return a == b;
            return *a == *b;
        });
    });
}

// A single request for data or for a reference gives the bare value. Attributes, or two or more
// kinds together, give a dictionary: data plus reference yields one with two entries.
SecValue Keychain::resultFor(const KeychainItem& item, bool data, bool attributes,
                             bool reference) const {
    // Dereferenced unchecked: add() demands a known class, update() refuses to change it, and
    // matches() skips items without one.
    const std::string& itemClass = *textOf(item.attributes.find(kSecClass));
    int kinds = int(data) + int(attributes) + int(reference);
    if (kinds == 1 && data) return item.data;
    if (kinds == 1 && reference) return persistentReference(itemClass, item.rowId);
    SecDictionary out;
    if (attributes) {
        out = item.attributes;
        if (!out.contains(kSecAttrAccessControl)) {
            const std::string* accessible = textOf(item.attributes.find(kSecAttrAccessible));
            out.set(SecValue(kSecAttrAccessControl),
                    SecValue(SecValue::Opaque{"SecAccessControl",
                                              fmt::format("<SecAccessControlRef: {}>",
                                                          accessible ? *accessible : "ak")}));
        }
    }
    if (data) out.set(SecValue(kSecValueData), item.data);
    if (reference) out.set(SecValue(kSecValuePersistentRef), persistentReference(itemClass, item.rowId));
    return out;
}

// Splits the dictionary into data, return options and stored attributes, fills in defaults, and
// checks for duplicates before a row id is taken. `result` is written only on success.
OSStatus Keychain::add(const SecDictionary& attributes, SecValue* result) {
    std::lock_guard lock(mutex_);
    // Comes before the argument checks, so an injected status answers even a malformed request.
    if (auto injected = takeInjection(Operation::add, attributes)) return *injected;
    if (!hasOnlyTextKeys(attributes) || !knownClass(attributes)) return errSecParam;

    KeychainItem item;
    bool wantData = false, wantAttributes = false, wantReference = false;
    for (const auto& [k, v] : attributes.entries()) {
        const auto& key = *k.get_if<std::string>();
        if (key == kSecValueData) {
            const auto* bytes = v.get_if<SecData>();
            if (!bytes) return errSecParam;
            item.data = *bytes;
        } else if (key == kSecReturnData) {
            wantData = isTrue(v);
        } else if (key == kSecReturnAttributes) {
            wantAttributes = isTrue(v);
        } else if (key == kSecReturnPersistentRef) {
            wantReference = isTrue(v);
        } else if (key == kSecReturnRef) {
            // Refused here whatever its value, whereas copyMatching() refuses it only when it is
            // true.
            return errSecParam;
        } else if (startsWith(key, "m_") || startsWith(key, "u_") || startsWith(key, "v_")) {
            // Match limits and use options play no part in an addition.
        } else if (key == kSecAttrSynchronizable && isTrue(v)) {
            return errSecParam;  // items of this app are never synchronisable
        } else {
            // The class is stored with the other attributes, since matches() and hasDuplicate()
            // read it from there. A false kSecAttrSynchronizable also arrives here and is kept as
            // given.
            item.attributes.set(k, v);
        }
    }
    if (!item.attributes.contains(kSecAttrAccessible) &&
        !item.attributes.contains(kSecAttrAccessControl)) {
        item.attributes.set(SecValue(kSecAttrAccessible), SecValue(kSecAttrAccessibleWhenUnlocked));
    }
    // One timestamp serves both defaults, so a new item's creation and modification dates are
    // equal unless the caller supplies one.
    SecValue::Date date = SecValue::Date::now();
    if (!item.attributes.contains(kSecAttrCreationDate)) {
        item.attributes.set(SecValue(kSecAttrCreationDate), SecValue(date));
    }
    if (!item.attributes.contains(kSecAttrModificationDate)) {
        item.attributes.set(SecValue(kSecAttrModificationDate), SecValue(date));
    }
    if (!item.attributes.contains(kSecAttrSynchronizable)) {
        item.attributes.set(SecValue(kSecAttrSynchronizable), SecValue(std::int64_t{0}));
    }
    // The item has no row yet, so 0 is passed instead of an id to skip.
    if (hasDuplicate(item.attributes, 0)) return errSecDuplicateItem;

    item.rowId = contents_.nextRowId++;
    contents_.items.push_back(item);
    if (!persist(std::span(&item.rowId, 1))) {
        // Undoes both steps, so the next addition gets the same row id: if 7 was tried and not
        // saved, 7 is used again.
        contents_.items.pop_back();
        --contents_.nextRowId;
        return errSecIO;
    }
    if (result && (wantData || wantAttributes || wantReference)) {
        *result = resultFor(item, wantData, wantAttributes, wantReference);
    }
    return errSecSuccess;
}

OSStatus Keychain::copyMatching(const SecDictionary& query, SecValue* result) {
    std::lock_guard lock(mutex_);
    if (auto injected = takeInjection(Operation::copyMatching, query)) return *injected;
    OSStatus status = errSecSuccess;
    auto found = matches(query, status);
    if (status != errSecSuccess) return status;

    bool wantData = false, wantAttributes = false, wantReference = false;
    if (const SecValue* v = query.find(kSecReturnData)) wantData = isTrue(*v);
    if (const SecValue* v = query.find(kSecReturnAttributes)) wantAttributes = isTrue(*v);
    if (const SecValue* v = query.find(kSecReturnPersistentRef)) wantReference = isTrue(*v);
    if (const SecValue* v = query.find(kSecReturnRef); v && isTrue(*v)) return errSecParam;

    // The limit also decides the shape of the result. With no limit or kSecMatchLimitOne the
    // caller gets a bare value; a positive number gives an array, even for 1, and so does
    // kSecMatchLimitAll. Zero, negative numbers and other values are refused.
    std::optional<std::size_t> limit = 1;
    bool single = true;
    if (const SecValue* v = query.find(kSecMatchLimit)) {
        if (const auto* s = v->get_if<std::string>(); s && *s == kSecMatchLimitAll) {
            limit.reset();
            single = false;
        } else if (const auto* n = v->get_if<std::int64_t>(); n && *n > 0) {
            limit = static_cast<std::size_t>(*n);
            single = false;
        } else if (!(s && *s == kSecMatchLimitOne)) {
            return errSecParam;
        }
    }
    // Checked after the limit, so a bad limit gives errSecParam even when nothing matches.
    if (found.empty()) return errSecItemNotFound;
    // Keeps the earliest in list order: five matches with a limit of 2 leave the first two.
    if (limit && found.size() > *limit) found.resize(*limit);
    // Without a result pointer or a return key, the call only tests whether a match exists.
    if (!result || !(wantData || wantAttributes || wantReference)) return errSecSuccess;
    if (single) {
        *result = resultFor(contents_.items[found.front()], wantData, wantAttributes, wantReference);
    } else {
        SecValue::Array all;
        for (auto i : found) {
            all.push_back(resultFor(contents_.items[i], wantData, wantAttributes, wantReference));
        }
        *result = std::move(all);
    }
    return errSecSuccess;
}

// Applies the change to all matches or to none: the new values are checked before any item is
// touched, and a later failure restores the whole list.
OSStatus Keychain::update(const SecDictionary& query, const SecDictionary& attributesToUpdate) {
    std::lock_guard lock(mutex_);
    if (auto injected = takeInjection(Operation::update, query)) return *injected;
    if (!hasOnlyTextKeys(attributesToUpdate)) return errSecParam;
    for (const auto& [k, v] : attributesToUpdate.entries()) {
        const auto& key = *k.get_if<std::string>();
        // The class is part of an item's identity and of its persistent reference, so it cannot
        // change; return and match keys make no sense as new values.
        if (key == kSecClass || startsWith(key, "r_") || startsWith(key, "m_")) return errSecParam;
        if (key == kSecValueData && !v.is<SecData>()) return errSecParam;
    }
    OSStatus status = errSecSuccess;
    auto found = matches(query, status);
    if (status != errSecSuccess) return status;
    if (found.empty()) return errSecItemNotFound;

    // Full copy for the restore, because several items may be altered before one of them fails.
    auto before = contents_.items;
    SecValue::Date date = SecValue::Date::now();
    for (auto i : found) {
        auto& item = contents_.items[i];
        for (const auto& [k, v] : attributesToUpdate.entries()) {
            if (k == SecValue(kSecValueData)) {
                item.data = *v.get_if<SecData>();
            } else if (!startsWith(*k.get_if<std::string>(), "v_")) {
                item.attributes.set(k, v);
            }
        }
        // Set after the loop, so it overrides a modification date passed in by the caller.
        item.attributes.set(SecValue(kSecAttrModificationDate), SecValue(date));
        // Checked after each item, since the matches can clash with one another. If accounts "a"
        // and "b" of one service are both set to "c", the first passes, the second clashes, and
        // both are restored.
        if (hasDuplicate(item.attributes, item.rowId)) {
            contents_.items = std::move(before);
            return errSecDuplicateItem;
        }
    }
    std::vector<std::int64_t> changed;
    for (auto i : found) changed.push_back(contents_.items[i].rowId);
    if (!persist(changed)) {
        contents_.items = std::move(before);
        return errSecIO;
    }
    return errSecSuccess;
}

// Deletes the matches in memory, then persists. nextRowId is left alone, so the ids of deleted
// items are not handed out again by later additions.
OSStatus Keychain::remove(const SecDictionary& query) {
    std::lock_guard lock(mutex_);
    if (auto injected = takeInjection(Operation::remove, query)) return *injected;
    OSStatus status = errSecSuccess;
    auto found = matches(query, status);
    if (status != errSecSuccess) return status;
    if (found.empty()) return errSecItemNotFound;
    auto before = contents_.items;
    std::vector<std::int64_t> changed;
    // Goes from the back because erasing shifts later items down: for indices 1 and 3, removing 1
    // first would leave 3 pointing at the wrong item.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        // The id must be read before the erase, after which the index refers to another item or to
        // none.
        changed.push_back(contents_.items[*it].rowId);
        contents_.items.erase(contents_.items.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    if (!persist(changed)) {
        contents_.items = std::move(before);
        return errSecIO;
    }
    return errSecSuccess;
}

}  // namespace platform::security
