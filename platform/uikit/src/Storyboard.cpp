/*
 * Keeps process-wide tables of factories that build view controllers and views by name.
 * Registration calls fill the tables; constructing a Storyboard or Nib checks that its name is
 * registered, and the instantiate methods look the factory up again and run it. One mutex guards
 * both tables and is held for table access alone, so the factories run unlocked. Names must be
 * registered before the matching object is constructed, or the constructor ends in fatalError.
 */
#include "platform/uikit/Storyboard.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "platform/core/Fatal.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::ui {
namespace {
// The initial factory may be empty: an entry first created by registerController has none until
// setInitialController supplies it. std::less<> lets the maps be searched with a string_view
// without building a string.
struct StoryboardEntry {
    Storyboard::Factory initial;
    std::map<std::string, Storyboard::Factory, std::less<>> byIdentifier;
};
struct Registries {
    std::mutex mutex;
    std::map<std::string, StoryboardEntry, std::less<>> storyboards;
    std::map<std::string, Nib::Factory, std::less<>> nibs;
};
Registries& registries() {
    static Registries r;
    return r;
}
}  // namespace

void Storyboard::registerStoryboard(std::string name, Factory initial,
                                    std::vector<std::pair<std::string, Factory>> byIdentifier) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    StoryboardEntry entry;
    entry.initial = std::move(initial);
    // A repeated identifier keeps its last factory.
    for (auto& [id, f] : byIdentifier) entry.byIdentifier[id] = std::move(f);
    // Replaces the whole entry, so controllers added to this name earlier through
    // registerController are lost.
    r.storyboards[std::move(name)] = std::move(entry);
}

void Storyboard::registerController(const std::string& storyboard, std::string identifier, Factory factory) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    // operator[] creates the storyboard when it is absent, which makes exists() true for it even
    // though it has no initial controller yet.
    r.storyboards[storyboard].byIdentifier[std::move(identifier)] = std::move(factory);
}

void Storyboard::setInitialController(const std::string& storyboard, Factory initial) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    r.storyboards[storyboard].initial = std::move(initial);
}

bool Storyboard::hasController(std::string_view storyboard, std::string_view identifier) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    auto it = r.storyboards.find(storyboard);
    return it != r.storyboards.end() && it->second.byIdentifier.find(identifier) != it->second.byIdentifier.end();
}

bool Storyboard::exists(std::string_view name) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    return r.storyboards.find(name) != r.storyboards.end();
}

void Storyboard::unregister(std::string_view name) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    if (auto it = r.storyboards.find(name); it != r.storyboards.end()) r.storyboards.erase(it);
}

Storyboard::Storyboard(std::string name) : name_(std::move(name)) {
    if (!exists(name_)) {
        fatalError(fmt::format("Could not find a storyboard named '{}' in bundle NSBundle <main> (loaded)", name_));
    }
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() const {
    // Copied out under the lock and called after it is released: a factory that itself opens a
    // storyboard or nib would lock the same non-recursive mutex again and deadlock.
    Factory factory;
    {
        auto& r = registries();
        std::lock_guard lock(r.mutex);
        auto it = r.storyboards.find(name_);
        if (it != r.storyboards.end()) factory = it->second.initial;
    }
    // Null when the storyboard has no initial factory or was unregistered after construction.
    return factory ? factory() : nullptr;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(std::string_view identifier) const {
    Factory factory;
    {
        auto& r = registries();
        std::lock_guard lock(r.mutex);
        auto it = r.storyboards.find(name_);
        if (it != r.storyboards.end()) {
            if (auto f = it->second.byIdentifier.find(identifier); f != it->second.byIdentifier.end())
                factory = f->second;
        }
    }
    // An unregistered storyboard and an unknown identifier both leave the factory empty and end
    // here, unlike the initial controller, whose absence gives null.
    if (!factory) {
        fatalError(fmt::format("Storyboard (<UIStoryboard: {}>) doesn't contain a view controller with identifier '{}'",
                               name_, identifier));
    }
    return factory();
}

// --- Nib ------------------------------------------------------------------------

void Nib::registerNib(std::string name, Factory factory) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    r.nibs[std::move(name)] = std::move(factory);
}

bool Nib::exists(std::string_view name) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    return r.nibs.find(name) != r.nibs.end();
}

void Nib::unregister(std::string_view name) {
    auto& r = registries();
    std::lock_guard lock(r.mutex);
    if (auto it = r.nibs.find(name); it != r.nibs.end()) r.nibs.erase(it);
}

Nib::Nib(std::string name) : name_(std::move(name)) {
    if (!exists(name_)) {
        fatalError(fmt::format("Could not load NIB in bundle: 'NSBundle <main> (loaded)' with name '{}'", name_));
    }
}

namespace {
// Depth first: a view's subviews are awake before its own awakeFromNib runs, so that method can
// rely on them.
void awake(View& v) {
    for (auto& s : v.subviews()) awake(*s);
    v.awakeFromNib();
}
}  // namespace

std::vector<std::shared_ptr<View>> Nib::instantiate(Responder* owner) const {
    Factory factory;
    {
        auto& r = registries();
        std::lock_guard lock(r.mutex);
        if (auto it = r.nibs.find(name_); it != r.nibs.end()) factory = it->second;
    }
    // The name can be unregistered after the constructor checked it; the result is then empty, not
    // a fatal error.
    if (!factory) return {};
    auto views = factory(owner);
    // Null views are skipped here but stay in the returned vector.
    for (auto& v : views)
        if (v) awake(*v);
    return views;
}

std::vector<std::shared_ptr<View>> Nib::load(std::string_view name, Responder* owner) {
    return Nib(std::string(name)).instantiate(owner);
}

}  // namespace platform::ui
