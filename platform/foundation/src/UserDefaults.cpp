/*
 * Serves typed reads and writes of named preference suites, backed by a JSON file under the
 * container root, or by memory alone when there is no root. A UserDefaults object is a thin handle
 * on a Domain, which holds the values, and a registry keeps one Domain per name so that handles to
 * the same suite see the same data. A change rewrites the whole file at once, unless a
 * DeferredWrites object is alive: then the suite is queued and written when the last such object
 * goes. A world reset closes the registered suites and empties the registry.
 */
#include "platform/foundation/UserDefaults.hpp"

#include <fmt/core.h>

#include <cerrno>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include "platform/foundation/NlohmannJSON.hpp"
#include <strings.h>

#include "PropertyListJSON.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/WorldPaths.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/ObjectDescription.hpp"

namespace platform {
namespace {

using json = nlohmann::json;

constexpr std::string_view kStandardFallbackName = "standard";

void report(const std::string& text) {
    console::log(console::Level::error, text, "Foundation", "UserDefaults");
}

// The name becomes a file name, so a separator, a NUL or a leading dot is refused: "com.example"
// passes, "a/b" and ".hidden" do not.
bool isValidSuiteName(std::string_view name) {
    return !name.empty() && name != "NSGlobalDomain" && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name.front() != '.';
}

// An empty path tells the Domain that it has no file and lives in memory only.
std::filesystem::path preferencesFile(const std::string& name) {
    auto root = worldPaths().containerRoot;
    if (root.empty()) return {};
    return root / "Library" / "Preferences" / (name + ".json");
}

// The leading integer of a text, as the platform's integerValue reads it.
std::int64_t leadingInteger(const std::string& text) {
    // strtoll sets errno only on failure, so an old ERANGE would otherwise be taken for an
    // overflow of this text. "12abc" gives 12, text without leading digits gives 0, and an
    // overflow is clamped to the nearer limit.
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? (v < 0 ? INT64_MIN : INT64_MAX) : static_cast<std::int64_t>(v);
}

double leadingDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Declared early because the exit handler below calls it, while its body needs the complete Domain
// type.
void writeDeferredSuites();

// The suites changed while writes are deferred, written when the deferral
// ends. Taken after a suite's own lock, never before it.
struct Deferral {
    std::mutex mutex;
    // Number of DeferredWrites objects alive in the whole process; writes are held back while it
    // is above zero.
    int depth = 0;
    std::vector<std::shared_ptr<UserDefaults::Domain>> changed;
};

Deferral& deferral() {
    // Allocated once and not deleted, so the exit handler and late destructors can still use it,
    // whatever the order in which statics are destroyed.
    static auto* d = [] {
        auto* made = new Deferral;
        // Changes still held back at the program's normal end reach the file.
        std::atexit([] { writeDeferredSuites(); });
        return made;
    }();
    return *d;
}

}  // namespace

// The shared state of one suite: saved values, registered fallbacks and the link to the file.
// Public methods that touch the values take mutex_, and methods ending in Locked expect it to be
// held already. It must be owned by a shared_ptr, since deferLocked queues shared_from_this().
class UserDefaults::Domain : public std::enable_shared_from_this<UserDefaults::Domain> {
public:
    Domain(std::string name, std::filesystem::path file) : name_(std::move(name)), file_(std::move(file)) {
        load();
    }

    const std::string& name() const { return name_; }

    std::optional<PropertyList> get(std::string_view key) const {
        std::lock_guard lock(mutex_);
        // A saved value hides the registered one, so removing it brings the registered default
        // back into view.
        if (auto it = values_.find(key); it != values_.end()) return it->second;
        if (auto it = registered_.find(key); it != registered_.end()) return it->second;
        return std::nullopt;
    }

    void set(std::string_view key, std::optional<PropertyList> value) {
        std::lock_guard lock(mutex_);
        if (value) {
            values_.insert_or_assign(std::string(key), std::move(*value));
        } else if (auto it = values_.find(key); it != values_.end()) {
            values_.erase(it);
        } else {
            // Removing a key that has no saved value changes nothing, so the file is not
            // rewritten.
            return;
        }
        // The cached text must go before the save, or saveLocked would write the old value again.
        if (auto it = written_.find(key); it != written_.end()) written_.erase(it);
        if (!deferLocked()) saveLocked();
    }

