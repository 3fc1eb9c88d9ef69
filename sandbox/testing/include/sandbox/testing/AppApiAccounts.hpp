#pragma once
// The sandbox's app API users and sessions, for tests of the app API client:
// seeding users, opening and closing sessions as the service would, and
// probe endpoints that answer the caller's user id once the token check the
// service makes has passed. The sandbox keeps its JSON and routes to itself;
// this header carries none of them.
//
//   TrustedSandbox sandbox;  sandbox.start(world);
//   const auto user = *userWithPhoneNumber(*sandbox, std::string(demoPhoneNumber));
//   root->signIn(createSession(*sandbox, user));
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::test {

/// The phone number of the seeded demo user.
inline constexpr std::string_view demoPhoneNumber = "+15555550100";

std::int64_t createUser(Sandbox& sandbox, const std::string& phoneNumber);
std::optional<std::int64_t> userWithPhoneNumber(Sandbox& sandbox, const std::string& phoneNumber);
/// A new session of the user; its token.
std::string createSession(Sandbox& sandbox, std::int64_t userId);
void deleteSession(Sandbox& sandbox, const std::string& token);
/// Whether the user has to consent before the service answers (451).
void setConsentRequired(Sandbox& sandbox, std::int64_t userId, bool required);

/// Probe endpoints answering {"code":0,"user":<id>} once the caller's token
/// passes: "GET /v3/probe" (query item "token"), "POST /v2/probe" (form field
/// "session[token]") and the legacy command "/api/?command=probe_session"
/// ("activation_token", answered {"status":"pass","user":<id>}).
void addSessionProbes(Sandbox& sandbox);

}  // namespace quorvo::sandbox::test
