#pragma once
// The user's answers to the system's permission prompts, by permission
// name, for the host's `permission NAME allow|deny|limited`. Each kind of
// permission registers one responder that turns the answer into its own
// status: the answer of the prompt that is waiting, or else of the next one
// the app shows. The contacts prompt is registered here ("contacts"); other
// kinds add theirs with `registerPermissionResponder`.
//
//   registerPermissionResponder("microphone", [](PermissionAnswer a) -> std::expected<void, std::string> { ... });
//   auto done = answerPermissionPrompt("contacts", PermissionAnswer::allow);
//   if (!done) std::cerr << done.error();
//
// Threading: any thread; responders run on the caller's thread.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/PermissionPrompts.hpp"

namespace platform::system {

/// The answers of the system's permission alerts (platform/core).
using PermissionAnswer = platform::PermissionAnswer;

/// "allow", "deny" or "limited".
std::optional<PermissionAnswer> permissionAnswer(std::string_view text);

/// Applies an answer, or says why the kind cannot take it.
using PermissionResponder = std::function<std::expected<void, std::string>(PermissionAnswer)>;

/// Adds or replaces the responder of a permission (process-wide).
void registerPermissionResponder(std::string name, PermissionResponder responder);

/// Hands the answer to the responder of `name`; an unknown name is an error
/// that lists the known ones.
std::expected<void, std::string> answerPermissionPrompt(std::string_view name, PermissionAnswer answer);

/// The registered names, sorted.
std::vector<std::string> permissionNames();

}  // namespace platform::system