    /// Writes the file when a change was held back.
    void writeDeferred() {
        std::lock_guard lock(mutex_);
        // A queued suite may have been cleared or closed in the meantime; both reset dirty_, so
        // there is nothing left to write.
        if (!dirty_) return;
        saveLocked();
    }

    void registerDefaults(const PropertyList::Dictionary& defaults) {
        std::lock_guard lock(mutex_);
        // Registered defaults stay in memory and are not part of the saved document; a later
        // registration of the same key replaces the earlier one.
        for (const auto& [k, v] : defaults) registered_.insert_or_assign(k, v);
    }

    PropertyList::Dictionary all() const {
        std::lock_guard lock(mutex_);
        // Starts from the fallbacks and lays the saved values over them, the same precedence as
        // get().
        PropertyList::Dictionary out = registered_;
        for (const auto& [k, v] : values_) out.insert_or_assign(k, v);
        return out;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        values_.clear();
        written_.clear();
        // The suite may still be queued for a deferred write; without this, that write would
        // create the removed file again. Registered defaults are kept.
        dirty_ = false;
        if (!file_.empty() && !closed_) {
            std::error_code ec;
            // The error_code overload keeps a missing file from throwing.
            std::filesystem::remove(file_, ec);
        }
    }

    bool save() {
        std::lock_guard lock(mutex_);
        // True also means that the write was only queued; its later outcome is not returned here.
        return deferLocked() || saveLocked();
    }

