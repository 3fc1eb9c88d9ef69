/*
 * Routes an answer for a named permission prompt to the responder registered under that name. The
 * registry starts with a responder for contacts, which queues the answer in ContactStore for its
 * next prompt, and further ones can be registered or replaced. The mutex guards the map but is not
 * held while a responder runs.
 */
#include "platform/system/PermissionPrompts.hpp"

#include <map>
#include <mutex>

#include "platform/system/ContactStore.hpp"

namespace platform::system {
namespace {

std::expected<void, std::string> answerContacts(PermissionAnswer answer) {
    switch (answer) {
        case PermissionAnswer::allow: ContactStore::scriptPromptAnswer(ContactsAuthorizationStatus::authorized); break;
        case PermissionAnswer::deny: ContactStore::scriptPromptAnswer(ContactsAuthorizationStatus::denied); break;
        case PermissionAnswer::limited: ContactStore::scriptPromptAnswer(ContactsAuthorizationStatus::limited); break;
    }
    return {};
}

struct Registry {
    Registry() { responders.emplace("contacts", answerContacts); }
    std::mutex mutex;
    std::map<std::string, PermissionResponder, std::less<>> responders;
};


Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

std::optional<PermissionAnswer> permissionAnswer(std::string_view text) { return platform::permissionAnswerNamed(text); }

void registerPermissionResponder(std::string name, PermissionResponder responder) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its responder, the one for contacts included.
    r.responders[std::move(name)] = std::move(responder);
}

std::expected<void, std::string> answerPermissionPrompt(std::string_view name, PermissionAnswer answer) {
    PermissionResponder responder;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // The responder is copied so that it can run after the lock is released and may itself use
        // the registry.
        if (auto it = r.responders.find(name); it != r.responders.end()) responder = it->second;
    }
    if (!responder) {
        std::string known;
        // permissionNames takes the same mutex, which is not recursive, so this must stay outside
        // the locked block above. The names come in the map's sorted order and are joined as
        // "camera, contacts".
        for (const auto& n : permissionNames()) known += (known.empty() ? "" : ", ") + n;
        return std::unexpected("unknown permission " + std::string(name) + " (known: " + known + ")");
    }
    return responder(answer);
}

std::vector<std::string> permissionNames() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, responder] : r.responders) names.push_back(name);
    return names;
}

}  // namespace platform::system
