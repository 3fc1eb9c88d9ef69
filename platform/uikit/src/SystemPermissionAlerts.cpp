/*
 * Shows waiting permission prompts one at a time as alerts in a separate window above the
 * application's. The observer set on PermissionPrompts posts sync() to the main queue, and sync()
 * compares the first waiting prompt with the alert on screen, then presents, dismisses, hides or
 * retries. A button answers its prompt through PermissionPrompts. All state sits in one Shown
 * slot, which install() fills and a reset hook empties.
 */
#include "platform/uikit/SystemPermissionAlerts.hpp"

#include <memory>
#include <string>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/PermissionPrompts.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {
namespace {

// How long to wait for a running alert transition before looking again.
constexpr double kTransitionWait = 0.35;

struct Shown {
    std::shared_ptr<Window> window;
    // Weak, so that an alert already gone reads as null in sync() and is not mistaken for the one
    // on screen.
    std::weak_ptr<AlertController> alert;
    std::string name;
    std::string title;
};

std::unique_ptr<Shown>& shown() {
    // Allocated once and not freed, so the reset hook's pointer stays valid to the end of the
    // process; a reset empties the slot but leaves it in place.
    static auto* slot = [] {
        auto* s = new std::unique_ptr<Shown>;
        registerResetHook("platform.ui.SystemPermissionAlerts", [s] { s->reset(); });
        return s;
    }();
    return *slot;
}

void sync();

void syncLater(double seconds) { DispatchQueue::main().asyncAfter(DispatchTime::now() + seconds, [] { sync(); }); }

std::shared_ptr<AlertController> makeAlert(const PermissionPrompt& prompt) {
    auto alert = AlertController::make(prompt.title, prompt.message.empty() ? std::nullopt : std::optional(prompt.message),
                                       AlertControllerStyle::alert);
    for (const auto& [title, answer] : prompt.buttons) {
        // Name and answer are captured by value because the button may be pressed long after the
        // prompt passed in has gone.
        alert->addAction(AlertAction::make(title, AlertActionStyle::defaultStyle,
                                           [name = prompt.name, answer = answer](AlertAction&) {
                                               PermissionPrompts::answer(name, answer);
                                           }));
    }
    alert->view()->setAccessibilityIdentifier(std::string(SystemPermissionAlerts::identifierPrefix) + prompt.name);
    return alert;
}

// Brings the screen in line with the waiting prompts.
void sync() {
    auto& state = shown();
    if (!state) return;  // not installed (or the world was reset)
    const auto waiting = PermissionPrompts::waiting();
    if (!state->window) {
        if (waiting.empty()) return;
        // Made with the first prompt, so that the application's own window
        // is the first one (screens look for "the first window").
        state->window = std::make_shared<Window>();
        state->window->setWindowLevel(WindowLevels::alert + 1);
        state->window->setRootViewController(std::make_shared<ViewController>());
        state->window->rootViewController()->view()->setBackgroundColor(std::nullopt);
    }
    auto root = state->window->rootViewController();
    auto alert = state->alert.lock();
    const bool front = alert && root->presentedViewController() == alert;
    if (front) {
        // Name and title together identify the prompt, so the same name with a new title gets a
        // new alert.
        const bool current = !waiting.empty() && waiting.front().name == state->name &&
                             waiting.front().title == state->title;
        if (current) return;
        // An alert in mid-transition is left alone; sync() looks again after 0.35 seconds.
        if (alert->isBeingDismissed() || alert->isBeingPresented()) {
            syncLater(kTransitionWait);
            return;
        }
        // Dismissal must finish before the next alert is presented, hence the second sync() from
        // its completion.
        root->dismiss(false, [] { sync(); });
        return;
    }
    if (root->presentedViewController()) {  // an alert still on its way out
        syncLater(kTransitionWait);
        return;
    }
    if (waiting.empty()) {
        state->window->setHidden(true);
        return;
    }
    state->window->setHidden(false);
    auto next = makeAlert(waiting.front());
    state->alert = next;
    state->name = waiting.front().name;
    state->title = waiting.front().title;
    root->present(next, false);
}

}  // namespace

void SystemPermissionAlerts::install() {
    auto& state = shown();
    // A second install() keeps the window and alert already there.
    if (!state) state = std::make_unique<Shown>();
    PermissionPrompts::setObserver([] { DispatchQueue::main().async([] { sync(); }); });
    PermissionPrompts::setInteractive(true);
    // Picks up prompts that were waiting before the observer was set.
    DispatchQueue::main().async([] { sync(); });
}

}  // namespace platform::ui
