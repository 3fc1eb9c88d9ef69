#pragma once
// The system's permission alerts (notifications, contacts, tracking,
// microphone, speech): one place where every stand-in that asks the user
// for a permission shows its prompt, and where the user's answer comes from.
//
// Each prompt has a NAME ("notifications", "contacts", ...) and buttons that
// give an answer (allow, deny, limited). Two modes:
//  - scripted (the default, and every unit test): `ask` shows nothing and
//    returns false, and the stand-in answers with its script, as before;
//  - interactive (the host, or a test that wants the alert on screen): the
//    prompt waits until `answer(NAME, ...)` (the host's `permission NAME
//    allow|deny|limited`) or a tap on the alert's button answers it. The UI
//    layer draws waiting prompts as system alerts (platform/uikit's
//    SystemPermissionAlerts) through the observer.
// A prompt is answered exactly once; answering a NAME with nothing waiting
// does nothing and says so (false). Thread-safe; `answered` runs on the
// thread that answers, outside the lock. State resets with the world.
//
//   if (!PermissionPrompts::ask({"tracking", "Allow tracking?", "", buttons},
//                               [](PermissionAnswer a) { ... })) {
//       // scripted: answer with the stand-in's script
//   }
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class PermissionAnswer { allow, deny, limited };

/// "allow", "deny", "limited".
std::string_view permissionAnswerName(PermissionAnswer answer);
std::optional<PermissionAnswer> permissionAnswerNamed(std::string_view name);

struct PermissionPrompt {
    std::string name;
    std::string title;
    std::string message;
    /// The alert's buttons in order, each with the answer it gives.
    std::vector<std::pair<std::string, PermissionAnswer>> buttons;
};

class PermissionPrompts {
public:
    using Answered = std::function<void(PermissionAnswer)>;

    /// Interactive: the prompt waits on screen, `answered` runs once with the
    /// user's answer, and true is returned. Scripted: nothing is shown,
    /// `answered` never runs, and false is returned.
    static bool ask(PermissionPrompt prompt, Answered answered);
    /// Answers the oldest waiting prompt of `name`; false when none waits.
    /// An answer its buttons do not offer is refused (false) too.
    static bool answer(std::string_view name, PermissionAnswer answer);

    static void setInteractive(bool interactive);
    static bool isInteractive();
    /// The prompts waiting for an answer, oldest first.
    static std::vector<PermissionPrompt> waiting();
    /// Called after every change of the waiting prompts (on the changing
    /// thread, outside the lock).
    static void setObserver(std::function<void()> observer);
};

}  // namespace platform
