#pragma once
// User defaults: property-list values under text keys, in the standard
// suite (named after the main bundle's identifier) or a named suite. Each
// suite is kept in memory and written through to one JSON file with type
// tags, "Library/Preferences/<suite>.json" in the app container, replaced
// atomically (temporary file, fsync, rename) on every change, readable by the
// user only. A damaged or unreadable file is reported on the console and
// kept aside as "<file>.corrupt-<n>" (the first free number), and the suite
// starts empty; a file that cannot be moved aside is never written over.
// Without a container
// root the suites live in memory only. All objects of one suite in a world
// share its values; a world reset starts every suite afresh and closes the
// old ones: a write under way finishes before the reset returns, and objects
// of the old world still held (a store's queued write) keep their values in
// memory but never write the old world's files again.
//
// A launch changes many keys one after another: while a `DeferredWrites`
// lives, a change shows at once to every reader in the process but its
// suite's file is written once, when the last one ends (or by
// synchronize(), a world reset, or the program's normal end), rather than
// replaced on every change.
//
// Typed getters convert as the platform does: numbers and Booleans into
// each other, numeric text into numbers, numbers into text.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {

class UserDefaults {
public:
    class Domain;

    /// The standard suite of the current world.
    static std::shared_ptr<UserDefaults> standard();
    /// `UserDefaults(suiteName:)`: nothing for a name that cannot be a suite
    /// (empty, "NSGlobalDomain", or one that is not a plain file name).
    static std::shared_ptr<UserDefaults> suite(std::string_view suiteName);

    const std::string& suiteName() const noexcept;

    // Reading.
    std::optional<PropertyList> object(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    bool boolValue(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    double doubleValue(std::string_view key) const;
    std::optional<Data> data(std::string_view key) const;
    std::optional<PropertyList::Array> array(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    std::optional<PropertyList::Dictionary> dictionary(std::string_view key) const;
    std::optional<URL> url(std::string_view key) const;

    // Writing. Setting nothing removes the entry.
    void set(std::optional<PropertyList> value, std::string_view key);
    void set(const char* value, std::string_view key) { set(PropertyList(value), key); }
    void setValue(std::optional<PropertyList> value, std::string_view key) { set(std::move(value), key); }
    void setURL(const std::optional<URL>& url, std::string_view key);
    void removeObject(std::string_view key);

    /// Values read when the suite itself has none (not persisted).
    void registerDefaults(const PropertyList::Dictionary& defaults);
    /// Every value of the suite over the registered defaults.
    PropertyList::Dictionary dictionaryRepresentation() const;
    /// Empties the suite of that name and removes its file.
    void removePersistentDomain(std::string_view domainName);
    /// Writes the suite's file again (while writes are deferred, with the
    /// others when the deferral ends); false when it could not be written.
    bool synchronize();

    explicit UserDefaults(std::shared_ptr<Domain> domain);

    /// Holds back the writing of changed suites' files while it lives (on
    /// any thread; they nest); the last one to end writes each changed suite
    /// once.
    class DeferredWrites {
    public:
        DeferredWrites();
        ~DeferredWrites();
        DeferredWrites(const DeferredWrites&) = delete;
        DeferredWrites& operator=(const DeferredWrites&) = delete;
    };

private:
    std::shared_ptr<Domain> domain_;
};

}  // namespace platform
