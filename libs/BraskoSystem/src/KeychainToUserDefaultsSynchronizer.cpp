/*
 * Mirrors keychain items into user defaults and restores those missing from the keychain. A run
 * reads the keychain class by class into a map by identifier, converts attributes to property-list
 * values, encrypts each item's data and merges the result into the stored map. It saves that map
 * and then tries to add each stored entry to the keychain, where a duplicate counts as present.
 * Problems with single items become warnings, while errors that end the run are returned in the
 * result. Runs and removals of copies share one process-wide mutex, and the settings have their
 * own.
 */
#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/ResetHooks.hpp"
#include "platform/security/CommonCrypto.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"

namespace brasko {
namespace sec = platform::security;
using platform::PropertyList;

namespace {

// The order decides conflicts: when two classes yield the same identifier, the class read later
// replaces the attributes of the earlier one.
constexpr std::string_view kClassesInReadingOrder[] = {sec::kSecClassInternetPassword, sec::kSecClassGenericPassword,
                                                       sec::kSecClassCertificate, sec::kSecClassKey,
                                                       sec::kSecClassIdentity};

// Recursive because an owner who holds `lockMirror()` calls `forget` or `forgetItem` on the same
// thread, and those take the mutex again. A plain mutex would deadlock there.
std::recursive_mutex& mirrorMutex() {
    static std::recursive_mutex m;
    return m;
}

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

// Callers hold `settingsMutex()` while they call this and while they use the reference, because
// the reset hook clears the same value under that mutex.
std::optional<KeychainToUserDefaultsSynchronizer::Settings>& settingsOverride() {
    static std::optional<KeychainToUserDefaultsSynchronizer::Settings> value;
    // A function-local static registers the hook once, on first use. That first use happens with
    // `settingsMutex()` held, and the hook locks the same non-recursive mutex, so it must not be
    // run during registration.
    static const bool registered = [] {
        platform::registerResetHook("brasko.keychainSynchronizer.settings", [] {
            std::lock_guard lock(settingsMutex());
            value.reset();
        });
        return true;
    }();
    (void)registered;
    return value;
}

// "Optional(<message>)" or "nil", as the status texts read.
std::string statusText(sec::OSStatus status) {
    auto message = sec::SecCopyErrorMessageString(status);
    return message ? "Optional(" + *message + ")" : "nil";
}

// What JSON serialisation accepts inside an array or a dictionary.
bool isJSONContent(const sec::SecValue& value) {
    // Null is accepted here although a property list cannot hold it; `toPropertyList` rejects it
    // afterwards. Binary data and dates fall through to false, so they are writable as an
    // attribute's own value but not inside an array or dictionary.
    if (value.isNull() || value.is<bool>() || value.is<std::int64_t>() || value.is<std::string>()) return true;
    if (const auto* d = value.get_if<double>()) return std::isfinite(*d);
    if (const auto* a = value.get_if<sec::SecValue::Array>()) return std::all_of(a->begin(), a->end(), isJSONContent);
    if (const auto* d = value.get_if<sec::SecDictionary>()) {
        return std::all_of(d->entries().begin(), d->entries().end(), [](const sec::SecDictionary::Entry& e) {
            return e.first.is<std::string>() && isJSONContent(e.second);
        });
    }
    return false;
}

// Converts recursively and gives nothing for null and opaque values. One element that cannot be
// converted makes its whole container fail, so a container is never stored with parts left out.
std::optional<PropertyList> toPropertyList(const sec::SecValue& value) {
    struct Visitor {
        std::optional<PropertyList> operator()(std::monostate) const { return std::nullopt; }
        std::optional<PropertyList> operator()(bool b) const { return PropertyList(b); }
        std::optional<PropertyList> operator()(std::int64_t i) const { return PropertyList(static_cast<long long>(i)); }
        std::optional<PropertyList> operator()(double d) const { return PropertyList(d); }
        std::optional<PropertyList> operator()(const std::string& s) const { return PropertyList(s); }
        std::optional<PropertyList> operator()(const sec::SecData& d) const { return PropertyList(d); }
        std::optional<PropertyList> operator()(const sec::SecValue::Date& d) const { return PropertyList(d); }
        std::optional<PropertyList> operator()(const sec::SecValue::Array& a) const {
            PropertyList::Array out;
            for (const auto& e : a) {
                auto v = toPropertyList(e);
                if (!v) return std::nullopt;
                out.push_back(std::move(*v));
            }
            return PropertyList(std::move(out));
        }
        std::optional<PropertyList> operator()(const sec::SecDictionary& d) const {
            PropertyList::Dictionary out;
            for (const auto& [k, e] : d.entries()) {
                const auto* key = k.get_if<std::string>();
                auto v = toPropertyList(e);
                // Property-list dictionaries have text keys, so an entry with another kind of key
                // also rejects the whole dictionary.
                if (!key || !v) return std::nullopt;
                out.insert_or_assign(*key, std::move(*v));
            }
            return PropertyList(std::move(out));
        }
        std::optional<PropertyList> operator()(const sec::SecValue::Opaque&) const { return std::nullopt; }
    };
    return std::visit(Visitor{}, value.storage());
}

// The way back for restoring: containers are rebuilt element by element, and dictionary keys
// become text values again.
sec::SecValue toSecValue(const PropertyList& value) {
    switch (value.kind()) {
        case PropertyList::Kind::string: return sec::SecValue(*value.stringValue());
        case PropertyList::Kind::integer: return sec::SecValue(*value.get_if<std::int64_t>());
        case PropertyList::Kind::real: return sec::SecValue(*value.get_if<double>());
        case PropertyList::Kind::boolean: return sec::SecValue(*value.get_if<bool>());
        case PropertyList::Kind::date: return sec::SecValue(*value.dateValue());
        case PropertyList::Kind::data: return sec::SecValue(*value.dataValue());
        case PropertyList::Kind::array: {
            sec::SecValue::Array out;
            for (const auto& e : *value.arrayValue()) out.push_back(toSecValue(e));
            return sec::SecValue(std::move(out));
        }
        case PropertyList::Kind::dictionary: {
            sec::SecDictionary out;
            for (const auto& [k, e] : *value.dictionaryValue()) out.set(sec::SecValue(k), toSecValue(e));
            return sec::SecValue(std::move(out));
        }
    }
    return {};
}

// Sets `stop` once the attribute holds data or text, even if the data yields no identifier. A
// missing attribute or one of another kind leaves it unset, which lets the caller try the next
// attribute.
std::optional<std::string> identifierFrom(const sec::SecValue* value, bool& stop) {
    if (!value) return std::nullopt;
    if (const auto* data = value->get_if<sec::SecData>()) {
        stop = true;  // data that is not UTF-8 names nothing, and the label is not consulted
        return data->utf8String();
    }
    if (const auto* text = value->get_if<std::string>()) {
        stop = true;
        return *text;
    }
    return std::nullopt;
}

// The caller holds the mirror mutex, because this reads the whole map, changes it and writes it
// back; a run in between would have its result overwritten.
void forgetLocked(const std::string& itemIdentifier, platform::UserDefaults& defaults) {
    auto stored = defaults.object(KeychainToUserDefaultsSynchronizer::userDefaultsKey);
    if (!stored) return;
    // `dict` points into `stored`, so erasing edits the object that is then written back. If the
    // identifier has no copy, nothing is written.
    auto* dict = stored->get_if<PropertyList::Dictionary>();
    if (!dict || dict->erase(itemIdentifier) == 0) return;
    defaults.set(std::move(*stored), KeychainToUserDefaultsSynchronizer::userDefaultsKey);
}

}  // namespace

const std::set<std::string>& KeychainToUserDefaultsSynchronizer::builtInIdentifiersToIgnore() {
    static const std::set<std::string> ids{"not_backuppable_keychain_file_id", "Porterly_Keychain_Id",
                                           "Porterly_Keychain_UserDefaults_Id"};
    return ids;
}

KeychainToUserDefaultsSynchronizer::Settings KeychainToUserDefaultsSynchronizer::Settings::defaults() {
    // The text is 16 ASCII characters and so 16 bytes, the length `crypt` requires; with another
    // length it returns nothing for each item.
    return Settings{platform::Data::fromString("ZQKeychainMirror")};
}

KeychainToUserDefaultsSynchronizer::Settings KeychainToUserDefaultsSynchronizer::Settings::current() {
    std::lock_guard lock(settingsMutex());
    // The value is copied out under the lock, so a later change or reset does not affect what the
    // caller holds.
    auto& o = settingsOverride();
    return o ? *o : defaults();
}

// Stored copies depend on the vector used to encrypt them. CBC mixes it into the first block, so
// decrypting under a different vector alters the first 16 bytes of the data.
void KeychainToUserDefaultsSynchronizer::Settings::setCurrent(Settings settings) {
    std::lock_guard lock(settingsMutex());
    settingsOverride() = std::move(settings);
}

KeychainToUserDefaultsSynchronizer::KeychainToUserDefaultsSynchronizer(
    std::string encryptionKey, std::shared_ptr<platform::UserDefaults> userDefaults,
    std::set<std::string> keychainItemsIdentifiersToIgnore)
    : encryptionKey_(std::move(encryptionKey)),
      ignored_(std::move(keychainItemsIdentifiersToIgnore)),
      userDefaults_(std::move(userDefaults)),
      lock_(std::make_shared<std::mutex>()) {
    // The built-in identifiers are merged into the caller's set, so one lookup in `ignored_`
    // covers both, and the public accessor returns the merged set.
    ignored_.insert(builtInIdentifiersToIgnore().begin(), builtInIdentifiersToIgnore().end());
}

SynchronizationResult KeychainToUserDefaultsSynchronizer::synchronize() {
    std::lock_guard lock(*lock_);
    // The first lock belongs to this instance and is shared with its copies through the pointer;
    // this one is common to all instances, so runs of different synchronisers do not overlap
    // either.
    std::lock_guard mirror(mirrorMutex());
    warnings_.clear();
    trace_.clear();
    try {
        ItemMap keychain = keychainItems();
        // Throws if an entry is malformed. Nothing has been written at this point, so such a run
        // ends with both stores as they were.
        PropertyList::Dictionary stored = userDefaultsSynchronizedItems();
        // New copies are merged over the old map and do not replace it. An item that has gone from
        // the keychain therefore keeps its old entry, and that entry is what the second loop
        // restores.
        for (const auto& [identifier, attributes] : keychain) {
            synchronizeIntoUserDefaults(identifier, attributes, stored);
        }
        // Saved before the keychain is touched, so a failed restore does not lose the copies just
        // made.
        userDefaults_->set(PropertyList(stored), userDefaultsKey);
        std::set<std::string> synchronized;
        for (const auto& [identifier, entry] : stored) {
            // The dereference relies on each entry being a dictionary:
            // `userDefaultsSynchronizedItems` has checked the old ones, and
            // `synchronizeIntoUserDefaults` inserts nothing else.
            if (synchronizeIntoKeychain(identifier, *entry.dictionaryValue())) synchronized.insert(identifier);
        }
        for (const auto& w : warnings_) trace_.push_back(w.message());
        return {SynchronizationResult::Success{std::move(synchronized), warnings_}};
    } catch (const SynchronizationError& error) {
        // Known errors keep their kind, and anything else is wrapped as unknown, so callers get a
        // result and not an exception. Warnings gathered before the error remain in `warnings_`.
        return {error};
    } catch (...) {
        return {SynchronizationError::unknown(std::current_exception())};
    }
}

KeychainToUserDefaultsSynchronizer::ItemMap KeychainToUserDefaultsSynchronizer::keychainItems() {
    ItemMap items;
    for (auto itemClass : kClassesInReadingOrder) keychainItems(itemClass, items);
    return items;
}

void KeychainToUserDefaultsSynchronizer::keychainItems(std::string_view itemClass, ItemMap& into) {
    sec::SecDictionary query{{sec::kSecClass, itemClass},
                             {sec::kSecReturnAttributes, true},
                             {sec::kSecReturnData, true},
                             {sec::kSecMatchLimit, sec::kSecMatchLimitAll}};
    sec::SecValue result;
    sec::OSStatus status = sec::SecItemCopyMatching(query, &result);
    // A class without items is a normal outcome and gives no warning. Other failures give one
    // warning for the class, and reading goes on with the next class.
    if (status == sec::errSecItemNotFound) return;
    if (status != sec::errSecSuccess) {
        warnings_.push_back(
            SynchronizationWarning::keychainItemsRetrievalUnexpectedStatus(statusText(status), std::string(itemClass)));
        return;
    }
    const auto* list = result.get_if<sec::SecValue::Array>();
    // One element that is not a dictionary discards the whole class, which is why the cast in the
    // loop below needs no check.
    if (!list || !std::all_of(list->begin(), list->end(), [](const auto& e) { return e.template is<sec::SecDictionary>(); })) {
        warnings_.push_back(
            SynchronizationWarning::keychainItemsRetrievalSucceededButDecodingFailed(std::string(itemClass)));
        return;
    }
    for (const auto& element : *list) {
        const auto& item = *element.get_if<sec::SecDictionary>();
        auto identifier = itemIdentifier(item);
        if (!identifier) {
            warnings_.push_back(
                SynchronizationWarning::keychainItemIdentifierRetrievalFailed(item.descriptionInStringsFileFormat()));
            continue;
        }
        // Attributes are filtered one at a time: an unusable one gives a warning and is left out,
        // while the item itself is kept with the rest.
        PropertyList::Dictionary attributes;
        for (const auto& [rawKey, value] : item.entries()) {
            const auto* key = rawKey.get_if<std::string>();
            if (!key) {
                warnings_.push_back(
                    SynchronizationWarning::keychainItemAttributeKeyRetrievalFailed(*identifier, rawKey.description()));
                continue;
            }
            // Key-value lookup treats a leading "@" as an operator, and a null
            // value is no value: neither can be read as an attribute.
            if (value.isNull() || (!key->empty() && key->front() == '@')) {
                warnings_.push_back(SynchronizationWarning::keychainItemAttributeValueRetrievalFailed(*identifier, *key));
                continue;
            }
            if (!isWritableIntoUserDefaults(value)) {
                warnings_.push_back(SynchronizationWarning::keychainItemAttributeNotWritableIntoUserDefaults(
                    *identifier, *key, value.description()));
                continue;
            }
            // The dereference holds because `isWritableIntoUserDefaults` accepts just those values
            // that `toPropertyList` can convert.
            attributes.insert_or_assign(*key, *toPropertyList(value));
        }
        // Set from the class that was queried, replacing any value the item reported, because
        // adding the item back to the keychain needs its class.
        attributes.insert_or_assign(std::string(sec::kSecClass), PropertyList(std::string(itemClass)));
        // Keeps identifiers unique. If account "a" occurs as an internet password and then as a
        // generic one, a single entry remains in its first position with the generic password's
        // attributes.
        auto existing = std::find_if(into.begin(), into.end(), [&](const auto& e) { return e.first == *identifier; });
        if (existing != into.end()) {
            existing->second = std::move(attributes);
        } else {
            into.emplace_back(*identifier, std::move(attributes));
        }
    }
}

std::optional<std::string> KeychainToUserDefaultsSynchronizer::itemIdentifier(const sec::SecDictionary& item) {
    bool stop = false;
    auto fromAccount = identifierFrom(item.find(sec::kSecAttrAccount), stop);
    // An account stored as data that is not UTF-8 yields no identifier here, and the label is not
    // used in its place.
    if (stop) return fromAccount;
    return identifierFrom(item.find(sec::kSecAttrLabel), stop);
}

bool KeychainToUserDefaultsSynchronizer::isWritableIntoUserDefaults(const sec::SecValue& value) {
    if (value.is<sec::SecValue::Array>() || value.is<sec::SecDictionary>()) {
        // A valid JSON object, and without nulls, which user defaults cannot keep.
        return isJSONContent(value) && toPropertyList(value).has_value();
    }
    return value.is<std::string>() || value.is<sec::SecData>() || value.is<sec::SecValue::Date>() ||
           value.is<std::int64_t>() || value.is<double>() || value.is<bool>();
}

PropertyList::Dictionary KeychainToUserDefaultsSynchronizer::userDefaultsSynchronizedItems() const {
    auto stored = userDefaults_->object(userDefaultsKey);
    // An absent value, or one that is not a dictionary, counts as an empty mirror, and the run
    // then saves a fresh map under the key. A dictionary with one malformed entry ends the run
    // instead.
    if (!stored || !stored->dictionaryValue()) return {};
    for (const auto& [identifier, entry] : *stored->dictionaryValue()) {
        if (!entry.dictionaryValue()) throw SynchronizationError::userDefaultsSynchronizedItemsRetrievalFailed();
    }
    return *stored->dictionaryValue();
}

void KeychainToUserDefaultsSynchronizer::synchronizeIntoUserDefaults(const std::string& itemIdentifier,
                                                                     const PropertyList::Dictionary& attributes,
                                                                     PropertyList::Dictionary& stored) {
    // Ignored items are passed over without a warning, and an entry already in `stored` is left
    // untouched.
    if (ignored_.contains(itemIdentifier)) return;
    auto data = attributes.find(sec::kSecValueData);
    if (data != attributes.end() && data->second.dataValue()) {
        // An empty result here, like missing data, leads to the warning at the end. The entry from
        // an earlier run then stays in the map, so a failure does not erase an older copy.
        if (auto cipher = crypt(Direction::encrypt, *data->second.dataValue())) {
            auto entry = attributes;
            // Only the value data is swapped for its ciphertext; the remaining attributes go into
            // the entry as they were read.
            entry.insert_or_assign(std::string(sec::kSecValueData), PropertyList(std::move(*cipher)));
            stored.insert_or_assign(itemIdentifier, PropertyList(std::move(entry)));
            trace_.push_back("[UserDefaults] - Item '" + itemIdentifier + "' with data " +
                             std::to_string(data->second.dataValue()->size()) +
                             " bytes will be synched into UserDefaults");
            return;
        }
    }
    warnings_.push_back(SynchronizationWarning::dataEncryptionFailed(itemIdentifier));
}

bool KeychainToUserDefaultsSynchronizer::synchronizeIntoKeychain(const std::string& itemIdentifier,
                                                                 const PropertyList::Dictionary& attributes) {
    auto data = attributes.find(sec::kSecValueData);
    std::optional<platform::Data> plain;
    if (data != attributes.end() && data->second.dataValue()) plain = crypt(Direction::decrypt, *data->second.dataValue());
    // Missing data and failed decryption share one warning, and the identifier is left out of the
    // synchronised set.
    if (!plain) {
        warnings_.push_back(SynchronizationWarning::dataDecryptionFailed(itemIdentifier));
        return false;
    }
    sec::SecDictionary item;
    for (const auto& [key, value] : attributes) {
        // The stored attributes become the new item as they are, with the decrypted bytes in place
        // of the ciphertext.
        item.set(sec::SecValue(key), key == sec::kSecValueData ? sec::SecValue(*plain) : toSecValue(value));
    }
    sec::OSStatus status = sec::SecItemAdd(item, nullptr);
    if (status == sec::errSecSuccess) {
        trace_.push_back("[Keychain] - Item '" + itemIdentifier + "' added to Keychain.");
        return true;
    }
    // A duplicate counts as success because the item is there, which is the usual case right after
    // it was copied. The keychain's own version is kept and not updated from the copy.
    if (status == sec::errSecDuplicateItem) {
        trace_.push_back("[Keychain] - Item '" + itemIdentifier + "' already present in Keychain.");
        return true;
    }
    warnings_.push_back(SynchronizationWarning::keychainSynchronizationFailed(itemIdentifier, statusText(status)));
    return false;
}

std::optional<platform::Data> KeychainToUserDefaultsSynchronizer::crypt(Direction direction,
                                                                       const platform::Data& data) const {
    // This exception leaves the item loops and ends the run, whereas a key or vector of the wrong
    // length returns nothing and so becomes a warning for each item.
    if (!platform::Data::fromString(encryptionKey_).utf8String()) throw SynchronizationError::invalidEncryptionKey();
    if (encryptionKey_.size() != sec::kCCKeySizeAES256) return std::nullopt;
    const platform::Data iv = Settings::current().initializationVector;
    if (iv.size() != sec::kCCBlockSizeAES128) return std::nullopt;

    const sec::CCOperation operation = direction == Direction::encrypt ? sec::kCCEncrypt : sec::kCCDecrypt;
    // Padding adds 1 to 16 bytes, so ciphertext is longer than its input: 16 bytes become 32, and
    // 20 also become 32. When encrypting, the first attempt is therefore too small and reports the
    // size needed in `moved`. Decrypted data is shorter than its input and fits at once.
    std::vector<std::uint8_t> out(data.size());
    std::size_t moved = 0;
    // Captures by reference, so the second call sees the new address and size of `out` after the
    // resize.
    auto run = [&] {
        return sec::CCCrypt(operation, sec::kCCAlgorithmAES, sec::kCCOptionPKCS7Padding, encryptionKey_.data(),
                            encryptionKey_.size(), iv.data(), data.data(), data.size(), out.data(), out.size(),
                            &moved);
    };
    sec::CCCryptorStatus status = run();
    if (status == sec::kCCBufferTooSmall) {
        out.resize(moved);
        status = run();
    }
    if (status != sec::kCCSuccess) return std::nullopt;
    // Trims the buffer to the bytes produced. Decrypting 32 bytes that hold 20 bytes of data
    // leaves 20, without the padding.
    out.resize(moved);
    return platform::Data(std::move(out));
}

std::unique_lock<std::recursive_mutex> KeychainToUserDefaultsSynchronizer::lockMirror() {
    // The lock passes to the caller, who must keep it across both steps, deleting the item and
    // forgetting its copy. Released in between, it would let a run add the item back from the
    // mirror.
    return std::unique_lock(mirrorMutex());
}

void KeychainToUserDefaultsSynchronizer::forget(const std::string& itemIdentifier) {
    forgetItem(itemIdentifier, userDefaults_);
}

void KeychainToUserDefaultsSynchronizer::forgetItem(const std::string& itemIdentifier,
                                                    std::shared_ptr<platform::UserDefaults> userDefaults) {
    // Taken before the store is read, so that the removal cannot fall between a run's reading of
    // the map and its saving of it.
    std::lock_guard mirror(mirrorMutex());
    if (!userDefaults) userDefaults = platform::UserDefaults::standard();
    forgetLocked(itemIdentifier, *userDefaults);
}

}  // namespace brasko
