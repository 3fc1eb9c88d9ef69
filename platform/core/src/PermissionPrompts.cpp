/*
 * Queues permission prompts until someone answers them by name. ask() adds a prompt only in
 * interactive mode, and answer() removes it and calls its callback. Observer and callbacks run
 * after the lock is released, so they may call back into this class. All state sits in one object
 * that the reset hook clears.
 */
#include "platform/core/PermissionPrompts.hpp"

#include <algorithm>
#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace platform {
namespace {

struct Waiting {
    PermissionPrompt prompt;
    PermissionPrompts::Answered answered;
};

struct State {
    std::mutex lock;
    bool interactive = false;
    std::vector<Waiting> waiting;
    std::function<void()> observer;
};

State& state() {
    // Allocated once and never deleted, so it stays usable while other statics are being destroyed
    // at exit.
    static State* s = [] {
        auto* created = new State;
        registerResetHook("platform.PermissionPrompts", [created] {
            std::lock_guard guard(created->lock);
            created->interactive = false;
            // Prompts still waiting are dropped without an answer: their callbacks are not called.
            created->waiting.clear();
            created->observer = nullptr;
        });
        return created;
    }();
    return *s;
}

void notifyObserver() {
    std::function<void()> observer;
    {
        std::lock_guard guard(state().lock);
        observer = state().observer;
    }
    if (observer) observer();
}

constexpr std::pair<std::string_view, PermissionAnswer> kAnswers[] = {
    {"allow", PermissionAnswer::allow},
    {"deny", PermissionAnswer::deny},
    {"limited", PermissionAnswer::limited},
};

}  // namespace

std::string_view permissionAnswerName(PermissionAnswer answer) {
    for (const auto& [name, value] : kAnswers) {
        if (value == answer) return name;
    }
    return "";
}

std::optional<PermissionAnswer> permissionAnswerNamed(std::string_view name) {
    for (const auto& [text, value] : kAnswers) {
        if (text == name) return value;
    }
    return std::nullopt;
}

bool PermissionPrompts::ask(PermissionPrompt prompt, Answered answered) {
    {
        std::lock_guard guard(state().lock);
        // On false nothing is queued and the callback is not called, so the caller has to settle
        // the request itself.
        if (!state().interactive) return false;
        state().waiting.push_back({std::move(prompt), std::move(answered)});
    }
    notifyObserver();
    return true;
}

bool PermissionPrompts::answer(std::string_view name, PermissionAnswer answer) {
    Answered answered;
    {
        std::lock_guard guard(state().lock);
        auto& waiting = state().waiting;
        // If two prompts share a name, the one asked first is answered.
        auto found = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.prompt.name == name; });
        if (found == waiting.end()) return false;
        const auto& buttons = found->prompt.buttons;
        // An answer the prompt has no button for is refused, and the prompt keeps waiting.
        if (std::none_of(buttons.begin(), buttons.end(), [&](const auto& b) { return b.second == answer; })) return false;
        // Moved out before the erase destroys its holder, to be called once the lock is free.
        answered = std::move(found->answered);
        waiting.erase(found);
    }
    // The observer runs first, so it finds the prompt already gone before the callback acts on the
    // answer.
    notifyObserver();
    if (answered) answered(answer);
    return true;
}

void PermissionPrompts::setInteractive(bool interactive) {
    std::lock_guard guard(state().lock);
    // Turning this off affects later ask() calls only; prompts already waiting can still be
    // answered.
    state().interactive = interactive;
}

bool PermissionPrompts::isInteractive() {
    std::lock_guard guard(state().lock);
    return state().interactive;
}

std::vector<PermissionPrompt> PermissionPrompts::waiting() {
    std::lock_guard guard(state().lock);
    std::vector<PermissionPrompt> out;
    for (const auto& w : state().waiting) out.push_back(w.prompt);
    return out;
}

void PermissionPrompts::setObserver(std::function<void()> observer) {
    std::lock_guard guard(state().lock);
    state().observer = std::move(observer);
}

}  // namespace platform