    /// Detaches the suite from its file for good (its world went away): a
    /// write in progress finishes before this returns, later changes stay in
    /// memory and never reach the file, which may by then belong to no one.
    void close() {
        std::lock_guard lock(mutex_);
        // Must come before closed_ is set, because saveLocked refuses to write for a closed suite.
        if (dirty_) saveLocked();
        closed_ = true;
    }

private:
    // Runs from the constructor, before the object is shared, so it takes no lock. On any failure
    // values_ stays empty.
    void load() {
        if (file_.empty()) return;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as present and ends up
        // in the read failure below instead of passing for a new suite.
        if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found) {
            return;  // no file yet: an empty suite
        }
        std::string text;
        // Cleared so that the reason reported below does not come from an earlier, unrelated call.
        errno = 0;
        std::ifstream in(file_, std::ios::binary);
        if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in || in.bad()) {
            // Not silently replaced by the next write: moved aside, or kept.
            const std::string reason = errno ? std::strerror(errno) : "unknown error";
            setAside(fmt::format("could not be read ({})", reason));
            return;
        }
        json doc = platform::parseJSONDocument(text);
        const json* values = nullptr;
        if (!doc.is_discarded() && doc.is_object()) {
            auto it = doc.find("values");
            if (it != doc.end() && it->is_object()) values = &*it;
        }
        PropertyList::Dictionary loaded;
        // A text that does not parse, or has no "values" object, is treated like a file with a bad
        // value.
        bool damaged = values == nullptr;
        if (values) {
            for (auto it = values->begin(); it != values->end() && !damaged; ++it) {
                auto v = plistjson::fromTagged(it.value());
                if (!v) {
                    // One unreadable value condemns the whole file. The values read so far sit in
                    // a local dictionary, so no half-loaded suite is kept.
                    damaged = true;
                } else {
                    loaded.emplace(it.key(), std::move(*v));
                }
            }
        }
        if (damaged) {
            setAside("is damaged");
            return;
        }
        values_ = std::move(loaded);
        written_.clear();
    }

    // Moves the file to the first free "<file>.corrupt-<n>" and reports it;
    // when it cannot be moved, the suite does not write over it.
    void setAside(const std::string& what) {
        std::error_code ec;
        std::filesystem::path aside;
        for (int n = 1;; ++n) {
            // Rebuilt from file_ each round, since += appends. With ".corrupt-1" taken, the second
            // round tries ".corrupt-2".
            aside = file_;
            aside += fmt::format(".corrupt-{}", n);
            // Free, or cannot be checked at all (a name too long, a directory
            // that cannot be searched): the rename below then reports it.
            const auto type = std::filesystem::symlink_status(aside, ec).type();
            if (type == std::filesystem::file_type::not_found || ec) break;
        }
        std::filesystem::rename(file_, aside, ec);
        if (ec) {
            // The unreadable file is still in place, so saveLocked must refuse to write for as
            // long as this Domain lives.
            keepFile_ = true;
            report(fmt::format("The defaults file {} {}; it could not be kept aside ({}), so this suite is not "
                               "written this time.",
                               file_.string(), what, ec.message()));
            return;
        }
        report(fmt::format("The defaults file {} {} and was replaced by an empty suite (the file was kept as {}).",
                           file_.string(), what, aside.string()));
    }

    // While writes are deferred, marks the suite changed (to be written
    // when the deferral ends) and answers true; false when it is to be
    // written now.
    bool deferLocked() {
        // In these cases there is nothing to postpone: false sends the caller on to saveLocked,
        // which gives each its own answer.
        if (closed_ || keepFile_ || file_.empty()) return false;
        auto& d = deferral();
        std::lock_guard deferred(d.mutex);
        if (d.depth == 0) return false;
        // dirty_ keeps a suite that is already waiting from being queued again at every change.
        // The shared pointer keeps the Domain alive until it is written, even if its handles are
        // gone.
        if (!dirty_) d.changed.push_back(shared_from_this());
        dirty_ = true;
        return true;
    }

    bool saveLocked() {
        dirty_ = false;
        // A suite without a file has nothing to write, which counts as success.
        if (file_.empty()) return true;
        if (closed_) return false;
        if (keepFile_) {
            report(fmt::format("The defaults file {} was not written: the file that could not be read is kept.",
                               file_.string()));
            return false;
        }
        // The document {"values":{...},"version":1} as nlohmann-json writes
        // it (members in key order, no spaces), each member's text kept from
        // the last write until its value changes: a launch writes the file
        // more than once, with most values as they were.
        std::string text = R"({"values":{)";
        bool first = true;
        for (const auto& [k, v] : values_) {
            auto member = written_.find(k);
            if (member == written_.end()) {
                // dump() quotes and escapes the key, so key and value join into a ready member.
                // Only keys missing from written_ are serialized again.
                member = written_.emplace(k, json(k).dump() + ':' + plistjson::toTagged(v).dump()).first;
            }
            if (!first) text += ',';
            first = false;
            text += member->second;
        }
        text += R"(},"version":1})";
        std::error_code ec;
        // The Preferences folder may not exist before the first save. The write is tried only if
        // this succeeded, and ec then carries whichever error came first.
        std::filesystem::create_directories(file_.parent_path(), ec);
        if (!ec) ec = writeFileAtomically(file_, text, 0600);
        if (ec) {
            report(fmt::format("The defaults file {} could not be written: {}", file_.string(), ec.message()));
            return false;
        }
        return true;
    }

    std::string name_;
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    // Both dictionaries, like written_ and the flags below, are guarded by mutex_; only values_
    // goes to the file.
    PropertyList::Dictionary values_;
    PropertyList::Dictionary registered_;
    // Each value's member text ("key":value) as the file last had it.
    std::map<std::string, std::string, std::less<>> written_;
    // Set when a file that could not be loaded could not be moved aside either; blocks writing
    // over it.
    bool keepFile_ = false;
    bool closed_ = false;
    bool dirty_ = false;  // changed since the file was written (writes deferred)
};

namespace {

// Maps each suite name to its one Domain. Two Domains on the same file would overwrite each
// other's changes, so lookups go through domainNamed with the mutex held.
struct DefaultsRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<UserDefaults::Domain>, std::less<>> domains;
    std::shared_ptr<UserDefaults> standard;
};

