/*
 * Tracks the single first responder of the process and gives events their default route, from each
 * responder to its nextResponder until there is none. The first responder is a plain pointer that
 * owns nothing: becoming and resigning change it, and the destructor and the reset hook clear it.
 * Class names for display and objects attached by key are kept here too.
 */
#include "platform/uikit/Responder.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/core/ResetHooks.hpp"

namespace platform::ui {
namespace {

// Returns a reference to the static pointer, so callers change the first responder by assigning
// through it.
Responder*& firstResponder() {
    static Responder* current = [] {
        registerResetHook("platform.ui.firstResponder", [] { firstResponder() = nullptr; });
        return nullptr;
    }();
    return current;
}

std::string stripQualifiers(const std::string& full) {
    // Keep the last component of a qualified name; template arguments and
    // nested qualifiers inside them stay as they are.
    std::size_t depth = 0, cut = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            // For "ui::Box<a::B>" the cut lands after "ui::"; the second pair of colons lies at
            // depth 1 and is ignored, which leaves "Box<a::B>".
            cut = i + 2;
            ++i;
        }
    }
    return full.substr(cut);
}

}  // namespace

std::string unqualifiedClassName(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, std::string> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // If demangling fails, the raw type name is used. The buffer comes from malloc, hence the
    // free, which accepts null.
    std::string full = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    return cache.emplace(type, stripQualifiers(full)).first->second;
}

Responder::Responder() = default;

Responder::~Responder() {
    // Without this the pointer would dangle once the first responder is destroyed.
    if (firstResponder() == this) firstResponder() = nullptr;
}

bool Responder::becomeFirstResponder() {
    Responder*& current = firstResponder();
    if (current == this) return true;
    // Asked before the current one has to resign, so a responder that cannot take over does not
    // cost the other its place. A refusal on either side changes nothing.
    if (!canBecomeFirstResponder()) return false;
    if (current != nullptr && !current->resignFirstResponder()) return false;
    current = this;
    return true;
}

bool Responder::resignFirstResponder() {
    Responder*& current = firstResponder();
    // Resigning without being first counts as success.
    if (current != this) return true;
    if (!canResignFirstResponder()) return false;
    current = nullptr;
    return true;
}

bool Responder::isFirstResponder() const { return firstResponder() == this; }

Responder* Responder::currentFirstResponder() { return firstResponder(); }

// An override that does not call this base method ends the event's way up the chain.
void Responder::touchesBegan(const Touches& touches, const Event& event) {
    if (auto* next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const Touches& touches, const Event& event) {
    if (auto* next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const Touches& touches, const Event& event) {
    if (auto* next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::remoteControlReceived(const Event* event) {
    if (auto* next = nextResponder()) next->remoteControlReceived(event);
}

void Responder::touchesCancelled(const Touches& touches, const Event& event) {
    if (auto* next = nextResponder()) next->touchesCancelled(touches, event);
}

// typeid on the object gives its dynamic type, so subclasses report their own name.
std::string Responder::className() const { return unqualifiedClassName(typeid(*this)); }

void Responder::setAssociatedObject(const std::string& key, std::shared_ptr<void> value) {
    // A null value removes the key, so a null result from associatedObject means nothing is
    // attached.
    if (value) associated_[key] = std::move(value);
    else associated_.erase(key);
}

std::shared_ptr<void> Responder::associatedObject(const std::string& key) const {
    auto it = associated_.find(key);
    return it == associated_.end() ? nullptr : it->second;
}

}  // namespace platform::ui