DefaultsRegistry& defaultsRegistry() {
    static DefaultsRegistry r;
    // A static initializer runs once, so the reset hook is registered on first use and not again
    // on later calls.
    static const bool registered = [] {
        registerResetHook("platform.foundation.userDefaults", [] {
            std::map<std::string, std::shared_ptr<UserDefaults::Domain>, std::less<>> closing;
            {
                std::lock_guard lock(r.mutex);
                // Taken out under the lock but closed after it is released, because close() may
                // write a file and wait for a suite's own lock.
                closing.swap(r.domains);
                r.standard.reset();
            }
            // Objects still held elsewhere (a store's queued write) keep their
            // suite, but it no longer writes to the old world's files.
            for (const auto& [name, domain] : closing) domain->close();
        });
        return true;
    }();
    (void)registered;
    return r;
}

// The caller holds r.mutex. A new Domain loads its file here and keeps the path of the world
// current at that moment.
std::shared_ptr<UserDefaults::Domain> domainNamed(DefaultsRegistry& r, std::string_view name) {
    auto it = r.domains.find(name);
    if (it != r.domains.end()) return it->second;
    std::string n(name);
    auto domain = std::make_shared<UserDefaults::Domain>(n, preferencesFile(n));
    r.domains.emplace(n, domain);
    return domain;
}

// The main bundle's identifier names the standard suite; a bundle without one falls back to the
// fixed name.
std::string standardName() {
    return Bundle::main()->bundleIdentifier().value_or(std::string(kStandardFallbackName));
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::string name = standardName();
    auto& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    // The cached handle is replaced when the main bundle's identifier has changed since the last
    // call, so the caller gets the suite of the present bundle.
    if (!r.standard || r.standard->suiteName() != name) {
        r.standard = std::make_shared<UserDefaults>(domainNamed(r, name));
    }
    return r.standard;
}

std::shared_ptr<UserDefaults> UserDefaults::suite(std::string_view suiteName) {
    if (!isValidSuiteName(suiteName)) return nullptr;
    auto& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    // The handle is new at each call, but its Domain is shared with other handles of that name. An
    // invalid name gives null instead.
    return std::make_shared<UserDefaults>(domainNamed(r, suiteName));
}

UserDefaults::UserDefaults(std::shared_ptr<Domain> domain) : domain_(std::move(domain)) {}

const std::string& UserDefaults::suiteName() const noexcept { return domain_->name(); }

std::optional<PropertyList> UserDefaults::object(std::string_view key) const { return domain_->get(key); }

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (const auto* s = v->stringValue()) return *s;
    // Numbers are answered as their text; other non-string types count as absent.
    if (v->isNumber()) return v->description();
    return std::nullopt;
}

bool UserDefaults::boolValue(std::string_view key) const {
    auto v = object(key);
    if (!v) return false;
    if (auto n = v->numberValue()) return *n != 0;
    if (const auto* s = v->stringValue()) {
        // "YES" and "True" match in any case. Other text goes by its leading integer, so "1" and
        // "2x" are true while "no" and "0" are false.
        if (strcasecmp(s->c_str(), "yes") == 0 || strcasecmp(s->c_str(), "true") == 0) return true;
        return leadingInteger(*s) != 0;
    }
    return false;
}

std::int64_t UserDefaults::integer(std::string_view key) const {
    auto v = object(key);
    if (!v) return 0;
    if (const auto* i = v->get_if<std::int64_t>()) return *i;
    if (const auto* b = v->get_if<bool>()) return *b ? 1 : 0;
    if (const auto* d = v->get_if<double>()) {
        // NaN is the one value unequal to itself; converting it to an integer would be undefined.
        if (!(*d == *d)) return 0;
        // The constant is 2^63, the first double above INT64_MAX. Casting it or anything larger is
        // undefined, so the limits are returned instead; other values lose their fraction, as 2.7
        // gives 2.
        if (*d >= 9.2233720368547758e18) return INT64_MAX;
        if (*d <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<std::int64_t>(*d);
    }
    if (const auto* s = v->stringValue()) return leadingInteger(*s);
    return 0;
}

double UserDefaults::doubleValue(std::string_view key) const {
    auto v = object(key);
    if (!v) return 0;
    if (auto n = v->numberValue()) return *n;
    if (const auto* s = v->stringValue()) return leadingDouble(*s);
    return 0;
}

std::optional<Data> UserDefaults::data(std::string_view key) const {
    auto v = object(key);
    if (v && v->dataValue()) return *v->dataValue();
    return std::nullopt;
}

std::optional<PropertyList::Array> UserDefaults::array(std::string_view key) const {
    auto v = object(key);
    if (v && v->arrayValue()) return *v->arrayValue();
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
    auto a = array(key);
    if (!a) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *a) {
        // A single element that is not a string makes the whole result absent, while an empty
        // array gives an empty list.
        if (!e.stringValue()) return std::nullopt;
        out.push_back(*e.stringValue());
    }
    return out;
}

std::optional<PropertyList::Dictionary> UserDefaults::dictionary(std::string_view key) const {
    auto v = object(key);
    if (v && v->dictionaryValue()) return *v->dictionaryValue();
    return std::nullopt;
}

std::optional<URL> UserDefaults::url(std::string_view key) const {
    auto v = object(key);
    if (!v || !v->stringValue() || v->stringValue()->empty()) return std::nullopt;
    const std::string& text = *v->stringValue();
    // Text that parses as a URL with a scheme is used as such. Anything else is taken as a file
    // path, so "/tmp/a" becomes a file URL.
    if (auto u = URL::make(text); u && u->scheme()) return u;
    return URL::fileURL(text);
}

void UserDefaults::set(std::optional<PropertyList> value, std::string_view key) {
    domain_->set(key, std::move(value));
}

void UserDefaults::setURL(const std::optional<URL>& url, std::string_view key) {
    if (url) {
        set(PropertyList(url->absoluteString()), key);
    } else {
        removeObject(key);
    }
}

// An empty optional is how Domain::set is told to remove the key.
void UserDefaults::removeObject(std::string_view key) { domain_->set(key, std::nullopt); }

void UserDefaults::registerDefaults(const PropertyList::Dictionary& defaults) {
    domain_->registerDefaults(defaults);
}

PropertyList::Dictionary UserDefaults::dictionaryRepresentation() const { return domain_->all(); }

void UserDefaults::removePersistentDomain(std::string_view domainName) {
    auto& r = defaultsRegistry();
    std::shared_ptr<Domain> domain;
    {
        std::lock_guard lock(r.mutex);
        if (!isValidSuiteName(domainName)) return;
        // Opens the suite if it is not open yet, so that its file is removed as well. The Domain
        // stays registered, and existing handles see it emptied.
        domain = domainNamed(r, domainName);
    }
    // Outside the registry lock, since clear() waits for the suite's lock and touches the disk.
    domain->clear();
}

bool UserDefaults::synchronize() { return domain_->save(); }

UserDefaults::DeferredWrites::DeferredWrites() {
    auto& d = deferral();
    std::lock_guard lock(d.mutex);
    // Counting lets these objects nest or overlap between threads; the deferral covers all suites,
    // not just one.
    ++d.depth;
}

UserDefaults::DeferredWrites::~DeferredWrites() {
    auto& d = deferral();
    {
        std::lock_guard lock(d.mutex);
        // Only the last object alive goes on to write. The block ends before that, because
        // writeDeferredSuites locks the same mutex, which is not recursive.
        if (--d.depth > 0) return;
    }
    writeDeferredSuites();
}

namespace {

void writeDeferredSuites() {
    auto& d = deferral();
    std::vector<std::shared_ptr<UserDefaults::Domain>> changed;
    {
        std::lock_guard lock(d.mutex);
        // The list is taken out under the lock and written after its release. writeDeferred takes
        // a suite's lock, and deferLocked takes this mutex while holding one, so keeping it here
        // could deadlock.
        changed.swap(d.changed);
    }
    for (const auto& domain : changed) domain->writeDeferred();
}

}  // namespace

}  // namespace platform
